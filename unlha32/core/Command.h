// The command language of Unlha():
//   a [-switches] <archive> [<base-dir\>] <member> ...
// Tokens are separated by blanks; double quotes keep blanks and are removed.
// Among the switches, "-e <path>" (two tokens, repeatable) names a file that
// is never packed.
// Blank and quote bytes never occur as Shift-JIS trail bytes, so tokenizing is
// byte-wise; only the base-dir test needs whole characters.
#pragma once

#include "CodePage.h"
#include "PackMethod.h"
#include "Status.h"

#include <string>
#include <string_view>
#include <vector>

namespace lha {

struct Command {
    bool recurse = false;                 // -r
    bool relativePaths = false;           // -x
    bool includeHidden = false;           // -a1
    PackMethod method = PackMethod::Lh5;  // -m5, -m6, -m7
    std::string archive;
    std::string baseDir;  // empty: members are relative to the current folder
    std::vector<std::string> members;
    // -e <path>: files never packed, however they are reached.
    std::vector<std::string> excluded;
};

Status ParseCommand(const CodePage& cp, std::string_view text, Command& out);

}  // namespace lha
