// The ways the program ends, and the one place that turns them into the
// process's exit status and leaves.
#pragma once

enum class ProgramEnd {
    WindowClosed,    // the message loop ended (close button, 中止, Alt+X), or start-up failed and said so
    ArchiveCreated,  // the command-line run made the archive
    ArchiveFailed,   // the command-line run could not make it
    SettingsSaved,   // OK on the settings page wrote the settings
    DropArchived,    // a drop was archived with AUTO_EXIT "ON"
    NoLibrary,       // no usable archiver library where the program looks for one
};

// Ends the process with status 1 when the command-line run could not make
// the archive or there is no library, else 0. Called from inside a handler it leaves at once,
// without closing the window or going back to the message loop, so nothing
// queued behind the message at hand is handled.
[[noreturn]] void EndProgram(ProgramEnd end);
