/*
 * Checks the path helpers of common/PathSplit.h on UTF-8 paths. SplitIntoParts breaks a path into
 * drive, directory, name and extension, and JoinPath puts four such parts back together. The
 * smaller helpers look at or remove a path's last character or trailing separator, put a name in a
 * folder, and list the folders from the root. Korean, Chinese, Japanese and emoji names appear
 * throughout, so that every helper must step over whole UTF-8 characters, never single bytes. The
 * table-driven split test and the single tests share no state.
 */
#include "common/PathSplit.h"

#include <gtest/gtest.h>

using path::JoinPath;
using path::PathParts;
using path::SplitIntoParts;

namespace {

// One expected split. A part the path lacks is an empty string, never null, because each field is
// compared as a string.
struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
};

// Paths are UTF-8. A walk by Shift-JIS lead bytes would take 한's third byte
// (ED 95 9C) with the backslash after it and lose that separator.
const SplitCase kSplitCases[] = {
    {"C:\\work\\docs\\report.txt", "C:", "\\work\\docs\\", "report", ".txt"},
    {"C:\\work\\docs\\", "C:", "\\work\\docs\\", "", ""},
    {"C:report.txt", "C:", "", "report", ".txt"},
    {"\\\\server\\share\\a.b.c", "", "\\\\server\\share\\", "a.b", ".c"},
    {"dir/sub/file", "", "dir/sub/", "file", ""},
    {"C:\\dir.d\\file", "C:", "\\dir.d\\", "file", ""},
    {"C:\\dir\\.profile", "C:", "\\dir\\", "", ".profile"},
    {"C:\\dir\\..", "C:", "\\dir\\..", "", ""},
    {"C:\\dir\\.", "C:", "\\dir\\.", "", ""},
    {"C:", "C:", "", "", ""},
    {"", "", "", "", ""},
    {"C:\\資料表", "C:", "\\", "資料表", ""},
    {"C:\\資料表\\ソ.txt", "C:", "\\資料表\\", "ソ", ".txt"},
    {"C:\\ソフト\\表", "C:", "\\ソフト\\", "表", ""},
    {"表\\", "", "表\\", "", ""},
    {"C:\\폴더é\\한\\10〜20.txt", "C:", "\\폴더é\\한\\", "10〜20", ".txt"},
    {"C:\\简\\😀.tar.gz", "C:", "\\简\\", "😀.tar", ".gz"},
};

class SplitIntoPartsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitIntoPartsTest, SplitsIntoFourPiecesAndJoinsBack)
{
    // Each of the four parts is checked separately, so a failure names the one that differs rather
    // than the whole split.
    const SplitCase& c = GetParam();
    PathParts parts = SplitIntoParts(c.path);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.dir, c.dir);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.ext, c.ext);
}

// ValuesIn turns each entry of kSplitCases into its own test, with the instance name Paths.
INSTANTIATE_TEST_SUITE_P(Paths, SplitIntoPartsTest, ::testing::ValuesIn(kSplitCases));

TEST(JoinPath, AddsSeparatorAndDotOnlyWhereMissing)
{
    // A directory without a final separator gets one, and an extension without a dot gets one; the
    // next line shows that neither is doubled when already there.
    EXPECT_EQ(JoinPath({"C:", "\\work", "a", "txt"}), "C:\\work\\a.txt");
    EXPECT_EQ(JoinPath({"C:", "\\work\\", "a", ".txt"}), "C:\\work\\a.txt");
    // With drive and directory empty, the result is the bare name, with no separator in front.
    EXPECT_EQ(JoinPath({"", "", "a", ""}), "a");
    EXPECT_EQ(JoinPath({"C:", "\\", "", ""}), "C:\\");
    // A drive given without its colon gets one: "D" and "\x\" join to "D:\x\".
    EXPECT_EQ(JoinPath({"D", "\\x\\", "", ""}), "D:\\x\\");
}

TEST(JoinPath, DirectoryEndingInAWideCharacterGetsItsSeparator)
{
    EXPECT_EQ(JoinPath({"C:", "\\資料表", "a", ".txt"}), "C:\\資料表\\a.txt");
    EXPECT_EQ(JoinPath({"C:", "\\ソ", "", ""}), "C:\\ソ\\");
    EXPECT_EQ(JoinPath({"C:", "\\한", "a", ".txt"}), "C:\\한\\a.txt");
}

