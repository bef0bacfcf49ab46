#include "CommandLine.h"

std::vector<std::string> SplitCommandLine(std::string_view commandLine, bool (*isLeadByte)(unsigned char))
{
    const char* p = commandLine.data();
    const char* const end = p + commandLine.size();
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    // A lead byte at the very end is a character of its own.
    auto nextChar = [end, isLeadByte](const char* at) {
        return at + (isLeadByte(static_cast<unsigned char>(*at)) && at + 1 < end ? 2 : 1);
    };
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
            if (*p == '"') {
                ++p;
                while (p < end && *p != '"') {
                    const char* next = nextChar(p);
                    argument.append(p, next);
                    p = next;
                }
                if (p < end)
                    ++p;
            } else {
                const char* next = nextChar(p);
                argument.append(p, next);
                p = next;
            }
        }
        arguments.push_back(std::move(argument));
    }
}
