// The updater's file system on a Linux disk, so the interop tests can hand
// real archives to real extractors. Paths use '\' like Windows ones
// ("\tmp\x\a.txt" is /tmp/x/a.txt); names are raw bytes, so Shift-JIS names
// with 0x5C trail bytes exist on disk exactly as an archive stores them.
#pragma once

#include "CodePage.h"
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lha::test {

// Translates the updater's backslash paths into POSIX ones on every call and wraps stdio handles
// as the updater's input and output files; nothing is cached between calls.
class PosixFileSystem : public FileSystem {
public:
    // Each part found by splitting under code page 932 gets a '/' in front, so "\tmp\x\a.txt"
    // becomes "/tmp/x/a.txt"; a path with no parts maps to the root "/".
    static std::string Native(const std::string& path)
    {
        std::string native;
        for (const std::string& part : SplitPath(CodePage::Cp932(), path))
            native += "/" + part;
        return native.empty() ? "/" : native;
    }

    std::string FullPath(const std::string& path) override
    {
        std::string absolute = path;
        // A relative path is first resolved against the process's current directory.
        if (!IsAbsolutePath(path)) {
            char cwd[4096];
            absolute = std::string(getcwd(cwd, sizeof cwd)) + "/" + path;
        }
        std::vector<std::string> parts;
        // "." parts are dropped, and ".." removes the part before it but never climbs above the
        // root: tmp, x, .., a.txt gives "\tmp\a.txt", and a path that cancels out entirely gives
        // "\".
        for (std::string& p : SplitPath(CodePage::Cp932(), absolute)) {
            if (p == ".")
                continue;
            if (p == "..") {
                if (!parts.empty())
                    parts.pop_back();
                continue;
            }
            parts.push_back(std::move(p));
        }
        std::string out;
        for (const std::string& p : parts)
            out += "\\" + p;
        return out.empty() ? "\\" : out;
    }

    IoError Stat(const std::string& path, FileInfo& info) override
    {
        struct stat st;
        // Every stat failure, whatever its cause, is reported as NotFound.
        if (stat(Native(path).c_str(), &st) != 0)
            return IoError::NotFound;
        info = Info(st);
        return IoError::None;
    }

    IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override
    {
        entries.clear();
        DIR* dir = opendir(Native(path).c_str());
        if (!dir)
            return IoError::AccessDenied;
        // Entries that disappear between readdir and stat are skipped instead of failing the whole
        // listing.
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st;
            if (stat((Native(path) + "/" + name).c_str(), &st) != 0)
                continue;
            entries.push_back({name, true, Info(st)});
        }
        closedir(dir);
        return IoError::None;
    }

    IoError OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override
    {
        FILE* f = std::fopen(Native(path).c_str(), "rb");
        if (!f)
            return IoError::AccessDenied;
        file = std::make_unique<Input>(f);
        return IoError::None;
    }

    IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                            std::unique_ptr<OutputFile>& file, std::string& path) override
    {
        path = JoinPath(CodePage::Cp932(), folder, namePrefix + "0.tmp");
        // The "x" mode fails if the file already exists, and the name is always the prefix plus
        // "0.tmp", so a second temporary with the same prefix in one folder gets AccessDenied.
        FILE* f = std::fopen(Native(path).c_str(), "w+bx");
        if (!f)
            return IoError::AccessDenied;
        file = std::make_unique<Output>(f);
        return IoError::None;
    }

    IoError Replace(const std::string& source, const std::string& target) override
    {
        // rename overwrites an existing target in one step; any failure becomes Other.
        return std::rename(Native(source).c_str(), Native(target).c_str()) == 0 ? IoError::None : IoError::Other;
    }

    void Remove(const std::string& path) override { std::remove(Native(path).c_str()); }

private:
    static FileInfo Info(const struct stat& st)
    {
        FileInfo info;
        info.isFolder = S_ISDIR(st.st_mode);
        // Only two attributes are reported, folder or archive, and a folder's size is always 0.
        info.attributes = info.isFolder ? kAttributeFolder : kAttributeArchive;
        info.size = info.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
        // Seconds are scaled by ten million and shifted by a fixed offset, so an mtime of 0 gives
        // 116444736000000000; the same value fills all three times.
        uint64_t t = static_cast<uint64_t>(st.st_mtime) * 10000000u + 116444736000000000ull;
        info.times = {t, t, t};
        return info;
    }

    class Input : public InputFile {
    public:
        explicit Input(FILE* f) : f_(f) {}
        ~Input() override { std::fclose(f_); }
        IoError Read(uint8_t* data, size_t size, size_t& got) override
        {
            // A short count with no stream error, as at end of file, still returns None, so
            // callers must go by got.
            got = std::fread(data, 1, size, f_);
            return std::ferror(f_) ? IoError::Other : IoError::None;
        }
        IoError Seek(uint64_t offset) override
        {
            return fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0 ? IoError::None : IoError::Other;
        }
        uint64_t Size() const override
        {
            struct stat st;
            // Measured on the open descriptor, so it gives the current size of the file this
            // handle opened, even after that file is appended to or its name is renamed over.
            fstat(fileno(f_), &st);
            return static_cast<uint64_t>(st.st_size);
        }

    private:
        FILE* f_;
    };

    class Output : public OutputFile {
    public:
        explicit Output(FILE* f) : f_(f) {}
        ~Output() override
        {
            if (f_)
                std::fclose(f_);
        }
        IoError Write(const uint8_t* data, size_t size) override
        {
            return std::fwrite(data, 1, size, f_) == size ? IoError::None : IoError::DiskFull;
        }
        uint64_t Position() const override { return static_cast<uint64_t>(ftello(f_)); }
        IoError Seek(uint64_t offset) override
        {
            return fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0 ? IoError::None : IoError::Other;
        }
        IoError Truncate() override
        {
            // Buffered bytes are flushed first so they are in the file before it is cut at the
            // current position.
            std::fflush(f_);
            return ftruncate(fileno(f_), ftello(f_)) == 0 ? IoError::None : IoError::Other;
        }
        IoError Close() override
        {
            // fclose runs even when the flush or fsync failed, and f_ is cleared so the destructor
            // does not close the stream a second time.
            bool ok = std::fflush(f_) == 0 && fsync(fileno(f_)) == 0;
            ok = std::fclose(f_) == 0 && ok;
            f_ = nullptr;
            return ok ? IoError::None : IoError::Other;
        }

    private:
        FILE* f_;
    };
};

}  // namespace lha::test
