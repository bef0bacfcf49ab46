// What an archive job has done, shared between the thread that runs the job
// and the window that shows it: the worker writes, the window reads ten times
// a second and may set the cancel flag. Nothing else passes between them.
#pragma once

#include "unlha32/include/unlha32.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Members (files and folders, as the library counts them) and bytes of file
// data.
struct JobCounts {
    uint64_t members = 0;
    uint64_t bytes = 0;
};
JobCounts& operator+=(JobCounts& sum, const JobCounts& more);

class JobProgress {
public:
    // --- The worker's side.
    // What each call packs, in the order of the calls, and so the whole job;
    // until then the window says it is counting. The count may come while
    // the calls already run (from another thread): the bar then starts where
    // the calls have got to.
    void SetCounts(std::vector<JobCounts> perCall);
    // For a job of one call, instead: the library counts what the call
    // packs before it packs anything and says so in its first report, so
    // the job need not walk the folders a second time for the count.
    void CountFromLibrary();
    // Around each call, in order.
    void BeginCall();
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
    // SetCounts with the lock held.
    void TakeCounts(std::vector<JobCounts> perCall);
    // Moves done_ up to what the calls have reported; with the lock held.
    void Advance();

    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    bool counted_ = false;
    bool countFromLibrary_ = false;
    std::vector<JobCounts> perCall_;
    JobCounts total_;
    JobCounts done_;    // never goes back
    size_t ended_ = 0;  // calls that have returned
    JobCounts before_;  // what they packed, once counted
    bool inCall_ = false;
    // The running call's last report, kept until the count can place it.
    uint64_t callBytesDone_ = 0;
    uint64_t callBytesTotal_ = 0;
    uint64_t callFilesDone_ = 0;
    std::string member_;
};
