// The updater against an in-memory disk: which files a command takes, how
// batches and replacements combine, and that every failure leaves the old
// archive exactly as it was with no temporary file behind.
#include "ArchiveCache.h"
#include "ArchiveListing.h"
#include "Crc16.h"
#include "HandMadeMembers.h"
#include "MemoryFileSystem.h"
#include "TestText.h"
#include "Updater.h"
#include "lh5/Lh5Inputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace {

using lha::Code;
using lha::test::ListArchive;
using lha::test::Listed;
using lha::test::MemoryFileSystem;
using Names = std::vector<std::string>;

const std::string kArchive = "C:\\Out\\arc.lzh";
using lha::test::U8;
// The library's names are UTF-8; the archive holds 932, where both end in 0x5C.
const std::string kHyo = U8(u8"表");
const std::string kSo = U8(u8"ソ");
const std::string kHyo932 = "\x95\x5C";
const std::string kSo932 = "\x83\x5C";

using lha::testdata::Random;

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest()
    {
        lha::archive_cache::ForgetAll();
        fs.AddFolder("C:\\Out");
        fs.AddFolder("C:\\Work");
        fs.AddFile("C:\\Work\\a.txt", "alpha alpha alpha alpha alpha alpha alpha alpha");
        fs.AddFile("C:\\Work\\b.dat", Random(3000, 1));
        fs.AddFile("C:\\Work\\My File.txt", "blank in the name");
        fs.AddFolder("C:\\Work\\Docs");
        fs.AddFile("C:\\Work\\Docs\\readme.txt", "docs docs docs docs docs");
        fs.AddFolder("C:\\Work\\Docs\\Sub");
        fs.AddFile("C:\\Work\\Docs\\Sub\\deep.txt", "deep");
        fs.AddFile("C:\\Work\\Docs\\Sub\\image.bin", Random(100, 2));
        fs.AddFolder("C:\\Work\\Docs\\Empty");
        fs.AddFile("C:\\Work\\Docs\\.hidden", "secret", lha::kAttributeHidden | lha::kAttributeArchive);
    }

    lha::Status Run(const std::string& command)
    {
        lha::Progress none;
        return lha::RunCommand(fs, lha::test::Cp932(), command, none);
    }

    std::vector<uint8_t> Archive() { return fs.Find(kArchive)->data; }

    // No file of the temporary kind anywhere.
    bool NoTemporaries()
    {
        for (const std::string& p : fs.Paths())
            if (p.ends_with(".tmp"))
                return false;
        return true;
    }

    MemoryFileSystem fs;
};

TEST_F(UpdaterTest, TheProgramsCommandPacksFilesFoldersAndEmptyFolders)
{
    lha::Status s = Run("a -rxa1 C:\\Out\\arc.lzh  C:\\Work\\ a.txt \"My File.txt\" Docs\\*.*");
    ASSERT_TRUE(s.Ok()) << s.message;
    EXPECT_TRUE(s.message.empty());
    std::vector<Listed> listed = ListArchive(Archive());
    EXPECT_EQ((Names{"a.txt", "My File.txt", "Docs", "Docs\\.hidden", "Docs\\Empty", "Docs\\readme.txt", "Docs\\Sub",
                     "Docs\\Sub\\deep.txt", "Docs\\Sub\\image.bin"}),
              lha::test::Paths(listed));
    for (const Listed& l : listed) {
        if (l.method == "-lhd-") {
            EXPECT_EQ(0u, l.originalSize);
            EXPECT_EQ(lha::kAttributeFolder, l.attributes & lha::kAttributeFolder);
            continue;
        }
        const std::vector<uint8_t>& data = fs.Find("C:\\Work\\" + l.path)->data;
        EXPECT_EQ(data.size(), l.originalSize) << l.path;
        EXPECT_EQ(lha::Crc16Update(0, data.data(), data.size()), l.crc) << l.path;
        if (l.method == "-lh5-")
            EXPECT_LT(l.packedSize, data.size()) << l.path;
        else
            EXPECT_EQ(l.packedSize, data.size()) << l.path;
    }
    EXPECT_EQ(lha::kAttributeHidden | lha::kAttributeArchive, listed[3].attributes);
    EXPECT_EQ(0, Archive().back());
    EXPECT_TRUE(NoTemporaries());
}

