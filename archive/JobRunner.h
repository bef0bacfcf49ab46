// A whole archive job on Windows: the plan, the count of what it packs, one
// call of the library per batch into the job's own archive, and the job's
// archive put in place of the archive the settings name.
#pragma once

#include "archive/ArchiveJob.h"
#include "archive/JobProgress.h"

#include <windows.h>

#include <string>
#include <vector>

namespace archive {

// Runs on the calling thread: plans the job with the library's switches
// (SwitchesFor), counts it for progress, then calls the library once per
// batch into the job's own archive beside arcFile (archive/JobArchive.h),
// reporting into progress and stopping at the first failed or cancelled
// call; only when every call succeeded does the job's archive replace
// arcFile, in one step. Otherwise arcFile is as it was and the job's file is
// gone. owner is the library's owner window. The caller runs this on a
// worker thread while its window shows progress.
ArchiveJobResult RunArchiveJob(HWND owner, const std::string& arcFile, const std::vector<std::string>& paths,
                               const std::string& switches, JobProgress& progress);

}  // namespace archive
