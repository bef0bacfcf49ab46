#include "common/Utf8.h"

#include <gtest/gtest.h>

using namespace text;

namespace {

// The unit tests are compiled with code page 932 as the narrow literals'
// character set; UTF-8 text comes from u8 literals.
std::string U8(const char8_t* s)
{
    return reinterpret_cast<const char*>(s);
}

TEST(Utf8, RoundTripsEveryPlane)
{
    for (std::string s : {U8(u8"plain.txt"), U8(u8"café.txt"), U8(u8"10〜20.txt"), U8(u8"폴더é\\简"),
                          U8(u8"😀.txt"), U8(u8"表ソ")}) {
        std::string back = ToUtf8(ToUtf16(s));
        EXPECT_FALSE(HoldsLoneSurrogate(back)) << s;
        EXPECT_EQ(back, s);
    }
    EXPECT_EQ(ToUtf16(U8(u8"\U0001F600")), std::u16string({0xD83D, 0xDE00}));
}

// Windows allows a name with an unpaired surrogate. It is flagged, and kept
// so that the same name, and no other, comes back: a U+FFFD in its place
// would name a different file (one may really be called a\uFFFDb).
TEST(Utf8, AnUnpairedSurrogateIsFlaggedAndComesBackExactly)
{
    for (std::u16string bad : {std::u16string{u'a', 0xD800, u'b'}, std::u16string{u'a', 0xDC00},
                               std::u16string{0xDBFF}, std::u16string{0xDE00, 0xD83D}}) {
        std::string text = ToUtf8(bad);
        EXPECT_TRUE(HoldsLoneSurrogate(text));
        EXPECT_EQ(ToUtf16(text), bad);
        EXPECT_EQ(text.find(U8(u8"\uFFFD")), std::string::npos);
    }
    EXPECT_EQ(ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xED\xA0\x80" "b");
}

TEST(Utf8, CharLengthTakesWholeCharacters)
{
    std::string s = U8(u8"aé表😀");
    EXPECT_EQ(Utf8CharLength(s, 0), 1u);
    EXPECT_EQ(Utf8CharLength(s, 1), 2u);
    EXPECT_EQ(Utf8CharLength(s, 3), 3u);
    EXPECT_EQ(Utf8CharLength(s, 6), 4u);
    EXPECT_EQ(Utf8CharLength(s.substr(0, 8), 6), 1u);  // cut off
    EXPECT_EQ(Utf8CharLength("\x80", 0), 1u);
}

TEST(AnsiCodePage, ExactOrNothing)
{
    const AnsiCodePage& cp = SystemAnsiCodePage();
    EXPECT_EQ(cp.FromUtf8(U8(u8"表ソ.txt")), std::optional<std::string>("\x95\x5C\x83\x5C.txt"));
    EXPECT_EQ(cp.FromUtf8(U8(u8"～－")), std::optional<std::string>("\x81\x60\x81\x7C"));
    // Look-alikes that best fit would take, and characters 932 lacks.
    for (std::string s : {U8(u8"café"), U8(u8"10〜20"), U8(u8"1−2"), U8(u8"😀"), U8(u8"한"), U8(u8"简")})
        EXPECT_FALSE(cp.FromUtf8(s).has_value()) << s;
    EXPECT_EQ(cp.ToUtf8("\x95\x5C\x83\x5C"), U8(u8"表ソ"));
}

TEST(Utf8, LengthsAsWindowsAndCodePage932Measure)
{
    EXPECT_EQ(Utf16Length(U8(u8"a表😀é")), 5u);
    EXPECT_EQ(Cp932Length(U8(u8"a表ｶ\\")), 5u);
    EXPECT_EQ(Cp932Length(U8(u8"ﾟ｡")), 2u);  // the ends of half-width katakana
    EXPECT_EQ(Utf16Length(""), 0u);
}

TEST(Utf8, ALoneSurrogateIsFoundAndShownAsReplacement)
{
    std::string lone = ToUtf8(std::u16string{u'a', 0xDC00, u'b'});
    EXPECT_TRUE(HoldsLoneSurrogate(lone));
    EXPECT_EQ(ForDisplay(lone), U8(u8"a\uFFFDb"));
    for (std::string ok : {U8(u8"한글.txt"), U8(u8"\uD7FF\uE000😀"), std::string("\xED"), std::string()}) {
        EXPECT_FALSE(HoldsLoneSurrogate(ok)) << ok;
        EXPECT_EQ(ForDisplay(ok), ok);
    }
}

}  // namespace
