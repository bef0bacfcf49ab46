#include "common/AnsiText.h"

#include <windows.h>

namespace ansi {

static_assert(kSystemCodePage == CP_ACP);

Converted FromWide(std::wstring_view wide, unsigned codePage)
{
    Converted result;
    if (wide.empty())
        return result;
    auto length = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, "?", &usedDefault);
    if (size <= 0) {
        // No conversion at all (a code page the system lacks): nothing of the
        // text is represented.
        result.text.assign(wide.size(), '?');
        result.unrepresentable = true;
        return result;
    }
    result.text.assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, result.text.data(), size, "?", nullptr);
    result.unrepresentable = usedDefault != FALSE;
    return result;
}

std::wstring ToWide(std::string_view text, unsigned codePage)
{
    if (text.empty())
        return {};
    auto length = static_cast<int>(text.size());
    // Without MB_ERR_INVALID_CHARS a byte the code page does not map becomes
    // a replacement character; only a code page the system lacks fails.
    int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (size <= 0)
        return std::wstring(text.size(), L'?');
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
    return wide;
}

}  // namespace ansi
