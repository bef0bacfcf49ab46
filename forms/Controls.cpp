#include "Controls.h"

#include "FormDescription.h"
#include "SysUtils.h"
#include "common/Utf8.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace {

// The object behind each window of the layer, whatever the window's class.
// Every message of every control asks for it, and several times for a
// notification, so it is kept here rather than as a window property: under
// Wine each property lookup is a round trip to the server, which made a drop
// of thousands of paths spend seconds filling and reading the list. Windows
// of the layer are made and receive their messages on the window thread
// only, so the map is never touched from two threads.
std::unordered_map<HWND, TWinControl*>& Objects()
{
    static std::unordered_map<HWND, TWinControl*> objects;
    return objects;
}

// Child window ids: the dialog manager reports Enter and access keys as
// WM_COMMAND with the control's id, so every control gets one of its own,
// clear of IDOK and IDCANCEL, which the dialog manager sends on its own.
int NextControlId()
{
    static int next = 100;
    return next++;
}

int ScreenDpi()
{
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        int value = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

// The named constants the description uses for fonts.
BYTE CharsetFromName(const std::string& name)
{
    if (name == "SHIFTJIS_CHARSET")
        return SHIFTJIS_CHARSET;
    if (name == "DEFAULT_CHARSET")
        return DEFAULT_CHARSET;
    if (name == "ANSI_CHARSET")
        return ANSI_CHARSET;
    throw Exception("form description: unknown character set " + name);
}

COLORREF ColorFromName(const std::string& name)
{
    if (name == "clWindowText")
        return CLR_DEFAULT;
    if (name == "clBlack")
        return RGB(0, 0, 0);
    throw Exception("form description: unknown colour " + name);
}

}  // namespace

void (*ApplicationHandleException)() = nullptr;

TWinControl::TWinControl() = default;

TWinControl::~TWinControl()
{
    if (handle_) {
        Objects().erase(handle_);
        SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
    }
    if (fontHandle_)
        DeleteObject(fontHandle_);
}

void TWinControl::InsertControl(TWinControl* child)
{
    child->parent_ = this;
    controls_.push_back(child);
}

bool TWinControl::TabOrderLess(const TWinControl* a, const TWinControl* b)
{
    auto key = [](const TWinControl* control) { return control->TabOrder < 0 ? INT_MAX : control->TabOrder; };
    return key(a) < key(b);
}

int TWinControl::Scale(int designValue)
{
    return MulDiv(designValue, ScreenDpi(), 96);
}

const TFont& TWinControl::EffectiveFont() const
{
    const TWinControl* control = this;
    while (control->parentFont_ && control->parent_)
        control = control->parent_;
    return control->font_;
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.Parent = parent_ ? parent_->Handle() : nullptr;
    params.Bounds = {Scale(left_), Scale(top_), Scale(left_ + width_), Scale(top_ + height_)};
    if (TabStop)
        params.Style |= WS_TABSTOP;
}

HWND TWinControl::Handle()
{
    if (handle_)
        return handle_;
    TCreateParams params;
    CreateParams(params);
    if (visible_)
        params.Style |= WS_VISIBLE;
    HMENU id = (params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())) : nullptr;
    HWND window = CreateWindowExW(params.ExStyle, params.ClassName, text::Wide(text_).c_str(), params.Style,
                                  params.Bounds.left, params.Bounds.top, params.Bounds.right - params.Bounds.left,
                                  params.Bounds.bottom - params.Bounds.top, params.Parent, id,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw Exception("ウィンドウを作成できません (" + Name + ", " + std::to_string(GetLastError()) + ")");
    handle_ = window;
    Objects()[window] = this;
    defaultProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::MainWndProc)));

    const TFont& font = EffectiveFont();
    if (!font.Name.empty()) {
        fontHandle_ = CreateFontW(-Scale(font.Height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, font.Charset,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                  text::Wide(font.Name).c_str());
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle_), FALSE);
    }
    CreateWnd();
    CreateChildren();
    return handle_;
}

void TWinControl::CreateChildren()
{
    // The dialog manager and painting follow the windows' Z order, which is
    // the order of creation: tab order first, controls outside it after.
    std::vector<TWinControl*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(), TWinControl::TabOrderLess);
    for (TWinControl* child : ordered)
        child->Handle();
}

