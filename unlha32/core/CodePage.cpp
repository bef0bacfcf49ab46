#include "CodePage.h"

#include "Unicode.h"

#include <algorithm>

namespace lha {

CodePage::CodePage(const std::array<bool, 256>& leadBytes)
{
    for (size_t b = 0; b < 256; ++b)
        length_[b] = leadBytes[b] ? 2 : 1;
}

CodePage CodePage::Cp932()
{
    std::array<bool, 256> lead{};
    for (int b = 0x81; b <= 0x9F; ++b)
        lead[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b)
        lead[b] = true;
    return CodePage(lead);
}

CodePage CodePage::SingleByte()
{
    return CodePage(std::array<bool, 256>{});
}

CodePage CodePage::Utf8()
{
    CodePage cp;
    for (size_t b = 0; b < 256; ++b)
        cp.length_[b] = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    cp.utf8_ = true;
    return cp;
}

size_t CodePage::CharLength(std::string_view text, size_t pos) const
{
    size_t n = length_[static_cast<uint8_t>(text[pos])];
    if (n == 1 || pos + n > text.size())
        return 1;
    // A sequence cut short takes only its first byte: the bytes after it
    // start characters of their own.
    for (size_t i = 1; i < n; ++i) {
        auto b = static_cast<uint8_t>(text[pos + i]);
        if (utf8_ ? (b & 0xC0) != 0x80 : b == 0)
            return 1;
    }
    return n;
}

std::vector<std::string> SplitIntoComponents(const CodePage& cp, std::string_view path)
{
    std::vector<std::string> components;
    std::string current;
    for (size_t i = 0; i < path.size();) {
        size_t n = cp.CharLength(path, i);
        if (n == 1 && IsSeparator(path[i])) {
            if (!current.empty())
                components.push_back(std::move(current));
            current.clear();
        } else {
            current.append(path.substr(i, n));
        }
        i += n;
    }
    if (!current.empty())
        components.push_back(std::move(current));
    return components;
}

size_t NameOffset(const CodePage& cp, std::string_view path)
{
    size_t offset = 0;
    for (size_t i = 0; i < path.size();) {
        size_t n = cp.CharLength(path, i);
        if (n == 1 && IsSeparator(path[i]))
            offset = i + 1;
        i += n;
    }
    return offset;
}

bool EndsWithSeparator(const CodePage& cp, std::string_view path)
{
    return !path.empty() && NameOffset(cp, path) == path.size();
}

std::string JoinPath(const CodePage& cp, std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (!joined.empty() && !EndsWithSeparator(cp, joined))
        joined += '\\';
    joined.append(name);
    return joined;
}

std::string JoinComponents(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty())
            path += '\\';
        path += part;
    }
    return path;
}

size_t DriveLength(std::string_view path)
{
    // A drive letter is ASCII, so a lead byte followed by ':' (a trail byte
    // never is one) cannot pass for a drive.
    bool drive = path.size() >= 2 && path[1] == ':' &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive ? 2 : 0;
}

bool IsAbsolutePath(std::string_view path)
{
    return (!path.empty() && IsSeparator(path[0])) || DriveLength(path) != 0;
}

std::string FoldCase(const CodePage& cp, std::string_view text)
{
    if (cp.IsUtf8()) {
        std::string folded;
        folded.reserve(text.size());
        for (size_t pos = 0; pos < text.size();) {
            size_t start = pos;
            char32_t c = NextCodePoint(text, pos);
            if (c == kReplacementCharacter)
                folded.append(text.substr(start, pos - start));  // keeps bytes that decode to nothing apart
            else
                AppendUtf8(folded, FoldCodePoint(c));
        }
        return folded;
    }
    std::string folded(text);
    for (size_t i = 0; i < folded.size();) {
        size_t n = cp.CharLength(folded, i);
        if (n == 1 && folded[i] >= 'A' && folded[i] <= 'Z')
            folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
        i += n;
    }
    return folded;
}

bool HasWildcard(std::string_view name)
{
    // '*' (0x2A) and '?' (0x3F) lie below every trail byte (0x40 and up), so a
    // byte scan cannot mistake half a character for one.
    return name.find_first_of("*?") != std::string_view::npos;
}

namespace {

// Splits into characters so that '?' consumes a whole double-byte character.
std::vector<std::string_view> Characters(const CodePage& cp, std::string_view text)
{
    std::vector<std::string_view> chars;
    for (size_t i = 0; i < text.size();) {
        size_t n = cp.CharLength(text, i);
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

}  // namespace

bool MatchWildcard(const CodePage& cp, std::string_view pattern, std::string_view name)
{
    std::string foldedPattern = FoldCase(cp, pattern);
    std::string foldedName = FoldCase(cp, name);
    std::vector<std::string_view> p = Characters(cp, foldedPattern);
    std::vector<std::string_view> s = Characters(cp, foldedName);
    // A trailing ".*" matches an empty extension too: "*.*" and "readme.*"
    // take "README" as Windows does.
    if (p.size() >= 2 && p[p.size() - 2] == "." && p.back() == "*" &&
        std::find(s.begin(), s.end(), std::string_view(".")) == s.end()) {
        p.resize(p.size() - 2);
        p.push_back("*");
    }

    // Iterative matcher with one backtrack point for the latest '*': linear
    // in practice and never recursive, so a long pattern cannot blow the stack.
    size_t pi = 0, si = 0, starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == "?" || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == "*") {
            starP = pi++;
            starS = si;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*")
        ++pi;
    return pi == p.size();
}

}  // namespace lha
