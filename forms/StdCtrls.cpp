/*
 * Wraps the system STATIC, EDIT and BUTTON classes: each CreateParams picks the window class and
 * styles on top of TWinControl's, and each ReadProperty takes its own description properties and
 * passes the rest to TWinControl. A label measures its text in its own font and grows to fit it,
 * both when created and after every WM_SETTEXT. It also answers the reflected WM_CTLCOLORSTATIC to
 * colour itself. A check box keeps its state in a field until its window exists; after that, the
 * window's button state is the answer.
 */
#include "StdCtrls.h"

#include "FormReader.h"

#include <algorithm>

// --- TLabel: https://learn.microsoft.com/windows/win32/controls/static-controls

bool TLabel::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader)
{
    // Returns true for a property the label keeps; any other name returns whatever TWinControl
    // answers.
    if (name == "Transparent")
        transparent_ = value.AsBool();
    else if (name == "AutoSize")
        autoSize_ = value.AsBool();
    else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

void TLabel::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = WC_STATICW;
    // No label of ours has an access key, and a folder shown in the directory
    // label may well contain an ampersand.
    params.Style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
}

void TLabel::CreateWnd()
{
    FitText();
}

void TLabel::FitText()
{
    std::wstring text = WideText();
    // With AutoSize off or no text, the designed size stays.
    if (!autoSize_ || text.empty())
        return;
    HWND window = Handle();
    HDC dc = GetDC(window);
    // The control's own font goes into the device context so the extent matches the drawn text;
    // the old object is put back before release.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    RECT client;
    GetClientRect(window, &client);
    // Each side takes the larger of text and client size, so a label only grows: text 120x16 in a
    // 100x20 client becomes 120x20.
    if (extent.cx > client.right || extent.cy > client.bottom)
        SetWindowPos(window, nullptr, 0, 0, std::max(extent.cx, client.right), std::max(extent.cy, client.bottom),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TLabel::WndProc(TMessage& message)
{
    if (message.Msg == WM_SETTEXT) {
        // The new text is stored first so that FitText measures it.
        DefaultHandler(message);
        FitText();
        return;
    }
    if (message.Msg == kReflected + WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        const TFont& font = EffectiveFont();
        // CLR_DEFAULT in the font means the system window-text colour.
        SetTextColor(dc, font.Color == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : font.Color);
        // The containers of the layer all paint the button face and clip their
        // children, so nothing else would paint behind a hollow label: a
        // transparent label draws its text without a box on that same face.
        SetBkMode(dc, transparent_ ? TRANSPARENT : OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // The brush returned here fills the label's background.
        message.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    TWinControl::WndProc(message);
}

// --- TEdit: https://learn.microsoft.com/windows/win32/controls/edit-controls

TEdit::TEdit()
{
    TabStop = true;
}

void TEdit::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = WC_EDITW;
    params.Style |= ES_LEFT | ES_AUTOHSCROLL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

// --- TCheckBox: https://learn.microsoft.com/windows/win32/controls/button-types-and-styles

TCheckBox::TCheckBox()
{
    TabStop = true;
}

bool TCheckBox::Checked() const
{
    // Before the window exists, the field read from the description answers.
    if (!HandleAllocated())
        return checked_;
    // BS_AUTOCHECKBOX toggles itself on click, so the window holds the state the user sees.
    return SendMessageW(const_cast<TCheckBox*>(this)->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked)
{
    checked_ = checked;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader)
{
    if (name == "Checked")
        checked_ = value.AsBool();
    else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

void TCheckBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = WC_BUTTONW;
    params.Style |= BS_AUTOCHECKBOX;
}

void TCheckBox::CreateWnd()
{
    // The Checked value read from the description reaches the window here.
    SetChecked(checked_);
}
