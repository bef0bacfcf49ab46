#include "archive/JobArchiveFile.h"

#include "archive/ArchiveJob.h"
#include "archive/JobArchive.h"
#include "common/LongPath.h"
#include "common/PathSplit.h"
#include "common/Utf8.h"

#include <windows.h>

#include <atomic>
#include <iterator>
#include <mutex>
#include <set>

namespace archive {

namespace {

uint64_t Ticks(const FILETIME& time)
{
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

JobOwner ThisProcess()
{
    FILETIME created{}, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return JobOwner{GetCurrentProcessId(), Ticks(created)};
}

// Whether the process that made a job's file may still be writing it: the
// same id and creation time, not yet ended. One the system will not let us
// look at counts as running; its file stays for a later job to try again.
bool IsRunning(const JobOwner& owner)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner.processId);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    FILETIME created{}, exited, kernel, user;
    DWORD exitCode = 0;
    bool running = GetProcessTimes(process, &created, &exited, &kernel, &user) && Ticks(created) == owner.started &&
                   GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// The names of the files this process made for its jobs and has not removed
// yet (the removal can fail while another program holds the file). A file
// under this process's name that it did not make is someone else's: never
// used, never removed.
std::mutex madeLock;
std::set<std::string> made;

bool MadeHere(const std::string& fileName)
{
    std::lock_guard lock(madeLock);
    // The library's temporary file beside a job's archive starts with its name.
    auto next = made.upper_bound(fileName);
    return next != made.begin() && fileName.starts_with(*std::prev(next));
}

void Forget(const std::string& fileName)
{
    std::lock_guard lock(madeLock);
    made.erase(fileName);
}

// The files of jobs whose process is gone, and of earlier jobs of this one
// (they run one at a time, so none of them is running now), in folder.
void RemoveLeftovers(const std::string& folder, const JobOwner& self)
{
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(path::WideForFileFunctions(path::InFolder(folder, kJobFilePattern)).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string name = text::FromWide(data.cFileName);
        std::optional<JobOwner> owner = JobFileOwner(name);
        if (!owner || (*owner == self ? !MadeHere(name) : IsRunning(*owner)))
            continue;
        // A file that will not go (held open, no access) stays for the next job.
        if (DeleteFileW(path::WideForFileFunctions(path::InFolder(folder, name)).c_str()))
            Forget(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
}

std::string SystemMessage(DWORD error)
{
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message =
        length ? text::FromWide(std::wstring_view(buffer, length)) : "エラー " + std::to_string(error);
    LocalFree(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

JobArchiveFile::JobArchiveFile(const std::string& arcFile) : arcFile_(arcFile)
{
    static std::atomic<unsigned> jobs{0};
    std::string folder = ParentDirectoryOf(arcFile);
    JobOwner self = ThisProcess();
    RemoveLeftovers(folder, self);
    // Each name is tried once: a name taken now was taken by someone else,
    // and however many names were taken beforehand, the next one is free.
    // Only a failure for another reason (no such folder, no access) ends the
    // search; the library's first call then meets the same cause and names it.
    for (;;) {
        name_ = JobArchiveName(self, ++jobs);
        path_ = folder + name_;
        HANDLE file = CreateFileW(path::WideForFileFunctions(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            made_ = true;
            std::lock_guard lock(madeLock);
            made.insert(name_);
            return;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return;
    }
}

JobArchiveFile::~JobArchiveFile()
{
    // A file this job did not make is not its to remove, unless the library
    // made it under a name that could not be made beforehand.
    if (placed_ || !DeleteFileW(path::WideForFileFunctions(path_).c_str()))
        return;
    if (made_)
        Forget(name_);
}

std::optional<std::string> JobArchiveFile::PutInPlace()
{
    if (MoveFileExW(path::WideForFileFunctions(path_).c_str(), path::WideForFileFunctions(arcFile_).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        placed_ = true;
        if (made_)
            Forget(name_);
        return std::nullopt;
    }
    return "圧縮ファイルを置き換えられません: " + arcFile_ + ": " + SystemMessage(GetLastError());
}

}  // namespace archive
