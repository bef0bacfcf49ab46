// The file system of the updater on Windows. Paths arrive in UTF-8 and go to
// the wide-character functions, converted at each call, so names work
// whatever their characters and length. A name that comes back from a
// listing and cannot be UTF-8 (a surrogate without its pair) is flagged,
// never mangled into another name.
#pragma once

#include "FileSystem.h"

#include <string>

namespace lha {

// A UTF-8 path as the wide-character functions take it.
std::wstring Wide(const std::string& utf8);

class Win32FileSystem : public FileSystem {
public:
    std::string FullPath(const std::string& path) override;
    IoError Stat(const std::string& path, FileInfo& info) override;
    IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override;
    IoError ListStartingWith(const std::string& folder, const std::string& namePrefix,
                             std::vector<FolderEntry>& entries) override;
    IoError Identify(const std::string& path, FileStamp& stamp) override;
    IoError Restamp(const std::string& path, FileStamp& stamp) override;
    IoError OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
    IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                            std::unique_ptr<ArchiveFile>& file, std::string& path) override;
    IoError OpenUpdate(const std::string& path, std::unique_ptr<ArchiveFile>& file) override;
    IoError Replace(const std::string& source, const std::string& target) override;
    IoError Remove(const std::string& path) override;
};

}  // namespace lha
