// What the updater needs from the operating system, so that all of its logic
// (which files a command takes, what replaces what, never packing the archive
// into itself, appending in place or through the temporary file, the commit)
// runs in native tests against an in-memory implementation. The Win32
// implementation lives in win/.
//
// Paths are UTF-8 with '\' separators, the library's one form of text; an
// implementation converts at its own boundary (Win32: to UTF-16 at each call).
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
    Locked,  // another process holds the file without sharing it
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

// What tells one state of a file from another without reading it: the
// archive cache trusts what it remembers of an archive only while all of this
// is still the same.
struct FileStamp {
    uint64_t size = 0;
    uint64_t lastWrite = 0;  // as finely as the system keeps it (FILETIME on Windows)
    uint64_t volume = 0;     // volume serial number (device elsewhere)
    uint64_t fileIndex = 0;  // the file's number on its volume (inode elsewhere)

    bool operator==(const FileStamp&) const = default;
    // Whether both stamps are of one file, whatever happened to it between
    // them and by whichever of its names each was taken.
    bool SameFile(const FileStamp& other) const { return volume == other.volume && fileIndex == other.fileIndex; }
};

struct FolderEntry {
    std::string name;
    // False when the real name cannot be UTF-8 (on Windows a surrogate
    // without its pair); name then holds a rendering with U+FFFD in its
    // place, good for a message only.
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
    // The size and last-write time of the open file as they stand now, asked
    // of the file itself and not of its name: on Windows a name is looked up
    // again through every filter of the volume (a virus scanner's among
    // them), which costs a member about what opening it cost; elsewhere the
    // name may meanwhile belong to another file. A kind of file that cannot
    // tell answers Other.
    virtual IoError Measure(uint64_t& size, uint64_t& lastWrite)
    {
        size = lastWrite = 0;
        return IoError::Other;
    }
};

class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual IoError Write(const uint8_t* data, size_t size) = 0;
    virtual uint64_t Position() const = 0;
    // Hands whatever is buffered to the system first: another handle then
    // reads everything written before (the writer's check relies on it).
    virtual IoError Seek(uint64_t offset) = 0;
    // Cuts the file at the current position.
    virtual IoError Truncate() = 0;
    // Makes everything written durable (FlushFileBuffers), then closes.
    virtual IoError Close() = 0;
};

// A file the updater writes an archive into and then commits: the temporary
// file, or the archive itself opened to be extended in place. Either way the
// handle keeps every other writer out for as long as it is open.
class ArchiveFile : public OutputFile {
public:
    // Makes everything written so far durable (FlushFileBuffers) and keeps the
    // file open.
    virtual IoError Flush() = 0;
    // A second, independent handle that reads the file as it stands, also
    // what is written after it was opened, for checking what was written
    // while this one stays open. May be called from another thread while
    // this handle writes.
    virtual IoError OpenReader(std::unique_ptr<InputFile>& reader) = 0;
    // Forgets whatever is still buffered, cuts the file to size bytes and
    // makes that durable: how an append that did not finish is taken back.
    virtual IoError CutTo(uint64_t size) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Absolute, normalized form ("..", "." and doubled separators resolved)
    // of a path relative to the current folder.
    virtual std::string FullPath(const std::string& path) = 0;
    virtual IoError Stat(const std::string& path, FileInfo& info) = 0;
    virtual IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) = 0;
    // The entries of a folder whose names may start with namePrefix (compared
    // as the file system compares names); callers still test each name.
    virtual IoError ListStartingWith(const std::string& folder, const std::string& namePrefix,
                                     std::vector<FolderEntry>& entries) = 0;
    // The stamp of a file or folder. Its volume and file number are the
    // file's identity: two paths name one file exactly when they match, the
    // only sound test where a folder may or may not tell names apart by case.
    virtual IoError Identify(const std::string& path, FileStamp& stamp) = 0;
    // Brings the size and last-write time of stamp up to date for a file the
    // caller knows to be the one stamp names: the file it took stamp of and
    // has held open since (a held file cannot be replaced). Keeps the volume
    // and file number, which some systems are slow to tell (Wine asks its
    // mount manager for the volume); a file put in its place meanwhile then
    // does not match the stamp, which is what a stamp is for.
    virtual IoError Restamp(const std::string& path, FileStamp& stamp)
    {
        FileStamp now;
        IoError e = Identify(path, now);
        if (e == IoError::None) {
            stamp.size = now.size;
            stamp.lastWrite = now.lastWrite;
        }
        return e;
    }
    virtual IoError OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) = 0;
    // Creates a new, empty file that did not exist before, named after
    // namePrefix in the given folder; returns its path. While the file is
    // open it cannot be deleted (no delete sharing): that is how a call tells
    // a running call's temporary file from a leftover of a killed one.
    virtual IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                                    std::unique_ptr<ArchiveFile>& file, std::string& path) = 0;
    // Opens an existing file to write in it in place, positioned at 0, letting
    // others read but not write; it cannot be deleted or renamed meanwhile.
    virtual IoError OpenUpdate(const std::string& path, std::unique_ptr<ArchiveFile>& file) = 0;
    // Puts source in target's place in one step, replacing target if present.
    virtual IoError Replace(const std::string& source, const std::string& target) = 0;
    // Fails, doing nothing, while another handle holds the file without
    // delete sharing.
    virtual IoError Remove(const std::string& path) = 0;
};

}  // namespace lha
