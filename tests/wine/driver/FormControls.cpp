// Commands about the main form's controls: where they are, what they show,
// which has the focus, and keys and page changes as a user makes them.
//
// A control is named by its window class and its text (raw Shift-JIS, as the
// shell hands the arguments over); the text "*" matches any text.
#include "Driver.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct Search {
    std::string className;
    std::string text;
    HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<Search*>(data);
    if (lstrcmpiA(ClassOf(window).c_str(), search.className.c_str()) == 0 &&
        (search.text == "*" || TextOf(window) == search.text)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindControl(HWND form, const std::string& className, const std::string& text)
{
    Search search{className, text};
    EnumChildWindows(form, Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FormOrFail(HWND& form)
{
    form = FindProgramWindow(30000);
    if (!form)
        Fail("the program's window did not appear");
    return form;
}

// A control's place within its parent's client area.
RECT PlaceOf(HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// find CLASS TEXT: prints "LEFT TOP WIDTH HEIGHT VISIBLE CHECKED TEXT" of the
// first matching control, its place relative to its parent's client area;
// VISIBLE is 1 when the control and all its parents are visible.
int FindCommand(const DriverArgs& args)
{
    if (args.size() < 2)
        return Fail("ui-find needs a class and a text");
    HWND form;
    if (!FormOrFail(form))
        return 1;
    HWND control = FindControl(form, args[0], args[1]);
    if (!control)
        return Fail("no control " + args[0] + " \"" + args[1] + "\"");
    RECT place = PlaceOf(control);
    LRESULT checked = ClassOf(control) == "Button" ? SendMessageA(control, BM_GETCHECK, 0, 0) : 0;
    std::printf("%ld %ld %ld %ld %d %d %s\n", place.left, place.top, place.right - place.left, place.bottom - place.top,
                IsWindowVisible(control) ? 1 : 0, static_cast<int>(checked), TextOf(control).c_str());
    return 0;
}

// window: the form's client size, frame styles, drop acceptance and the
// index of the page in front, as key=value lines; and the dpi a process
// started now gets, which tells a program fault from a prefix's setting.
int WindowCommand(const DriverArgs& /*args*/)
{
    HWND form;
    if (!FormOrFail(form))
        return 1;
    RECT client;
    GetClientRect(form, &client);
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    LONG_PTR style = GetWindowLongPtrA(form, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrA(form, GWL_EXSTYLE);
    HWND tabs = FindControl(form, WC_TABCONTROLA, "*");
    std::printf("client=%ldx%ld\n", client.right, client.bottom);
    std::printf("sizebox=%d\nmaxbox=%d\nminbox=%d\nsysmenu=%d\n", (style & WS_THICKFRAME) ? 1 : 0,
                (style & WS_MAXIMIZEBOX) ? 1 : 0, (style & WS_MINIMIZEBOX) ? 1 : 0, (style & WS_SYSMENU) ? 1 : 0);
    std::printf("acceptfiles=%d\n", (exStyle & WS_EX_ACCEPTFILES) ? 1 : 0);
    std::printf("page=%d\n", tabs ? static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)) : -1);
    std::printf("origin=%ld,%ld\n", origin.x, origin.y);
    HDC screen = GetDC(nullptr);
    std::printf("screen-dpi=%d\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return 0;
}

// tab N: picks page N as a click on its tab does (the change event follows).
int TabCommand(const DriverArgs& args)
{
    HWND form;
    if (args.empty() || !FormOrFail(form))
        return Fail("ui-tab needs a page index and the window");
    HWND tabs = FindControl(form, WC_TABCONTROLA, "*");
    if (!tabs)
        return Fail("no tab control");
    SendMessageA(tabs, TCM_SETCURFOCUS, std::strtoul(args[0].c_str(), nullptr, 10), 0);
    return 0;
}

// focus CLASS TEXT: gives that control the keyboard focus, as a click would.
int FocusCommand(const DriverArgs& args)
{
    HWND form;
    if (args.size() < 2 || !FormOrFail(form))
        return Fail("ui-focus needs a class, a text and the window");
    HWND control = FindControl(form, args[0], args[1]);
    if (!control)
        return Fail("no control " + args[0] + " \"" + args[1] + "\"");
    DWORD programThread = GetWindowThreadProcessId(form, nullptr);
    SetForegroundWindow(form);
    AttachThreadInput(GetCurrentThreadId(), programThread, TRUE);
    SetFocus(control);
    AttachThreadInput(GetCurrentThreadId(), programThread, FALSE);
    return 0;
}

// focused: prints "CLASS TEXT" of the control with the program's focus.
int FocusedCommand(const DriverArgs& /*args*/)
{
    HWND form;
    if (!FormOrFail(form))
        return 1;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info) || !info.hwndFocus)
        return Fail("nothing has the focus");
    std::printf("%s %s\n", ClassOf(info.hwndFocus).c_str(), TextOf(info.hwndFocus).c_str());
    return 0;
}

// key KEYS...: presses keys in the program's window as a user does: return,
// escape, tab, shift+tab, ctrl+tab, alt+s, alt+x, and so on.
int KeyCommand(const DriverArgs& args)
{
    HWND form;
    if (args.empty() || !FormOrFail(form))
        return Fail("ui-key needs a key and the window");
    SetForegroundWindow(form);
    for (const std::string& chord : args) {
        std::vector<WORD> keys;
        size_t start = 0;
        for (;;) {
            size_t plus = chord.find('+', start);
            std::string name = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            if (name == "ctrl")
                keys.push_back(VK_CONTROL);
            else if (name == "alt")
                keys.push_back(VK_MENU);
            else if (name == "shift")
                keys.push_back(VK_SHIFT);
            else if (name == "return")
                keys.push_back(VK_RETURN);
            else if (name == "escape")
                keys.push_back(VK_ESCAPE);
            else if (name == "tab")
                keys.push_back(VK_TAB);
            else if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
                keys.push_back(static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0]))));
            else
                return Fail("unknown key " + name);
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
        std::vector<INPUT> inputs;
        for (WORD key : keys) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            inputs.push_back(input);
        }
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = *key;
            input.ki.dwFlags = KEYEVENTF_KEYUP;
            inputs.push_back(input);
        }
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        Sleep(150);
    }
    return 0;
}

