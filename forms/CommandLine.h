// The process's arguments as the platform's argument access splits its command
// line. No platform call: the code page's lead-byte test is passed in, so the
// program hands over the system's and the tests a Shift-JIS one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Arguments are separated by blanks and control characters (every byte up to
// ' '); a stretch in double quotes keeps its blanks and loses its quotes; an
// unclosed quote runs to the end. There is no escape character: a backslash
// is an ordinary character, also before a quote. Pairs of quotes before an
// argument are skipped, so "" alone is no argument at all. A lead byte and
// the byte after it are one character, as CharNext takes them: that second
// byte is never a quote or a separator, whatever its code.
std::vector<std::string> SplitCommandLine(std::string_view commandLine, bool (*isLeadByte)(unsigned char));