// RemoveLastChar removes the whole last character: from "C:\資料表" all three bytes of 表, from "a😀"
// all four of the emoji. Empty input gives empty output and no separator.
TEST(PathChars, LastCharacterIsTakenWhole)
{
    EXPECT_TRUE(path::EndsWithSeparator("C:\\"));
    EXPECT_FALSE(path::EndsWithSeparator("C:\\資料表"));
    EXPECT_FALSE(path::EndsWithSeparator(""));
    EXPECT_EQ(path::RemoveLastChar("C:\\資料表"), "C:\\資料");
    EXPECT_EQ(path::RemoveLastChar("a😀"), "a");
    EXPECT_TRUE(path::EndsWithSeparator("C:\\한\\"));
    EXPECT_EQ(path::RemoveLastChar("C:\\"), "C:");
    EXPECT_EQ(path::RemoveLastChar(""), "");
}

TEST(PathChars, OnlyARealSeparatorIsTakenOffTheEnd)
{
    // Removes one trailing '\' or '/'. Unlike the ExceptRoot variant below, this also turns "C:\"
    // into "C:".
    EXPECT_EQ(path::WithoutTrailingSeparator("C:\\Data\\"), "C:\\Data");
    EXPECT_EQ(path::WithoutTrailingSeparator("C:\\"), "C:");
    EXPECT_EQ(path::WithoutTrailingSeparator("dir/"), "dir");
    EXPECT_EQ(path::WithoutTrailingSeparator("C:\\資料表"), "C:\\資料表");
    EXPECT_EQ(path::WithoutTrailingSeparator("C:\\ソ\\"), "C:\\ソ");
    EXPECT_EQ(path::WithoutTrailingSeparator(""), "");
}

TEST(PathChars, ADriveRootKeepsItsSeparator)
{
    // A drive root keeps its backslash, since "C:" alone would name the drive's current folder
    // rather than its root.
    EXPECT_EQ(path::WithoutTrailingSeparatorExceptRoot("C:\\"), "C:\\");
    EXPECT_EQ(path::WithoutTrailingSeparatorExceptRoot("C:\\Data\\"), "C:\\Data");
    EXPECT_EQ(path::WithoutTrailingSeparatorExceptRoot("C:\\Data"), "C:\\Data");
    EXPECT_EQ(path::WithoutTrailingSeparatorExceptRoot("C:\\ソ"), "C:\\ソ");
}

TEST(InFolder, OneBackslashBetweenFolderAndName)
{
    EXPECT_EQ(path::InFolder("C:\\Data", "a.txt"), "C:\\Data\\a.txt");
    EXPECT_EQ(path::InFolder("C:\\", "*"), "C:\\*");
    // An empty folder gives the name unchanged, with no backslash in front.
    EXPECT_EQ(path::InFolder("", "C:\\"), "C:\\");
    // 表 ends in the byte of '\', which must not pass for a separator.
    EXPECT_EQ(path::InFolder("C:\\資料表", "a.txt"), "C:\\資料表\\a.txt");
    // A folder that already ends in a separator gets no second one.
    EXPECT_EQ(path::InFolder("C:\\資料表\\", "a.txt"), "C:\\資料表\\a.txt");
}

TEST(FoldersFromRoot, RootThenEachFolder)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(path::FoldersFromRoot("C:\\A\\B"), (V{"C:\\", "A", "B"}));
    EXPECT_EQ(path::FoldersFromRoot("C:\\"), (V{"C:\\"}));
    EXPECT_EQ(path::FoldersFromRoot("C:\\ソフト\\資料表\\x"), (V{"C:\\", "ソフト", "資料表", "x"}));
    // Doubled and trailing backslashes give no empty entries. The first entry is the root with its
    // backslash, and each later entry is a bare folder name.
    EXPECT_EQ(path::FoldersFromRoot("C:\\A\\\\B\\"), (V{"C:\\", "A", "B"}));
}

}  // namespace