TEST_F(UpdaterTest, IncompressibleAndEmptyFilesAreStored)
{
    fs.AddFile("C:\\Work\\empty", std::vector<uint8_t>{});
    fs.AddFile("C:\\Work\\one", "x");
    ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ b.dat empty one a.txt").Ok());
    std::vector<Listed> listed = ListArchive(Archive());
    ASSERT_EQ(4u, listed.size());
    EXPECT_EQ("-lh0-", listed[0].method);
    EXPECT_EQ(3000u, listed[0].packedSize);
    EXPECT_EQ("-lh0-", listed[1].method);
    EXPECT_EQ(0u, listed[1].packedSize);
    EXPECT_EQ(0u, listed[1].crc);
    EXPECT_EQ("-lh0-", listed[2].method);
    EXPECT_EQ("-lh5-", listed[3].method);
}

TEST_F(UpdaterTest, BatchesBuildOneArchiveAndReplaceByName)
{
    ASSERT_TRUE(Run("a -rxa1 " + kArchive + " C:\\Work\\ a.txt b.dat").Ok());
    ASSERT_TRUE(Run("a -rxa1 " + kArchive + " C:\\Work\\ \"My File.txt\"").Ok());
    fs.AddFile("C:\\Work\\A.TXT", "new contents of a");  // same member, other case
    ASSERT_TRUE(Run("a -rxa1 " + kArchive + " C:\\Work\\ A.TXT").Ok());
    std::vector<Listed> listed = ListArchive(Archive());
    EXPECT_EQ((Names{"A.TXT", "b.dat", "My File.txt"}), lha::test::Paths(listed));
    EXPECT_EQ(17u, listed[0].originalSize);
    EXPECT_TRUE(NoTemporaries());
}

// An added file replaces the member of its exact name; where there is none,
// one member whose name differs only in case (the same file renamed on a disk
// that ignores case), never a case twin the archive keeps beside it.
TEST(Updater, NamesThatDifferOnlyInCaseReplaceOneForOne)
{
    struct Case {
        std::string before, after;  // members of the first call, then the second
        Names stored;
        std::vector<std::string> from;  // call (1 or 2) each member came from
    } cases[] = {
        {"a.TXT", "a.txt", {"a.txt"}, {"2"}},
        {"a.txt A.txt b.txt", "a.txt", {"a.txt", "A.txt", "b.txt"}, {"2", "1", "1"}},
        {"a.txt A.txt b.txt", "A.txt a.txt", {"a.txt", "A.txt", "b.txt"}, {"2", "2", "1"}},
        {"a.TXT b.txt", "a.txt A.txt", {"a.txt", "b.txt", "A.txt"}, {"2", "1", "2"}},
        {"a.TXT A.TXT", "a.txt", {"a.txt", "A.TXT"}, {"2", "1"}},
        {"b.txt", "a.txt A.txt", {"b.txt", "a.txt", "A.txt"}, {"1", "2", "2"}},
    };
    for (const Case& c : cases) {
        lha::archive_cache::ForgetAll();
        MemoryFileSystem fs(true);
        fs.AddFolder("C:\\Out");
        for (const char* name : {"a.txt", "A.txt", "a.TXT", "A.TXT", "b.txt"})
            fs.AddFile(std::string("C:\\Work\\") + name, "1");
        lha::Progress none;
        ASSERT_TRUE(lha::RunCommand(fs, lha::test::Cp932(), "a " + kArchive + " C:\\Work\\ " + c.before, none).Ok());
        for (const char* name : {"a.txt", "A.txt", "a.TXT", "A.TXT", "b.txt"})
            fs.AddFile(std::string("C:\\Work\\") + name, "22");
        lha::Status s = lha::RunCommand(fs, lha::test::Cp932(), "a " + kArchive + " C:\\Work\\ " + c.after, none);
        ASSERT_TRUE(s.Ok()) << c.before << " / " << c.after << ": " << s.message;
        std::vector<Listed> listed = ListArchive(fs.Find(kArchive)->data);
        EXPECT_EQ(c.stored, lha::test::Paths(listed)) << c.before << " / " << c.after;
        std::vector<std::string> from;
        for (const Listed& l : listed)
            from.push_back(std::to_string(l.originalSize));
        EXPECT_EQ(c.from, from) << c.before << " / " << c.after;
    }
}

