/*
 * Shows a progress window for a long call on a thread of its own, so the caller's thread keeps
 * working. The constructor disables the owner and starts Run. Run waits kShowAfterMs, then builds
 * the window, pumps its messages and redraws it on a timer until Close signals finished_. Refresh
 * reads name_ under nameMutex_, along with total_ and done_. The Cancel button, Escape and the
 * close box all set cancelled_. Close re-enables the owner and ends and joins the thread; the
 * destructor calls it again, and that second call does nothing.
 */
#include "ProgressWindow.h"

#include "Win32FileSystem.h"

#include <commctrl.h>

namespace lha {
namespace {

constexpr wchar_t kClassName[] = L"SorvaniUnlhaProgress";
constexpr DWORD kShowAfterMs = 500;
constexpr UINT kRefreshMs = 100;
constexpr UINT_PTR kRefreshTimer = 1;
// The bar runs from 0 to 1000, so its position is the finished share in thousandths.
constexpr int kBarRange = 1000;

// Client-area layout in pixels.
constexpr int kClientWidth = 360;
constexpr int kClientHeight = 100;
constexpr RECT kLabelRect{12, 12, 348, 30};
constexpr RECT kBarRect{12, 38, 348, 56};
constexpr RECT kButtonRect{264, 66, 348, 90};

// Looks up the module by the address of this very function, so classes and windows belong to the
// module holding this code rather than to the host program. The reference count stays unchanged.
HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// For a child window, the menu slot carries its control id. Each child gets the font explicitly,
// since otherwise it would draw in the system font.
HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, const RECT& r, int id,
                 HFONT font)
{
    HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 ThisModule(), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

}  // namespace

// An owner that is null or no longer a window leaves owner_ null, and then the object does
// nothing, Close included.
ProgressWindow::ProgressWindow(HWND owner) : owner_(owner && IsWindow(owner) ? owner : nullptr)
{
    if (!owner_)
        return;
    // EnableWindow answers whether the window was disabled before: an owner
    // the program had disabled itself stays disabled afterwards.
    ownerWasEnabled_ = !EnableWindow(owner_, FALSE);
    // The event is manual-reset and starts unsignalled; once set it stays set, so both waits in
    // Run see it.
    finished_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!finished_)
        return;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        // No thread, no window: the call goes on without one. Letting the
        // failure out of here would skip Close, and the owner would stay
        // disabled after the call.
        CloseHandle(finished_);
        finished_ = nullptr;
    }
}

ProgressWindow::~ProgressWindow()
{
    Close();
}

void ProgressWindow::Close()
{
    if (!owner_)
        return;
    // The owner comes back first: destroying the window while its owner is
    // still disabled would hand activation to some other program.
    if (ownerWasEnabled_)
        EnableWindow(owner_, TRUE);
    if (thread_.joinable()) {
        SetEvent(finished_);
        thread_.join();
    }
    if (finished_)
        CloseHandle(finished_);
    finished_ = nullptr;
    owner_ = nullptr;
}

// nameMutex_ guards name_ against Refresh, which reads it on the window thread.
void ProgressWindow::BeginMember(const std::string& storedPath)
{
    std::lock_guard<Mutex> lock(nameMutex_);
    name_ = storedPath;
}

void ProgressWindow::Run()
{
    // Short calls end here without a window ever existing.
    if (WaitForSingleObject(finished_, kShowAfterMs) == WAIT_OBJECT_0)
        return;

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);  // fails harmlessly when an earlier call registered it

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // WS_EX_NOACTIVATE together with SW_SHOWNOACTIVATE keeps the window from taking the focus away
    // from the program.
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_NOACTIVATE;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    RECT ownerRect{};
    GetWindowRect(owner_, &ownerRect);
    // Centres the window on the owner: an owner spanning 100 to 900 and a window 380 wide give x =
    // 100 + (800 - 380) / 2 = 310.
    int x = ownerRect.left + ((ownerRect.right - ownerRect.left) - width) / 2;
    int y = ownerRect.top + ((ownerRect.bottom - ownerRect.top) - height) / 2;
    window_ = CreateWindowExW(exStyle, kClassName, L"書庫を作成しています", style, x, y, width, height, owner_, nullptr,
                              ThisModule(), this);
    if (!window_)
        return;
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
    SetTimer(window_, kRefreshTimer, kRefreshMs, nullptr);

    for (;;) {
        // Wakes for finished_ (WAIT_OBJECT_0) or for messages on this thread. WAIT_FAILED also
        // ends the loop, so a broken wait cannot spin.
        DWORD woke = MsgWaitForMultipleObjects(1, &finished_, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // IsDialogMessageW gives the window its dialog keys: Escape arrives as IDCANCEL, and
            // Tab moves the focus.
            if (!IsDialogMessageW(window_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    DestroyWindow(window_);
    window_ = nullptr;
    if (font_)
        DeleteObject(font_);
    font_ = nullptr;
}

LRESULT CALLBACK ProgressWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The this pointer passed to CreateWindowExW is stored here. Messages that arrive before
        // WM_NCCREATE find no pointer and go to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ProgressWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_TIMER: Refresh(); return 0;
    // Only IDCANCEL, from the button or from Escape, is handled, the same way as the close box.
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL)
            break;
        [[fallthrough]];
    case WM_CLOSE:
        // The work loop sees the flag within one chunk; the window stays
        // until the call has cleaned up and returns.
        if (!cancelled_.exchange(true)) {
            EnableWindow(button_, FALSE);
            SetWindowTextW(label_, L"キャンセルしています...");
        }
        // Returning 0 keeps DefWindowProcW from destroying the window on WM_CLOSE. exchange lets
        // only the first request change the controls.
        return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ProgressWindow::OnCreate(HWND window)
{
    // A negative height asks for a character height of 12 units.
    font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");
    // SS_NOPREFIX keeps an '&' in a name from becoming an accelerator, and SS_PATHELLIPSIS
    // shortens a long path in its middle.
    label_ = CreateChild(window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, kLabelRect, -1, font_);
    bar_ = CreateChild(window, PROGRESS_CLASSW, L"", 0, kBarRect, -1, font_);
    SendMessageW(bar_, PBM_SETRANGE32, 0, kBarRange);
    button_ = CreateChild(window, L"BUTTON", L"キャンセル", BS_PUSHBUTTON | WS_TABSTOP, kButtonRect, IDCANCEL, font_);
    // Fills the controls at once rather than after the first timer tick.
    Refresh();
}

void ProgressWindow::Refresh()
{
    // After cancelling, the label keeps its cancelling text.
    if (cancelled_)
        return;
    std::string name;
    {
        std::lock_guard<Mutex> lock(nameMutex_);
        name = name_;
    }
    // The label is rewritten only when the name has changed.
    if (name != shownName_) {
        shownName_ = name;
        SetWindowTextW(label_, (L"圧縮しています: " + Wide(name)).c_str());
    }
    uint64_t total = total_;
    uint64_t done = std::min<uint64_t>(done_, total);
    // done is clamped to total and then scaled: 500 of 2000 gives 250, 2500 of 2000 gives 1000,
    // and a total of 0 gives 0.
    int position = total ? static_cast<int>(done * kBarRange / total) : 0;
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

}  // namespace lha
