#include "ui/JobWindow.h"

#include "common/Utf8.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <thread>

namespace {

constexpr wchar_t kClassName[] = L"SorvaniJobProgress";
constexpr UINT kShowAfterMs = 500;
constexpr UINT kRefreshMs = 100;
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kRefreshTimer = 2;
constexpr int kBarRange = 1000;

// Client-area layout in pixels, the library's window with a line for the
// counts.
constexpr int kClientWidth = 360;
constexpr int kClientHeight = 118;
constexpr RECT kMemberRect{12, 12, 348, 28};
constexpr RECT kCountRect{12, 32, 348, 48};
constexpr RECT kBarRect{12, 56, 348, 74};
constexpr RECT kButtonRect{264, 84, 348, 108};

struct JobWindow {
    explicit JobWindow(JobProgress& p) : progress(p) {}
    JobProgress& progress;
    HWND window = nullptr;
    HWND member = nullptr;
    HWND count = nullptr;
    HWND bar = nullptr;
    HWND button = nullptr;
    HFONT font = nullptr;
    bool cancelling = false;
    std::string shownMember;
    std::string shownCount;
};

HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, const RECT& r, int id,
                 HFONT font)
{
    HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

void SetTextIfChanged(HWND control, std::string& shown, const std::string& text)
{
    if (text == shown)
        return;
    shown = text;
    SetWindowTextW(control, text::Wide(text).c_str());
}

void Refresh(JobWindow& self)
{
    if (self.cancelling)
        return;
    JobProgress::View view = self.progress.Read();
    // The member being packed shows as soon as the library names one, even
    // before the count is in (a job of one call is counted by the library,
    // and a library standing in may report members without counting them);
    // the count and the bar wait for the count, and a label says it comes.
    constexpr char kCounting[] = "ファイルを数えています...";
    SetTextIfChanged(self.member, self.shownMember, view.member.empty() ? kCounting : "圧縮しています: " + view.member);
    if (!view.counted) {
        SetTextIfChanged(self.count, self.shownCount, view.member.empty() ? "" : kCounting);
        return;
    }
    SetTextIfChanged(self.count, self.shownCount,
                     std::to_string(view.done.members) + " / " + std::to_string(view.total.members) + " 個");
    // Bytes measure the work; a job of empty files still moves by members.
    uint64_t done = view.total.bytes ? view.done.bytes : view.done.members;
    uint64_t total = view.total.bytes ? view.total.bytes : view.total.members;
    int position = total ? static_cast<int>(static_cast<long double>(done) * kBarRange / total) : 0;
    SendMessageW(self.bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void OnCreate(JobWindow& self, HWND window)
{
    self.window = window;
    self.font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");
    self.member =
        CreateChild(window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, kMemberRect, -1, self.font);
    self.count = CreateChild(window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kCountRect, -1, self.font);
    self.bar = CreateChild(window, PROGRESS_CLASSW, L"", 0, kBarRect, -1, self.font);
    SendMessageW(self.bar, PBM_SETRANGE32, 0, kBarRange);
    self.button =
        CreateChild(window, L"BUTTON", L"キャンセル", BS_PUSHBUTTON | WS_TABSTOP, kButtonRect, IDCANCEL, self.font);
    Refresh(self);
}

// Over the owner when the user sees it; in the middle of the screen in the
// command-line run, where the owner is never shown.
void PlaceAndShow(JobWindow& self, HWND owner)
{
    RECT frame;
    GetWindowRect(self.window, &frame);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    RECT area{};
    if (IsWindowVisible(owner))
        GetWindowRect(owner, &area);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    int x = area.left + ((area.right - area.left) - width) / 2;
    int y = area.top + ((area.bottom - area.top) - height) / 2;
    SetWindowPos(self.window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Refresh(self);
    ShowWindow(self.window, SW_SHOW);
    SetFocus(self.button);
}

void StartCancel(JobWindow& self)
{
    if (self.cancelling)
        return;
    self.cancelling = true;
    self.progress.Cancel();
    EnableWindow(self.button, FALSE);
    SetWindowTextW(self.member, L"キャンセルしています...");
}

LRESULT CALLBACK JobWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<JobWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: OnCreate(*self, window); return 0;
    case WM_TIMER:
        if (wParam == kShowTimer) {
            KillTimer(window, kShowTimer);
            PlaceAndShow(*self, GetWindow(window, GW_OWNER));
        } else {
            Refresh(*self);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL)
            break;
        [[fallthrough]];
    case WM_CLOSE:
        // The job stops at its next look at the flag; the window stays until
        // it has.
        StartCancel(*self);
        return 0;
    case WM_NCDESTROY: SetWindowLongPtrW(window, GWLP_USERDATA, 0); break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateJobWindow(HWND owner, JobWindow& self)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = JobWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);  // fails harmlessly from the second job on

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return CreateWindowExW(exStyle, kClassName, L"書庫を作成しています", style, 0, 0, frame.right - frame.left,
                           frame.bottom - frame.top, owner, nullptr, GetModuleHandleW(nullptr), &self);
}

bool IsInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_SYSCOMMAND;
}

bool IsOwnerOrChild(HWND owner, HWND window)
{
    return window && (window == owner || IsChild(owner, window));
}

}  // namespace

void RunJobWithWindow(HWND owner, JobProgress& progress, const std::function<void()>& work)
{
    // EnableWindow answers whether the window was disabled already; drop
    // acceptance comes back only where it was.
    bool ownerWasEnabled = !EnableWindow(owner, FALSE);
    bool acceptedDrops = (GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    if (acceptedDrops)
        DragAcceptFiles(owner, FALSE);

    JobWindow self(progress);
    CreateJobWindow(owner, self);
    if (self.window) {
        SetTimer(self.window, kShowTimer, kShowAfterMs, nullptr);
        SetTimer(self.window, kRefreshTimer, kRefreshMs, nullptr);
    }

    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        SetEvent(finished);
    });

    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
        // Input already in the queue wakes the wait too, even if a peek saw it.
        DWORD woke = MsgWaitForMultipleObjectsEx(1, &finished, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke != WAIT_OBJECT_0 + 1)
            break;  // the job has finished (or the wait itself failed: the join below waits)
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Someone ends the program: stop the job, then pass the quit on.
                quit = true;
                quitCode = message.wParam;
                progress.Cancel();
                continue;
            }
            // Posted input for the owner (a click or key queued before it
            // was disabled, or sent in by another program) is dropped.
            if (IsInput(message.message) && IsOwnerOrChild(owner, message.hwnd))
                continue;
            if (self.window && IsDialogMessageW(self.window, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    worker.join();
    CloseHandle(finished);

    // The owner comes back first: destroying the active window while its
    // owner is still disabled would hand activation to another program.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (acceptedDrops)
        DragAcceptFiles(owner, TRUE);
    if (self.window)
        DestroyWindow(self.window);
    if (self.font)
        DeleteObject(self.font);
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    if (failure)
        std::rethrow_exception(failure);
}
