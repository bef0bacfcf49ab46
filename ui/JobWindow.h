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
// The two threads share only a JobProgress (archive/JobProgress.h).
#pragma once

#include "archive/JobProgress.h"

#include <windows.h>

#include <functional>

// Runs work on a worker thread and returns when it has finished, meanwhile
// keeping owner painted but closed to input, and showing the progress window
// once the job has run for half a second. An exception work throws comes out
// here, on the caller's thread.
void RunJobWithWindow(HWND owner, JobProgress& progress, const std::function<void()>& work);
