// Names code page 932 cannot hold: each member keeps its exact name (0x44 and
// 0x45, UTF-16LE, right after 0x01 and 0x02) and a stand-in in 932 that is
// unique in the archive, so that extractors reading only 0x01/0x02 still give
// every member a file of its own. (Text 932 lacks stays out of the test
// macros: they spell their arguments out in this binary's 932.)
#include "ArchiveCache.h"
#include "ArchiveListing.h"
#include "MemoryFileSystem.h"
#include "TestText.h"
#include "Updater.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using lha::Code;
using lha::test::Listed;
using lha::test::ListArchive;
using lha::test::MemoryFileSystem;
using lha::test::U8;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

const std::string kArchive = "C:\\Out\\arc.lzh";
const std::string kCafe = U8(u8"café.txt");
const std::string kCafeGrave = U8(u8"cafè.txt");
const std::string kFolder = U8(u8"폴더é");

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes Utf16Le(std::u16string_view text)
{
    Bytes out;
    for (char16_t u : text) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

class StoredNamesTest : public ::testing::Test {
protected:
    StoredNamesTest()
    {
        lha::archive_cache::ForgetAll();
        fs.AddFolder("C:\\Out");
    }

    lha::Status Run(const std::string& members)
    {
        lha::Progress none;
        return lha::RunCommand(fs, lha::test::Cp932(), "a -rxa1 " + kArchive + " C:\\Work\\ " + members, none);
    }

    std::vector<Listed> Listing() { return ListArchive(fs.Find(kArchive)->data); }

    // The stand-in path (0x02 and 0x01 joined with '\') of the member with
    // this exact path.
    std::string StandIn(const std::string& exact)
    {
        for (const Listed& l : Listing()) {
            if (l.path != exact)
                continue;
            std::string path;
            for (uint8_t b : l.folderField)
                path += b == 0xFF ? '\\' : static_cast<char>(b);
            return path + Text(l.nameField);
        }
        return "<" + exact + " missing>";
    }

    MemoryFileSystem fs;
};

// The stand-in avoids every name 932 holds, and a second name with the same
// stand-in gets one of its own; every member stays.
TEST_F(StoredNamesTest, StandInsAreUniqueInTheArchiveWithoutRegardToCase)
{
    fs.AddFile("C:\\Work\\" + kCafe, "acute");
    fs.AddFile("C:\\Work\\cafe.txt", "plain");
    fs.AddFile("C:\\Work\\CAF_.TXT", "underscore");
    fs.AddFile("C:\\Work\\" + kCafeGrave, "grave");
    lha::Status s = Run("*.*");
    ASSERT_TRUE(s.Ok()) << s.message;
    // In the order of the walk: by stand-in, then by exact name (è before é).
    EXPECT_EQ((Names{"CAF_.TXT", "caf_~3.txt", "caf_~2.txt", "cafe.txt"}),
              (Names{StandIn("CAF_.TXT"), StandIn(kCafe), StandIn(kCafeGrave), StandIn("cafe.txt")}));
    EXPECT_EQ(4u, Listing().size());

    // A later call meets them in the archive.
    const std::string diaeresis = U8(u8"cafë.txt");
    fs.AddFile("C:\\Work\\" + diaeresis, "diaeresis");
    ASSERT_TRUE(Run(diaeresis).Ok());
    EXPECT_EQ("caf_~4.txt", StandIn(diaeresis));
}

TEST_F(StoredNamesTest, ExactNamesFollowTheirStandInsInUtf16)
{
    fs.AddFolder("C:\\Work\\" + kFolder);
    fs.AddFile("C:\\Work\\" + kFolder + "\\" + kCafe, "x");
    ASSERT_TRUE(Run(kFolder + "\\*.*").Ok());
    std::vector<Listed> listed = Listing();
    ASSERT_EQ(2u, listed.size());

    // The folder's own entry: 0x02 and 0x45, no name fields.
    EXPECT_EQ(kFolder, listed[0].path);
    EXPECT_EQ((Bytes{0x00, 0x02, 0x45, 0x40, 0x41}), listed[0].types);
    EXPECT_EQ("___\xFF", Text(listed[0].folderField));

    const Listed& file = listed[1];
    EXPECT_EQ(kFolder + "\\" + kCafe, file.path);
    EXPECT_EQ((Bytes{0x00, 0x01, 0x44, 0x02, 0x45, 0x40, 0x41}), file.types);
    EXPECT_EQ("caf_.txt", Text(file.nameField));
    const Bytes name = Utf16Le(u"café.txt"), folders = Utf16Le(u"폴더é\uFFFF");
    EXPECT_EQ(name, file.exactName);
    EXPECT_EQ("___\xFF", Text(file.folderField));
    EXPECT_EQ(folders, file.exactFolders);
}

// One stand-in for a folder and everything below it, in one call or many;
// a name 932 holds inside it needs the exact folder path all the same.
TEST_F(StoredNamesTest, AFolderHasOneStandInForAllItHolds)
{
    const std::string folder = "C:\\Work\\" + kFolder;
    fs.AddFolder(folder);
    fs.AddFolder(folder + "\\sub");
    fs.AddFile(folder + "\\a.txt", "a");
    fs.AddFile(folder + "\\sub\\" + kCafe, "deep");
    fs.AddFolder("C:\\Work\\___");  // the stand-in's namesake, whose name 932 holds
    fs.AddFile("C:\\Work\\___\\a.txt", "other");
    ASSERT_TRUE(Run(kFolder + "\\*.* ___\\*.*").Ok());
    fs.AddFile(folder + "\\sub\\b.txt", "later");
    const std::string otherCase = U8(u8"폴더É\\sub\\b.txt");  // the same folder
    ASSERT_TRUE(Run(otherCase).Ok());

    EXPECT_EQ("___~2\\a.txt", StandIn(kFolder + "\\a.txt"));
    EXPECT_EQ("___~2\\sub\\caf_.txt", StandIn(kFolder + "\\sub\\" + kCafe));
    EXPECT_EQ("___~2\\sub\\b.txt", StandIn(otherCase));  // stored as named
    EXPECT_EQ("___\\a.txt", StandIn("___\\a.txt"));
    const Bytes sub = Utf16Le(u"폴더é\uFFFFsub\uFFFF");
    for (const Listed& l : Listing())
        if (l.path.starts_with(kFolder + "\\sub\\"))
            EXPECT_EQ(sub, l.exactFolders);
}

// The same stored name means the same exact name (without regard to case),
// not the same stand-in.
TEST_F(StoredNamesTest, ReplacementComparesExactNames)
{
    fs.AddFile("C:\\Work\\" + kCafe, "first");
    fs.AddFile("C:\\Work\\" + kCafeGrave, "grave");
    ASSERT_TRUE(Run(kCafe).Ok());
    ASSERT_TRUE(Run(kCafeGrave).Ok());
    EXPECT_EQ((Names{kCafe, kCafeGrave}), lha::test::Paths(Listing()));

    const std::string upper = U8(u8"CAFÉ.TXT");
    fs.Remove("C:\\Work\\" + kCafe);
    fs.AddFile("C:\\Work\\" + upper, "second, longer");
    ASSERT_TRUE(Run(upper).Ok());
    std::vector<Listed> listed = Listing();
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(upper, listed[0].path);  // in the place of the one it replaced
    EXPECT_EQ(14u, listed[0].originalSize);
    EXPECT_EQ(kCafeGrave, listed[1].path);
    EXPECT_EQ("caf_~2.txt", StandIn(kCafeGrave));
}

TEST_F(StoredNamesTest, ANameUtf16CannotCarryFailsTheCallNamingTheFile)
{
    ASSERT_TRUE(Run("").code == Code::Command);
    fs.AddFile("C:\\Work\\a.txt", "a");
    ASSERT_TRUE(Run("a.txt").Ok());
    const Bytes before = fs.Find(kArchive)->data;
    fs.AddFolder("C:\\Work\\in");
    fs.AddFile("C:\\Work\\in\\good.txt", "g");
    // The memory disk lists a name starting with '?' as one that is not
    // UTF-16 (shown with U+FFFD where the lone surrogate is).
    fs.AddFile("C:\\Work\\in\\?bad.txt", "b");
    lha::Status s = Run("in\\*.*");
    EXPECT_EQ(Code::Name, s.code);
    EXPECT_EQ(lha::message::NameNotUnicode("C:\\Work\\in\\?bad.txt").message, s.message);
    EXPECT_EQ(before, fs.Find(kArchive)->data);
}

}  // namespace

