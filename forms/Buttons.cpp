#include "Buttons.h"

#include "FormReader.h"

// https://learn.microsoft.com/windows/win32/controls/buttons
// With common controls 6 a push button shows the picture set by BM_SETIMAGE
// to the left of its caption.

TBitBtn::TBitBtn()
{
    TabStop = true;
}

TBitBtn::~TBitBtn()
{
    if (glyph_)
        DestroyIcon(glyph_);
}

bool TBitBtn::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader)
{
    if (name == "Kind") {
        const std::string& kind = value.AsName();
        if (kind == "bkOK")
            kind_ = Kind::OK;
        else if (kind == "bkClose")
            kind_ = Kind::Close;
        else
            return false;
    } else if (name == "Default")
        default_ = value.AsBool();
    else if (name == "OnClick")
        OnClick = reader.Handler(value);
    else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

void TBitBtn::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = WC_BUTTONW;
    params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TBitBtn::CreateWnd()
{
    const wchar_t* glyphName = kind_ == Kind::OK ? L"GLYPH_OK" : kind_ == Kind::Close ? L"GLYPH_CLOSE" : nullptr;
    if (!glyphName)
        return;
    int size = Scale(16);
    glyph_ = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), glyphName, IMAGE_ICON, size, size, 0));
    if (glyph_)
        SendMessageW(Handle(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph_));
}

void TBitBtn::CommandNotify(WORD code)
{
    if (code == BN_CLICKED)
        Click();
}

void TBitBtn::Click()
{
    if (OnClick) {
        OnClick(this);
    } else if (kind_ == Kind::Close && HandleAllocated()) {
        // The form is the top-level window the button sits in; the button
        // closes it as the form's own Close does, with a posted WM_CLOSE, so
        // the buttons need not know the form class above them.
        PostMessageW(GetAncestor(Handle(), GA_ROOT), WM_CLOSE, 0, 0);
    }
}
