// The program's side of the archiver library (Windows): the file system as
// the job builder sees it, and the calls of Unlha.
#pragma once

#include "archive/ArchiveJob.h"
#include "archive/JobProgress.h"

#include <windows.h>

#include <string>
#include <vector>

namespace archive {

// One call of Unlha, with owner as the library's owner window.
ArchiverResult RunArchiver(HWND owner, const std::string& command);

// The whole job on the calling thread: the plan, the count of what it packs,
// then one call per command, reporting into progress and stopping once it is
// cancelled. The caller deletes the old archive first, and runs this on a
// worker thread while its window shows progress.
ArchiveJobResult RunArchiveJob(HWND owner, const std::string& archivePath, const std::vector<std::string>& paths,
                               JobProgress& progress);

}  // namespace archive
