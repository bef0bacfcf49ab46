/*
 * Walks the text once with a pointer: blanks and leading quote pairs are skipped, then bytes
 * gather into an argument until a blank outside quotes.
 */
#include "CommandLine.h"

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    const char* p = commandLine.data();
    const char* const end = p + commandLine.size();
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::vector<std::string> arguments;
    for (;;) {
        for (;;) {
            while (p < end && isBlank(*p))
                ++p;
            if (end - p >= 2 && p[0] == '"' && p[1] == '"')
                p += 2;
            else
                break;
        }
        if (p == end)
            return arguments;
        std::string argument;
        while (p < end && !isBlank(*p)) {
            // A quoted stretch may sit inside a word: a"b c"d gives the single argument ab cd.
            if (*p == '"') {
                ++p;
                while (p < end && *p != '"')
                    argument += *p++;
                if (p < end)
                    ++p;
            } else {
                argument += *p++;
            }
        }
        arguments.push_back(std::move(argument));
    }
}
