/*
 * Converts between UTF-16 and a Windows code page with WideCharToMultiByte and
 * MultiByteToWideChar, and accepts a result only when it is exact. Encoding is checked by decoding
 * the bytes again, and decoding refuses invalid bytes.
 */
#include "Win32Cp932.h"

#include <windows.h>

namespace lha {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

bool ExactlyInCodePage(unsigned codePage, std::u16string_view text, std::string& bytes)
{
    bytes.clear();
    if (text.empty())
        return true;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    int n = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    bytes.resize(static_cast<size_t>(n));
    if (WideCharToMultiByte(codePage, 0, wide, length, bytes.data(), n, nullptr, nullptr) != n)
        return false;
    // The decode is given room for only the original number of characters, so output that comes
    // back longer fails instead of growing.
    std::wstring back(text.size(), L'\0');
    int m = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), n, back.data(), length);
    // A different count or any different character means the encoder put in a substitute, so the
    // bytes are refused.
    return m == length && std::wstring_view(back) == std::wstring_view(wide, text.size());
}

bool Win32Cp932::FromUtf16(std::u16string_view text, std::string& bytes) const
{
    return ExactlyInCodePage(932, text, bytes);
}

bool Win32Cp932::ToUtf16(std::string_view bytes, std::u16string& text) const
{
    text.clear();
    if (bytes.empty())
        return true;
    const int length = static_cast<int>(bytes.size());
    // The first call only sizes the output. MB_ERR_INVALID_CHARS makes a cut-off lead byte or an
    // unmapped sequence fail rather than turn into a replacement character.
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (n <= 0)
        return false;
    text.resize(static_cast<size_t>(n));
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                               n) == n;
}

}  // namespace lha
