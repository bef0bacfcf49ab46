// The updater's file system on a POSIX disk: the benchmark tool packs through
// it, and the interop tests hand what it writes to real extractors. Paths take
// '\' or '/' as separators ("\tmp\x\a.txt" is /tmp/x/a.txt) and are split as
// Shift-JIS, as on a Japanese Windows; names are raw bytes, so Shift-JIS names
// with 0x5C trail bytes exist on disk exactly as an archive stores them.
#pragma once

#include "FileSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace lha {

class PosixFileSystem : public FileSystem {
public:
    // The path as the operating system takes it.
    static std::string Native(const std::string& path);

    std::string FullPath(const std::string& path) override;
    IoError Stat(const std::string& path, FileInfo& info) override;
    IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override;
    IoError OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override;
    IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                            std::unique_ptr<OutputFile>& file, std::string& path) override;
    IoError Replace(const std::string& source, const std::string& target) override;
    void Remove(const std::string& path) override;
};

}  // namespace lha
