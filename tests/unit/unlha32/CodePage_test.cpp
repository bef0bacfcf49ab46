#include "CodePage.h"

#include <gtest/gtest.h>

namespace {

const lha::CodePage cp = lha::CodePage::Cp932();
// 表 = 95 5C and ソ = 83 5C: the second byte is '\'.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

TEST(CodePage, SplitsOnlyAtRealSeparators)
{
    using V = std::vector<std::string>;
    EXPECT_EQ((V{kSo + "ft", kHyo + ".txt"}), lha::SplitIntoComponents(cp, kSo + "ft\\" + kHyo + ".txt"));
    EXPECT_EQ((V{"C:", "Work", kHyo}), lha::SplitIntoComponents(cp, "C:\\Work\\\\" + kHyo + "\\"));
    EXPECT_EQ((V{"a", "b"}), lha::SplitIntoComponents(cp, "/a/b/"));
    // Read as single bytes, the same text splits inside the characters.
    EXPECT_EQ(4u, lha::SplitIntoComponents(lha::CodePage::SingleByte(), kSo + "ft\\" + kHyo + ".txt").size());
}

TEST(CodePage, EndsWithSeparatorIgnoresTrailBytes)
{
    EXPECT_TRUE(lha::EndsWithSeparator(cp, "C:\\Work\\"));
    EXPECT_FALSE(lha::EndsWithSeparator(cp, "C:\\" + kHyo));
    EXPECT_TRUE(lha::EndsWithSeparator(cp, "C:\\" + kHyo + "\\"));
    EXPECT_FALSE(lha::EndsWithSeparator(cp, ""));
    EXPECT_EQ(3u, lha::NameOffset(cp, "C:\\" + kSo));
}

TEST(CodePage, FoldCaseLeavesTrailBytesAlone)
{
    // 0x83 0x41 is ア: its trail byte is 'A' and must not become 'a'.
    EXPECT_EQ("readme.txt\x83\x41", lha::FoldCase(cp, "README.TXT\x83\x41"));
}

TEST(CodePage, Wildcards)
{
    struct Case {
        std::string pattern, name;
        bool matches;
    } cases[] = {
        {"*.txt", "a.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*", "anything", true},
        {"?.txt", kHyo + ".txt", true},  // a double-byte character is one '?'
        {"??.txt", kHyo + ".txt", false},
        {kHyo + "*", kHyo + "x", true},
        {kHyo + "*",
         "\x95\x7C"
         "x",
         false},  // same lead byte, different character
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"read*.*", "README", true},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, lha::MatchWildcard(cp, c.pattern, c.name)) << c.pattern << " vs " << c.name;
}

}  // namespace
