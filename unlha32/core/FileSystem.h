// What the updater needs from the operating system, so that all of its logic
// (which files a command takes, what replaces what, never packing the archive
// into itself, the temporary-file dance) runs in native tests against an
// in-memory implementation. The Win32 implementation lives in win/.
//
// Paths are in the ANSI code page with '\' separators, the form the command
// text arrives in; an implementation converts at its own boundary.
#pragma once

#include "ArchiveHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lha {

enum class IoError {
    None,
    NotFound,
    AccessDenied,
    Locked,    // another process holds the file without sharing it
    DiskFull,
    Other,
};

struct FileInfo {
    bool isFolder = false;
    bool isLink = false;      // junction or symbolic link: never descended into
    uint16_t attributes = 0;  // MS-DOS attribute bits
    uint64_t size = 0;
    FileTimes times;
};

struct FolderEntry {
    std::string name;
    // False when the real name has characters the ANSI code page lacks; name
    // then holds a lossy rendering, good for a message only.
    bool nameExact = true;
    FileInfo info;
};

class InputFile {
public:
    virtual ~InputFile() = default;
    // Reads up to size bytes; got = 0 at the end of the file.
    virtual IoError Read(uint8_t* data, size_t size, size_t& got) = 0;
    virtual IoError Seek(uint64_t offset) = 0;
    virtual uint64_t Size() const = 0;
};

class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual IoError Write(const uint8_t* data, size_t size) = 0;
    virtual uint64_t Position() const = 0;
    virtual IoError Seek(uint64_t offset) = 0;
    // Cuts the file at the current position.
    virtual IoError Truncate() = 0;
    // Makes everything written durable (FlushFileBuffers), then closes.
    virtual IoError Close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Absolute, normalized form ("..", "." and doubled separators resolved)
    // of a path relative to the current folder.
    virtual std::string FullPath(const std::string& path) = 0;
    virtual IoError Stat(const std::string& path, FileInfo& info) = 0;
    virtual IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) = 0;
    virtual IoError OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) = 0;
    // Creates a new, empty file that did not exist before, named after
    // namePrefix in the given folder; returns its path.
    virtual IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                                    std::unique_ptr<OutputFile>& file, std::string& path) = 0;
    // Puts source in target's place in one step, replacing target if present.
    virtual IoError Replace(const std::string& source, const std::string& target) = 0;
    virtual void Remove(const std::string& path) = 0;
};

}  // namespace lha