// list: the file list's items, one per line (raw Shift-JIS).
int ListCommand(const DriverArgs& /*args*/)
{
    std::vector<std::string> items;
    if (!ReadProgramList(items))
        return 1;
    for (const std::string& item : items)
        std::printf("%s\n", item.c_str());
    return 0;
}

// listw: the same exactly, in UTF-8, as the list holds them in UTF-16.
int ListWideCommand(const DriverArgs& /*args*/)
{
    std::vector<std::wstring> items;
    if (!ReadProgramListW(items))
        return 1;
    for (const std::wstring& item : items)
        std::printf("%s\n", Utf8(item).c_str());
    return 0;
}

// dirlist NAME [enter|dblclick]: opens the directory list's entry NAME (a
// folder above or below the current one, or the drive's root such as C:\)
// with Enter (the default) or a double click.
int DirList(const DriverArgs& args, bool wide)
{
    HWND form;
    if (args.empty() || !FormOrFail(form))
        return Fail("ui-dirlist needs an entry and the window");
    HWND list = FindControl(form, "ListBox", "*");
    if (!list)
        return Fail("no directory list");
    // The system carries the searched text across processes, but not the
    // buffer LB_GETTEXT would fill.
    int index;
    if (wide) {
        std::vector<std::wstring> w = WideArgs();
        if (w.empty())
            return Fail("ui-dirlistw: no wide arguments");
        index = static_cast<int>(
            SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(w[0].c_str())));
    } else {
        index = static_cast<int>(
            SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(args[0].c_str())));
    }
    if (index < 0)
        return Fail("no entry " + args[0] + " in the directory list");
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (args.size() > 1 && args[1] == "dblclick") {
        RECT item{};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageA(list, WM_LBUTTONUP, 0, at);
    } else {
        PostMessageA(list, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(list, WM_KEYUP, VK_RETURN, 0xC0000001);
    }
    return 0;
}

int DirListCommand(const DriverArgs& args)
{
    return DirList(args, false);
}

// The same for an entry the ANSI code page cannot hold (폴더é).
int DirListWideCommand(const DriverArgs& args)
{
    return DirList(args, true);
}

// click CLASS TEXT: a button click as the mouse makes it.
int ClickCommand(const DriverArgs& args)
{
    HWND form;
    if (args.size() < 2 || !FormOrFail(form))
        return Fail("ui-click needs a class, a text and the window");
    HWND control = FindControl(form, args[0], args[1]);
    if (!control)
        return Fail("no control " + args[0] + " \"" + args[1] + "\"");
    PostMessageA(control, BM_CLICK, 0, 0);
    return 0;
}

// settext CLASS TEXT NEW: replaces a control's text as typing would.
int SetTextCommand(const DriverArgs& args)
{
    HWND form;
    if (args.size() < 3 || !FormOrFail(form))
        return Fail("ui-settext needs a class, a text, the new text and the window");
    HWND control = FindControl(form, args[0], args[1]);
    if (!control)
        return Fail("no control " + args[0] + " \"" + args[1] + "\"");
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[2].c_str()));
    return 0;
}

// settextw CLASS TEXT NEW: as ui-settext, with NEW taken from the wide
// command line, so that it may hold characters the code page lacks (and
// "<U+XXXX>", see WideText.cpp).
int SetWideTextCommand(const DriverArgs& args)
{
    HWND form;
    if (args.size() < 3 || !FormOrFail(form))
        return Fail("ui-settextw needs a class, a text, the new text and the window");
    HWND control = FindControl(form, args[0], args[1]);
    if (!control)
        return Fail("no control " + args[0] + " \"" + args[1] + "\"");
    std::vector<std::wstring> wide = WideArgs();
    if (wide.size() < 3)
        return Fail("ui-settextw: no wide arguments");
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide[2].c_str()));
    return 0;
}

