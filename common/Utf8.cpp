/*
 * UTF-8 is measured and converted one character at a time. Utf8CharLength finds each sequence's
 * length from its lead and continuation bytes, Decode turns the sequence into a code point and
 * rejects overlong or out-of-range forms, and the converters and counters build on these two. A
 * surrogate without its pair goes from UTF-16 to UTF-8 and back in its three-byte form, which
 * ForDisplay and HoldsLoneSurrogate recognise as ED followed by A0 or more. Strict validation is
 * left to the library's Utf8ToUtf16.
 */
#include "common/Utf8.h"

#include "unlha32/core/Unicode.h"

namespace text {

namespace {

using lha::AppendUtf8;

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The code point of the sequence at text[i] of n bytes, or nothing when it is
// not the shortest form of a code point (a lone surrogate's three bytes are
// one, as ToUtf8 writes it).
std::optional<char32_t> Decode(std::string_view text, size_t i, size_t n)
{
    auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    // The mask keeps the payload bits of the lead byte (five, four or three of them). For C3 A9:
    // 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9.
    char32_t c = n == 1 ? b(0) : n == 2 ? b(0) & 0x1F : n == 3 ? b(0) & 0x0F : b(0) & 0x07;
    for (size_t k = 1; k < n; ++k)
        c = c << 6 | (b(k) & 0x3F);
    // kLeast, indexed by n, holds the smallest code point that needs n bytes. The overlong C0 80
    // decodes to 0, which is below 0x80, so it is rejected.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF)
        return std::nullopt;
    return c;
}

}  // namespace

size_t Utf8CharLength(std::string_view text, size_t i)
{
    auto lead = static_cast<unsigned char>(text[i]);
    // Continuation bytes and leads of F8 or more give n = 0 and are counted as one byte.
    size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut off by the end or by a non-continuation byte also gives 1, so callers step
    // one byte and pick up at the next.
    if (n <= 1 || i + n > text.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if (!IsContinuation(static_cast<unsigned char>(text[i + k])))
            return 1;
    return n;
}

namespace {

// A surrogate's code point in three bytes: ED A0..BF xx.
bool IsLoneSurrogateAt(std::string_view text, size_t i)
{
    // ED with a second byte of A0 to BF encodes U+D800 to U+DFFF, while ED 80 to 9F is ordinary
    // text from U+D000 to U+D7FF.
    return static_cast<unsigned char>(text[i]) == 0xED && Utf8CharLength(text, i) == 3 &&
           static_cast<unsigned char>(text[i + 1]) >= 0xA0;
}

}  // namespace

bool IsUtf8(std::string_view text)
{
    std::u16string utf16;
    return lha::Utf8ToUtf16(text, utf16);
}

bool HoldsLoneSurrogate(std::string_view text)
{
    // Only an ED byte can start such a sequence, so the search jumps from one ED to the next.
    for (size_t i = text.find('\xED'); i != std::string_view::npos; i = text.find('\xED', i + 1))
        if (IsLoneSurrogateAt(text, i))
            return true;
    return false;
}

std::string ForDisplay(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = Utf8CharLength(text, i);
        if (IsLoneSurrogateAt(text, i))
            AppendUtf8(shown, kReplacement);
        else
            shown.append(text, i, n);
        i += n;
    }
    return shown;
}

size_t Utf16Length(std::string_view utf8)
{
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = Utf8CharLength(utf8, i);
        // Only four-byte sequences lie above U+FFFF and take a surrogate pair. Every other step
        // takes one unit, including a stray byte that becomes U+FFFD.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

size_t Cp932Length(std::string_view utf8)
{
    size_t bytes = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = Utf8CharLength(utf8, i);
        bool halfWidthKatakana = false;
        if (n == 3) {
            std::optional<char32_t> c = Decode(utf8, i, n);
            // U+FF61 to U+FF9F, the half-width katakana, take one byte in 932. Any other multibyte
            // character, four-byte ones included, is counted as two.
            halfWidthKatakana = c && *c >= 0xFF61 && *c <= 0xFF9F;
        }
        bytes += n == 1 || halfWidthKatakana ? 1 : 2;
        i += n;
    }
    return bytes;
}

std::string ToUtf8(std::u16string_view utf16)
{
    std::string result;
    result.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char16_t u = utf16[i];
        if (IsHighSurrogate(u) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200, plus 0x10000, gives U+1F600.
            AppendUtf8(result, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8(result, u);  // the generalized form: three bytes, ED A0 to ED BF
        } else {
            AppendUtf8(result, u);
        }
    }
    return result;
}

std::u16string ToUtf16(std::string_view utf8)
{
    std::u16string result;
    result.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t n = Utf8CharLength(utf8, i);
        std::optional<char32_t> c = Decode(utf8, i, n);
        // A stray byte of 0x80 or more has length 1, and Decode would return its value as a code
        // point (0xE9 as é). Clearing it makes it U+FFFD.
        if (n == 1 && static_cast<unsigned char>(utf8[i]) >= 0x80)
            c = std::nullopt;
        char32_t code = c.value_or(kReplacement);
        // U+1F600 splits back into a pair: 0xF600 >> 10 gives D83D, and 0xF600 & 0x3FF gives DE00.
        if (code >= 0x10000) {
            result += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            result += static_cast<char16_t>(code);
        }
        i += n;
    }
    return result;
}

}  // namespace text
