// The program's side of the archiver library: the file system as the job
// builder sees it, and the call of Unlha.
#include "archive/ArchiveJob.h"
#include "common/PathSplit.h"
#include "ui/MainForm.h"
#include "unlha32/include/unlha32.h"

#include <windows.h>

namespace {

class Win32FileLookup : public archive::FileLookup {
public:
    std::optional<archive::FoundEntry> Find(const std::string& path) const override
    {
        // The find functions refuse a folder named with its trailing
        // backslash; a drive root (C:\) is no entry at all and stays missing.
        std::string query = path;
        if (path::EndsWithSeparator(query)) {
            query = path::RemoveLastChar(query);
            path::PathParts parts = path::SplitPath(query);
            if (parts.dir.empty() && parts.name.empty() && parts.ext.empty())
                return std::nullopt;
        }
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(query.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE)
            return std::nullopt;
        FindClose(search);
        return archive::FoundEntry{data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
    }
};

const Win32FileLookup fileLookup;

// The library's message names the file at fault, and a file found by
// recursion may have a path as long as the wide file functions allow (32767
// characters, up to two bytes each in the ANSI code page); the library cuts a
// longer message, so the buffer holds that path and the words around it.
constexpr DWORD kOutputSize = 2 * 32767 + 512;

} // namespace

bool TFormMain::PathExists(const std::string& path)
{
    return archive::PathExists(fileLookup, path);
}

std::string TFormMain::ExpandLongPath(const std::string& path)
{
    return archive::ExpandLongPath(fileLookup, path);
}

std::string TFormMain::ParentDirectoryOf(const std::string& path)
{
    return archive::ParentDirectoryOf(path);
}

std::string TFormMain::MemberNameOf(const std::string& path)
{
    return archive::MemberNameOf(path);
}

ArchiverResult TFormMain::RunArchiver(HWND window, const std::string& command)
{
    std::string output(kOutputSize, '\0');
    ArchiverResult result;
    result.code = Unlha(window, command.c_str(), output.data(), kOutputSize);
    result.output = output.c_str();  // a string's buffer ends in a NUL past its size, whatever the library wrote
    return result;
}

ArchiveJobResult TFormMain::RunArchiveJob(HWND window, const std::string& archivePath,
                                          const std::vector<std::string>& paths)
{
    if (archivePath.empty())
        return ArchiveJobResult{false, "圧縮ファイル名が設定されていません。"};
    // The archive is made anew, so the library must not find the old one to
    // add to. A missing one is fine; one that cannot be deleted (read-only,
    // locked, no access) the library cannot replace either, and it says so.
    DeleteFileA(archivePath.c_str());
    archive::ArchiveJobPlan plan = archive::PlanArchiveJob(fileLookup, archivePath, paths);
    return archive::RunPlannedJob(plan, [&](const std::string& command) { return RunArchiver(window, command); });
}