TEST_F(UpdaterTest, WildcardsAndRecursion)
{
    struct Case {
        std::string switches, members;
        Names expected;
    } cases[] = {
        {"-rx", "*.txt", {"a.txt", "Docs\\readme.txt", "Docs\\Sub\\deep.txt", "My File.txt"}},
        {"-x", "*.txt", {"a.txt", "My File.txt"}},
        {"-rx", "Docs\\Sub\\*.*", {"Docs\\Sub", "Docs\\Sub\\deep.txt", "Docs\\Sub\\image.bin"}},
        {"-rx",
         "Docs",
         {"Docs", "Docs\\Empty", "Docs\\readme.txt", "Docs\\Sub", "Docs\\Sub\\deep.txt", "Docs\\Sub\\image.bin"}},
        {"-x", "Docs\\Sub\\deep.txt", {"Docs\\Sub\\deep.txt"}},
        // Without -x only names are stored; folders are not.
        {"-r", "Docs\\*.*", {"readme.txt", "deep.txt", "image.bin"}},
        {"-rxa1",
         "Docs\\*.*",
         {"Docs", "Docs\\.hidden", "Docs\\Empty", "Docs\\readme.txt", "Docs\\Sub", "Docs\\Sub\\deep.txt",
          "Docs\\Sub\\image.bin"}},
        // A hidden file named outright is taken even without -a1.
        {"-x", "Docs\\.hidden", {"Docs\\.hidden"}},
        {"-rx", "Docs\\Empty\\*.*", {"Docs\\Empty"}},
    };
    for (const Case& c : cases) {
        fs.Remove(kArchive);
        lha::Status s = Run("a " + c.switches + " " + kArchive + " C:\\Work\\ " + c.members);
        ASSERT_TRUE(s.Ok()) << c.switches << " " << c.members << ": " << s.message;
        EXPECT_EQ(c.expected, lha::test::Paths(ListArchive(Archive()))) << c.switches << " " << c.members;
    }
}

TEST_F(UpdaterTest, StoredNamesNeverClimbOutOrCarryADrive)
{
    fs.AddFolder("C:\\Other");
    fs.AddFile("C:\\Other\\o.txt", "other");
    ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ ..\\Other\\o.txt C:\\Other\\o.txt .\\a.txt").Ok());
    EXPECT_EQ((Names{"Other\\o.txt", "a.txt"}), lha::test::Paths(ListArchive(Archive())));
}

TEST_F(UpdaterTest, ShiftJisNamesKeepTheirTrailBytes)
{
    fs.AddFolder("C:\\Work\\" + kSo + "ft");
    fs.AddFile("C:\\Work\\" + kSo + "ft\\" + kHyo + ".txt", "hyo");
    ASSERT_TRUE(Run("a -rx " + kArchive + " C:\\Work\\ " + kSo + "ft\\*.*").Ok());
    std::vector<Listed> listed = ListArchive(Archive());
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(kSo + "ft\\" + kHyo + ".txt", listed[1].path);
    EXPECT_EQ(kSo932 + "ft\xFF", std::string(listed[1].folderField.begin(), listed[1].folderField.end()));
    EXPECT_EQ(kHyo932 + ".txt", std::string(listed[1].nameField.begin(), listed[1].nameField.end()));
    // 932 holds them: no exact names beside them, the header as it always was.
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x01, 0x02, 0x40, 0x41}), listed[1].types);
}

