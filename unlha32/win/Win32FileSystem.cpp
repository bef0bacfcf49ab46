/*
 * Implements the file system the archiver works through, on the Win32 wide-character API. Paths
 * come in as UTF-8, are widened and given long-path form, and results come back as FileInfo,
 * FileStamp and IoError. Reads go through Win32Input, whose size is fixed when it is opened.
 * Writes go through Win32ArchiveFile, which places the handle before each write or truncation and
 * can reopen its own path for reading while it still writes. Temporary files get unique names, and
 * Replace moves one file over another.
 */
#include "Win32FileSystem.h"

#include "BufferedArchiveFile.h"
#include "CodePage.h"
#include "LongPath.h"
#include "Unicode.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

namespace lha {

// The char16_t to wchar_t copy goes element by element, which keeps every UTF-16 unit because both
// types are 16 bits on Windows.
std::wstring Wide(const std::string& utf8)
{
    std::u16string wide;
    Utf8ToUtf16(utf8, wide);
    return std::wstring(wide.begin(), wide.end());
}

namespace {

// Every path handed to a file function goes through here: a file deep in a
// folder opens at any length (LongPath.h).
std::wstring WidePath(const std::string& utf8)
{
    return Wide(LongPath(utf8));
}

// exact is false when the name holds a surrogate without its pair; the
// result then shows it as U+FFFD, for a message.
std::string Utf8(const std::wstring& wide, bool& exact)
{
    std::string utf8;
    exact = Utf16ToUtf8(std::u16string(wide.begin(), wide.end()), utf8);
    return utf8;
}

// The default argument reads the thread's last error at the call, so it must come straight after
// the failing API and before anything like CloseHandle can overwrite it. List saves the code first
// for that reason.
IoError FromLastError(DWORD error = GetLastError())
{
    // Several Win32 codes fold into each IoError. A missing folder in the path counts as NotFound
    // like a missing file, and every code not listed becomes Other.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return IoError::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return IoError::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return IoError::Locked;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return IoError::DiskFull;
    default: return IoError::Other;
    }
}

uint64_t Join(DWORD high, DWORD low)
{
    // For example, high 1 and low 5 give 0x100000005, that is 4294967301.
    return (uint64_t{high} << 32) | low;
}
// Joins a FILETIME's two halves into one count of 100-nanosecond intervals.
uint64_t Join(const FILETIME& t)
{
    return Join(t.dwHighDateTime, t.dwLowDateTime);
}

FileInfo InfoFrom(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& created, const FILETIME& written,
                  const FILETIME& accessed)
{
    FileInfo info;
    info.isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    info.isLink = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
    // Only the low eight attribute bits are kept. Higher ones such as the reparse-point bit are
    // dropped here, after isLink has read it.
    info.attributes = static_cast<uint16_t>(attributes & 0xFF);
    // A folder's size is reported as 0, whatever the API gives.
    info.size = info.isFolder ? 0 : Join(sizeHigh, sizeLow);
    info.times = {Join(created), Join(written), Join(accessed)};
    return info;
}

// The size and last-write time of an open file, asked of the handle.
IoError MeasureHandle(HANDLE h, uint64_t& size, uint64_t& lastWrite)
{
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    // Both queries go to the open handle rather than a path, so they describe the very file that
    // is open.
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return FromLastError();
    // EndOfFile is the logical size in bytes, not the space allocated.
    size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    lastWrite = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
    return IoError::None;
}

class Win32Input : public InputFile {
public:
    Win32Input(HANDLE h, uint64_t size) : handle_(h), size_(size) {}
    ~Win32Input() override { CloseHandle(handle_); }

    IoError Read(uint8_t* data, size_t size, size_t& got) override
    {
        DWORD n = 0;
        // One ReadFile takes a DWORD count, so a request is capped at 1 GiB. got can then be less
        // than size, and the caller must loop. At end of file got is 0.
        DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!ReadFile(handle_, data, want, &n, nullptr))
            return FromLastError();
        got = n;
        return IoError::None;
    }

    IoError Seek(uint64_t offset) override
    {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ? IoError::None : FromLastError();
    }

    // The size from open time, not asked again. Measure asks the handle afresh.
    uint64_t Size() const override { return size_; }

    IoError Measure(uint64_t& size, uint64_t& lastWrite) override { return MeasureHandle(handle_, size, lastWrite); }

private:
    HANDLE handle_;
    uint64_t size_;
};

IoError OpenInput(const std::wstring& path, DWORD share, std::unique_ptr<InputFile>& file)
{
    // FILE_FLAG_SEQUENTIAL_SCAN suits reading front to back. share decides which other openers are
    // tolerated.
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FromLastError();
    // The size is asked for here, where a failure can be reported: an old
    // archive taken for empty would lose its members in the rewrite.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        IoError e = FromLastError();
        // No Win32Input owns the handle yet, so it is closed here. Once wrapped, the destructor
        // closes it.
        CloseHandle(h);
        return e;
    }
    file = std::make_unique<Win32Input>(h, static_cast<uint64_t>(size.QuadPart));
    return IoError::None;
}

