// The process's arguments as the platform's argument access splits its command
// line, taken from the wide command line in UTF-8. No platform call, so the
// rules are tested natively.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Arguments are separated by blanks and control characters (every byte up to
// ' '); a stretch in double quotes keeps its blanks and loses its quotes; an
// unclosed quote runs to the end. There is no escape character: a backslash
// is an ordinary character, also before a quote. Pairs of quotes before an
// argument are skipped, so "" alone is no argument at all. No byte of a UTF-8
// character past its first is a quote or a blank, so bytes are compared one by
// one.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
