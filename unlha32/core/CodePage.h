// How a walk over a name steps by whole characters: splitting at separators,
// case folding and wildcard matching all go through this class. Inside the
// library names are UTF-8 (CodePage::Utf8), where no byte of a multibyte
// character is a separator or an ASCII letter. Archives written by others
// keep names in code page 932, whose trail bytes may be 0x5C ('\', as in
// 表 = 95 5C and ソ = 83 5C) or an ASCII letter, so their names are taken
// apart with CodePage::Cp932.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lha {

class CodePage {
public:
    // Lead bytes of Shift-JIS as Windows code page 932 defines them.
    static CodePage Cp932();
    static CodePage SingleByte();
    static CodePage Utf8();
    explicit CodePage(const std::array<bool, 256>& leadBytes);

    bool IsUtf8() const { return utf8_; }

    // Length in bytes of the character starting at pos: for a double-byte
    // code page 2 for a lead byte with a byte after it; for UTF-8 the length
    // of a whole sequence; else 1.
    size_t CharLength(std::string_view text, size_t pos) const;

private:
    CodePage() = default;

    std::array<uint8_t, 256> length_{};  // of a character by its first byte
    bool utf8_ = false;
};

inline bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Components of a path split at real separators; empty components (doubled
// or trailing separators) are dropped. A leading drive "C:" stays a component.
std::vector<std::string> SplitIntoComponents(const CodePage& cp, std::string_view path);

// Whether the path's last character is a real separator.
bool EndsWithSeparator(const CodePage& cp, std::string_view path);

// Offset just past the last real separator (0 when there is none).
size_t NameOffset(const CodePage& cp, std::string_view path);

// Joins with a single '\' between the parts.
std::string JoinPath(const CodePage& cp, std::string_view folder, std::string_view name);

// Components of a stored path joined with '\' (A, B, c.txt gives A\B\c.txt).
std::string JoinComponents(const std::vector<std::string>& parts);

// "C:..." or starting with a separator.
bool IsAbsolutePath(std::string_view path);

// 2 when the path starts with a drive ("C:", "C:\...", "C:x.txt"), else 0.
size_t DriveLength(std::string_view path);

// Letters folded to lower case: ASCII in a double-byte code page (trail
// bytes left alone), and in UTF-8 the letters FoldCodePoint knows; Windows
// compares file names without regard to case.
std::string FoldCase(const CodePage& cp, std::string_view text);

bool HasWildcard(std::string_view name);

// Windows-style wildcard match on one name: '*' any run of characters, '?'
// one character (a double-byte character counts as one), case-insensitive
// for ASCII. A pattern ending in ".*" also matches names without a dot, so
// "*.*" matches every name, as on Windows.
bool MatchWildcard(const CodePage& cp, std::string_view pattern, std::string_view name);

}  // namespace lha
