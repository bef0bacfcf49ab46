// The program's one form of text inside is UTF-8 in std::string; Windows
// names files in UTF-16. The conversion between the two is our own and
// portable; the one to and from code page 932 (what the ANSI entry point and
// the settings file take) is the platform's, behind AnsiCodePage.
//
// Windows allows a file name with a surrogate that has no pair, which no
// UTF-8 can carry. Such a unit is kept in the generalized form of UTF-8 (its
// code point in three bytes, ED A0 to ED BF), so the name comes back to
// UTF-16 exactly: the program finds the very file the user named, and the
// library, which takes no such name, refuses it with a message naming it,
// where a U+FFFD or '?' in its place could name another file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

// An unpaired surrogate is kept in the generalized form (HoldsLoneSurrogate
// tells).
std::string ToUtf8(std::u16string_view utf16);

// A byte that is no part of a valid sequence becomes U+FFFD; text the
// program made from UTF-16 has none, and a surrogate kept by ToUtf8 comes
// back as that surrogate.
std::u16string ToUtf16(std::string_view utf8);

// Strict UTF-8: false for a byte outside a sequence, a cut or overlong
// sequence, a surrogate (the generalized form included) or a code point
// beyond U+10FFFF.
bool IsUtf8(std::string_view text);

// True when the text holds a surrogate without its pair (kept by ToUtf8),
// which no archive name and no UTF-8 outside the program can carry.
bool HoldsLoneSurrogate(std::string_view text);

// The text with each such surrogate shown as U+FFFD, for a message.
std::string ForDisplay(std::string_view text);

// UTF-16 units of the text: the length Windows' wide file functions measure.
size_t Utf16Length(std::string_view utf8);

// Bytes the text takes in code page 932: one for ASCII and half-width
// katakana, two for any other character. Commands are cut by this measure, so
// that a job of 932 names makes the very calls it made when the program held
// its text in 932 (and a job of other names, through UnlhaW, calls as often).
size_t Cp932Length(std::string_view utf8);

#ifdef _WIN32
// The same at the program's edge with Windows, whose wchar_t is UTF-16.
inline std::wstring Wide(std::string_view utf8)
{
    std::u16string utf16 = ToUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

inline std::string FromWide(std::wstring_view wide)
{
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}
#endif

// Bytes of the UTF-8 character that starts at text[i]: 1 to 4, and 1 for a
// byte that starts none or a sequence cut off by the end.
size_t Utf8CharLength(std::string_view text, size_t i);

// The system's ANSI code page (932, Shift-JIS, on the Japanese systems the
// program is made for), exactly or not at all: a character it lacks is never
// given a look-alike (é as e, 〜 as ～), which would name another file. It is
// the code page of the library's ANSI entry point and of the settings file.
class AnsiCodePage {
public:
    virtual ~AnsiCodePage() = default;
    // Nothing when some character has no exact form in the code page.
    virtual std::optional<std::string> FromUtf8(std::string_view utf8) const = 0;
    // Bytes that decode to nothing become U+FFFD.
    virtual std::string ToUtf8(std::string_view ansi) const = 0;
};

// The platform's: WideCharToMultiByte/MultiByteToWideChar with CP_ACP on
// Windows, iconv "CP932" elsewhere (the native tests stand for a Japanese
// system). Both check the round trip, so a mapping that only goes one way
// counts as none.
const AnsiCodePage& SystemAnsiCodePage();

}  // namespace text
