// The archive job's progress window, and the modal loop that keeps the
// program's window alive while the job runs on a worker thread.
//
// Threads. The job (planning, counting, every call of Unlha) runs on a worker
// thread; the window's thread meanwhile runs the loop of RunJobWithWindow. It
// keeps the owner painted and answering messages, but the owner is disabled,
// takes no drops and sees no keyboard or mouse input until the job is over,
// so nothing can start a second job or re-enter the first. After half a
// second of the job the progress window appears, one window for all of the
// job's calls; it is gone, and the owner enabled again, before
// RunJobWithWindow returns, so any box that follows stands alone.
//
// The two threads share only a JobProgress: the worker writes what it has
// done, the window reads it ten times a second and sets the cancel flag.
#pragma once

#include "unlha32/include/unlha32.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// Members (files and folders, as the library counts them) and bytes of file
// data.
struct JobCounts {
    uint64_t members = 0;
    uint64_t bytes = 0;
};

class JobProgress {
public:
    // --- The worker's side.
    // What the whole job packs, once counted; until then the window says it
    // is counting.
    void SetTotal(JobCounts total);
    // Around each call: what this call packs, from the same count.
    void BeginCall(JobCounts call);
    void EndCall();
    // The library's report from inside a call; nonzero asks it to stop.
    int Report(const UNLHA_PROGRESS& progress);
    bool Cancelled() const { return cancelled_; }
    const std::atomic<bool>& CancelFlag() const { return cancelled_; }

    // --- The window's side.
    void Cancel() { cancelled_ = true; }
    struct View {
        bool counted = false;
        JobCounts done;
        JobCounts total;
        std::string member;  // ANSI, as the library stores it
    };
    View Read() const;

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    bool counted_ = false;
    JobCounts total_;
    JobCounts done_;      // never goes back
    JobCounts before_;    // what the calls before this one packed
    JobCounts call_;      // what this call packs
    std::string member_;
};

// Runs work on a worker thread and returns when it has finished, meanwhile
// keeping owner painted but closed to input, and showing the progress window
// once the job has run for half a second. An exception work throws comes out
// here, on the caller's thread.
void RunJobWithWindow(HWND owner, JobProgress& progress, const std::function<void()>& work);
