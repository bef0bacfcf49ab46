/*
 * Checks the command parser on UTF-8 text: the command letter, switches, quoting, the archive, the
 * base folder and the members. Each test gives ParseCommand one string and a fresh Command, then
 * compares the fields it filled: recurse, relativePaths, includeHidden, method, excluded, archive,
 * baseDir and members. When parsing fails, the status must carry Code::Command and a one-line
 * message that names the bad token. The table-driven tests stream the input text with each
 * expectation, so a failing case names itself.
 */
#include "Command.h"
#include "TestText.h"

#include <gtest/gtest.h>

namespace {

// Commands reach the parser in UTF-8, where 表 (95 5C in 932) has no '\' byte.
const lha::CodePage cp = lha::CodePage::Utf8();
// Adding a real '\' after kHyo is what turns a token into a base folder, or into an archive name
// that is refused as a folder.
const std::string kHyo = lha::test::U8(u8"表");

TEST(Command, TheShapeTheProgramSends)
{
    lha::Command c;
    // One token -rxa1 sets three flags at once. The double space counts as a single gap, and the
    // token ending in '\' becomes baseDir rather than a member.
    ASSERT_TRUE(lha::ParseCommand(cp, "a -rxa1 C:\\Out\\arc.lzh  C:\\Work\\ a.txt \"My File.txt\" Docs\\*.*", c).Ok());
    EXPECT_TRUE(c.recurse);
    EXPECT_TRUE(c.relativePaths);
    EXPECT_TRUE(c.includeHidden);
    EXPECT_EQ("C:\\Out\\arc.lzh", c.archive);
    EXPECT_EQ("C:\\Work\\", c.baseDir);
    EXPECT_EQ((std::vector<std::string>{"a.txt", "My File.txt", "Docs\\*.*"}), c.members);
}

TEST(Command, GoodCommands)
{
    struct Case {
        std::string text;
        // r, x and a1 are the expected recurse, relativePaths and includeHidden flags; an empty
        // base means no token ending in a separator came after the archive.
        bool r, x, a1;
        std::string archive, base;
        std::vector<std::string> members;
    } cases[] = {
        {"a arc.lzh a.txt", false, false, false, "arc.lzh", "", {"a.txt"}},
        {"A -r -x arc.lzh a.txt", true, true, false, "arc.lzh", "", {"a.txt"}},
        {"a -a1x arc.lzh a.txt", false, true, true, "arc.lzh", "", {"a.txt"}},
        {"a \"C:\\My Out\\arc.lzh\" \"C:\\My Work\\\" b",
         false,
         false,
         false,
         "C:\\My Out\\arc.lzh",
         "C:\\My Work\\",
         {"b"}},
        {"\ta\t arc.lzh\t x  ", false, false, false, "arc.lzh", "", {"x"}},
        // 表 (95 5C in 932) is not a base folder, but a member.
        {"a arc.lzh C:\\" + kHyo + " x", false, false, false, "arc.lzh", "", {"C:\\" + kHyo, "x"}},
        {"a arc.lzh C:\\" + kHyo + "\\ x", false, false, false, "arc.lzh", "C:\\" + kHyo + "\\", {"x"}},
        // A quoted leading dash is a name.
        {"a arc.lzh \"-x\"", false, false, false, "arc.lzh", "", {"-x"}},
        {"a arc.lzh C:\\W\\ a\"b c\"d", false, false, false, "arc.lzh", "C:\\W\\", {"ab cd"}},
        // An archive named 表 is a file.
        {"a C:\\" + kHyo + " C:\\W\\ x", false, false, false, "C:\\" + kHyo, "C:\\W\\", {"x"}},
    };
    for (const Case& k : cases) {
        lha::Command c;
        lha::Status s = lha::ParseCommand(cp, k.text, c);
        // ASSERT ends the test at the first failed parse, so the field checks never run against a
        // Command the parser refused.
        ASSERT_TRUE(s.Ok()) << k.text << ": " << s.message;
        EXPECT_EQ(k.r, c.recurse) << k.text;
        EXPECT_EQ(k.x, c.relativePaths) << k.text;
        EXPECT_EQ(k.a1, c.includeHidden) << k.text;
        EXPECT_EQ(k.archive, c.archive) << k.text;
        EXPECT_EQ(k.base, c.baseDir) << k.text;
        EXPECT_EQ(k.members, c.members) << k.text;
    }
}

TEST(Command, ExcludedPathsAreTokensOfTheirOwn)
{
    struct Case {
        std::string text;
        std::vector<std::string> excluded;
        std::string archive;
        bool recurse;
    } cases[] = {
        {"a -e C:\\Out\\~t.lzh C:\\Out\\~t.lzh x", {"C:\\Out\\~t.lzh"}, "C:\\Out\\~t.lzh", false},
        {"a -rx -e \"C:\\My Out\\a b.lzh\" -a1 -E -dash arc.lzh x", {"C:\\My Out\\a b.lzh", "-dash"}, "arc.lzh", true},
        // Only a token of its own is the switch: -re is an unknown switch,
        // and after the archive "-e" is a member.
        {"a arc.lzh -e x", {}, "arc.lzh", false},
    };
    // The token after -e (or -E) is taken whole, even when quoted with a space or starting with a
    // dash. Excluded paths are kept in the order given, and a repeated path is kept each time it
    // is given.
    for (const Case& k : cases) {
        lha::Command c;
        lha::Status s = lha::ParseCommand(cp, k.text, c);
        ASSERT_TRUE(s.Ok()) << k.text << ": " << s.message;
        EXPECT_EQ(k.excluded, c.excluded) << k.text;
        EXPECT_EQ(k.archive, c.archive) << k.text;
        EXPECT_EQ(k.recurse, c.recurse) << k.text;
    }
}

// Method is Lh5 whenever no -m switch appears. The digit may follow other switch letters in the
// same token, as in -rxa1m7.
TEST(Command, MethodSwitchNamesTheWindow)
{
    struct Case {
        std::string text;
        lha::PackMethod method;
        bool recurse, hidden;
    } cases[] = {
        // Without the switch every command packs as it always did.
        {"a -rxa1 arc.lzh a.txt", lha::PackMethod::Lh5, true, true},
        {"a -m5 arc.lzh a.txt", lha::PackMethod::Lh5, false, false},
        {"a -m6 arc.lzh a.txt", lha::PackMethod::Lh6, false, false},
        {"a -rxa1m7 arc.lzh a.txt", lha::PackMethod::Lh7, true, true},
        {"a -m7a1 -r arc.lzh a.txt", lha::PackMethod::Lh7, true, true},
        // The last one given counts, as for a repeated switch anywhere.
        {"a -m7 -m6 arc.lzh a.txt", lha::PackMethod::Lh6, false, false},
    };
    for (const Case& k : cases) {
        lha::Command c;
        lha::Status s = lha::ParseCommand(cp, k.text, c);
        ASSERT_TRUE(s.Ok()) << k.text << ": " << s.message;
        EXPECT_EQ(k.method, c.method) << k.text;
        EXPECT_EQ(k.recurse, c.recurse) << k.text;
        EXPECT_EQ(k.hidden, c.includeHidden) << k.text;
    }
}

// An empty named field checks only the code, a non-empty message and a single line, for cases with
// no token to point at.
TEST(Command, BadCommandsNameWhatIsWrong)
{
    struct Case {
        std::string text;
        std::string named;  // must appear in the message
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"x arc.lzh a.txt", "x"},
        {"e arc.lzh", "e"},
        {"a -q arc.lzh a.txt", "-q"},
        {"a -a arc.lzh a.txt", "-a"},
        {"a -a2 arc.lzh a.txt", "-a2"},
        {"a - arc.lzh a.txt", "-"},
        {"a -re arc.lzh a.txt", "-re"},
        // Methods this library does not write, or none named.
        {"a -m arc.lzh a.txt", "-m"},
        {"a -m4 arc.lzh a.txt", "-m4"},
        {"a -m8 arc.lzh a.txt", "-m8"},
        {"a -rm0 arc.lzh a.txt", "-rm0"},
        {"a -mx arc.lzh a.txt", "-mx"},
        {"a -e", "-e"},
        {"a -e \"\" arc.lzh a.txt", ""},
        {"a", ""},
        {"a -rx", ""},
        {"a arc.lzh", ""},
        {"a arc.lzh C:\\Work\\", ""},
        {"a \"arc.lzh a.txt", ""},
        {"a arc.lzh \"\"", ""},
        {"a \"\" a.txt", ""},
        // An archive name ending in a separator names a folder.
        {"a out\\ base\\ x", "out\\"},
        {"a C:\\Out\\ x", "C:\\Out\\"},
        {"a \"C:\\My Out\\\" C:\\W\\ x", "C:\\My Out\\"},
        {"a C:\\" + kHyo + "\\ C:\\W\\ x", "C:\\" + kHyo + "\\"},
    };
    // Every case must fail with Code::Command. This covers empty text, unknown commands or
    // switches, -m with no digit or a digit outside 5 to 7, -e with nothing or an empty path, a
    // missing archive or member, an unclosed quote, and an archive ending in a separator.
    for (const Case& k : cases) {
        lha::Command c;
        lha::Status s = lha::ParseCommand(cp, k.text, c);
        EXPECT_EQ(lha::Code::Command, s.code) << k.text;
        EXPECT_FALSE(s.message.empty()) << k.text;
        // The message must hold no line break, so it stays a single line.
        EXPECT_EQ(std::string::npos, s.message.find('\n')) << k.text;
        if (!k.named.empty())
            EXPECT_NE(std::string::npos, s.message.find(k.named)) << k.text << ": " << s.message;
    }
}

}  // namespace
