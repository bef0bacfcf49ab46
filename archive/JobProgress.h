// What an archive job has done, shared between the thread that runs the job
// and the window that shows it: the worker writes, the window reads ten times
// a second and may set the cancel flag. Nothing else passes between them.
#pragma once

#include "unlha32/include/unlha32.h"

#include <atomic>
#include <cstdint>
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
        std::string member;  // UTF-8: exactly, from a library that reports it so
    };
    View Read() const;

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    bool counted_ = false;
    JobCounts total_;
    JobCounts done_;    // never goes back
    JobCounts before_;  // what the calls before this one packed
    JobCounts call_;    // what this call packs
    std::string member_;
};