// A drop sends its files in many calls. After the first call that adds a
// name 932 lacks, the cache carries the names in use, so that a call costs
// in proportion to its own members; the archive must be the one the calls
// make when each reads the headers instead.
TEST_F(StoredNamesTest, CallsOfADropGiveTheSameArchiveWithTheCacheAsWithout)
{
    const std::string folder = "C:\\Work\\" + kFolder;
    fs.AddFolder(folder);
    std::vector<std::string> batches;
    for (int i = 0; i < 6; ++i) {
        std::string batch;
        for (const std::string& name : {kCafe, kCafeGrave, std::string("caf_.txt"), U8(u8"CAFÉ~2.txt")}) {
            std::string member = kFolder + "\\" + std::to_string(i % 3) + name;
            fs.AddFile("C:\\Work\\" + member, member);
            batch += (batch.empty() ? "" : " ") + member;
        }
        batches.push_back(batch);
    }
    auto archiveOf = [&](bool forget) {
        fs.Remove(kArchive);
        lha::archive_cache::ForgetAll();
        for (const std::string& batch : batches) {
            if (forget)
                lha::archive_cache::ForgetAll();
            lha::Status s = Run(batch);
            EXPECT_TRUE(s.Ok()) << s.message;
        }
        return fs.Find(kArchive)->data;
    };
    const auto cached = archiveOf(false);
    EXPECT_EQ(cached, archiveOf(true));
    // Every member kept, each stand-in path once.
    std::set<std::string> standIns;
    for (const Listed& l : ListArchive(cached))
        standIns.insert(Text(l.folderField) + Text(l.nameField));
    EXPECT_EQ(ListArchive(cached).size(), standIns.size());
    EXPECT_EQ(12u, standIns.size());  // 3 x 4 files: the later batches replace them
}
