// UTF-8, the one form of text inside the library, and UTF-16, the form of
// Windows names and of the archive's extended headers 0x44/0x45. Our own code
// on purpose: the conversion must behave the same on every platform, and it
// must refuse what the system functions quietly replace.
//
// Windows allows a file name that is not valid UTF-16 (a surrogate without
// its pair). UTF-8 cannot carry such a name, so it is an error, never a '?'
// or a U+FFFD that would name another file; the rendering handed back beside
// the error shows the bad unit as U+FFFD for the message that names the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lha {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The UTF-8 of text. False when text holds an unpaired surrogate; out is then
// the text with each such unit shown as U+FFFD.
bool Utf16ToUtf8(std::u16string_view text, std::string& out);

// Whether text is valid UTF-16: every surrogate in its pair.
bool IsValidUtf16(std::u16string_view text);

// The UTF-16 of text. False when text is not valid UTF-8 (a stray or
// truncated sequence, an overlong form, a surrogate, beyond U+10FFFF); out
// then shows each bad byte as U+FFFD.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

// The code point starting at pos, advancing pos past it; U+FFFD for a byte
// that starts no valid sequence (pos then moves by one byte).
char32_t NextCodePoint(std::string_view text, size_t& pos);

// Appends the UTF-8 of one code point.
void AppendUtf8(std::string& out, char32_t c);

// Simple case folding for file names: the letters whose lower case form
// Windows' file systems treat as the same name (ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic, full-width Latin) folded to lower case.
char32_t FoldCodePoint(char32_t c);

}  // namespace lha
