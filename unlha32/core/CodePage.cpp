#include "CodePage.h"

#include <algorithm>

namespace lha {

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

size_t CodePage::CharLength(std::string_view text, size_t pos) const
{
    if (IsLeadByte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size() && text[pos + 1] != '\0')
        return 2;
    return 1;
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
