// The program's progress window for an archive job, and the program's window
// while a job runs:
//   job-wait [TIMEOUT_MS]   waits for the job window; prints its caption,
//                           whether it is owned, whether the owner is enabled
//                           meanwhile, and the button's text
//   job-cancel [TIMEOUT_MS] presses its キャンセル button, waits until the
//                           window has gone, prints closed-after-ms=N
//   job-textw TEXT [TIMEOUT_MS]
//                           waits until a label of the job window holds TEXT
//                           (exactly, read as UTF-16), prints the labels in
//                           UTF-8; fails with the last labels otherwise
//   job-watch LOG [TIMEOUT_MS]
//                           watches the job window from its appearance until
//                           it goes; prints how many different windows were
//                           seen, whether it ever hid or its bar went back,
//                           the lines of LOG (the recorder's calls) when it
//                           appeared and when it went, and its last counts
//   ping [MS]               asks the program's window for an answer (WM_NULL)
//                           and for a repaint; prints answered=1 and
//                           painted=1 when both came within MS (default
//                           1000), and whether the window is enabled and
//                           accepts drops
//   click-tab N             a mouse click on tab N, as the system queues it
#include "Driver.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr char kJobClass[] = "SorvaniJobProgress";

HWND FindJobWindow()
{
    return FindWindowA(kJobClass, nullptr);
}

int JobWaitCommand(const DriverArgs& args)
{
    HWND job = WaitForWindow(FindJobWindow, TimeoutFrom(args, 0, 30000));
    if (!job)
        return Fail("no job window");
    HWND owner = GetWindow(job, GW_OWNER);
    std::printf("caption=%s\n", TextOf(job).c_str());
    std::printf("owned=%d\n", owner ? 1 : 0);
    std::printf("owner-enabled=%d\n", owner && IsWindowEnabled(owner) ? 1 : 0);
    std::printf("button=%s\n", TextOf(GetDlgItem(job, IDCANCEL)).c_str());
    return 0;
}

int JobCancelCommand(const DriverArgs& args)
{
    HWND job = WaitForWindow(FindJobWindow, TimeoutFrom(args, 0, 30000));
    if (!job)
        return Fail("no job window");
    return CancelAndWaitGone(job, "job window");
}

size_t LinesIn(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

// The window's labels joined by " | ": raw Shift-JIS, or UTF-8 read as
// UTF-16 (exact, for names the code page lacks).
std::string StaticTexts(HWND window, bool wide = false)
{
    std::string texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = "";
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") == 0)
            texts += (texts.empty() ? "" : " | ") + (wide ? Utf8(TextOfW(child)) : TextOf(child));
    }
    return texts;
}

HWND BarOf(HWND window)
{
    return FindWindowExA(window, nullptr, PROGRESS_CLASSA, nullptr);
}

int JobWatchCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("job-watch needs the recorder's log");
    HWND job = WaitForWindow(FindJobWindow, TimeoutFrom(args, 1, 30000));
    if (!job)
        return Fail("no job window");
    size_t callsAtStart = LinesIn(args[0]);
    int windows = 1, hiddenSamples = 0, samples = 0;
    // A window going away is hidden before it is destroyed: hidden samples
    // count only once the window is seen again.
    int hiddenPending = 0;
    bool barBack = false;
    int lastPosition = 0, firstPosition = -1;
    std::string lastTexts;
    for (;;) {
        HWND now = FindJobWindow();
        if (!now || !IsWindow(job))
            break;
        if (now != job) {
            ++windows;
            job = now;
        }
        ++samples;
        if (!IsWindowVisible(job)) {
            ++hiddenPending;
        } else {
            hiddenSamples += hiddenPending;
            hiddenPending = 0;
        }
        HWND bar = BarOf(job);
        int position = static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
        std::string texts = StaticTexts(job);
        if (!IsWindow(job) || !IsWindow(bar))
            break;  // what was read may come from a window going away
        if (firstPosition < 0)
            firstPosition = position;
        if (position < lastPosition)
            barBack = true;
        lastPosition = position;
        if (!texts.empty())
            lastTexts = texts;
        Sleep(20);
    }
    std::printf("windows=%d\n", windows);
    std::printf("hidden-samples=%d\n", hiddenSamples);
    std::printf("bar-back=%d\n", barBack ? 1 : 0);
    std::printf("bar-moved=%d\n", lastPosition > firstPosition ? 1 : 0);
    std::printf("calls-at-start=%zu\n", callsAtStart);
    std::printf("calls-at-end=%zu\n", LinesIn(args[0]));
    std::printf("samples=%d\n", samples);
    std::printf("texts=%s\n", lastTexts.c_str());
    return 0;
}

