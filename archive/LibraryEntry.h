// Which of the library's entry points a job calls, decided once for the whole
// job from its command texts (UTF-8): Unlha with the texts in the ANSI code
// page (932 on a Japanese system) when every one of them is exactly in it,
// which makes the same calls byte for byte as when no other name could reach
// the library; UnlhaW with the texts in UTF-16 for every call otherwise, so
// that one archive is never written through both. The texts are converted
// call by call, so a job of 100,000 files holds no second copy of them.
#pragma once

#include "common/Utf8.h"

#include <string>
#include <vector>

namespace archive {

enum class LibraryEntry { Ansi, Wide };

LibraryEntry ChooseEntry(const std::vector<std::string>& commands, const text::AnsiCodePage& codePage);

}  // namespace archive
