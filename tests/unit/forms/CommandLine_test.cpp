#include "common/PathSplit.h"
#include "forms/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

std::vector<std::string> Split(std::string_view commandLine)
{
    return SplitCommandLine(commandLine, path::IsLeadByte);
}

struct SplitCase {
    const char* what;
    const char* commandLine;
    Arguments arguments;
};

// Japanese literals are compiled to Shift-JIS: ソ is 83 5C and 表 95 5C, whose
// second byte has the backslash's code. 0x83 is a lead byte.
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
    // Double-byte names: the second byte of ソ and 表 is a backslash's code.
    {"a name ending in ソ before the closing quote", R"("C:\ソ" x)", {R"(C:\ソ)", "x"}},
    {"a folder of 表 and ソ", R"(C:\表\ソ\ "D:\新しい 表")", {R"(C:\表\ソ\)", R"(D:\新しい 表)"}},
    // A lead byte takes the next byte with it, even a quote or a blank, as
    // CharNext does; a byte-wise split would end the quote or the argument.
    {"a second byte that is a quote", "\"\x83\" x\" y", {"\x83\" x", "y"}},
    {"a second byte that is a blank", "\x83 x y", {"\x83 x", "y"}},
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

TEST(SplitCommandLine, ALeadByteAtTheEndIsACharacterOfItsOwn)
{
    // The byte after the view must not be taken as the second byte.
    const char text[] = "a\x83Z";
    EXPECT_EQ(Split(std::string_view(text, 2)), (Arguments{"a\x83"}));
    EXPECT_EQ(Split(std::string_view(text, 3)), (Arguments{"a\x83Z"}));
    EXPECT_EQ(Split(std::string_view("\"\x83", 2)), (Arguments{"\x83"}));
}

TEST(SplitCommandLine, FollowsTheLeadByteTestItIsGiven)
{
    // In a code page without double-byte characters the same bytes split at
    // the quote.
    auto singleByte = [](unsigned char) { return false; };
    EXPECT_EQ(SplitCommandLine("\"\x83\" x\" y", singleByte), (Arguments{"\x83", "x y"}));
    EXPECT_EQ(SplitCommandLine("\x83 x", singleByte), (Arguments{"\x83", "x"}));
}

}  // namespace
