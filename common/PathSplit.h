// Splitting a Windows path into drive, directory, name and extension, and
// joining the pieces again, the way the C runtime's path split and join do,
// but aware of the ANSI code page's double-byte characters: in Shift-JIS the
// second byte of 表 (95 5C) or ソ (83 5C) has the code of a backslash and is
// never taken for a separator. Strings are kept whole: no piece is clipped.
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

// True when b starts a double-byte character in the system ANSI code page
// (Shift-JIS lead bytes on hosts without one).
bool IsLeadByte(unsigned char b);

// Length in bytes of the character starting at text[i] (1 or 2; 1 for a lead
// byte at the very end).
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
// already ends in a separator (a whole character: 表 or ソ, whose second byte
// has the backslash's code, is none).
std::string InFolder(std::string_view folder, std::string_view name);

// The folders of a path from the drive's root down: C:\A\B gives C:\, A and B.
// Only backslashes separate, as in the paths the system gives.
std::vector<std::string> FoldersFromRoot(std::string_view folder);

PathParts SplitIntoParts(std::string_view fullPath);

// Drive letter and colon, the directory followed by a backslash when it does
// not end in a separator, the name, then the extension preceded by a dot when
// it does not start with one; empty pieces are skipped.
std::string JoinPath(const PathParts& parts);

}  // namespace path
