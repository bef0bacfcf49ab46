// The library's own UTF-8 <-> UTF-16 conversion, its case folding and the
// 932 conversion built on the platform's (iconv here), which must refuse
// every name it cannot hold exactly. (Text 932 lacks stays out of the test
// macros: they spell their arguments out in this binary's 932.)
#include "CodePage.h"
#include "Cp932.h"
#include "TestText.h"
#include "Unicode.h"

#include <gtest/gtest.h>

namespace {

using lha::test::U8;

TEST(Unicode, ValidTextGoesBothWaysUnchanged)
{
    for (const std::u16string& text : {std::u16string(), std::u16string(u"plain.txt"), std::u16string(u"café"),
                                       std::u16string(u"表ソ\\"), std::u16string(u"😀 한 简 〜 −"),
                                       std::u16string(u"\uFFFF\uFFFD\u07FF\u0800")}) {
        std::string utf8;
        ASSERT_TRUE(lha::Utf16ToUtf8(text, utf8));
        std::u16string back;
        ASSERT_TRUE(lha::Utf8ToUtf16(utf8, back));
        EXPECT_EQ(text, back);
    }
    std::string utf8;
    lha::Utf16ToUtf8(u"é😀", utf8);
    const std::string expected = U8(u8"é😀");
    EXPECT_EQ(expected, utf8);
}

TEST(Unicode, AnUnpairedSurrogateIsAnErrorShownAsReplacementCharacter)
{
    struct Case {
        std::u16string text;
        std::u8string shown;
    } cases[] = {
        {u"a\xD800" u"b", u8"a\uFFFDb"},
        {u"a\xDC00", u8"a\uFFFD"},
        {u"\xD83D", u8"\uFFFD"},                       // high at the end
        {u"\xDE00\xD83D" u".txt", u8"\uFFFD\uFFFD.txt"},  // a pair the wrong way round
        {u"\xD83D\xD83D\xDE00", u8"\uFFFD😀"},
    };
    for (const Case& c : cases) {
        std::string utf8;
        EXPECT_FALSE(lha::Utf16ToUtf8(c.text, utf8)) << U8(c.shown);
        EXPECT_EQ(U8(c.shown), utf8);
    }
}

TEST(Unicode, InvalidUtf8IsRefused)
{
    for (const std::string& bad : {std::string("\xC0\x80"), std::string("\xED\xA0\x80"), std::string("\xE3\x81"),
                                   std::string("\xF4\x90\x80\x80"), std::string("a\x80"), std::string("\xFF")}) {
        std::u16string text;
        EXPECT_FALSE(lha::Utf8ToUtf16(bad, text)) << bad.size();
        EXPECT_NE(std::u16string::npos, text.find(u'\uFFFD'));
    }
}

TEST(Unicode, NamesFoldAsWindowsComparesThem)
{
    const lha::CodePage cp = lha::CodePage::Utf8();
    const std::string lower = U8(u8"café ÿ αβγ жя ａｂ 表.txt"), upper = U8(u8"CAFÉ Ÿ ΑΒΓ ЖЯ ＡＢ 表.TXT");
    const std::string cafe = U8(u8"CAFÉ.txt"), emoji = U8(u8"😀.txt");
    EXPECT_EQ(lha::FoldCase(cp, lower), lha::FoldCase(cp, upper));
    EXPECT_NE(lha::FoldCase(cp, cafe), lha::FoldCase(cp, "CAFE.txt"));
    // A wildcard's '?' is one character, however many bytes it takes.
    EXPECT_TRUE(lha::MatchWildcard(cp, "caf?.TXT", cafe));
    EXPECT_TRUE(lha::MatchWildcard(cp, "?.txt", emoji));
    EXPECT_FALSE(lha::MatchWildcard(cp, "??.txt", emoji));
}

TEST(Cp932, ANameIsHeldExactlyOrNotAtAll)
{
    const lha::Cp932Converter& cp932 = lha::test::Cp932();
    struct Case {
        std::u8string name;
        bool exact;
        std::string bytes;  // when exact
        std::u8string standIn;
    } cases[] = {
        {u8"plain.txt", true, "plain.txt", u8"plain.txt"},
        {u8"資料\\表.txt", true, "\x8E\x91\x97\xBF\\\x95\x5C.txt", u8"資料\\表.txt"},
        {u8"～", true, "\x81\x60", u8"～"},  // U+FF5E is what 932's 8160 means
        {u8"café.txt", false, "", u8"caf_.txt"},
        {u8"10〜20.txt", false, "", u8"10_20.txt"},  // U+301C: a look-alike of 8160
        {u8"1−2.txt", false, "", u8"1_2.txt"},      // U+2212: a look-alike of 817C
        {u8"¥", false, "", u8"_"},                  // iconv would give 5C, a separator
        {u8"😀한简.txt", false, "", u8"___.txt"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(c.exact, lha::EncodeCp932(cp932, U8(c.name), bytes)) << U8(c.name);
        if (c.exact)
            EXPECT_EQ(c.bytes, bytes) << U8(c.name);
        EXPECT_EQ(U8(c.standIn), lha::StandInText(cp932, U8(c.name))) << U8(c.name);
    }
}

TEST(Cp932, BytesThatAreNoTextGetAnEscapeNoNameCanEqual)
{
    const lha::Cp932Converter& cp932 = lha::test::Cp932();
    EXPECT_EQ(U8(u8"表.txt"), lha::DecodeCp932(cp932, "\x95\x5C.txt"));
    EXPECT_EQ("a<FF>b", lha::DecodeCp932(cp932, "a\xFF" "b"));
    EXPECT_EQ("x<85><5C>", lha::DecodeCp932(cp932, "x\x85\x5C"));  // no character, and not a separator either
    EXPECT_EQ("<5C>", lha::DecodeCp932(cp932, "\\"));
}

}  // namespace
