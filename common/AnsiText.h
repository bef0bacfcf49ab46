// The program's conversions between UTF-16 and an ANSI code page (Windows
// only). The archiver library keeps its own, so that it depends on nothing of
// the program.
#pragma once

#include <string>
#include <string_view>

namespace ansi {

inline constexpr unsigned kSystemCodePage = 0;  // CP_ACP, the code page of the ANSI file functions

struct Converted {
    std::string text;
    // Some character has no form in the code page and stands as '?' in text.
    bool unrepresentable = false;
};

// A character the code page lacks becomes '?', never a look-alike: a
// best-fit look-alike would silently name another file, and text that reads
// as complete would not be. The caller decides what a '?' means for it.
Converted FromWide(std::wstring_view wide, unsigned codePage = kSystemCodePage);

std::wstring ToWide(std::string_view text, unsigned codePage = kSystemCodePage);

}  // namespace ansi
