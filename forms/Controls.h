// The base of every control of the form layer. A TWinControl holds what the
// form description gives a control (place, size, text, font, tag, tab order,
// visibility) and owns the window that shows it.
//
// The layer keeps no copy of what a window already knows: once the window
// exists, Text(), Visible() and the like ask it. Before that, the values read
// from the form description wait in the object and go into the window when
// it is created.
#pragma once

#include "Classes.h"

#include <commctrl.h>

#include <string>
#include <vector>

class TReader;
struct TPropertyValue;

// What a window procedure does, inside its catch block, with an exception that
// a handler let out: an exception never crosses the system's window procedure.
// The application object, made when the program starts, installs its
// exception display here; the controls need not know the layer above them.
extern void (*ApplicationHandleException)();

// A font as the form description gives it: Height is the character height in
// pixels at 96 dots per inch (a LOGFONT height of -Height, scaled to the screen).
struct TFont {
    std::string Name;
    int Height = 0;
    BYTE Charset = DEFAULT_CHARSET;
    COLORREF Color = CLR_DEFAULT;  // CLR_DEFAULT: the system's window-text colour
};

// The window class of the layer's own containers (pages, the scroll box).
inline constexpr const wchar_t* kContainerClassName = L"TWinControl";

// Arguments of the window a control creates. ClassName is a system class
// (WC_BUTTONW, WC_EDITW, ...) or the layer's container class, always in its
// wide form: every window of the layer is a Unicode window, so text reaches
// it unchanged. Every window, whatever its class, is subclassed right after
// creation so that all its messages pass through the object's WndProc.
struct TCreateParams {
    const wchar_t* ClassName = nullptr;
    DWORD Style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD ExStyle = 0;
    HWND Parent = nullptr;
    RECT Bounds{};  // in screen pixels, within the parent's client area
};

class TWinControl : public TObject {
public:
    TWinControl();
    ~TWinControl() override;
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;

    std::string Name;
    int Tag = 0;
    int TabOrder = -1;  // -1: outside the tab order (labels, pages); made after the others
    bool TabStop = false;

    TWinControl* Parent() const { return parent_; }
    const std::vector<TWinControl*>& Controls() const { return controls_; }

    // The window, created (with its parents) on first use. A form's window is
    // created hidden.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }

    bool Visible() const;
    void SetVisible(bool visible);
    // The window text: caption of labels, buttons and pages, contents of edits. UTF-8.
    std::string Text() const;
    // The same text as the window holds it, in UTF-16.
    std::wstring WideText() const;
    void SetText(const std::string& text);
    const TFont& Font() const { return font_; }

    void SetFocus();
    bool Focused() const;
    // This control's window is the focus or contains it.
    bool ContainsFocus() const;
    static TWinControl* FromHandle(HWND window);

    // Every message of the window comes here first. Overrides pass on what they
    // do not consume; the base class ends in the window's own procedure.
    virtual void WndProc(TMessage& message);

    // Reading the form description: each class takes the properties it knows and
    // hands the rest to its base; a property that nobody knows is an error.
    virtual bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader);
    // Called once every control of the form exists, before any window is made:
    // references to other controls are resolved here.
    virtual void Loaded(TReader& /*reader*/) {}
    void InsertControl(TWinControl* child);
    // Tab order, with the controls outside it last.
    static bool TabOrderLess(const TWinControl* a, const TWinControl* b);

protected:
    virtual void CreateParams(TCreateParams& params);
    // After the window exists: state the window class cannot take at creation.
    virtual void CreateWnd() {}
    // The window's own procedure (the system class's, or DefWindowProc).
    void DefaultHandler(TMessage& message);
    // Messages a parent reflects to the child they concern (WM_DRAWITEM,
    // WM_CTLCOLOR...) arrive at the child's WndProc as kReflected + the message;
    // a Result of 0 means the child left it to the parent's default.
    static constexpr UINT kReflected = WM_APP + 0x3000;
    // What the parent window received from this control (WM_COMMAND codes and
    // WM_NOTIFY), handed back to the control it concerns, as VCL reflects them.
    virtual void CommandNotify(WORD /*code*/) {}
    virtual LRESULT Notify(const NMHDR& /*header*/) { return 0; }

    // The screen's dots per inch over 96, applied to a design value.
    static int Scale(int designValue);
    // The font the window shows: its own, or the nearest parent's.
    const TFont& EffectiveFont() const;
    void CreateChildren();

    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    std::string text_;
    TFont font_;
    bool parentFont_ = true;

private:
    static LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool ReflectToChild(TMessage& message);

    HWND handle_ = nullptr;
    WNDPROC defaultProc_ = nullptr;
    HFONT fontHandle_ = nullptr;
    std::vector<TWinControl*> controls_;  // not owned: the form owns every control
};