bool TWinControl::Visible() const
{
    if (handle_)
        return (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
    return visible_;
}

void TWinControl::SetVisible(bool visible)
{
    visible_ = visible;
    if (handle_)
        ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

std::string TWinControl::Text() const
{
    return handle_ ? text::FromWide(WideText()) : text_;
}

std::wstring TWinControl::WideText() const
{
    if (!handle_)
        return text::Wide(text_);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(handle_)) + 1, L'\0');
    int length = GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

void TWinControl::SetText(const std::string& text)
{
    text_ = text;
    if (handle_)
        SetWindowTextW(handle_, text::Wide(text).c_str());
}

void TWinControl::SetFocus()
{
    ::SetFocus(Handle());
}

bool TWinControl::Focused() const
{
    return handle_ && GetFocus() == handle_;
}

bool TWinControl::ContainsFocus() const
{
    HWND focus = GetFocus();
    return handle_ && focus && (focus == handle_ || IsChild(handle_, focus));
}

TWinControl* TWinControl::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    auto found = Objects().find(window);
    return found != Objects().end() ? found->second : nullptr;
}

LRESULT CALLBACK TWinControl::MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TWinControl* control = FromHandle(window);
    if (!control)
        return DefWindowProcW(window, message, wParam, lParam);
    TMessage m{message, wParam, lParam, 0};
    // An exception never crosses the system's window procedure: it is shown
    // here, and the program goes on with the next message.
    try {
        control->WndProc(m);
    } catch (...) {
        ApplicationHandleException();
    }
    if (message == WM_NCDESTROY) {
        // The object may outlive its window (a closed form); it must not call
        // into a window that is gone.
        Objects().erase(window);
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control->defaultProc_));
        control->handle_ = nullptr;
    }
    return m.Result;
}

void TWinControl::DefaultHandler(TMessage& message)
{
    message.Result = CallWindowProcW(defaultProc_, handle_, message.Msg, message.WParam, message.LParam);
}

bool TWinControl::ReflectToChild(TMessage& message)
{
    HWND from = nullptr;
    switch (message.Msg) {
    case WM_COMMAND:
        from = reinterpret_cast<HWND>(message.LParam);
        if (TWinControl* child = FromHandle(from); child && child != this) {
            child->CommandNotify(HIWORD(message.WParam));
            return true;
        }
        return false;
    case WM_NOTIFY: {
        const NMHDR& header = *reinterpret_cast<const NMHDR*>(message.LParam);
        if (TWinControl* child = FromHandle(header.hwndFrom); child && child != this) {
            message.Result = child->Notify(header);
            return true;
        }
        return false;
    }
    case WM_DRAWITEM: from = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam)->hwndItem; break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: from = reinterpret_cast<HWND>(message.LParam); break;
    default: return false;
    }
    TWinControl* child = FromHandle(from);
    if (!child || child == this)
        return false;
    TMessage reflected{kReflected + message.Msg, message.WParam, message.LParam, 0};
    child->WndProc(reflected);
    if (reflected.Result == 0)
        return false;
    message.Result = reflected.Result;
    return true;
}

void TWinControl::WndProc(TMessage& message)
{
    if (message.Msg >= kReflected && message.Msg < kReflected + 0x1000) {
        message.Result = 0;  // nothing of its own to add: the parent's default applies
        return;
    }
    if (ReflectToChild(message))
        return;
    DefaultHandler(message);
}

bool TWinControl::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& /*reader*/)
{
    if (name == "Left")
        left_ = value.AsInt();
    else if (name == "Top")
        top_ = value.AsInt();
    else if (name == "Width")
        width_ = value.AsInt();
    else if (name == "Height")
        height_ = value.AsInt();
    else if (name == "Caption" || name == "Text")
        text_ = value.AsText();
    else if (name == "Tag")
        Tag = value.AsInt();
    else if (name == "TabOrder")
        TabOrder = value.AsInt();
    else if (name == "TabStop")
        TabStop = value.AsBool();
    else if (name == "Visible")
        visible_ = value.AsBool();
    else if (name == "ParentFont")
        parentFont_ = value.AsBool();
    else if (name == "Font.Name")
        font_.Name = value.AsText();
    else if (name == "Font.Height")
        font_.Height = -value.AsInt();  // negative: a character height, as LOGFONT has it
    else if (name == "Font.Charset")
        font_.Charset = CharsetFromName(value.AsName());
    else if (name == "Font.Color")
        font_.Color = ColorFromName(value.AsName());
    else if (name == "Font.Style") {
        if (!value.items.empty())
            return false;  // plain text only; no control of the form uses a style
    } else
        return false;
    return true;
}