// The temporary file or the archive opened for appending.
class Win32ArchiveFile : public BufferedArchiveFile {
public:
    Win32ArchiveFile(HANDLE h, std::wstring path) : handle_(h), path_(std::move(path)) {}
    // INVALID_HANDLE_VALUE marks a handle that CloseFile has already closed, so it is never closed
    // twice.
    ~Win32ArchiveFile() override
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }

    IoError OpenReader(std::unique_ptr<InputFile>& reader) override
    {
        // This handle writes, so the reader must share writing.
        return OpenInput(path_, FILE_SHARE_READ | FILE_SHARE_WRITE, reader);
    }

private:
    // Every write and truncation first sets an absolute position, so buffered data lands at its
    // offset wherever the pointer was left.
    IoError MoveTo(uint64_t offset)
    {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ? IoError::None : FromLastError();
    }

    IoError WriteAt(const uint8_t* data, size_t size, uint64_t offset) override
    {
        if (IoError e = MoveTo(offset); e != IoError::None)
            return e;
        while (size > 0) {
            DWORD n = 0;
            // Writes go in pieces of at most 1 GiB because WriteFile takes a DWORD count. A call
            // that succeeds but writes nothing counts as a full disk rather than looping forever.
            DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
            if (!WriteFile(handle_, data, want, &n, nullptr))
                return FromLastError();
            if (n == 0)
                return IoError::DiskFull;
            data += n;
            size -= n;
        }
        return IoError::None;
    }

    IoError EndAt(uint64_t size) override
    {
        // SetEndOfFile cuts or extends the file at the current pointer, so the pointer is moved to
        // size first.
        if (IoError e = MoveTo(size); e != IoError::None)
            return e;
        return SetEndOfFile(handle_) ? IoError::None : FromLastError();
    }

    IoError Sync() override { return FlushFileBuffers(handle_) ? IoError::None : FromLastError(); }

    // Unlike the destructor, this reports a failed close. The handle is marked closed either way.
    IoError CloseFile() override
    {
        BOOL ok = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return ok ? IoError::None : FromLastError();
    }

    HANDLE handle_;
    std::wstring path_;
};

// Lists the entries of folder matching pattern ("*" for all).
IoError List(const std::string& folder, const std::string& pattern, std::vector<FolderEntry>& entries)
{
    entries.clear();
    // The pattern becomes the last part of the query, so "*" lists everything and a prefix plus
    // "*" lists only names that start with it.
    std::wstring query = WidePath(JoinPath(CodePage::Utf8(), folder, pattern));
    WIN32_FIND_DATAW found;
    // FindExInfoBasic skips the short name and FIND_FIRST_EX_LARGE_FETCH asks for bigger batches.
    // Both only speed up the listing.
    HANDLE find = FindFirstFileExW(query.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // ERROR_FILE_NOT_FOUND means nothing matched, which gives an empty list. A missing folder
        // gives another code and is reported.
        return error == ERROR_FILE_NOT_FOUND ? IoError::None : FromLastError(error);
    }
    do {
        // The entries for the folder itself and its parent are skipped, so a walk never loops
        // back.
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0)
            continue;
        FolderEntry entry;
        // nameExact is false for a name with an unpaired surrogate, whose UTF-8 form then cannot
        // name the file again.
        entry.name = Utf8(found.cFileName, entry.nameExact);
        entry.info = InfoFrom(found.dwFileAttributes, found.nFileSizeHigh, found.nFileSizeLow, found.ftCreationTime,
                              found.ftLastWriteTime, found.ftLastAccessTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &found));
    // The error is read before FindClose can change it. Only ERROR_NO_MORE_FILES means the list is
    // complete, so a listing that breaks off is an error, not a short list.
    DWORD error = GetLastError();
    FindClose(find);
    return error == ERROR_NO_MORE_FILES ? IoError::None : FromLastError(error);
}

// A handle to read a file's attributes only: it asks nothing of the sharing
// of handles already open.
HANDLE OpenAttributes(const std::string& path)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder, so folders can be identified as
    // well as files.
    return CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::string Win32FileSystem::FullPath(const std::string& path)
{
    // An empty path stands for the current folder.
    std::wstring wide = Wide(path.empty() ? std::string(".") : path);
    // The first call returns the buffer size with the terminator. The second returns the length
    // without it, hence the resize.
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(n);
    // "C:\Work\" and "C:\Work" are one folder; only a root keeps its backslash.
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
        full.pop_back();
    // Made of the caller's UTF-8 and the current folder: a current folder
    // whose name cannot be UTF-8 shows up as U+FFFD and is then not found.
    bool exact;
    return Utf8(full, exact);
}