TEST_F(UpdaterTest, TheArchiveAndItsTemporaryFilesAreNeverPackedIntoIt)
{
    // An earlier archive and a leftover from an interrupted run lie in the
    // folder being packed.
    const std::string inside = "C:\\Work\\Docs\\arc.lzh";
    ASSERT_TRUE(Run("a -x " + inside + " C:\\Work\\ a.txt").Ok());
    fs.AddFile("C:\\Work\\Docs\\arc.lzh.unlha-77.tmp", "stale");
    ASSERT_TRUE(Run("a -rxa1 " + inside + " C:\\Work\\ Docs\\*.* DOCS\\ARC.LZH").Ok());
    Names paths = lha::test::Paths(ListArchive(fs.Find(inside)->data));
    for (const std::string& p : paths)
        EXPECT_EQ(std::string::npos, lha::FoldCase(lha::CodePage::Cp932(), p).find("arc.lzh")) << p;
    EXPECT_EQ(8u, paths.size());  // a.txt and the seven entries of Docs
}

TEST_F(UpdaterTest, AddsToAnArchiveOfAnotherWriter)
{
    // A level-0 member as old DOS writers made them, then ours.
    std::vector<uint8_t> old = {24 + 5 - 2, 0, '-', 'l',  'h', '0', '-', 1,   0,   0,   0,   1, 0, 0,   0, 0,
                                0,          0, 0,   0x20, 0,   5,   'O', 'L', 'D', '.', 'T', 0, 0, 'z', 0};
    unsigned sum = 0;
    for (size_t i = 2; i < 29; ++i)
        sum += old[i];
    old[1] = static_cast<uint8_t>(sum);
    fs.AddFile(kArchive, old);
    ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ a.txt").Ok());
    std::vector<uint8_t> now = Archive();
    EXPECT_TRUE(std::equal(old.begin(), old.end() - 1, now.begin()));  // copied byte for byte
    EXPECT_EQ((Names{"OLD.T", "a.txt"}), lha::test::Paths(ListArchive(now)));
}

