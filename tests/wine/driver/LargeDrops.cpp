// Drops too large for a command line (about 32,000 characters), given as a
// file of paths, one per line (Shift-JIS, dropped as an ANSI block; or UTF-8
// after a byte order mark, dropped as a Unicode block as the shell drops):
//   drop-file FILE [wait [TIMEOUT_MS]]
//       drops the paths; with wait, also waits until the program has ended
//       (AUTO_EXIT "ON") and prints "ms=N", the time from the drop to the end.
//       Prints "tick=N" first, GetTickCount64 at the drop (the recorder's
//       UNLHA_RECORD_TICKS log uses the same clock).
//   ui-list-order FILE
//       compares the file list with the paths of FILE: prints count=N,
//       same-paths=1 when the list holds exactly those paths (as many times),
//       in-order=1 when every item sorts with lstrcmpA at or before the next,
//       and byte-order-differs=1 when plain byte order would list them
//       otherwise (so the check tells lstrcmpA from strcmp).
#include "Driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

bool ReadPaths(const std::string& file, std::vector<std::string>& paths)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            paths.push_back(line);
    }
    return true;
}

// Paths of a file that starts with a UTF-8 byte order mark, in UTF-16.
bool WidePaths(std::vector<std::string>& paths, std::vector<std::wstring>& wide)
{
    if (paths.empty() || !paths[0].starts_with("\xEF\xBB\xBF"))
        return false;
    paths[0].erase(0, 3);
    for (const std::string& path : paths) {
        int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
        std::wstring w(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), w.data(), n);
        wide.push_back(std::move(w));
    }
    return true;
}

int DropFileCommand(const DriverArgs& args)
{
    std::vector<std::string> paths;
    if (args.empty() || !ReadPaths(args[0], paths) || paths.empty())
        return Fail("drop-file needs a file of paths");
    std::vector<std::wstring> widePaths;
    const bool wide = WidePaths(paths, widePaths);
    auto dropAll = [&] { return wide ? DropWideOnProgram(widePaths) : DropOnProgram(paths); };
    bool wait = args.size() > 1 && args[1] == "wait";
    if (!wait) {
        std::printf("tick=%llu\n", static_cast<unsigned long long>(GetTickCount64()));
        return dropAll();
    }

    HWND form = FindProgramWindow(30000);
    if (!form)
        return Fail("the program's window did not appear");
    HANDLE process = OpenWindowProcess(form, SYNCHRONIZE);
    if (!process)
        return Fail("cannot open the program's process");
    ULONGLONG start = GetTickCount64();
    std::printf("tick=%llu\n", static_cast<unsigned long long>(start));
    int rc = dropAll();
    if (rc == 0) {
        if (WaitForSingleObject(process, TimeoutFrom(args, 2, 600000)) != WAIT_OBJECT_0)
            rc = Fail("the program did not end after the drop");
        else
            std::printf("ms=%llu\n", static_cast<unsigned long long>(GetTickCount64() - start));
    }
    CloseHandle(process);
    return rc;
}

bool Before(const std::string& a, const std::string& b)
{
    return lstrcmpA(a.c_str(), b.c_str()) < 0;
}

int ListOrderCommand(const DriverArgs& args)
{
    std::vector<std::string> expected;
    if (args.empty() || !ReadPaths(args[0], expected))
        return Fail("ui-list-order needs a file of paths");
    std::vector<std::string> listed;
    if (!ReadProgramList(listed))
        return 1;

    std::printf("count=%zu\n", listed.size());
    std::vector<std::string> a = listed, b = expected;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::printf("same-paths=%d\n", a == b ? 1 : 0);

    size_t disorder = listed.size();
    for (size_t i = 1; i < listed.size() && disorder == listed.size(); ++i)
        if (Before(listed[i], listed[i - 1]))
            disorder = i;
    std::printf("in-order=%d\n", disorder == listed.size() ? 1 : 0);
    if (disorder != listed.size())
        std::printf("first-disorder=%s | %s\n", listed[disorder - 1].c_str(), listed[disorder].c_str());
    std::printf("byte-order-differs=%d\n", a != listed ? 1 : 0);
    return 0;
}

DRIVER_COMMAND("drop-file", "FILE [wait [TIMEOUT_MS]]", DropFileCommand);
DRIVER_COMMAND("ui-list-order", "FILE", ListOrderCommand);

}  // namespace