IoError Win32FileSystem::Stat(const std::string& path, FileInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data))
        return FromLastError();
    // A folder is read like a file, and InfoFrom then gives it size 0.
    info = InfoFrom(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftCreationTime,
                    data.ftLastWriteTime, data.ftLastAccessTime);
    return IoError::None;
}

IoError Win32FileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& entries)
{
    return List(path, "*", entries);
}

IoError Win32FileSystem::ListStartingWith(const std::string& folder, const std::string& namePrefix,
                                          std::vector<FolderEntry>& entries)
{
    // The match follows Win32 wildcard rules and ignores case, so a prefix holding '*' or '?'
    // widens it.
    return List(folder, namePrefix + "*", entries);
}

// The stamp joins size, last write, volume serial and file index. The last two name the file
// itself, so a different file put in place under the same path gets another stamp even if its size
// and time match.
IoError Win32FileSystem::Identify(const std::string& path, FileStamp& stamp)
{
    HANDLE h = OpenAttributes(path);
    if (h == INVALID_HANDLE_VALUE)
        return FromLastError();
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(h, &info);
    IoError e = ok ? IoError::None : FromLastError();
    CloseHandle(h);
    // On failure, stamp is left as it was.
    if (ok)
        stamp = {Join(info.nFileSizeHigh, info.nFileSizeLow), Join(info.ftLastWriteTime), info.dwVolumeSerialNumber,
                 Join(info.nFileIndexHigh, info.nFileIndexLow)};
    return e;
}

// Refreshes only size and lastWrite through the same attributes-only handle. The volume and index
// from Identify are kept.
IoError Win32FileSystem::Restamp(const std::string& path, FileStamp& stamp)
{
    HANDLE h = OpenAttributes(path);
    if (h == INVALID_HANDLE_VALUE)
        return FromLastError();
    IoError e = MeasureHandle(h, stamp.size, stamp.lastWrite);
    CloseHandle(h);
    return e;
}

IoError Win32FileSystem::OpenRead(const std::string& path, std::unique_ptr<InputFile>& file)
{
    // Readers only: a file another program is writing is refused rather than
    // packed half-written.
    return OpenInput(WidePath(path), FILE_SHARE_READ, file);
}

IoError Win32FileSystem::CreateTemporary(const std::string& folder, const std::string& namePrefix,
                                         std::unique_ptr<ArchiveFile>& file, std::string& path)
{
    // counter is shared by every call and thread, hence InterlockedIncrement.
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        unsigned long long id = (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^
                                static_cast<unsigned long long>(InterlockedIncrement(&counter)) ^
                                (GetTickCount64() << 8);
        // The id mixes process, counter and tick count, and keeps its low 40 bits, ten hex digits
        // at most. For example, id 0x1234 gives the prefix followed by "1234.tmp".
        std::snprintf(suffix, sizeof suffix, "%llx.tmp", id & 0xFFFFFFFFFFull);
        std::string candidate = JoinPath(CodePage::Utf8(), folder, namePrefix + suffix);
        // Readers may share it (the check after writing is one); deleting may
        // not, which keeps a running call's file from the clean-up of leftovers.
        std::wstring wide = WidePath(candidate);
        // CREATE_NEW fails on an existing name instead of overwriting it, so two calls never share
        // a temporary file. A clash tries a new id, up to 100 times.
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file = std::make_unique<Win32ArchiveFile>(h, std::move(wide));
            path = candidate;
            return IoError::None;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return FromLastError();
    }
    // After 100 clashes in a row the failure is reported as Other.
    return IoError::Other;
}

IoError Win32FileSystem::OpenUpdate(const std::string& path, std::unique_ptr<ArchiveFile>& file)
{
    std::wstring wide = WidePath(path);
    // OPEN_EXISTING never creates the archive. Others may read it while it is written, but may not
    // write or delete it.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FromLastError();
    file = std::make_unique<Win32ArchiveFile>(h, std::move(wide));
    return IoError::None;
}

IoError Win32FileSystem::Replace(const std::string& source, const std::string& target)
{
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite target, and MOVEFILE_WRITE_THROUGH returns
    // only once the move is flushed to disk.
    if (!MoveFileExW(WidePath(source).c_str(), WidePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FromLastError();
    return IoError::None;
}

IoError Win32FileSystem::Remove(const std::string& path)
{
    // A file held open elsewhere without delete sharing fails with a sharing violation, which
    // comes back as Locked.
    return DeleteFileW(WidePath(path).c_str()) ? IoError::None : FromLastError();
}

}  // namespace lha
