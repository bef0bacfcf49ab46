// Which of the library's entry points a job calls, decided once for the whole
// job from its plan: Unlha with the commands in the ANSI code page (932 on a
// Japanese system) when every name the plan holds is exactly in it, which
// makes the same calls byte for byte as when no other name could reach the
// library; UnlhaW with the commands in UTF-16 for every call otherwise, so
// that one archive is never written through both. The names are only tested
// here; each command is made and converted once, at its call, so a job of
// 100,000 files holds no second copy of them.
#pragma once

#include "archive/ArchiveJob.h"
#include "common/Utf8.h"

namespace archive {

enum class LibraryEntry { Ansi, Wide };

LibraryEntry ChooseEntry(const ArchiveJobPlan& plan, const text::AnsiCodePage& codePage);

}  // namespace archive
