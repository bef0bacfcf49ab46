// Splitting a Windows path (UTF-8, the program's text) into drive, directory,
// name and extension, and joining the pieces again, the way the C runtime's
// path split and join do. No byte of a UTF-8 character past its first is below
// 0x80, so a '\' or '/' byte is always a separator; the functions still step
// by whole characters, so that "the last character" is one. Strings are kept
// whole: no piece is clipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace path {

struct PathParts {
    std::string drive;  // "C:" or empty
    std::string dir;    // "\work\docs\" (up to and including the last separator)
    std::string name;   // "report"
    std::string ext;    // ".txt" (dot included) or empty
};

// Length in bytes of the character starting at text[i] (1 to 4; 1 for a byte
// that starts no whole character).
size_t CharLength(std::string_view text, size_t i);

// Byte offset of the last character of text; text must not be empty.
size_t LastCharOffset(std::string_view text);

// True when the last character (not merely the last byte) is '\' or '/'.
bool EndsWithSeparator(std::string_view text);

// text without its last character; empty text stays empty.
std::string RemoveLastChar(std::string_view text);

// text without its final separator, if it ends in one (C:\Data\ gives
// C:\Data, C:\ gives C:); any other text as it is.
std::string WithoutTrailingSeparator(std::string_view text);

// A drive root keeps its separator (C:\ stays C:\), any other folder loses a
// trailing one: the way the system writes a current directory.
std::string WithoutTrailingSeparatorExceptRoot(std::string_view folder);

// name inside folder, with a backslash between them unless folder is empty or
// already ends in a separator.
std::string InFolder(std::string_view folder, std::string_view name);

// The folders of a path from the drive's root down: C:\A\B gives C:\, A and B.
// Only backslashes separate, as in the paths the system gives.
std::vector<std::string> FoldersFromRoot(std::string_view folder);

PathParts SplitIntoParts(std::string_view fullPath);

// Whether text holds '*' or '?'. No file name holds either, so in a path they
// make a pattern (C:\Work\*.txt), and in a name the user gives they would
// act as one later. Neither is a byte of a longer UTF-8 character.
bool HasWildcard(std::string_view text);

// Drive letter and colon, the directory followed by a backslash when it does
// not end in a separator, the name, then the extension preceded by a dot when
// it does not start with one; empty pieces are skipped.
std::string JoinPath(const PathParts& parts);

}  // namespace path
