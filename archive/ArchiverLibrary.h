// The archiver library UNLHA32.DLL as the program holds it (Windows): where it
// is loaded from, its entry points, and its progress hook.
//
// It is loaded by the program, never through the import table: only from
// the program's own folder, else from the system folder, so that a library of
// that name in the current folder or on PATH never runs with the user's
// rights and sees the user's files.
#pragma once

#include "archive/ArchiveJob.h"
#include "archive/JobProgress.h"
#include "archive/LibraryEntry.h"

#include <windows.h>

#include <optional>
#include <string>

namespace archive {

// Restricts every later library load of the process to the system folder
// (SetDefaultDllDirectories), then loads the library once for the process:
// <program's folder>\UNLHA32.DLL
// when that file exists, else <system folder>\UNLHA32.DLL. On failure, the
// message for the user, naming the paths it looked for; a library without
// Unlha is no library. UnlhaW and the progress hook are optional, as a
// library standing in may predate them.
std::optional<std::string> LoadArchiverLibrary();

// One call of the library through the job's entry point, its command
// (UTF-8) converted once, here; the output is given back in UTF-8. owner is
// the library's owner window.
ArchiverResult RunArchiver(HWND owner, const std::string& command, LibraryEntry entry);

// Registers the library's progress hook for the calls of this thread, for as
// long as it lives. A library standing in may lack the hook, and then shows
// its own window in a long call while the job's window advances per call.
class ProgressHook {
public:
    explicit ProgressHook(JobProgress& progress);
    ~ProgressHook();
    ProgressHook(const ProgressHook&) = delete;
    ProgressHook& operator=(const ProgressHook&) = delete;
    // The library takes reports (a library standing in may not).
    bool Registered() const { return registered_; }

private:
    bool registered_ = false;
};

}  // namespace archive