// send CLASS TEXT MSG WPARAM LPARAM: sends a message without pointers to a
// control and prints the result (numbers in decimal or 0x hex).
int SendCommand(const DriverArgs& args)
{
    HWND form;
    if (args.size() < 5 || !FormOrFail(form))
        return Fail("ui-send needs a class, a text, a message, two parameters and the window");
    HWND control = FindControl(form, args[0], args[1]);
    if (!control)
        return Fail("no control " + args[0] + " \"" + args[1] + "\"");
    auto number = [](const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); };
    LRESULT result = SendMessageA(control, static_cast<UINT>(number(args[2])), static_cast<WPARAM>(number(args[3])),
                                  static_cast<LPARAM>(number(args[4])));
    std::printf("%lld\n", static_cast<long long>(result));
    return 0;
}

// postkey tab|return|escape: posts the key to the control with the focus, as
// the system queues it (no modifier keys).
int PostKeyCommand(const DriverArgs& args)
{
    HWND form;
    if (args.empty() || !FormOrFail(form))
        return Fail("ui-postkey needs a key and the window");
    WPARAM key = args[0] == "tab" ? VK_TAB : args[0] == "return" ? VK_RETURN : args[0] == "escape" ? VK_ESCAPE : 0;
    if (!key)
        return Fail("unknown key " + args[0]);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info) || !info.hwndFocus)
        return Fail("nothing has the focus");
    PostMessageA(info.hwndFocus, WM_KEYDOWN, key, 1);
    PostMessageA(info.hwndFocus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
    Sleep(100);
    return 0;
}

DRIVER_COMMAND("ui-postkey", "tab|return|escape", PostKeyCommand);
DRIVER_COMMAND("ui-send", "CLASS TEXT MSG WPARAM LPARAM", SendCommand);
DRIVER_COMMAND("ui-find", "CLASS TEXT", FindCommand);
DRIVER_COMMAND("ui-window", "", WindowCommand);
DRIVER_COMMAND("ui-tab", "N", TabCommand);
DRIVER_COMMAND("ui-focus", "CLASS TEXT", FocusCommand);
DRIVER_COMMAND("ui-focused", "", FocusedCommand);
DRIVER_COMMAND("ui-key", "KEYS...", KeyCommand);
DRIVER_COMMAND("ui-list", "", ListCommand);
DRIVER_COMMAND("ui-listw", "", ListWideCommand);
DRIVER_COMMAND("ui-dirlist", "NAME [enter|dblclick]", DirListCommand);
DRIVER_COMMAND("ui-dirlistw", "NAME [enter|dblclick]", DirListWideCommand);
DRIVER_COMMAND("ui-click", "CLASS TEXT", ClickCommand);
DRIVER_COMMAND("ui-settext", "CLASS TEXT NEW", SetTextCommand);
DRIVER_COMMAND("ui-settextw", "CLASS TEXT NEW", SetWideTextCommand);

}  // namespace

namespace {

// With a buffer inside the program, where the list writes each text; Item is
// LVITEMA or LVITEMW, asked with the matching message.
template <class Item, class Char>
bool ReadList(UINT getText, std::vector<std::basic_string<Char>>& items)
{
    HWND form;
    if (!FormOrFail(form))
        return false;
    HWND list = FindControl(form, WC_LISTVIEWA, "*");
    if (!list) {
        Fail("no list view");
        return false;
    }
    HANDLE process = OpenWindowProcess(list, PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE);
    if (!process) {
        Fail("cannot open the program's process");
        return false;
    }
    constexpr size_t kTextSize = 4096;  // characters
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(Item) + kTextSize * sizeof(Char), MEM_COMMIT, PAGE_READWRITE));
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    items.clear();
    for (int i = 0; i < count; ++i) {
        Item item{};
        item.iSubItem = 0;
        item.pszText = reinterpret_cast<Char*>(remote + sizeof(Item));
        item.cchTextMax = static_cast<int>(kTextSize);
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        auto length =
            static_cast<size_t>(SendMessageA(list, getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote)));
        std::basic_string<Char> text(length, Char{});
        ReadProcessMemory(process, remote + sizeof(Item), text.data(), length * sizeof(Char), nullptr);
        items.push_back(text);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return true;
}

}  // namespace

bool ReadProgramList(std::vector<std::string>& items)
{
    return ReadList<LVITEMA>(LVM_GETITEMTEXTA, items);
}

bool ReadProgramListW(std::vector<std::wstring>& items)
{
    return ReadList<LVITEMW>(LVM_GETITEMTEXTW, items);
}
