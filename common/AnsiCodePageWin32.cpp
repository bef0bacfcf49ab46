// The ANSI code page on Windows, with best fit turned off and the round trip
// checked: WC_NO_BEST_FIT_CHARS alone still lets a few characters through to
// a look-alike on some systems.
#include "common/Utf8.h"

#include <windows.h>

namespace text {

namespace {

constexpr UINT kCodePage = CP_ACP;

class Win32AnsiCodePage : public AnsiCodePage {
public:
    std::optional<std::string> FromUtf8(std::string_view utf8) const override
    {
        std::u16string utf16 = ToUtf16(utf8);
        // An empty string is returned directly: WideCharToMultiByte reports failure for a zero
        // length, which would otherwise read as a character without a form.
        if (utf16.empty())
            return std::string();
        auto wide = reinterpret_cast<const wchar_t*>(utf16.data());
        auto length = static_cast<int>(utf16.size());
        BOOL usedDefault = FALSE;
        // The first call only measures. usedDefault reports any character the code page lacks,
        // which rejects the text before anything is written.
        int size = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
        if (size <= 0 || usedDefault)
            return std::nullopt;
        std::string ansi(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, length, ansi.data(), size, nullptr, &usedDefault);
        // The written bytes are decoded back and compared with the input, so a character that maps
        // to a different one counts as having no form. The comparison uses this class's own
        // ToUtf8.
        if (usedDefault || ToUtf8(ansi) != utf8)
            return std::nullopt;
        return ansi;
    }

    std::string ToUtf8(std::string_view ansi) const override
    {
        if (ansi.empty())
            return {};
        auto length = static_cast<int>(ansi.size());
        int size = MultiByteToWideChar(kCodePage, 0, ansi.data(), length, nullptr, 0);
        // This happens only when the system lacks the code page. Each byte then stands as one '?'.
        if (size <= 0)
            return std::string(ansi.size(), '?');
        std::u16string utf16(static_cast<size_t>(size), u'\0');
        MultiByteToWideChar(kCodePage, 0, ansi.data(), length, reinterpret_cast<wchar_t*>(utf16.data()), size);
        // The name is qualified because the member ToUtf8 hides the free function.
        return text::ToUtf8(utf16);
    }
};

}  // namespace

const AnsiCodePage& SystemAnsiCodePage()
{
    static const Win32AnsiCodePage codePage;
    return codePage;
}

}  // namespace text
