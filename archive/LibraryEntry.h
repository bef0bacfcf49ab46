// Which of the library's entry points a job calls, decided once for the whole
// job from its command texts (UTF-8): Unlha with the texts in code page 932
// when every one of them is exactly code page 932, which makes the same calls
// byte for byte as when no other name could reach the library; UnlhaW with
// the texts in UTF-16 for every call otherwise, so that one archive is never
// written through both.
#pragma once

#include "common/Utf8.h"

#include <string>
#include <vector>

namespace archive {

struct JobEntry {
    bool wide = false;
    std::vector<std::string> ansi;  // the commands in code page 932 when not wide
};

JobEntry ChooseEntry(const std::vector<std::string>& commands, const text::CodePage932& codePage);

}  // namespace archive
