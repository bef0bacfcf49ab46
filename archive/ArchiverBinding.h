// The program's side of the archiver library (Windows): the file system as
// the job builder sees it, and the calls of Unlha.
#pragma once

#include "archive/ArchiveJob.h"
#include "archive/JobProgress.h"
#include "archive/LibraryEntry.h"

#include <windows.h>

#include <string>
#include <vector>

namespace archive {

// One call of the library through the job's entry point (UTF-8 command; the
// output is given back in UTF-8), with owner as the library's owner window.
ArchiverResult RunArchiver(HWND owner, const std::string& command, LibraryEntry entry);

// The whole job on the calling thread: the plan, the count of what it packs,
// then one call per command into the job's own archive beside arcFile
// (archive/JobArchive.h), reporting into progress and stopping at the first
// failed or cancelled call; only when every call succeeded does the job's
// archive replace arcFile, in one step. Otherwise arcFile is as it was and the
// job's file is gone. The caller runs this on a worker thread while its
// window shows progress.
ArchiveJobResult RunArchiveJob(HWND owner, const std::string& arcFile, const std::vector<std::string>& paths,
                               JobProgress& progress);

}  // namespace archive
