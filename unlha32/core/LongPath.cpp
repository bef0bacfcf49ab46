#include "LongPath.h"

#include <vector>

namespace lha {
namespace {

bool IsSlash(char c)
{
    return c == '\\' || c == '/';
}

// UTF-16 units of UTF-8 text: one for each character, two for one beyond
// U+FFFF (a lead byte F0 to F4).
size_t Utf16Units(std::string_view utf8)
{
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80)
            ++units;
        if (c >= 0xF0)
            ++units;
    }
    return units;
}

// The components of text, cleaned up as the system cleans up a path without
// the prefix, appended to root with '\' between them.
std::string Join(std::string root, std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && !IsSlash(text[end]))
            ++end;
        std::string_view part = text.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0 || root.back() != '\\')
            root += '\\';
        root += parts[i];
    }
    // C:\Long\Folder\ names the folder as C:\Long\Folder does; the separator
    // stays for a caller that wrote it.
    if (!parts.empty() && IsSlash(text.back()))
        root += '\\';
    return root;
}

}  // namespace

std::string LongPath(std::string_view path)
{
    if (Utf16Units(path) < kMaxPathUnits)
        return std::string(path);
    if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && IsSlash(path[2]))
        return Join(std::string("\\\\?\\") + path[0] + ":\\", path.substr(3));
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) {
        // \\?\ and \\.\ are already the system's own forms.
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsSlash(path[3]))
            return std::string(path);
        // \\server\share: both must be there, and no ".." climbs above them.
        std::string_view rest = path.substr(2);
        size_t serverEnd = 0;
        while (serverEnd < rest.size() && !IsSlash(rest[serverEnd]))
            ++serverEnd;
        size_t shareEnd = serverEnd + 1;
        while (shareEnd < rest.size() && !IsSlash(rest[shareEnd]))
            ++shareEnd;
        if (serverEnd == 0 || shareEnd > rest.size() || shareEnd == serverEnd + 1)
            return std::string(path);
        std::string_view server = rest.substr(0, serverEnd);
        std::string_view share = rest.substr(serverEnd + 1, shareEnd - serverEnd - 1);
        if (server == "." || server == ".." || share == "." || share == "..")
            return std::string(path);
        std::string root = "\\\\?\\UNC\\";
        root.append(server).append("\\").append(share);
        return Join(std::move(root), shareEnd < rest.size() ? rest.substr(shareEnd) : std::string_view());
    }
    return std::string(path);
}

}  // namespace lha
