#include "forms/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

std::vector<std::string> Split(std::string_view commandLine)
{
    return SplitCommandLine(commandLine);
}

struct SplitCase {
    const char* what;
    const char* commandLine;
    Arguments arguments;
};

const SplitCase kSplitCases[] = {
    {"blanks, tabs and control characters separate",
     " \tprog.exe  a\x01"
     "b\r\nc ",
     {"prog.exe", "a", "b", "c"}},
    {"nothing at all", "", {}},
    {"only blanks", "  \t ", {}},
    {"quotes keep blanks and go", R"(prog "C:\My Docs\a b.txt" x)", {"prog", R"(C:\My Docs\a b.txt)", "x"}},
    {"quotes in the middle of an argument", R"(C:\"My Docs"\a.txt)", {R"(C:\My Docs\a.txt)"}},
    {"a stretch after a quoted one", R"("a b"c" d")", {"a bc d"}},
    {"an unclosed quote runs to the end", R"(prog "C:\My Docs)", {"prog", R"(C:\My Docs)"}},
    // No escape character: a runtime that took \" for a quote would keep the
    // quoted stretch open and glue the next argument on.
    {"a backslash before a closing quote", R"("C:\Docs\" next)", {R"(C:\Docs\)", "next"}},
    {"backslashes before a quote in an argument", R"(a\\"b c" d)", {R"(a\\b c)", "d"}},
    {"a backslash alone", R"(\ \\)", {R"(\)", R"(\\)"}},
    // Empty arguments: pairs of quotes before an argument are skipped.
    {"an empty argument between two", R"(a "" b)", {"a", "b"}},
    {"only empty arguments", R"("" "" """")", {}},
    {"an empty pair before an argument", R"(""x)", {"x"}},
    {"an empty pair after an argument", R"(x"" y)", {"x", "y"}},
    {"a pair, then a quoted argument", R"("""a b")", {"a b"}},
    // Names from the wide command line, in UTF-8, whatever the code page.
    {"names ending in 表 and ソ", R"("C:\ソ" C:\表\ソ\ "D:\新しい 表")", {R"(C:\ソ)", R"(C:\表\ソ\)", R"(D:\新しい 表)"}},
    {"names code page 932 lacks", R"(C:\in\café.txt "C:\in\10〜20 1−2.txt" C:\폴더é\简\😀.txt)",
     {R"(C:\in\café.txt)", R"(C:\in\10〜20 1−2.txt)", R"(C:\폴더é\简\😀.txt)"}},
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.what;
}

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsThePlatformDoes)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(Split(c.commandLine), c.arguments) << c.what << ": " << c.commandLine;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, SplitCommandLineTest, ::testing::ValuesIn(kSplitCases));

}  // namespace
