/*
 * Converts between UTF-8 and UTF-16 and folds case for comparing file names. Invalid input becomes
 * U+FFFD in the output while the call returns false. DecodeAt is the one UTF-8 check, shared by
 * Utf8ToUtf16 and NextCodePoint; AppendUtf8 and AppendUtf16 each encode one code point.
 */
#include "Unicode.h"

namespace lha {
namespace {

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    // Above the BMP a surrogate pair is built: U+1F600 less 0x10000 is 0xF600, giving 0xD83D then
    // 0xDE00.
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// The code point at pos and its length, or length 0 when the bytes there are
// no valid UTF-8 sequence.
char32_t DecodeAt(std::string_view text, size_t pos, size_t& length)
{
    length = 0;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b = byte(pos);
    if (b < 0x80) {
        length = 1;
        return b;
    }
    size_t n;
    char32_t c;
    char32_t least;  // below this the form is overlong
    // 0xC0 and 0xC1 only begin overlong forms, and leads from 0xF5 up would exceed U+10FFFF.
    // Continuation bytes 0x80 to 0xBF fail as leads.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (pos + n > text.size())
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), encoded surrogates (ED A0 80 is
    // U+D800) and anything past U+10FFFF.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    length = n;
    return c;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    // For example, U+00E9 becomes 0xC0|3 then 0x80|0x29, that is C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool Utf16ToUtf8(std::u16string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    bool valid = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        // D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8(out, kReplacementCharacter);
            valid = false;
        } else {
            AppendUtf8(out, u);
        }
    }
    return valid;
}

bool IsValidUtf16(std::u16string_view text)
{
    std::string unused;
    return Utf16ToUtf8(text, unused);
}

bool Utf8ToUtf16(std::string_view text, std::u16string& out)
{
    out.clear();
    out.reserve(text.size());
    bool valid = true;
    for (size_t pos = 0; pos < text.size();) {
        size_t length;
        char32_t c = DecodeAt(text, pos, length);
        if (length == 0) {
            valid = false;
            c = kReplacementCharacter;
            length = 1;
        }
        AppendUtf16(out, c);
        pos += length;
    }
    return valid;
}

char32_t NextCodePoint(std::string_view text, size_t& pos)
{
    size_t length;
    char32_t c = DecodeAt(text, pos, length);
    // An invalid byte still advances by one, so a loop over the text always ends.
    pos += length ? length : 1;
    return length ? c : kReplacementCharacter;
}

char32_t FoldCodePoint(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    // These add 0x20 to uppercase letters: Latin-1 À to Þ except ×, Greek Α to Ϋ (0x3A2 is
    // unassigned), Cyrillic А to Я, and full-width A to Z.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
        return c + 0x20;
    // Ѐ to Џ lie 0x50 below ѐ to џ.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c == 0x178)
        return 0xFF;
    // Latin Extended-A pairs its letters, upper case first; the run from
    // U+0139 to U+0148 and from U+0179 on start on an odd code point.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? c + 1 : c;
    // In these runs the odd code point is the capital: U+0141 Ł folds to U+0142.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1 ? c + 1 : c;
    // Greek capitals with tonos fold to their small forms, for example U+0388 plus 0x25 gives
    // U+03AD. Anything not matched above is returned unchanged.
    switch (c) {
    case 0x386: return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A: return c + 0x25;
    case 0x38C: return 0x3CC;
    case 0x38E:
    case 0x38F: return c + 0x3F;
    default: return c;
    }
}

}  // namespace lha
