// Which stored name each file of a command gets, and the calls that must be
// refused because a file would be stored under a wrong name or would silently
// take another's place.
#include "ArchiveListing.h"
#include "Collector.h"
#include "MemoryFileSystem.h"
#include "TestText.h"
#include "Updater.h"

#include <gtest/gtest.h>

namespace {

using lha::Code;
using lha::test::ListArchive;
using lha::test::MemoryFileSystem;
using Names = std::vector<std::string>;

const lha::CodePage cp = lha::CodePage::Utf8();
const std::string kArchive = "C:\\Out\\arc.lzh";
const std::string kHyo = lha::test::U8(u8"表");  // in 932 its trail byte is '\'

TEST(SafeComponents, StepsUpTakeTheirFolderAlongAndNoDriveSurvives)
{
    struct Case {
        std::string member;
        Names stored;
    } cases[] = {
        {"a.txt", {"a.txt"}},
        {"sub\\..\\b.txt", {"b.txt"}},
        {"sub\\deep\\..\\b.txt", {"sub", "b.txt"}},
        {"a\\b\\..\\..\\c.txt", {"c.txt"}},
        // A step that would leave the base has no folder to take back.
        {"..\\Other\\o.txt", {"Other", "o.txt"}},
        {"a\\..\\..\\Other\\o.txt", {"Other", "o.txt"}},
        {".\\a.txt", {"a.txt"}},
        {"sub\\.\\a.txt", {"sub", "a.txt"}},
        {"C:\\Other\\o.txt", {"Other", "o.txt"}},
        {"C:x.txt", {"x.txt"}},
        {"c:sub\\x.txt", {"sub", "x.txt"}},
        {"C:..\\x.txt", {"x.txt"}},
        {"\\root\\x.txt", {"root", "x.txt"}},
        // 表 is one folder to step out of (in 932 its trail byte is '\').
        {kHyo + "\\..\\x.txt", {"x.txt"}},
        {"sub\\" + kHyo + "\\..", {"sub"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stored, lha::SafeComponents(cp, c.member)) << c.member;
}

class CollectorTest : public ::testing::Test {
protected:
    CollectorTest()
    {
        fs.AddFolder("C:\\Out");
        fs.AddFile("C:\\Work\\a.txt", "alpha");
        fs.AddFile("C:\\Work\\b.txt", "bravo, the one in the base");
        fs.AddFolder("C:\\Work\\sub");
        fs.AddFile("C:\\Work\\sub\\b.txt", "bravo in sub");
        fs.AddFolder("C:\\Work\\A");
        fs.AddFile("C:\\Work\\A\\readme.txt", "readme of A");
        fs.AddFolder("C:\\Work\\B");
        fs.AddFile("C:\\Work\\B\\readme.txt", "readme of B, longer");
    }

    lha::Status Run(const std::string& command)
    {
        lha::Progress none;
        return lha::RunCommand(fs, lha::test::Cp932(), command, none);
    }

    Names Stored() { return lha::test::Paths(ListArchive(fs.Find(kArchive)->data)); }

    uint32_t SizeOf(const std::string& stored)
    {
        for (const lha::test::Listed& l : ListArchive(fs.Find(kArchive)->data))
            if (l.path == stored)
                return l.originalSize;
        return 0;
    }

    MemoryFileSystem fs;
};

TEST_F(CollectorTest, AStepUpDoesNotStoreAFileUnderItsNeighboursName)
{
    ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ sub\\b.txt").Ok());
    lha::Status s = Run("a -x " + kArchive + " C:\\Work\\ sub\\..\\b.txt");
    ASSERT_TRUE(s.Ok()) << s.message;
    EXPECT_EQ((Names{"sub\\b.txt", "b.txt"}), Stored());
    EXPECT_EQ(12u, SizeOf("sub\\b.txt"));  // still the file from sub
    EXPECT_EQ(26u, SizeOf("b.txt"));
}

// Windows resolves C:x.txt against the current folder of drive C:.
class DriveRelativeFileSystem : public MemoryFileSystem {
public:
    std::string FullPath(const std::string& path) override
    {
        if (path.size() >= 2 && path[1] == ':' && (path.size() == 2 || !lha::IsSeparator(path[2])))
            return MemoryFileSystem::FullPath(lha::JoinPath(cp, cwd, path.substr(2)));
        return MemoryFileSystem::FullPath(path);
    }
};

TEST(Collector, ADriveRelativeMemberLosesItsDrive)
{
    DriveRelativeFileSystem fs;
    fs.AddFolder("C:\\Out");
    fs.AddFile("C:\\Work\\x.txt", "x");
    fs.AddFile("C:\\Work\\y.txt", "y");
    lha::Progress none;
    lha::Status s = lha::RunCommand(fs, lha::test::Cp932(), "a -x " + kArchive + " C:x.txt C:*.txt", none);
    ASSERT_TRUE(s.Ok()) << s.message;
    EXPECT_EQ((Names{"x.txt", "y.txt"}), lha::test::Paths(ListArchive(fs.Find(kArchive)->data)));
}

TEST_F(CollectorTest, TwoFilesForOneStoredNameRefuseTheCall)
{
    // Without -x both readme.txt files would be stored as readme.txt; with it,
    // a step out of the base can land on a name a file inside already has.
    fs.AddFolder("C:\\A");
    fs.AddFile("C:\\A\\readme.txt", "outside the base");
    struct Case {
        std::string command;
        std::string first, second;
    } cases[] = {
        {"a -r " + kArchive + " C:\\Work\\ *.txt", "C:\\Work\\A\\readme.txt", "C:\\Work\\B\\readme.txt"},
        {"a " + kArchive + " C:\\Work\\ A\\readme.txt B\\readme.txt", "C:\\Work\\A\\readme.txt",
         "C:\\Work\\B\\readme.txt"},
        {"a -x " + kArchive + " C:\\Work\\ A\\readme.txt ..\\A\\readme.txt", "C:\\Work\\A\\readme.txt",
         "C:\\A\\readme.txt"},
        {"a -rx " + kArchive + " C:\\Work\\ ..\\A\\*.* A\\*.*", "C:\\A", "C:\\Work\\A"},
    };
    for (const Case& c : cases) {
        lha::Status s = Run(c.command);
        EXPECT_EQ(Code::Name, s.code) << c.command;
        EXPECT_EQ(lha::message::SameStoredName(c.first, c.second).message, s.message) << c.command;
        EXPECT_EQ(nullptr, fs.Find(kArchive)) << c.command;
        EXPECT_EQ(0, fs.temporariesCreated) << c.command;
    }
}

TEST_F(CollectorTest, TheSameFileNamedTwiceIsTakenOnce)
{
    struct Case {
        std::string switches, members;
        Names stored;
    } cases[] = {
        {"-x", "a.txt a.txt A.TXT .\\a.txt sub\\..\\a.txt", {"a.txt"}},
        {"-rx", "A\\*.* A\\readme.txt", {"A", "A\\readme.txt"}},
        {"-r", "A\\*.* A\\readme.txt", {"readme.txt"}},
        // Under two names it is two members: each name was asked for.
        {"-x", "a.txt ..\\Work\\a.txt", {"a.txt", "Work\\a.txt"}},
    };
    for (const Case& c : cases) {
        fs.Remove(kArchive);
        lha::Status s = Run("a " + c.switches + " " + kArchive + " C:\\Work\\ " + c.members);
        ASSERT_TRUE(s.Ok()) << c.members << ": " << s.message;
        EXPECT_EQ(c.stored, Stored()) << c.members;
    }
}

// A folder that tells names apart by case (WSL's, a Samba share, a tree
// copied from Linux) holds two files where a name differs only in case: both
// are stored, each under its exact name, however they are reached. One of
// them named twice is still one member.
TEST(Collector, FilesWhoseNamesDifferOnlyInCaseAreAllStored)
{
    struct Case {
        std::string members;
        Names stored;
    } cases[] = {
        {"nf\\xt_CONNMARK.h nf\\xt_connmark.h", {"nf\\xt_CONNMARK.h", "nf\\xt_connmark.h"}},
        {"nf\\xt_connmark.h nf\\xt_connmark.h nf\\xt_CONNMARK.h", {"nf\\xt_connmark.h", "nf\\xt_CONNMARK.h"}},
        {"nf\\*.h nf\\xt_connmark.h", {"nf\\xt_CONNMARK.h", "nf\\xt_connmark.h"}},
        {"Docs\\*.* docs\\*.*",
         {"Docs", "Docs\\Index.html", "Docs\\index.html", "docs", "docs\\FAQ.html", "docs\\faq.html"}},
        {"nf NF", {"nf", "nf\\xt_CONNMARK.h", "nf\\xt_connmark.h", "NF", "NF\\xt_mark.h"}},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs(true);
        fs.AddFolder("C:\\Out");
        fs.AddFolder("C:\\Work\\nf");
        fs.AddFile("C:\\Work\\nf\\xt_CONNMARK.h", "target");
        fs.AddFile("C:\\Work\\nf\\xt_connmark.h", "match, longer");
        fs.AddFolder("C:\\Work\\NF");
        fs.AddFile("C:\\Work\\NF\\xt_mark.h", "mark");
        fs.AddFolder("C:\\Work\\Docs");
        fs.AddFile("C:\\Work\\Docs\\Index.html", "I");
        fs.AddFile("C:\\Work\\Docs\\index.html", "i");
        fs.AddFolder("C:\\Work\\docs");
        fs.AddFile("C:\\Work\\docs\\FAQ.html", "F");
        fs.AddFile("C:\\Work\\docs\\faq.html", "f");
        lha::Progress none;
        lha::Status s = lha::RunCommand(fs, lha::test::Cp932(), "a -rx " + kArchive + " C:\\Work\\ " + c.members, none);
        ASSERT_TRUE(s.Ok()) << c.members << ": " << s.message;
        std::vector<lha::test::Listed> listed = ListArchive(fs.Find(kArchive)->data);
        EXPECT_EQ(c.stored, lha::test::Paths(listed)) << c.members;
        for (const lha::test::Listed& l : listed)
            if (l.method != "-lhd-")
                EXPECT_EQ(fs.Find("C:\\Work\\" + l.path)->data.size(), l.originalSize) << l.path;
    }
}

// Where case tells files apart, only the archive itself is left out of a walk
// of its folder, not a file whose name differs from it only in case.
TEST(Collector, TheArchivesCaseTwinIsPacked)
{
    MemoryFileSystem fs(true);
    fs.AddFile("C:\\Work\\ARC.LZH", "a file of the user's");
    fs.AddFile("C:\\Work\\b.txt", "b");
    lha::Progress none;
    for (int call = 0; call < 2; ++call) {
        lha::Status s = lha::RunCommand(fs, lha::test::Cp932(), "a -r C:\\Work\\arc.lzh C:\\Work\\ *.*", none);
        ASSERT_TRUE(s.Ok()) << s.message;
        EXPECT_EQ((Names{"ARC.LZH", "b.txt"}), lha::test::Paths(ListArchive(fs.Find("C:\\Work\\arc.lzh")->data)));
    }
}

TEST_F(CollectorTest, ACharacterTheFormatCannotHoldIsNamed)
{
    // U+FFFF separates the components of the exact folder path (0x45).
    const std::string bad = "C:\\Work\\sub\\caf" + lha::test::U8(u8"\uFFFF") + ".txt";
    fs.AddFile(bad, "x");
    for (const std::string& members : {bad.substr(8), std::string("sub\\*.*")}) {
        lha::Status s = Run("a -rx " + kArchive + " C:\\Work\\ " + members);
        EXPECT_EQ(Code::Name, s.code) << members;
        EXPECT_EQ(lha::message::NameHasBadByte(bad).message, s.message) << members;
        EXPECT_EQ(nullptr, fs.Find(kArchive)) << members;
    }
}

TEST_F(CollectorTest, AnArchiveNameEndingInASeparatorTouchesNothing)
{
    fs.AddFolder("C:\\Work\\out");
    lha::Status s = Run("a C:\\Work\\out\\ C:\\Work\\ a.txt");
    EXPECT_EQ(Code::Command, s.code);
    EXPECT_EQ(lha::message::ArchiveNameIsFolder("C:\\Work\\out\\").message, s.message);
    s = Run("a C:\\Work\\new\\ C:\\Work\\ a.txt");
    EXPECT_EQ(Code::Command, s.code);
    EXPECT_EQ(nullptr, fs.Find("C:\\Work\\new"));
    EXPECT_EQ(0, fs.temporariesCreated);
}

// The program's own archive being built may lie inside what a job packs:
// excluded, it is skipped wherever it is met, whatever the case of its name.
TEST_F(CollectorTest, AnExcludedFileIsNeverPacked)
{
    fs.AddFile("C:\\Work\\sub\\~job.lzh", "the job's own archive");
    struct Case {
        std::string command;
        Names stored;
    } cases[] = {
        {"a -rx -e C:\\Work\\sub\\~job.lzh " + kArchive + " C:\\Work\\ sub\\*.*", {"sub", "sub\\b.txt"}},
        {"a -r -e c:\\WORK\\SUB\\~JOB.LZH " + kArchive + " C:\\Work\\ *.lzh a.txt", {"a.txt"}},
        {"a -x -e C:\\Work\\sub\\~job.lzh " + kArchive + " C:\\Work\\ sub\\~job.lzh a.txt", {"a.txt"}},
        // Relative to the current folder, like the archive's name.
        {"a -x -e sub\\..\\sub\\~job.lzh -e a.txt " + kArchive + " C:\\Work\\ sub\\*.* b.txt", {"sub\\b.txt", "b.txt"}},
        // Only that file: a namesake elsewhere is packed.
        {"a -x -e C:\\Work\\a.txt " + kArchive + " C:\\Work\\sub\\ ~job.lzh", {"~job.lzh"}},
    };
    for (const Case& c : cases) {
        fs.Remove(kArchive);
        lha::Status s = Run(c.command);
        ASSERT_TRUE(s.Ok()) << c.command << ": " << s.message;
        EXPECT_EQ(c.stored, Stored()) << c.command;
    }
}

TEST_F(CollectorTest, MembersNamedBelowACommonBaseKeepTheirFolders)
{
    // The program names files from several folders relative to the folder
    // that holds them all: a file by its path, a folder as Folder\*.*.
    fs.AddFolder("C:\\A");
    fs.AddFile("C:\\A\\same.txt", "first");
    fs.AddFolder("C:\\A\\Sub");
    fs.AddFile("C:\\A\\Sub\\deep.txt", "deep");
    fs.AddFolder("C:\\A\\Sub\\Empty");
    fs.AddFolder("C:\\B");
    fs.AddFile("C:\\B\\same.txt", "second one");
    lha::Status s = Run("a -rxa1 " + kArchive + "  C:\\  A\\same.txt B\\same.txt A\\Sub\\*.*");
    ASSERT_TRUE(s.Ok()) << s.message;
    EXPECT_EQ((Names{"A\\same.txt", "B\\same.txt", "A\\Sub", "A\\Sub\\deep.txt", "A\\Sub\\Empty"}), Stored());
    EXPECT_EQ(5u, SizeOf("A\\same.txt"));
    EXPECT_EQ(10u, SizeOf("B\\same.txt"));
}

}  // namespace
