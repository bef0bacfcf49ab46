#include "Driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

struct Entry {
    const char* usage;
    DriverFunction function;
};

std::map<std::string, Entry>& Commands()
{
    static std::map<std::string, Entry> commands;
    return commands;
}

}  // namespace

DriverCommand::DriverCommand(const char* name, const char* usage, DriverFunction function)
{
    Commands()[name] = Entry{usage, function};
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "driver: %s\n", message.c_str());
    return 1;
}

HANDLE OpenWindowProcess(HWND window, DWORD access, DWORD* processId)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    if (processId)
        *processId = id;
    return id ? OpenProcess(access, FALSE, id) : nullptr;
}

DWORD TimeoutFrom(const DriverArgs& args, size_t index, DWORD fallbackMs)
{
    return index < args.size() ? static_cast<DWORD>(std::strtoul(args[index].c_str(), nullptr, 10)) : fallbackMs;
}

// GetWindowText reads only the caption the system keeps for a window of
// another process; edits and combo boxes keep their text themselves, so ask
// them with WM_GETTEXT, which the system carries across processes.
std::string TextOf(HWND window)
{
    auto length = static_cast<size_t>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
    std::string text(length + 1, '\0');
    auto got =
        static_cast<size_t>(SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(std::min(got, length));
    return text;
}

int CancelAndWaitGone(HWND window, const std::string& what)
{
    HWND button = GetDlgItem(window, IDCANCEL);
    if (!button)
        return Fail("no cancel button");
    ULONGLONG start = GetTickCount64();
    SendMessageA(button, BM_CLICK, 0, 0);
    // The window goes once the job or call has cleaned up.
    while (IsWindow(window) && GetTickCount64() - start < 10000)
        Sleep(10);
    if (IsWindow(window))
        return Fail(what + " still there 10 s after cancel");
    std::printf("closed-after-ms=%llu\n", static_cast<unsigned long long>(GetTickCount64() - start));
    return 0;
}

HWND FindProgramWindow(DWORD timeoutMs)
{
    return WaitForWindow([] { return FindWindowA(nullptr, "Sorvani Ver1.10"); }, timeoutMs);
}

int main(int argc, char** argv)
{
    if (argc < 2 || !Commands().count(argv[1])) {
        std::fprintf(stderr, "usage: sorvani-driver COMMAND ARGS...\n");
        for (const auto& [name, entry] : Commands())
            std::fprintf(stderr, "  %s %s\n", name.c_str(), entry.usage);
        return 2;
    }
    // A reader that is not DPI aware gets the places and sizes of another
    // process's windows scaled back to 96 dpi, and Wine's default awareness
    // depends on the prefix's registry: ask for real pixels explicitly.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    DriverArgs args(argv + 2, argv + argc);
    int rc = Commands()[argv[1]].function(args);
    std::fflush(stdout);
    return rc;
}
