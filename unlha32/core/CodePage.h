// Names travel through the library as bytes in the system ANSI code page. In
// double-byte code pages such as 932 a trail byte may be 0x5C ('\', as in
// 表 = 95 5C and ソ = 83 5C) or an ASCII letter, so every walk over a name
// steps by whole characters: splitting at separators, case folding and
// wildcard matching all go through this class.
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
    explicit CodePage(const std::array<bool, 256>& leadBytes) : lead_(leadBytes) {}

    bool IsLeadByte(uint8_t byte) const { return lead_[byte]; }

    // Length in bytes of the character starting at pos: 2 for a lead byte
    // with a byte after it, else 1.
    size_t CharLength(std::string_view text, size_t pos) const;

private:
    std::array<bool, 256> lead_;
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

// ASCII letters folded to lower case, trail bytes left alone; Windows
// compares file names without regard to case.
std::string FoldCase(const CodePage& cp, std::string_view text);

bool HasWildcard(std::string_view name);

// Windows-style wildcard match on one name: '*' any run of characters, '?'
// one character (a double-byte character counts as one), case-insensitive
// for ASCII. A pattern ending in ".*" also matches names without a dot, so
// "*.*" matches every name, as on Windows.
bool MatchWildcard(const CodePage& cp, std::string_view pattern, std::string_view name);

}  // namespace lha
