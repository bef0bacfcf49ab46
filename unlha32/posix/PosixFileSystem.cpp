/*
 * Maps the library's '\'-separated paths onto POSIX paths and carries out the updater's file
 * operations through stdio streams and system calls. Native rebuilds each path from SplitPath's
 * CP932 components joined with '/', and every failure passes through FromErrno, so callers see one
 * IoError vocabulary. Input and Output each own their FILE. An archive is written into a file from
 * CreateTemporary, finished with Output::Close, and then moved over its target with Replace.
 */
#include "PosixFileSystem.h"

#include "CodePage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lha {
namespace {

// ENOTDIR counts as not found because a file stands where the path needs a folder; any errno not
// listed becomes Other.
IoError FromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return IoError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return IoError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return IoError::DiskFull;
    default:
        return IoError::Other;
    }
}

// A folder gets size 0 and the folder attribute, anything else its byte size and the archive
// attribute. All three times are the modification time: st_mtime 1 gives 116444736000000000 +
// 10000000 = 116444736010000000.
FileInfo Info(const struct stat& st, bool isLink)
{
    FileInfo info;
    info.isFolder = S_ISDIR(st.st_mode);
    info.isLink = isLink;
    info.attributes = info.isFolder ? kAttributeFolder : kAttributeArchive;
    info.size = info.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
    // Seconds since 1970 to 100 ns units since 1601.
    uint64_t t = static_cast<uint64_t>(st.st_mtime) * 10000000u + 116444736000000000ull;
    info.times = {t, t, t};
    return info;
}

// Follows a link for what it points at, but says that it was one: the
// collector never descends into a linked folder.
IoError StatNative(const std::string& native, FileInfo& info)
{
    struct stat st;
    if (lstat(native.c_str(), &st) != 0)
        return FromErrno(errno);
    bool isLink = S_ISLNK(st.st_mode);
    if (isLink && stat(native.c_str(), &st) != 0)
        return FromErrno(errno);
    info = Info(st, isLink);
    return IoError::None;
}

class Input : public InputFile {
public:
    explicit Input(FILE* f) : f_(f) {}
    ~Input() override { std::fclose(f_); }
    // A short count with no stream error means the end of the file, not a failure; ferror tells
    // the two apart.
    IoError Read(uint8_t* data, size_t size, size_t& got) override
    {
        got = std::fread(data, 1, size, f_);
        return std::ferror(f_) ? FromErrno(errno) : IoError::None;
    }
    IoError Seek(uint64_t offset) override
    {
        return fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0 ? IoError::None : FromErrno(errno);
    }
    // Reports 0 when fstat fails, as it would for an empty file.
    uint64_t Size() const override
    {
        struct stat st;
        return fstat(fileno(f_), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }

private:
    FILE* f_;
};

class Output : public OutputFile {
public:
    explicit Output(FILE* f) : f_(f) {}
    // Close leaves f_ null, so the stream is closed only once whether or not Close ran.
    ~Output() override
    {
        if (f_)
            std::fclose(f_);
    }
    IoError Write(const uint8_t* data, size_t size) override
    {
        return std::fwrite(data, 1, size, f_) == size ? IoError::None : FromErrno(errno);
    }
    uint64_t Position() const override { return static_cast<uint64_t>(ftello(f_)); }
    IoError Seek(uint64_t offset) override
    {
        return fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0 ? IoError::None : FromErrno(errno);
    }
    // The flush must come first, or bytes still in the stdio buffer would be written after the
    // cut, past the new end.
    IoError Truncate() override
    {
        if (std::fflush(f_) != 0 || ftruncate(fileno(f_), ftello(f_)) != 0)
            return FromErrno(errno);
        return IoError::None;
    }
    // Flush and fsync come before fclose so the data is on disk before Replace can move the file.
    // The first failure is the one reported, and the stream is released even after a failure.
    IoError Close() override
    {
        IoError e = IoError::None;
        if (std::fflush(f_) != 0 || fsync(fileno(f_)) != 0)
            e = FromErrno(errno);
        if (std::fclose(f_) != 0 && e == IoError::None)
            e = FromErrno(errno);
        f_ = nullptr;
        return e;
    }

private:
    FILE* f_;
};

}  // namespace

// Every component gets a leading '/'; a path with no components maps to the root "/".
std::string PosixFileSystem::Native(const std::string& path)
{
    std::string native;
    for (const std::string& part : SplitPath(CodePage::Cp932(), path))
        native += "/" + part;
    return native.empty() ? "/" : native;
}

// Works on the text alone, without touching the disk. A relative path goes behind the current
// folder, or behind an empty prefix if getcwd fails. "." parts drop out, and ".." removes the part
// before it but never climbs above the root: "\a\b\..\.\c" becomes "\a\c", and "\.." stays "\".
std::string PosixFileSystem::FullPath(const std::string& path)
{
    std::string absolute = path;
    if (!IsAbsolutePath(path)) {
        char cwd[4096];
        absolute = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + path;
    }
    std::vector<std::string> parts;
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

IoError PosixFileSystem::Stat(const std::string& path, FileInfo& info)
{
    return StatNative(Native(path), info);
}

IoError PosixFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    const std::string native = Native(path);
    DIR* dir = opendir(native.c_str());
    if (!dir)
        return FromErrno(errno);
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // Skipping these keeps a walk from revisiting the folder or climbing out of it.
        if (name == "." || name == "..")
            continue;
        FileInfo info;
        // Gone since the listing, or a link to nothing: not there to pack.
        if (StatNative(native + "/" + name, info) != IoError::None)
            continue;
        entries.push_back({name, true, info});
    }
    closedir(dir);
    return IoError::None;
}

IoError PosixFileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file)
{
    FILE* f = std::fopen(Native(path).c_str(), "rb");
    if (!f)
        return FromErrno(errno);
    file = std::make_unique<Input>(f);
    return IoError::None;
}

IoError PosixFileSystem::CreateTemporary(const std::string& folder, const std::string& namePrefix,
                                         std::unique_ptr<OutputFile>& file, std::string& path)
{
    // A leftover of an interrupted run keeps its name; the next number is free.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Prefix "lha" in process 4242 gives lha4242-0.tmp, then lha4242-1.tmp. The 'x' mode makes
        // fopen fail with EEXIST instead of reusing a file that already exists.
        std::string candidate =
            JoinPath(CodePage::Cp932(), folder, namePrefix + std::to_string(getpid()) + "-" + std::to_string(attempt) +
                                                    ".tmp");
        if (FILE* f = std::fopen(Native(candidate).c_str(), "w+bx")) {
            file = std::make_unique<Output>(f);
            path = candidate;
            return IoError::None;
        }
        // Any error other than a taken name ends the search at once; 100 taken names end it with
        // Other.
        if (errno != EEXIST)
            return FromErrno(errno);
    }
    return IoError::Other;
}

IoError PosixFileSystem::Replace(const std::string& source, const std::string& target)
{
    // Under POSIX, rename replaces an existing target in one step on the same file system, so the
    // target never goes missing in between.
    return std::rename(Native(source).c_str(), Native(target).c_str()) == 0 ? IoError::None : FromErrno(errno);
}

void PosixFileSystem::Remove(const std::string& path)
{
    // The result is dropped; the caller learns nothing of a failure.
    std::remove(Native(path).c_str());
}

}  // namespace lha
