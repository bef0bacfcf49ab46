/*
 * Converts names between UTF-8 and code page 932 through a Cp932Converter, accepting an encoding
 * only if converting it back gives the same text. StandInText and DecodeCp932 first try the whole
 * name. Only when that fails do they walk it one character at a time, keeping each character that
 * converts and replacing the others: with '_' when encoding, and with "<XX>" escapes when
 * decoding.
 */
#include "Cp932.h"

#include "CodePage.h"
#include "Unicode.h"

#include <cstdio>

namespace lha {

bool EncodeCp932(const Cp932Converter& cp932, std::string_view utf8, std::string& bytes)
{
    std::u16string text;
    std::u16string back;
    // The comparison rejects bytes that read back as different text, so two characters that share
    // one 932 form can never pass as each other.
    return Utf8ToUtf16(utf8, text) && cp932.FromUtf16(text, bytes) && cp932.ToUtf16(bytes, back) && back == text;
}

std::string StandInText(const Cp932Converter& cp932, std::string_view utf8)
{
    std::string whole;
    if (EncodeCp932(cp932, utf8, whole))
        return std::string(utf8);
    std::string out;
    std::string bytes;
    for (size_t pos = 0; pos < utf8.size();) {
        size_t start = pos;
        NextCodePoint(utf8, pos);
        std::string_view character = utf8.substr(start, pos - start);
        if (EncodeCp932(cp932, character, bytes))
            out.append(character);
        else
            out += '_';
    }
    return out;
}

std::string DecodeCp932(const Cp932Converter& cp932, std::string_view bytes)
{
    std::u16string text;
    std::string out;
    auto clean = [&](std::string_view piece) {
        // A separator inside a component would split it anew wherever the
        // path is taken apart again.
        return cp932.ToUtf16(piece, text) && text.find_first_of(u"\\/") == std::u16string::npos &&
               Utf16ToUtf8(text, out);
    };
    if (clean(bytes))
        return out;
    std::string decoded;
    const CodePage cp = CodePage::Cp932();
    // CharLength keeps a lead byte and its trail byte together, so a valid two-byte character
    // decodes as one piece.
    for (size_t pos = 0; pos < bytes.size();) {
        size_t n = cp.CharLength(bytes, pos);
        std::string_view character = bytes.substr(pos, n);
        if (clean(character)) {
            decoded += out;
        } else {
            // Each byte of a failing piece is escaped on its own: a two-byte piece 0x85 0x40 that
            // does not decode becomes "<85><40>".
            for (unsigned char b : character) {
                // Four characters plus the terminating NUL.
                char escape[5];
                std::snprintf(escape, sizeof escape, "<%02X>", b);
                decoded += escape;
            }
        }
        pos += n;
    }
    return decoded;
}

}  // namespace lha
