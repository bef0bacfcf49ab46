// The updater's file system on a Linux disk, so the interop tests can hand
// real archives to real extractors, and the benchmark tool packs through it. Paths use '\' like Windows ones
// ("\tmp\x\a.txt" is /tmp/x/a.txt); names are UTF-8 on disk, as the library
// holds them, and a name that is not valid UTF-8 is flagged like a Windows name
// that cannot be.
// Files written through it carry an exclusive flock while open, which stands
// in for Windows' missing delete sharing: Remove refuses a locked file.
#pragma once

#include "BufferedArchiveFile.h"
#include "CodePage.h"
#include "FileSystem.h"
#include "Unicode.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lha {

// Implements FileSystem on POSIX with UTF-8 names. Every path goes through Native, reads use
// stdio, and files opened for writing become File objects on a descriptor that Hold has locked.
// Each call reports a fixed IoError instead of translating errno, except ENOENT in OpenUpdate and
// ENOSPC in WriteAt.
class PosixFileSystem : public FileSystem {
public:
    // Components are split under UTF-8, each gets a leading '/', and a path with no components
    // maps to "/".
    static std::string Native(const std::string& path)
    {
        std::string native;
        for (const std::string& part : SplitIntoComponents(CodePage::Utf8(), path))
            native += "/" + part;
        return native.empty() ? "/" : native;
    }

