#include "archive/LibraryEntry.h"

#include <gtest/gtest.h>

using namespace archive;

namespace {

std::string U8(const char8_t* s)
{
    return reinterpret_cast<const char*>(s);
}

TEST(LibraryEntry, CodePage932NamesKeepTheAnsiCallsByteForByte)
{
    const text::AnsiCodePage& cp = text::SystemAnsiCodePage();
    std::vector<std::string> commands = {U8(u8"a -rxa1 C:\\o.lzh  C:\\資料表\\  ソ.txt"),
                                         U8(u8"a -rxa1 C:\\o.lzh  C:\\資料表\\  b.txt")};
    EXPECT_EQ(ChooseEntry(commands, cp), LibraryEntry::Ansi);
    EXPECT_EQ(cp.FromUtf8(commands[0]), "a -rxa1 C:\\o.lzh  C:\\\x8E\x91\x97\xBF\x95\x5C\\  \x83\x5C.txt");
}

// One name outside code page 932, in any batch: the whole job goes wide, so
// one archive is never written through both entry points.
TEST(LibraryEntry, OneNameOutside932MakesEveryCallWide)
{
    for (std::string name : {U8(u8"café.txt"), U8(u8"10〜20.txt"), U8(u8"1−2.txt"), U8(u8"😀.txt"), std::string("a\xED\xA0\x80.txt")}) {
        EXPECT_EQ(ChooseEntry({"a -rxa1 C:\\o.lzh  C:\\in\\  a.txt", "a -rxa1 C:\\o.lzh  C:\\in\\  " + name},
                              text::SystemAnsiCodePage()),
                  LibraryEntry::Wide)
            << name;
    }
}

}  // namespace
