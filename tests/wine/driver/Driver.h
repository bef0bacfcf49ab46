// The Wine test driver: a separate Windows process that watches and drives
// the program under test the way a user or the shell would (message boxes,
// drops, tabs, keys). One executable, one command per invocation:
//     sorvani-driver.exe COMMAND ARGS...
// Commands live in their own files and register themselves with
// DRIVER_COMMAND; output goes to stdout as raw bytes (Shift-JIS texts stay
// Shift-JIS; the shell scripts convert with iconv). A command returns the
// process exit code: 0 success, 1 failure (with a line on stderr).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

using DriverArgs = std::vector<std::string>;
using DriverFunction = int (*)(const DriverArgs& args);

struct DriverCommand {
    DriverCommand(const char* name, const char* usage, DriverFunction function);
};

#define DRIVER_CONCAT2(a, b) a##b
#define DRIVER_CONCAT(a, b) DRIVER_CONCAT2(a, b)
#define DRIVER_COMMAND(name, usage, function)                                                                          \
    static DriverCommand DRIVER_CONCAT(driverCommand, __LINE__)(name, usage, function)

// Helpers shared by the commands.
int Fail(const std::string& message);  // prints to stderr, returns 1
DWORD TimeoutFrom(const DriverArgs& args, size_t index, DWORD fallbackMs);
// The process that owns window, opened for access (nullptr when it cannot
// be); its id in *processId when asked.
HANDLE OpenWindowProcess(HWND window, DWORD access, DWORD* processId = nullptr);
// Polls until find() returns a visible window or the timeout passes.
template <typename Find>
HWND WaitForWindow(Find find, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = find();
        if (window && IsWindowVisible(window))
            return window;
        if (GetTickCount() - start > timeoutMs)
            return nullptr;
        Sleep(20);
    }
}
// Presses the window's キャンセル (IDCANCEL) as a click would and waits up to
// 10 s for the window to go, then prints "closed-after-ms=N"; what names the
// window in a failure.
int CancelAndWaitGone(HWND window, const std::string& what);
// A window's text, also of a window in another process.
std::string TextOf(HWND window);
// The same as UTF-16 (WM_GETTEXT as a Unicode window gets it).
std::wstring TextOfW(HWND window);
// UTF-16 as UTF-8, a surrogate without its pair as "<U+D800>" (WideText.cpp).
std::string Utf8(const std::wstring& text);
// The command's arguments from the wide command line, "<U+XXXX>" read as
// that code unit or character (WideText.cpp says why).
std::vector<std::wstring> WideArgs();
// The top-level window of the program under test, found by its caption.
HWND FindProgramWindow(DWORD timeoutMs);
// Drops ANSI (Shift-JIS) paths on the program's window as the shell does.
int DropOnProgram(const std::vector<std::string>& paths);
// The same with a Unicode block, as the shell drops.
int DropWideOnProgram(const std::vector<std::wstring>& paths);
// The file list's items (raw Shift-JIS), read across processes; false after a
// line on stderr when there is no list to read.
bool ReadProgramList(std::vector<std::string>& items);
// The same items exactly, read as UTF-16 (LVM_GETITEMTEXTW).
bool ReadProgramListW(std::vector<std::wstring>& items);
// Calls Unlha (UNLHA32.DLL, or the DLL named by UNLHA_DLL) with the owner and
// command; prints "rc=N" and the library's message.
int CallUnlhaAndPrint(HWND owner, const std::string& command);