    // Works on the text alone: a relative path goes behind the current folder, "." parts drop out,
    // and ".." removes the part before it without climbing above the root, so "\a\b\..\.\c" gives
    // "\a\c" and "\..\x" gives "\x".
    std::string FullPath(const std::string& path) override
    {
        std::string absolute = path;
        if (!IsAbsolutePath(path)) {
            char cwd[4096];
            absolute = std::string(getcwd(cwd, sizeof cwd)) + "/" + path;
        }
        std::vector<std::string> parts;
        for (std::string& p : SplitIntoComponents(CodePage::Utf8(), absolute)) {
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

    // stat follows links, so a link reports its target. Any failure reads as NotFound.
    IoError Stat(const std::string& path, FileInfo& info) override
    {
        struct stat st;
        if (stat(Native(path).c_str(), &st) != 0)
            return IoError::NotFound;
        info = Info(st);
        return IoError::None;
    }

    IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override
    {
        entries.clear();
        DIR* dir = opendir(Native(path).c_str());
        // Every opendir failure reads as AccessDenied, whatever errno says.
        if (!dir)
            return IoError::AccessDenied;
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st;
            // An entry that stat cannot reach, such as one removed meanwhile or a link to nothing,
            // is left out rather than failing the listing.
            if (stat((Native(path) + "/" + name).c_str(), &st) != 0)
                continue;
            std::u16string wide;
            // The second field is whether the name converts from UTF-8; the converted text is
            // thrown away.
            entries.push_back({name, Utf8ToUtf16(name, wide), Info(st)});
        }
        closedir(dir);
        return IoError::None;
    }

    // Lists the whole folder, then case-folds the prefix and each name under UTF-8 before
    // comparing, so prefix "LHA" keeps "lha0.tmp". An empty prefix keeps every entry.
    IoError ListStartingWith(const std::string& folder, const std::string& namePrefix,
                             std::vector<FolderEntry>& entries) override
    {
        if (IoError e = ListFolder(folder, entries); e != IoError::None)
            return e;
        std::string prefix = FoldCase(CodePage::Utf8(), namePrefix);
        std::erase_if(entries,
                      [&](const FolderEntry& e) { return !FoldCase(CodePage::Utf8(), e.name).starts_with(prefix); });
        return IoError::None;
    }

    // Fills the stamp with size, modification time in nanoseconds, device and inode, in that
    // order. 2 s plus 5 ns gives 2000000005.
    IoError Identify(const std::string& path, FileStamp& stamp) override
    {
        struct stat st;
        if (stat(Native(path).c_str(), &st) != 0)
            return IoError::NotFound;
        stamp = {static_cast<uint64_t>(st.st_size),
                 static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec),
                 static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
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

    // O_EXCL makes open fail with EEXIST when the name is taken, and only then is the next number
    // tried, from prefix0.tmp to prefix99.tmp before giving Other. After a failure, path holds the
    // last name tried.
    IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                            std::unique_ptr<ArchiveFile>& file, std::string& path) override
    {
        for (int n = 0; n < 100; ++n) {
            path = JoinPath(CodePage::Utf8(), folder, namePrefix + std::to_string(n) + ".tmp");
            int fd = open(Native(path).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
            if (fd >= 0)
                return Hold(fd, path, file);
            if (errno != EEXIST)
                return IoError::AccessDenied;
        }
        return IoError::Other;
    }

    IoError OpenUpdate(const std::string& path, std::unique_ptr<ArchiveFile>& file) override
    {
        int fd = open(Native(path).c_str(), O_RDWR);
        if (fd < 0)
            return errno == ENOENT ? IoError::NotFound : IoError::AccessDenied;
        return Hold(fd, path, file);
    }

    IoError Replace(const std::string& source, const std::string& target) override
    {
        return std::rename(Native(source).c_str(), Native(target).c_str()) == 0 ? IoError::None : IoError::Other;
    }

    // Opening the file gives a descriptor to test the lock with. If a File holds LOCK_EX on it,
    // the non-blocking request fails and the file stays, reported as Locked. The probe's own lock
    // goes away with close. Any open failure reads as NotFound.
    IoError Remove(const std::string& path) override
    {
        int fd = open(Native(path).c_str(), O_RDONLY);
        if (fd < 0)
            return IoError::NotFound;
        IoError e = IoError::None;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            e = IoError::Locked;
        else if (unlink(Native(path).c_str()) != 0)
            e = IoError::AccessDenied;
        close(fd);
        return e;
    }

private:
    static FileInfo Info(const struct stat& st)
    {
        FileInfo info;
        info.isFolder = S_ISDIR(st.st_mode);
        info.attributes = info.isFolder ? kAttributeFolder : kAttributeArchive;
        info.size = info.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
        // Only the modification time is used, for all three times: seconds since 1970 become 100
        // ns units since 1601, so mtime 1 gives 116444736010000000.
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
            fstat(fileno(f_), &st);
            return static_cast<uint64_t>(st.st_size);
        }
        // Goes through Info, so the size and time match what Stat reports for the same file.
        IoError Measure(uint64_t& size, uint64_t& lastWrite) override
        {
            struct stat st;
            if (fstat(fileno(f_), &st) != 0)
                return IoError::Other;
            FileInfo info = Info(st);
            size = info.size;
            lastWrite = info.times.lastWrite;
            return IoError::None;
        }

    private:
        FILE* f_;
    };

    // Keeps the locked descriptor for writing and the native path, which OpenReader uses to open a
    // separate stdio stream. Writes are positional, so reading and writing share no file offset.
    class File : public BufferedArchiveFile {
    public:
        File(int fd, std::string native) : fd_(fd), native_(std::move(native)) {}
        ~File() override
        {
            if (fd_ >= 0)
                close(fd_);
        }
        IoError OpenReader(std::unique_ptr<InputFile>& reader) override
        {
            FILE* f = std::fopen(native_.c_str(), "rb");
            if (!f)
                return IoError::Other;
            reader = std::make_unique<Input>(f);
            return IoError::None;
        }

    private:
        IoError WriteAt(const uint8_t* data, size_t size, uint64_t at) override
        {
            // pwrite may write fewer bytes than asked, so the loop advances by n: 10000 bytes with
            // n = 4096 leaves 5904 to write at at + 4096. A return of 0, or ENOSPC, reads as
            // DiskFull; any other error reads as Other.
            while (size > 0) {
                ssize_t n = pwrite(fd_, data, size, static_cast<off_t>(at));
                if (n <= 0)
                    return n < 0 && errno != ENOSPC ? IoError::Other : IoError::DiskFull;
                data += n;
                size -= static_cast<size_t>(n);
                at += static_cast<uint64_t>(n);
            }
            return IoError::None;
        }
        IoError EndAt(uint64_t size) override
        {
            // ftruncate shortens the file to size, or extends it with zero bytes.
            return ftruncate(fd_, static_cast<off_t>(size)) == 0 ? IoError::None : IoError::Other;
        }
        IoError Sync() override { return fsync(fd_) == 0 ? IoError::None : IoError::Other; }
        IoError CloseFile() override
        {
            int result = close(fd_);
            // Setting -1 stops the destructor from closing the descriptor a second time. The close
            // also releases the flock.
            fd_ = -1;
            return result == 0 ? IoError::None : IoError::Other;
        }

        int fd_;
        std::string native_;
    };

    static IoError Hold(int fd, const std::string& path, std::unique_ptr<ArchiveFile>& file)
    {
        // LOCK_NB makes a lock held elsewhere fail at once as Locked instead of waiting; the
        // descriptor is closed so it does not leak. On success, File owns fd.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return IoError::Locked;
        }
        file = std::make_unique<File>(fd, Native(path));
        return IoError::None;
    }
};

}  // namespace lha
