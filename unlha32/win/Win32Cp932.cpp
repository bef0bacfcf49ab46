#include "Win32Cp932.h"

#include <windows.h>

namespace lha {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

bool Win32Cp932::FromUtf16(std::u16string_view text, std::string& bytes) const
{
    bytes.clear();
    if (text.empty())
        return true;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // Without WC_NO_BEST_FIT_CHARS, é would come out as e; the used-default
    // flag tells a character 932 lacks.
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        return false;
    bytes.resize(static_cast<size_t>(n));
    n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), n, nullptr, &usedDefault);
    return n == static_cast<int>(bytes.size()) && !usedDefault;
}

bool Win32Cp932::ToUtf16(std::string_view bytes, std::u16string& text) const
{
    text.clear();
    if (bytes.empty())
        return true;
    const int length = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (n <= 0)
        return false;
    text.resize(static_cast<size_t>(n));
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                               n) == n;
}

}  // namespace lha
