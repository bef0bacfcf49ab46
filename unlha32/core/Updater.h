// Carries out one command against a file system: decides which files the
// members name, which old members they replace, and writes the new archive to
// a temporary file beside the old one before putting it in its place. Nothing
// is written until every member has been found, named and sized, and a
// failure at any later point removes the temporary file and leaves the old
// archive untouched.
#pragma once

#include "CodePage.h"
#include "Command.h"
#include "FileSystem.h"
#include "Status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lha {

// Hooks for a progress display. Calls come from the working thread; the
// implementation decides how to hand them to a window.
class Progress {
public:
    virtual ~Progress() = default;
    // Bytes the whole call will read: new files plus kept members copied.
    virtual void Start(uint64_t /*totalBytes*/) {}
    virtual void BeginMember(const std::string& /*storedPath*/) {}
    virtual void Advance(uint64_t /*bytes*/) {}
    // Polled between chunks (at most 256 KiB apart).
    virtual bool Cancelled() { return false; }
};

// Bytes read and compressed per step; the cancel flag is looked at this often.
inline constexpr size_t kChunkSize = 256 * 1024;

Status RunCommand(FileSystem& fs, const CodePage& cp, std::string_view commandText, Progress& progress);
Status RunAdd(FileSystem& fs, const CodePage& cp, const Command& command, Progress& progress);

// Prefix of the temporary file written beside the archive; leftovers from an
// interrupted run carry it too and are never packed.
std::string TemporaryPrefix(const std::string& archiveName);

}  // namespace lha
