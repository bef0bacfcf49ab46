// Commands about the program's own window and the file system as Windows
// sees it.
#include "Driver.h"

#include <algorithm>
#include <cstdio>

namespace {

// window [TIMEOUT_MS]: waits until the program's window is visible.
int WindowCommand(const DriverArgs& args)
{
    return FindProgramWindow(TimeoutFrom(args, 0, 30000)) ? 0 : Fail("the program's window did not appear");
}

// nowindow MS: succeeds when the program's window does not become visible.
int NoWindowCommand(const DriverArgs& args)
{
    return FindProgramWindow(TimeoutFrom(args, 0, 2000)) ? Fail("the program's window appeared") : 0;
}

// close: the title bar's close button.
int CloseCommand(const DriverArgs& args)
{
    HWND window = FindProgramWindow(TimeoutFrom(args, 0, 30000));
    if (!window)
        return Fail("no program window to close");
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

// shortpath PATH: the 8.3 form of an existing path.
int ShortPathCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("shortpath needs a path");
    char buffer[MAX_PATH];
    DWORD length = GetShortPathNameA(args[0].c_str(), buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return Fail("no short name for " + args[0]);
    std::printf("%s\n", buffer);
    return 0;
}

// The names a walk of folder gives (FindFirstFileW), "." and ".." left out.
std::vector<std::wstring> NamesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((folder + L"\\*").c_str(), &found);
    for (BOOL more = walk != INVALID_HANDLE_VALUE; more; more = FindNextFileW(walk, &found))
        if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..")
            names.emplace_back(found.cFileName);
    if (walk != INVALID_HANDLE_VALUE)
        FindClose(walk);
    return names;
}

// mkfilew PATH TEXT: creates the file (TEXT as its bytes) under a name that
// may hold any UTF-16, "<U+D800>" included (WideText.cpp), and prints exact=1
// when a walk of its folder gives the name back unchanged (exact=0 when not):
// whether the file system can hold such a name at all.
int MakeFileCommand(const DriverArgs& /*args*/)
{
    std::vector<std::wstring> args = WideArgs();
    if (args.size() < 2)
        return Fail("mkfilew needs a path and a text");
    const std::wstring& path = args[0];
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail("cannot create " + Utf8(path) + " (error " + std::to_string(GetLastError()) + ")");
    std::string text = Utf8(args[1]);
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != text.size())
        return Fail("cannot write " + Utf8(path));
    size_t slash = path.find_last_of(L'\\');
    std::vector<std::wstring> names = NamesIn(path.substr(0, slash));
    bool exact = std::find(names.begin(), names.end(), path.substr(slash + 1)) != names.end();
    std::printf("exact=%d\n", exact ? 1 : 0);
    return 0;
}

// lsw FOLDER: the names in the folder as a Windows program's walk gives
// them, one a line, in UTF-8 (WideText.cpp).
int ListFolderCommand(const DriverArgs& /*args*/)
{
    std::vector<std::wstring> args = WideArgs();
    if (args.empty())
        return Fail("lsw needs a folder");
    for (const std::wstring& name : NamesIn(args[0]))
        std::printf("%s\n", Utf8(name).c_str());
    return 0;
}

// hold-desktop: keeps a hidden window on the desktop until ended. Wine
// closes the desktop (its explorer ends) a second after the last process
// using it has gone, and the next process starts it again; a CI run once saw
// the program end at its start, with no window, just after another had
// ended. Windows keeps its desktop for the whole session; the harness does
// the same by running this for the whole run.
int HoldDesktopCommand(const DriverArgs& /*args*/)
{
    HWND window = CreateWindowExA(0, "STATIC", "sorvani-test-desktop-hold", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return Fail("cannot make the holding window (error " + std::to_string(GetLastError()) + ")");
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}

DRIVER_COMMAND("window", "[TIMEOUT_MS]", WindowCommand);
DRIVER_COMMAND("hold-desktop", "", HoldDesktopCommand);
DRIVER_COMMAND("mkfilew", "PATH TEXT", MakeFileCommand);
DRIVER_COMMAND("lsw", "FOLDER", ListFolderCommand);
DRIVER_COMMAND("nowindow", "[MS]", NoWindowCommand);
DRIVER_COMMAND("close", "[TIMEOUT_MS]", CloseCommand);
DRIVER_COMMAND("shortpath", "PATH", ShortPathCommand);

}  // namespace
