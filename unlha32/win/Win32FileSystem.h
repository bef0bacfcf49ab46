// The file system of the updater on Windows. Paths arrive in the ANSI code
// page and go to the wide-character functions, so names work whatever their
// length and the code page is applied in exactly one place: names that come
// back from a listing and do not convert exactly are flagged, never mangled.
#pragma once

#include "CodePage.h"
#include "FileSystem.h"

#include <string>

namespace lha {

// The system ANSI code page's lead bytes (IsDBCSLeadByteEx).
CodePage SystemCodePage();

// A name in the ANSI code page as the wide-character functions take it.
std::wstring Wide(const std::string& ansi);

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