int PingCommand(const DriverArgs& args)
{
    HWND form = FindProgramWindow(30000);
    if (!form)
        return Fail("the program's window did not appear");
    DWORD limit = TimeoutFrom(args, 0, 1000);
    DWORD_PTR result = 0;
    bool answered = SendMessageTimeoutA(form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, limit, &result) != 0;
    // A repaint is due once the window is invalid; the update region empties
    // only when the program's thread has painted.
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ULONGLONG start = GetTickCount64();
    bool painted = false;
    while (!painted && GetTickCount64() - start < limit) {
        painted = !GetUpdateRect(form, nullptr, FALSE);
        if (!painted)
            Sleep(10);
    }
    std::printf("answered=%d\npainted=%d\n", answered ? 1 : 0, painted ? 1 : 0);
    std::printf("enabled=%d\n", IsWindowEnabled(form) ? 1 : 0);
    std::printf("acceptfiles=%d\n", (GetWindowLongPtrA(form, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) ? 1 : 0);
    return 0;
}

// Polls the job window's labels (read as UTF-16) until one holds the text.
int JobTextCommand(const DriverArgs& args)
{
    std::vector<std::wstring> wide = WideArgs();
    if (wide.empty())
        return Fail("job-textw needs a text");
    const std::string wanted = Utf8(wide[0]);
    ULONGLONG start = GetTickCount64(), limit = TimeoutFrom(args, 1, 30000);
    std::string texts;
    do {
        if (HWND job = FindJobWindow()) {
            texts = StaticTexts(job, true);
            if (texts.find(wanted) != std::string::npos) {
                std::printf("%s\n", texts.c_str());
                return 0;
            }
        }
        Sleep(20);
    } while (GetTickCount64() - start < limit);
    return Fail("the job window never showed " + wanted + "; last texts: " + texts);
}

// The tab's place is asked with a RECT inside the program, where the tab
// control writes it.
int ClickTabCommand(const DriverArgs& args)
{
    HWND form = FindProgramWindow(30000);
    if (args.empty() || !form)
        return Fail("click-tab needs a tab index and the window");
    HWND tabs = FindWindowExA(form, nullptr, WC_TABCONTROLA, nullptr);
    if (!tabs)
        return Fail("no tab control");
    HANDLE process = OpenWindowProcess(tabs, PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE);
    if (!process)
        return Fail("cannot open the program's process");
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    RECT place{};
    bool found = remote &&
                 SendMessageA(tabs, TCM_GETITEMRECT, std::strtoul(args[0].c_str(), nullptr, 10),
                              reinterpret_cast<LPARAM>(remote)) &&
                 ReadProcessMemory(process, remote, &place, sizeof place, nullptr);
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!found)
        return Fail("no tab " + args[0]);
    LPARAM at = MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    PostMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(tabs, WM_LBUTTONUP, 0, at);
    return 0;
}

DRIVER_COMMAND("job-wait", "[TIMEOUT_MS]", JobWaitCommand);
DRIVER_COMMAND("job-cancel", "[TIMEOUT_MS]", JobCancelCommand);
DRIVER_COMMAND("job-textw", "TEXT [TIMEOUT_MS]", JobTextCommand);
DRIVER_COMMAND("job-watch", "LOG [TIMEOUT_MS]", JobWatchCommand);
DRIVER_COMMAND("ping", "[MS]", PingCommand);
DRIVER_COMMAND("click-tab", "N", ClickTabCommand);

}  // namespace
