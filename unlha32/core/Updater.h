// Carries out one command against a file system: decides which files the
// members name, which old members they replace, and whether the new members
// are appended to the archive in place or the archive is rewritten through a
// temporary file beside it (Commit.h). Nothing is written until every member
// has been found, named and sized, and a failure at any later point takes
// back what was written and leaves the old archive untouched.
#pragma once

#include "CodePage.h"
#include "Command.h"
#include "Cp932.h"
#include "FileSystem.h"
#include "Progress.h"
#include "Status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lha {

// The command text and every path are UTF-8; cp932 gives the names the
// archive holds in code page 932.
Status RunCommand(FileSystem& fs, const Cp932Converter& cp932, std::string_view commandText, Progress& progress);
Status RunAdd(FileSystem& fs, const Cp932Converter& cp932, const Command& command, Progress& progress);

// Prefix of the temporary file written beside the archive; leftovers from an
// interrupted run carry it too and are never packed.
std::string TemporaryPrefix(const std::string& archiveName);

}  // namespace lha
