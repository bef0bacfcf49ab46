/*
 * The text is stepped through one whole UTF-8 character at a time, with text::Utf8CharLength
 * giving each step. This is used to find the last character, strip a trailing separator, list a
 * path's folders, and split a path into pieces or join them. LastCharOffset underlies the
 * trailing-separator functions, and JoinPath assembles pieces of the shape SplitIntoParts yields.
 */
#include "common/PathSplit.h"

#include "common/Utf8.h"

namespace path {

size_t CharLength(std::string_view text, size_t i)
{
    return text::Utf8CharLength(text, i);
}

size_t LastCharOffset(std::string_view text)
{
    // last ends as the start of the final step. For "a" followed by C3 A9 it is 1, and for empty
    // text it stays 0.
    size_t last = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        last = i;
    return last;
}

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool EndsWithSeparator(std::string_view text)
{
    if (text.empty())
        return false;
    size_t last = LastCharOffset(text);
    // Both tests hold only when the final character is a single byte that is '\' or '/'.
    return last == text.size() - 1 && IsSeparator(text[last]);
}

std::string RemoveLastChar(std::string_view text)
{
    if (text.empty())
        return {};
    return std::string(text.substr(0, LastCharOffset(text)));
}

std::string WithoutTrailingSeparator(std::string_view text)
{
    return EndsWithSeparator(text) ? RemoveLastChar(text) : std::string(text);
}

std::string WithoutTrailingSeparatorExceptRoot(std::string_view folder)
{
    // Three bytes or fewer count as a root: "C:\" and "\" stay as they are, while "C:\Data\" gives
    // "C:\Data".
    return folder.size() > 3 ? WithoutTrailingSeparator(folder) : std::string(folder);
}

std::string InFolder(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && !EndsWithSeparator(path))
        path += '\\';
    path += name;
    return path;
}

std::vector<std::string> FoldersFromRoot(std::string_view folder)
{
    std::vector<std::string> folders;
    size_t start = 0;
    // A drive letter, its colon and the byte after it form the first entry, so "C:\A\B" gives
    // "C:\", then "A", then "B".
    if (folder.size() >= 3 && folder[1] == ':') {
        folders.emplace_back(folder.substr(0, 3));
        start = 3;
    }
    std::string name;
    for (size_t i = start; i < folder.size(); i += CharLength(folder, i)) {
        // Empty names from leading or doubled backslashes are dropped, so "\\A\\\\B" gives only A
        // and B.
        if (folder[i] == '\\' && CharLength(folder, i) == 1) {
            if (!name.empty())
                folders.push_back(name);
            name.clear();
        } else {
            name.append(folder.substr(i, CharLength(folder, i)));
        }
    }
    if (!name.empty())
        folders.push_back(name);
    return folders;
}

PathParts SplitIntoParts(std::string_view fullPath)
{
    PathParts parts;
    std::string_view rest = fullPath;
    if (rest.size() >= 2 && rest[1] == ':') {
        parts.drive = std::string(rest.substr(0, 2));
        rest.remove_prefix(2);
    }

    // One pass, character by character, remembers the last real separator and
    // the last dot after it.
    size_t dirEnd = 0;  // one past the last separator
    size_t lastDot = std::string_view::npos;
    for (size_t i = 0; i < rest.size(); i += CharLength(rest, i)) {
        if (IsSeparator(rest[i])) {
            dirEnd = i + 1;
            // A dot before the last separator belongs to a folder and is forgotten, so "\a.b\c"
            // gives name "c" and no extension.
            lastDot = std::string_view::npos;
        } else if (rest[i] == '.') {
            lastDot = i;
        }
    }
    std::string_view last = rest.substr(dirEnd);
    // A final "." or ".." is a folder, not a name with an extension. "\x\.." therefore gives dir
    // "\x\.." and an empty name.
    if (last == "." || last == "..") {
        parts.dir = std::string(rest);
        return parts;
    }
    parts.dir = std::string(rest.substr(0, dirEnd));
    if (lastDot == std::string_view::npos) {
        parts.name = std::string(last);
    } else {
        // The last dot splits the name: "archive.tar.gz" gives name "archive.tar" and ext ".gz",
        // while ".profile" gives an empty name and ext ".profile".
        parts.name = std::string(rest.substr(dirEnd, lastDot - dirEnd));
        parts.ext = std::string(rest.substr(lastDot));
    }
    return parts;
}

std::string JoinPath(const PathParts& parts)
{
    std::string out;
    if (!parts.drive.empty()) {
        // Only the drive's first character is used, and a colon always follows it.
        out += parts.drive[0];
        out += ':';
    }
    if (!parts.dir.empty()) {
        out += parts.dir;
        if (!EndsWithSeparator(parts.dir))
            out += '\\';
    }
    out += parts.name;
    if (!parts.ext.empty()) {
        if (parts.ext[0] != '.')
            out += '.';
        out += parts.ext;
    }
    return out;
}

bool HasWildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace path
