// Driver commands around the archiver library itself:
//   unlha-locked FILE COMMAND   Unlha while FILE is held open without sharing
//   unlha-owned COMMAND         Unlha with a visible top-level window as owner;
//                               also prints whether the owner is enabled after
//   progress-wait TIMEOUT_MS    waits for the progress window; prints its
//                               caption, the member label and whether the owner
//                               is disabled meanwhile
//   progress-cancel             presses the progress window's cancel button
//   progress-absent MS          fails if a progress window appears within MS
#include "Driver.h"

#include <cstdio>

namespace {

constexpr char kProgressClass[] = "SorvaniUnlhaProgress";

int UnlhaLocked(const DriverArgs& args)
{
    if (args.size() < 2)
        return Fail("unlha-locked needs FILE and COMMAND");
    HANDLE held = CreateFileA(args[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return Fail("cannot hold " + args[0]);
    int rc = CallUnlhaAndPrint(nullptr, args[1]);
    CloseHandle(held);
    return rc;
}

int UnlhaOwned(const DriverArgs& args)
{
    if (args.empty())
        return Fail("unlha-owned needs a command");
    HWND owner = CreateWindowExW(0, L"STATIC", L"Unlha owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!owner)
        return Fail("cannot create the owner window");
    int rc = CallUnlhaAndPrint(owner, args[0]);
    std::printf("owner-enabled-after=%d\n", IsWindowEnabled(owner) ? 1 : 0);
    std::printf("progress-window-after=%d\n", FindWindowA(kProgressClass, nullptr) ? 1 : 0);
    DestroyWindow(owner);
    return rc;
}

int ProgressWait(const DriverArgs& args)
{
    HWND progress = WaitForWindow([] { return FindWindowA(kProgressClass, nullptr); }, TimeoutFrom(args, 0, 20000));
    if (!progress)
        return Fail("no progress window");
    char text[256] = {};
    GetWindowTextA(progress, text, sizeof text);
    std::printf("caption=%s\n", text);
    HWND owner = GetWindow(progress, GW_OWNER);
    std::printf("owned=%d\n", owner ? 1 : 0);
    std::printf("owner-enabled=%d\n", owner && IsWindowEnabled(owner) ? 1 : 0);
    HWND button = GetDlgItem(progress, IDCANCEL);
    GetWindowTextA(button, text, sizeof text);
    std::printf("button=%s\n", text);
    return 0;
}

int ProgressCancel(const DriverArgs& args)
{
    HWND progress = WaitForWindow([] { return FindWindowA(kProgressClass, nullptr); }, TimeoutFrom(args, 0, 20000));
    if (!progress)
        return Fail("no progress window");
    return CancelAndWaitGone(progress, "progress window");
}

int ProgressAbsent(const DriverArgs& args)
{
    DWORD limit = TimeoutFrom(args, 0, 3000);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < limit) {
        if (FindWindowA(kProgressClass, nullptr))
            return Fail("a progress window appeared");
        Sleep(10);
    }
    std::printf("absent\n");
    return 0;
}

DRIVER_COMMAND("unlha-locked", "FILE COMMAND", UnlhaLocked);
DRIVER_COMMAND("unlha-owned", "COMMAND", UnlhaOwned);
DRIVER_COMMAND("progress-wait", "[TIMEOUT_MS]", ProgressWait);
DRIVER_COMMAND("progress-cancel", "[TIMEOUT_MS]", ProgressCancel);
DRIVER_COMMAND("progress-absent", "[MS]", ProgressAbsent);

}  // namespace
