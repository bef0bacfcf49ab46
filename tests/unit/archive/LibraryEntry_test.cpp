#include "archive/LibraryEntry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace archive;
using ::testing::ElementsAre;

namespace {

std::string U8(const char8_t* s)
{
    return reinterpret_cast<const char*>(s);
}

TEST(LibraryEntry, CodePage932NamesKeepTheAnsiCallsByteForByte)
{
    JobEntry entry = ChooseEntry({U8(u8"a -rxa1 C:\\o.lzh  C:\\資料表\\  ソ.txt"), U8(u8"a -rxa1 C:\\o.lzh  C:\\資料表\\  b.txt")},
                                 text::SystemCodePage932());
    EXPECT_FALSE(entry.wide);
    EXPECT_THAT(entry.ansi, ElementsAre("a -rxa1 C:\\o.lzh  C:\\\x8E\x91\x97\xBF\x95\x5C\\  \x83\x5C.txt",
                                        "a -rxa1 C:\\o.lzh  C:\\\x8E\x91\x97\xBF\x95\x5C\\  b.txt"));
}

// One name outside code page 932, in any batch: the whole job goes wide, so
// one archive is never written through both entry points.
TEST(LibraryEntry, OneNameOutside932MakesEveryCallWide)
{
    for (std::string name : {U8(u8"café.txt"), U8(u8"10〜20.txt"), U8(u8"1−2.txt"), U8(u8"😀.txt")}) {
        JobEntry entry = ChooseEntry({"a -rxa1 C:\\o.lzh  C:\\in\\  a.txt", "a -rxa1 C:\\o.lzh  C:\\in\\  " + name},
                                     text::SystemCodePage932());
        EXPECT_TRUE(entry.wide) << name;
        EXPECT_TRUE(entry.ansi.empty()) << name;
    }
}

}  // namespace