// Archives of writers we do not imitate: OS-9/68K's short level-2 length,
// sizes in 0x42 (here over zeros in the base fields), symbolic links at every
// level, the wider windows. Adding to each keeps every old member byte for
// byte; the reader used to refuse or misread all but the last.
TEST_F(UpdaterTest, AddsToArchivesOfOtherWritersKeepingEveryMember)
{
    using namespace lha::test;
    std::string sizes(16, '\0');
    lha::PutLe64(reinterpret_cast<uint8_t*>(sizes.data()), 5);
    lha::PutLe64(reinterpret_cast<uint8_t*>(sizes.data() + 8), 5);
    struct Case {
        const char* what;
        Bytes members;
        Names paths;
    } cases[] = {
        {"OS ID K", Build({.ext = {{0x01, "os9.txt"}}, .data = "from OS-9", .os = 'K'}), {"os9.txt"}},
        {"0x42",
         Build({.ext = {{0x01, "big.txt"}, {0x42, sizes}}, .data = "small", .packedField = 0, .originalField = 0}),
         {"big.txt"}},
        {"symbolic links",
         Concat({Level0Member("l0|t0", "", "-lhd-", UnixArea0(kUnixSymlink)),
                 Level1Member("", "l1|t1", "", "-lhd-", {{0x50, {kUnixSymlink & 0xFF, kUnixSymlink >> 8}}}),
                 Build({.method = "-lhd-",
                        .ext = {{0x01, "l2|t2"}, {0x02, std::string("d\xFF")}, {0x50, UnixMode(kUnixSymlink)}}})}),
         {"l0", "l1", "d\\l2"}},
        {"-lh6- and -lh7-",
         Concat({Build({.method = "-lh6-", .ext = {{0x01, "six"}}, .data = "stand-in stream"}),
                 Build({.method = "-lh7-", .ext = {{0x01, "seven"}}, .data = "stand-in stream"})}),
         {"six", "seven"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes old = Concat({c.members, Bytes{0}});
        fs.AddFile(kArchive, old);
        lha::archive_cache::ForgetAll();
        ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ a.txt").Ok());
        const std::vector<uint8_t> now = Archive();
        EXPECT_TRUE(std::equal(old.begin(), old.end() - 1, now.begin()));
        Names expected = c.paths;
        expected.push_back("a.txt");
        EXPECT_EQ(expected, lha::test::Paths(ListArchive(now)));
    }
}

// A symbolic link's stored name is the part before '|': a file of that name
// replaces it, as it would replace a file.
TEST_F(UpdaterTest, AFileReplacesTheSymbolicLinkOfItsName)
{
    using namespace lha::test;
    fs.AddFile(
        kArchive,
        Concat({Level2Member("keep.txt", "kept"),
                Build({.method = "-lhd-", .ext = {{0x01, "readme.txt|../README"}, {0x02, std::string("Docs\xFF")}}}),
                Bytes{0}}));
    ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ Docs\\readme.txt").Ok());
    const std::vector<Listed> listed = ListArchive(Archive());
    EXPECT_EQ((Names{"keep.txt", "Docs\\readme.txt"}), lha::test::Paths(listed));
    EXPECT_NE("-lhd-", listed.at(1).method);
}

// A disk that flips a bit of the given stored bytes whenever they are read
// back. Found by content, not by offset: the writer checks each member as
// soon as it is written, so the file's end moves while checks run.
std::function<void(MemoryFileSystem&)> AlterStored(std::vector<uint8_t> stored)
{
    return [stored = std::move(stored)](MemoryFileSystem& f) {
        f.alterReadBack = [stored](std::vector<uint8_t>& d) {
            auto at = std::search(d.begin(), d.end(), stored.begin(), stored.end());
            if (at != d.end())
                at[static_cast<ptrdiff_t>(stored.size() / 2)] ^= 1;
        };
    };
}

// C:\Work\big.dat, which another program changes (change) once the library
// has read it up to at least `at` bytes; once, however often it is read.
std::function<void(MemoryFileSystem&)> ChangedWhileRead(std::vector<uint8_t> data, uint64_t at,
                                                        std::function<void(MemoryFileSystem::Node&)> change)
{
    return [=](MemoryFileSystem& f) {
        f.AddFile("C:\\Work\\big.dat", data);
        auto done = std::make_shared<bool>(false);
        f.whileRead = [=](MemoryFileSystem::Node& n, uint64_t readSoFar) {
            if (!*done && n.path == "C:\\Work\\big.dat" && readSoFar >= at) {
                *done = true;
                change(n);
            }
        };
    };
}

const uint64_t kBig = 3 * lha::kChunkSize;

// C:\Work\big.dat, on a disk with room for a few of its packed bytes only.
// The encoder writes a segment's output only once later segments are under
// way, so the member must span several of them for the disk to fill while
// the file is still being read.
std::function<void(MemoryFileSystem&)> FullWithin(std::vector<uint8_t> data)
{
    return [=](MemoryFileSystem& f) {
        f.AddFile("C:\\Work\\big.dat", data);
        f.diskSpace = 4096;
    };
}

// Every failure: the code, the file named by its full path in the message, and
// an untouched archive.
TEST_F(UpdaterTest, FailuresLeaveThePreviousArchiveExactlyAsItWas)
{
    ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ a.txt").Ok());
    const std::vector<uint8_t> before = Archive();

    struct Case {
        const char* what;
        std::function<void(MemoryFileSystem&)> arrange;
        std::string command;
        Code code;
        std::string named;
    } cases[] = {
        {"missing member", [](MemoryFileSystem&) {}, "a -x " + kArchive + " C:\\Work\\ a.txt nothere.txt", Code::NoFile,
         "C:\\Work\\nothere.txt"},
        {"wildcard matching nothing", [](MemoryFileSystem&) {}, "a -rx " + kArchive + " C:\\Work\\ *.xyz", Code::NoFile,
         "C:\\Work\\*.xyz"},
        {"member in a missing folder", [](MemoryFileSystem&) {}, "a -x " + kArchive + " C:\\Work\\ gone\\*.txt",
         Code::NoFile, "C:\\Work\\gone\\*.txt"},
        {"locked file", [](MemoryFileSystem& f) { f.Find("C:\\Work\\b.dat")->locked = true; },
         "a -x " + kArchive + " C:\\Work\\ a.txt b.dat", Code::Read, "C:\\Work\\b.dat"},
        // b.dat alone is appended in place; with a.txt, which it replaces,
        // the archive is rewritten through the temporary file.
        {"disk full, appending", [](MemoryFileSystem& f) { f.diskSpace = 200; },
         "a -x " + kArchive + " C:\\Work\\ b.dat", Code::Write, "arc.lzh"},
        {"disk full, rewriting", [](MemoryFileSystem& f) { f.diskSpace = 200; },
         "a -x " + kArchive + " C:\\Work\\ a.txt b.dat", Code::Write, "arc.lzh"},
        // The disk fills while a member larger than one read is packed: the
        // reading stops short because the writing failed, not because the
        // file changed.
        {"disk full within a large member, appending", FullWithin(lha::testdata::TextLike(8 * kBig, 10)),
         "a -x " + kArchive + " C:\\Work\\ big.dat", Code::Write, "arc.lzh"},
        {"disk full within a large member, rewriting", FullWithin(lha::testdata::TextLike(8 * kBig, 10)),
         "a -x " + kArchive + " C:\\Work\\ a.txt big.dat", Code::Write, "arc.lzh"},
        {"write fails halfway, appending", [](MemoryFileSystem& f) { f.writeBudget = 1500; },
         "a -x " + kArchive + " C:\\Work\\ b.dat", Code::Write, "arc.lzh"},
        {"write fails halfway, rewriting", [](MemoryFileSystem& f) { f.writeBudget = 1500; },
         "a -x " + kArchive + " C:\\Work\\ a.txt b.dat", Code::Write, "arc.lzh"},
        {"flush fails, appending", [](MemoryFileSystem& f) { f.failFlush = true; },
         "a -x " + kArchive + " C:\\Work\\ b.dat", Code::Write, "arc.lzh"},
        {"flush fails, rewriting", [](MemoryFileSystem& f) { f.failFlush = true; },
         "a -x " + kArchive + " C:\\Work\\ a.txt b.dat", Code::Write, "arc.lzh"},
        // b.dat is random, so stored as it is: the disk alters its bytes
        // wherever they are, at whatever moment they are read back.
        {"disk gives back other bytes, appending", AlterStored(Random(3000, 1)),
         "a -x " + kArchive + " C:\\Work\\ b.dat", Code::Verify, "C:\\Work\\b.dat"},
        {"disk gives back other bytes, rewriting", AlterStored(Random(3000, 1)),
         "a -x " + kArchive + " C:\\Work\\ a.txt b.dat", Code::Verify, "C:\\Work\\b.dat"},
        {"written data cannot be read back", [](MemoryFileSystem& f) { f.failReader = true; },
         "a -x " + kArchive + " C:\\Work\\ b.dat", Code::Verify, "C:\\Work\\b.dat"},
        // Another program changes a file while it is read: cut short, grown,
        // or rewritten to the same size, each read as -lh5- (text) and as
        // stored data (random bytes), appending and rewriting.
        {"file shrinks while read",
         ChangedWhileRead(lha::testdata::TextLike(kBig, 4), lha::kChunkSize,
                          [](MemoryFileSystem::Node& n) { n.data.resize(n.data.size() / 2); }),
         "a -x " + kArchive + " C:\\Work\\ big.dat", Code::Changed, "C:\\Work\\big.dat"},
        {"stored file shrinks while read",
         ChangedWhileRead(Random(kBig, 5), lha::kChunkSize, [](MemoryFileSystem::Node& n) { n.data.resize(10); }),
         "a -x " + kArchive + " C:\\Work\\ a.txt big.dat", Code::Changed, "C:\\Work\\big.dat"},
        {"file grows while read",
         ChangedWhileRead(lha::testdata::TextLike(kBig, 6), lha::kChunkSize,
                          [](MemoryFileSystem::Node& n) { n.data.resize(n.data.size() + 1); }),
         "a -x " + kArchive + " C:\\Work\\ a.txt big.dat", Code::Changed, "C:\\Work\\big.dat"},
        {"small file grows once read to its end",
         ChangedWhileRead(Random(100, 7), 100, [](MemoryFileSystem::Node& n) { n.data.push_back('!'); }),
         "a -x " + kArchive + " C:\\Work\\ big.dat", Code::Changed, "C:\\Work\\big.dat"},
        {"file rewritten to the same size while read",
         ChangedWhileRead(lha::testdata::TextLike(kBig, 8), kBig,
                          [](MemoryFileSystem::Node& n) {
                              n.data[0] ^= 1;
                              n.times.lastWrite += 10000000;
                          }),
         "a -x " + kArchive + " C:\\Work\\ big.dat", Code::Changed, "C:\\Work\\big.dat"},
        {"stored file rewritten to the same size while read",
         ChangedWhileRead(Random(kBig, 9), kBig, [](MemoryFileSystem::Node& n) { n.times.lastWrite += 1; }),
         "a -x " + kArchive + " C:\\Work\\ a.txt big.dat", Code::Changed, "C:\\Work\\big.dat"},
        {"rename refused", [](MemoryFileSystem& f) { f.refuseReplace = true; },
         "a -x " + kArchive + " C:\\Work\\ a.txt b.dat", Code::Write, "arc.lzh"},
        {"folder not writable", [](MemoryFileSystem& f) { f.refuseCreate = true; },
         "a -x " + kArchive + " C:\\Work\\ a.txt b.dat", Code::Write, "arc.lzh"},
        {"4 GiB file", [](MemoryFileSystem& f) { f.Find("C:\\Work\\b.dat")->claimedSize = 0x100000000ull; },
         "a -x " + kArchive + " C:\\Work\\ a.txt b.dat", Code::TooLarge, "C:\\Work\\b.dat"},
        {"name not in the code page", [](MemoryFileSystem& f) { f.AddFile("C:\\Work\\Docs\\?name", "x"); },
         "a -rx " + kArchive + " C:\\Work\\ Docs", Code::Name, "C:\\Work\\Docs\\?name"},
        {"read-only archive", [](MemoryFileSystem& f) { f.Find(kArchive)->attributes |= lha::kAttributeReadOnly; },
         "a -x " + kArchive + " C:\\Work\\ b.dat", Code::Write, "arc.lzh"},
        {"unknown switch", [](MemoryFileSystem&) {}, "a -z " + kArchive + " C:\\Work\\ a.txt", Code::Command, "-z"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem saved = fs;
        c.arrange(fs);
        lha::Status s = Run(c.command);
        EXPECT_EQ(c.code, s.code) << c.what;
        EXPECT_NE(std::string::npos, s.message.find(c.named)) << c.what << ": " << s.message;
        EXPECT_EQ(before, Archive()) << c.what;
        EXPECT_TRUE(NoTemporaries()) << c.what;
        fs = saved;
    }
}

TEST_F(UpdaterTest, RefusesToTouchAFileThatIsNotAnArchive)
{
    fs.AddFile(kArchive, "Dear diary, this is not an archive.");
    lha::Status s = Run("a -x " + kArchive + " C:\\Work\\ a.txt");
    EXPECT_EQ(Code::NotArchive, s.code);
    EXPECT_NE(std::string::npos, s.message.find("arc.lzh"));
    const std::vector<uint8_t> after = Archive();
    EXPECT_EQ("Dear diary, this is not an archive.", std::string(after.begin(), after.end()));
    EXPECT_EQ(0, fs.temporariesCreated);
}

TEST_F(UpdaterTest, MissingArchiveFolder)
{
    lha::Status s = Run("a -x C:\\Nowhere\\arc.lzh C:\\Work\\ a.txt");
    EXPECT_EQ(Code::NoFolder, s.code);
    EXPECT_NE(std::string::npos, s.message.find("Nowhere"));
}

// Cancelling after the first chunk of a large file, whether it is being
// appended (only new data counts) or the archive rewritten around it.
TEST_F(UpdaterTest, CancelStopsAndKeepsTheOldArchive)
{
    ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ a.txt").Ok());
    const std::vector<uint8_t> before = Archive();
    fs.AddFile("C:\\Work\\big.bin", Random(3 * lha::kChunkSize, 3));

    class CancelAfterFirstChunk : public lha::Progress {
    public:
        void Start(uint64_t total) override { this->total = total; }
        void Advance(uint64_t bytes) override { done += bytes; }
        bool Cancelled() override { return done > 0; }
        uint64_t total = 0, done = 0;
    };
    struct Case {
        std::string members;
        uint64_t total;
    } cases[] = {
        {"big.bin", 3 * lha::kChunkSize},
        // The old a.txt is not copied; the new one is read.
        {"a.txt big.bin", fs.Find("C:\\Work\\a.txt")->data.size() + 3 * lha::kChunkSize},
    };
    for (const Case& c : cases) {
        CancelAfterFirstChunk progress;
        lha::Status s =
            lha::RunCommand(fs, lha::test::Cp932(), "a -x " + kArchive + " C:\\Work\\ " + c.members, progress);
        EXPECT_EQ(Code::Cancelled, s.code) << c.members;
        EXPECT_EQ(before, Archive()) << c.members;
        EXPECT_TRUE(NoTemporaries()) << c.members;
        EXPECT_EQ(c.total, progress.total) << c.members;
        EXPECT_LE(progress.done, lha::kChunkSize * 2) << c.members;
    }
}

// Members are checked on several threads; when more than one comes back
// wrong, the one named is the first in the archive, as a single thread
// checking in order would have found.
TEST_F(UpdaterTest, TheFirstMemberThatFailsTheCheckIsTheOneNamed)
{
    std::string command = "a -x " + kArchive + " C:\\Work\\";
    for (int i = 0; i < 12; ++i) {
        std::string name = "m" + std::to_string(10 + i) + ".txt";
        fs.AddFile("C:\\Work\\" + name, lha::testdata::TextLike(20000, static_cast<unsigned>(i)));
        command += " " + name;
    }
    // Every member's data comes back with bytes changed.
    fs.alterReadBack = [](std::vector<uint8_t>& data) {
        for (size_t i = 40; i < data.size(); i += 211)
            data[i] ^= 0x10;
    };
    for (int run = 0; run < 5; ++run) {
        lha::Status s = Run(command);
        EXPECT_EQ(Code::Verify, s.code);
        EXPECT_NE(std::string::npos, s.message.find("m10.txt")) << s.message;
        EXPECT_FALSE(fs.Find(kArchive));
        EXPECT_TRUE(NoTemporaries());
    }
}

// A cancel that comes once every member is written, while they are checked
// before the commit, still commits nothing: appended or rewritten.
TEST_F(UpdaterTest, CancelDuringTheCheckCommitsNothing)
{
    ASSERT_TRUE(Run("a -x " + kArchive + " C:\\Work\\ a.txt").Ok());
    const std::vector<uint8_t> before = Archive();
    fs.AddFile("C:\\Work\\big.bin", lha::testdata::TextLike(3 * lha::kChunkSize, 4));

    class CancelOnceWritten : public lha::Progress {
    public:
        void StartFiles(unsigned total) override { files = total; }
        void FileDone() override { ++done; }
        bool Cancelled() override { return done == files; }
        unsigned files = 0, done = 0;
    };
    for (const char* members : {"big.bin", "a.txt big.bin"}) {
        CancelOnceWritten progress;
        lha::Status s = lha::RunCommand(fs, lha::test::Cp932(),
                                        "a -x " + kArchive + " C:\\Work\\ " + std::string(members), progress);
        EXPECT_EQ(Code::Cancelled, s.code) << members;
        EXPECT_EQ(progress.files, progress.done) << members;
        EXPECT_EQ(before, Archive()) << members;
        EXPECT_TRUE(NoTemporaries()) << members;
    }
}

}  // namespace
