// The long form of the paths the program and the library hand to Windows:
// where it is needed, and that it names the file the short form names (the
// system does not clean up a \\?\ path, so "." and ".." must be gone).
#include "common/LongPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using path::ForFileFunctions;

// A full path of exactly units UTF-16 units: C:\ then components of ten
// characters, the last one cut to fit.
std::string DrivePathOf(size_t units, const std::string& drive = "C:")
{
    std::string p = drive + "\\";
    while (p.size() + 11 <= units)
        p += "abcdefghij\\";
    p += std::string(units - p.size(), 'x');
    return p;
}

TEST(LongPath, OnlyFullPathsOfMaxPathUnitsOrMoreChange)
{
    std::string p259 = DrivePathOf(259), p260 = DrivePathOf(260), p261 = DrivePathOf(261);
    ASSERT_EQ(259u, p259.size());
    EXPECT_EQ(p259, ForFileFunctions(p259));
    EXPECT_EQ("\\\\?\\" + p260, ForFileFunctions(p260));
    EXPECT_EQ("\\\\?\\" + p261, ForFileFunctions(p261));
    EXPECT_EQ("\\\\?\\" + DrivePathOf(300, "d:"), ForFileFunctions(DrivePathOf(300, "d:")));
    // Short paths of every kind stay exactly as they are.
    for (std::string p : {"C:\\a\\..\\b.txt", "C:/a/b.txt", "\\\\server\\share\\a.txt", "a\\b.txt", ""})
        EXPECT_EQ(p, ForFileFunctions(p)) << p;
}

// MAX_PATH counts UTF-16 units, the measure of the wide functions: 表 is three
// bytes and one unit, an emoji four bytes and two units.
TEST(LongPath, LengthIsMeasuredInUtf16Units)
{
    std::string hyo = "\xE8\xA1\xA8";                          // 表
    std::string emoji = "\xF0\x9F\x98\x80";                    // U+1F600
    std::string base = "C:\\" + std::string(250, 'a') + "\\";  // 254 units
    std::string five = base + hyo + hyo + hyo + hyo + hyo;     // 259 units, 269 bytes
    EXPECT_EQ(five, ForFileFunctions(five));
    std::string six = base + hyo + hyo + hyo + hyo + hyo + hyo;  // 260 units
    EXPECT_EQ("\\\\?\\" + six, ForFileFunctions(six));
    std::string pairs = base + emoji + emoji + hyo;  // 259 units
    EXPECT_EQ(pairs, ForFileFunctions(pairs));
    EXPECT_EQ("\\\\?\\" + pairs + "x", ForFileFunctions(pairs + "x"));
}

TEST(LongPath, TheLongFormIsCleanedUpAsTheSystemWouldHaveDoneIt)
{
    std::string deep(270, 'd');
    struct Case {
        std::string path, expected;
    } cases[] = {
        {"C:\\" + deep + "\\a.txt", "\\\\?\\C:\\" + deep + "\\a.txt"},
        {"C:/" + deep + "/sub/a.txt", "\\\\?\\C:\\" + deep + "\\sub\\a.txt"},
        {"C:\\" + deep + "\\.\\sub\\..\\a.txt", "\\\\?\\C:\\" + deep + "\\a.txt"},
        {"C:\\\\" + deep + "\\\\\\a.txt", "\\\\?\\C:\\" + deep + "\\a.txt"},
        {"C:\\..\\..\\" + deep + "\\a.txt", "\\\\?\\C:\\" + deep + "\\a.txt"},
        {"C:\\" + deep + "\\", "\\\\?\\C:\\" + deep + "\\"},
        {"\\\\server\\share\\" + deep + "\\a.txt", "\\\\?\\UNC\\server\\share\\" + deep + "\\a.txt"},
        {"//server/share/" + deep + "/./a.txt", "\\\\?\\UNC\\server\\share\\" + deep + "\\a.txt"},
        // A share is no folder to climb out of.
        {"\\\\server\\share\\..\\..\\" + deep, "\\\\?\\UNC\\server\\share\\" + deep},
        // Already in the system's own forms: exactly as given.
        {"\\\\?\\C:\\" + deep + "\\.\\a.txt", "\\\\?\\C:\\" + deep + "\\.\\a.txt"},
        {"\\\\?\\UNC\\server\\share\\" + deep, "\\\\?\\UNC\\server\\share\\" + deep},
        {"\\\\.\\C:\\" + deep, "\\\\.\\C:\\" + deep},
        // Relative, drive-relative, rooted on the current drive, a share
        // without its name: nothing to make full, so nothing changes.
        {deep + "\\a.txt", deep + "\\a.txt"},
        {"..\\" + deep, "..\\" + deep},
        {"C:" + deep, "C:" + deep},
        {"\\" + deep, "\\" + deep},
        {"\\\\" + deep, "\\\\" + deep},
        {"\\\\server\\\\" + deep, "\\\\server\\\\" + deep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ForFileFunctions(c.path)) << c.path;
}

}  // namespace
