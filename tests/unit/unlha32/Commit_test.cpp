// The commit step against an in-memory disk: when a call appends in place and
// when it rewrites, that both write the same bytes, that a kill at any moment
// leaves the old archive or the new one and the next call succeeds, that the
// archive cache is trusted only while the archive is unchanged, and that
// leftovers of killed calls are cleaned up.
#include "ArchiveCache.h"
#include "ArchiveListing.h"
#include "MemoryFileSystem.h"
#include "lh5/Lh5Inputs.h"
#include "TestText.h"
#include "Updater.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

using lha::Code;
using lha::test::ListArchive;
using lha::test::MemoryFileSystem;
using lha::test::Paths;
using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

const std::string kArchive = "C:\\Out\\arc.lzh";
// Makes a member's header longer than 255 bytes, so that its length's second
// byte is not 0: a call whose first new member has one rewrites, since one
// byte could not commit it, and 7-Zip reads on past a single zero.
const std::string kLongName = std::string(240, 'n') + ".txt";

using lha::testdata::Random;

std::string Text(size_t size, unsigned seed)
{
    static const char* words[] = {"archive ", "member ", "header ", "\r\n", "LHA ", "table ", "of "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size)
        s += words[rng() % 7];
    s.resize(size);
    return s;
}

lha::Status Add(MemoryFileSystem& fs, const std::string& members, lha::Progress& progress)
{
    return lha::RunCommand(fs, lha::test::Cp932(), "a -rx " + kArchive + " C:\\Work\\ " + members, progress);
}

lha::Status Add(MemoryFileSystem& fs, const std::string& members)
{
    lha::Progress none;
    return Add(fs, members, none);
}

bool NoTemporaries(MemoryFileSystem& fs)
{
    for (const std::string& p : fs.Paths())
        if (p.ends_with(".tmp"))
            return false;
    return true;
}

class CommitTest : public ::testing::Test {
protected:
    CommitTest()
    {
        lha::archive_cache::ForgetAll();
        fs.AddFolder("C:\\Out");
        fs.AddFile("C:\\Work\\a.txt", Text(5000, 1));
        fs.AddFile("C:\\Work\\b.dat", Random(3000, 2));
        fs.AddFile("C:\\Work\\c.txt", Text(20000, 3));
        fs.AddFile("C:\\Work\\" + kLongName, Text(700, 4));
        fs.AddFolder("C:\\Work\\Docs");
        fs.AddFile("C:\\Work\\Docs\\d.txt", Text(9000, 5));
        fs.AddFile("C:\\Work\\Docs\\e.bin", Random(100, 6));
        EXPECT_TRUE(Add(fs, "a.txt").Ok());
        before = Archive();
    }

    Bytes Archive() { return fs.Find(kArchive)->data; }

    MemoryFileSystem fs;
    Bytes before;
};

TEST_F(CommitTest, AppendsInPlaceOnlyWhenNothingIsReplacedAndTheEndMarkerEndsTheArchive)
{
    struct Case {
        const char* what;
        std::function<void(MemoryFileSystem&)> arrange;
        std::string members;
        bool appends;
        Names expected;
    } cases[] = {
        {"new members only",
         [](MemoryFileSystem&) {},
         "b.dat Docs",
         true,
         {"a.txt", "b.dat", "Docs", "Docs\\d.txt", "Docs\\e.bin"}},
        {"a member replaced", [](MemoryFileSystem&) {}, "b.dat a.txt", false, {"a.txt", "b.dat"}},
        // What a killed append leaves: the next call drops it.
        {"bytes after the end marker",
         [](MemoryFileSystem& f) { f.Find(kArchive)->data.push_back(0x2A); },
         "b.dat",
         false,
         {"a.txt", "b.dat"}},
        {"no end marker",
         [](MemoryFileSystem& f) { f.Find(kArchive)->data.pop_back(); },
         "b.dat",
         false,
         {"a.txt", "b.dat"}},
        {"archive not writable in place",
         [](MemoryFileSystem& f) { f.refuseUpdate = true; },
         "b.dat",
         false,
         {"a.txt", "b.dat"}},
        {"empty archive", [](MemoryFileSystem& f) { f.Find(kArchive)->data.clear(); }, "b.dat", false, {"b.dat"}},
        {"first new header of 256 bytes or more",
         [](MemoryFileSystem&) {},
         kLongName + " b.dat",
         false,
         {"a.txt", kLongName, "b.dat"}},
        {"a later one", [](MemoryFileSystem&) {}, "b.dat " + kLongName, true, {"a.txt", "b.dat", kLongName}},
    };
    for (const Case& c : cases) {
        MemoryFileSystem f = fs.AfterKill();
        c.arrange(f);
        int temporaries = f.temporariesCreated;
        lha::Status s = Add(f, c.members);
        ASSERT_TRUE(s.Ok()) << c.what << ": " << s.message;
        EXPECT_EQ(c.appends, f.temporariesCreated == temporaries) << c.what;
        const Bytes& now = f.Find(kArchive)->data;
        EXPECT_EQ(c.expected, Paths(ListArchive(now))) << c.what;
        EXPECT_EQ(0, now.back()) << c.what;
        lha::test::MemoryInput in(now);
        std::vector<lha::ArchivedMember> members;
        uint64_t end = 0;
        ASSERT_EQ(lha::ScanResult::Ok, lha::ScanArchive(in, lha::CodePage::Cp932(), members, &end)) << c.what;
        EXPECT_EQ(now.size(), end + 1) << c.what << ": nothing after the end marker";
        if (c.appends)
            EXPECT_TRUE(std::equal(before.begin(), before.end() - 1, now.begin())) << c.what;
    }
}

// The old members are kept as they are either way, so the archives must be
// the same byte for byte.
TEST_F(CommitTest, AppendingWritesExactlyWhatARewriteWould)
{
    MemoryFileSystem rewritten = fs.AfterKill();
    rewritten.refuseUpdate = true;
    const std::string members = "b.dat " + kLongName + " Docs c.txt";
    ASSERT_TRUE(Add(fs, members).Ok());
    ASSERT_TRUE(Add(rewritten, members).Ok());
    EXPECT_EQ(1, fs.temporariesCreated);  // the first call's only
    EXPECT_EQ(2, rewritten.temporariesCreated);
    EXPECT_EQ(rewritten.Find(kArchive)->data, Archive());
}

// Every state the disk passes through is what a kill at that moment leaves.
// Each must read as the old archive or the new one, and the next call must
// succeed from it.
TEST_F(CommitTest, AKillAtAnyMomentLeavesTheOldArchiveOrTheNewOne)
{
    const Names old = Paths(ListArchive(before));
    const uint64_t end = before.size() - 1;
    struct Case {
        const char* what;
        std::string members;
    } cases[] = {
        {"append", "b.dat " + kLongName + " Docs"},
        {"rewrite", "b.dat " + kLongName + " Docs a.txt"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem f = fs.AfterKill();
        std::vector<MemoryFileSystem> states;
        f.afterChange = [&] { states.push_back(f.AfterKill()); };
        ASSERT_TRUE(Add(f, c.members).Ok()) << c.what;
        f.afterChange = nullptr;
        const Bytes after = f.Find(kArchive)->data;
        const Names now = Paths(ListArchive(after));
        ASSERT_GT(states.size(), 5u) << c.what;

        MemoryFileSystem expected = fs.AfterKill();
        ASSERT_TRUE(Add(expected, c.members).Ok());
        for (size_t i = 0; i < states.size(); ++i) {
            MemoryFileSystem& state = states[i];
            const std::string at = std::string(c.what) + ", state " + std::to_string(i);
            ASSERT_NE(nullptr, state.Find(kArchive)) << at;
            const Bytes& data = state.Find(kArchive)->data;
            if (data != after) {
                // The old archive to every reader: its bytes up to the end
                // marker, and after it a second zero, where 7-Zip stops too.
                ASSERT_GE(data.size(), before.size()) << at;
                EXPECT_TRUE(std::equal(before.begin(), before.end(), data.begin())) << at;
                EXPECT_EQ(old, Paths(ListArchive(data))) << at;
                if (data.size() > end + 1)
                    EXPECT_EQ(0, data[end + 1]) << at;
            }
            lha::Status s = Add(state, c.members);
            ASSERT_TRUE(s.Ok()) << at << ": " << s.message;
            EXPECT_EQ(now, Paths(ListArchive(state.Find(kArchive)->data))) << at;
            EXPECT_TRUE(NoTemporaries(state)) << at;
        }
    }
}

// A failure after part of the new members is written, with the cut back
// failing too: the archive keeps bytes after its end marker but reads as
// before, and the next call drops them.
TEST_F(CommitTest, WhenTheCutBackFailsTheArchiveStillReadsAsBefore)
{
    fs.writeBudget = 2000;
    fs.failCut = true;
    EXPECT_EQ(Code::Write, Add(fs, "c.txt b.dat").code);
    EXPECT_GT(Archive().size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Archive().begin()));
    EXPECT_EQ(Names{"a.txt"}, Paths(ListArchive(Archive())));

    fs.writeBudget = UINT64_MAX;
    fs.failCut = false;
    ASSERT_TRUE(Add(fs, "c.txt b.dat").Ok());
    EXPECT_EQ((Names{"a.txt", "c.txt", "b.dat"}), Paths(ListArchive(Archive())));
    EXPECT_EQ(0, Archive().back());
}

TEST_F(CommitTest, AnyExceptionTakesBackWhatWasWritten)
{
    class Throws : public lha::Progress {
    public:
        void Advance(uint64_t) override { throw std::runtime_error("disk on fire"); }
    };
    for (const std::string members : {"b.dat", "b.dat a.txt"}) {
        Throws progress;
        lha::Status s = Add(fs, members, progress);
        EXPECT_EQ(Code::Internal, s.code) << members;
        EXPECT_NE(std::string::npos, s.message.find("disk on fire")) << members;
        EXPECT_EQ(before, Archive()) << members;
        EXPECT_TRUE(NoTemporaries(fs)) << members;
        EXPECT_EQ(0, fs.Find(kArchive)->writers) << members << ": the archive is let go";
    }
    EXPECT_TRUE(Add(fs, "b.dat").Ok());
}

TEST_F(CommitTest, LeftoverTemporaryFilesAreRemovedButNotThoseOfARunningCall)
{
    fs.AddFile("C:\\Out\\arc.lzh.unlha-1f3.tmp", "killed call");
    fs.AddFile("C:\\Out\\ARC.LZH.UNLHA-20.TMP", "killed call, other case");
    fs.AddFile("C:\\Out\\arc.lzh.unlha-21.tmp", "running call");
    fs.Find("C:\\Out\\arc.lzh.unlha-21.tmp")->heldOpen = true;
    fs.AddFile("C:\\Out\\arc.lzh.unlha-22.txt", "not ours");
    fs.AddFile("C:\\Out\\other.lzh.unlha-1.tmp", "another archive's");
    fs.AddFolder("C:\\Out\\arc.lzh.unlha-23.tmp");
    // Left by processes that were killed: this one starts knowing nothing.
    lha::archive_cache::ForgetAll();
    ASSERT_TRUE(Add(fs, "b.dat").Ok());
    EXPECT_EQ(nullptr, fs.Find("C:\\Out\\arc.lzh.unlha-1f3.tmp"));
    EXPECT_EQ(nullptr, fs.Find("C:\\Out\\ARC.LZH.UNLHA-20.TMP"));
    EXPECT_NE(nullptr, fs.Find("C:\\Out\\arc.lzh.unlha-21.tmp"));
    EXPECT_NE(nullptr, fs.Find("C:\\Out\\arc.lzh.unlha-22.txt"));
    EXPECT_NE(nullptr, fs.Find("C:\\Out\\other.lzh.unlha-1.tmp"));
    EXPECT_NE(nullptr, fs.Find("C:\\Out\\arc.lzh.unlha-23.tmp"));
}

// What the cache holds after each kind of call is what a scan of the file
// would give: where the end marker lies and the name of every member.
TEST_F(CommitTest, TheCacheKnowsTheArchiveAsAScanWould)
{
    const lha::CodePage cp = lha::CodePage::Cp932();
    for (const std::string& members : Names{kLongName + " Docs", "b.dat", "Docs\\d.txt a.txt", "c.txt " + kLongName}) {
        ASSERT_TRUE(Add(fs, members).Ok()) << members;
        lha::FileStamp stamp;
        ASSERT_EQ(lha::IoError::None, fs.Identify(kArchive, stamp));
        std::optional<lha::KnownArchive> known = lha::archive_cache::Take(lha::archive_cache::Key(cp, kArchive), stamp);
        ASSERT_TRUE(known.has_value()) << members;
        lha::test::MemoryInput in(Archive());
        std::vector<lha::ArchivedMember> scanned;
        uint64_t end = 0;
        ASSERT_EQ(lha::ScanResult::Ok, lha::ScanArchive(in, cp, scanned, &end));
        EXPECT_EQ(end, known->endMarkerAt) << members;
        for (const lha::ArchivedMember& m : scanned)
            EXPECT_TRUE(known->keys.MayHold(lha::MemberKey(cp, m.path))) << members << " " << m.path;
        EXPECT_FALSE(known->keys.MayHold(lha::MemberKey(cp, "Docs\\x.txt"))) << members;
        lha::archive_cache::Remember(lha::archive_cache::Key(cp, kArchive), std::move(*known));
    }
}

// A call that only adds never looks at the old members, so whether a name is
// taken must come from what the cache learned: of the members an append
// added, and of those a rewrite kept. Each replacement must find its member
// and write it where it was, never a second member of that name.
TEST_F(CommitTest, ReplacementsAreFoundThroughTheCacheAfterAppendsAndRewrites)
{
    struct Step {
        std::string member;
        std::string newContents;  // empty: the file as it is
        bool appends;
    } steps[] = {
        {"b.dat", "", true},
        {"c.txt", "", true},
        {"b.dat", "b, second", false},
        {"Docs\\d.txt", "", true},
        {"c.txt", "c, second (kept by the rewrite before)", false},
        {"Docs\\d.txt", "d, second (added by the append before)", false},
        {"Docs\\e.bin", "", true},
    };
    for (const Step& step : steps) {
        if (!step.newContents.empty())
            fs.AddFile("C:\\Work\\" + step.member, step.newContents);
        int temporaries = fs.temporariesCreated;
        lha::Status s = Add(fs, step.member);
        ASSERT_TRUE(s.Ok()) << step.member << ": " << s.message;
        EXPECT_EQ(step.appends, fs.temporariesCreated == temporaries) << step.member;
    }
    std::vector<lha::test::Listed> listed = ListArchive(Archive());
    ASSERT_EQ((Names{"a.txt", "b.dat", "c.txt", "Docs\\d.txt", "Docs\\e.bin"}), Paths(listed));
    for (const lha::test::Listed& l : listed)
        EXPECT_EQ(fs.Find("C:\\Work\\" + l.path)->data.size(), l.originalSize) << l.path;
}

// A header the call would refuse to scan shows whether it scanned: with the
// archive as the last call left it, the cache is used and the call never
// reads the header; any change to size, time or identity makes it scan.
TEST_F(CommitTest, TheCacheIsTrustedOnlyWhileSizeTimeAndIdentityMatch)
{
    struct Case {
        const char* what;
        std::function<void(MemoryFileSystem::Node&)> change;
        bool scans;
    } cases[] = {
        {"unchanged", [](MemoryFileSystem::Node&) {}, false},
        {"other size", [](MemoryFileSystem::Node& n) { n.data.push_back(0); }, true},
        {"other last-write time", [](MemoryFileSystem::Node& n) { ++n.times.lastWrite; }, true},
        {"other file", [](MemoryFileSystem::Node& n) { ++n.index; }, true},
    };
    for (const Case& c : cases) {
        lha::archive_cache::ForgetAll();
        MemoryFileSystem f = fs.AfterKill();
        ASSERT_TRUE(Add(f, "b.dat").Ok()) << c.what;
        // A call that fails before writing keeps what is known.
        ASSERT_EQ(Code::NoFile, Add(f, "missing.txt").code) << c.what;
        MemoryFileSystem::Node& archive = *f.Find(kArchive);
        archive.data[before.size() - 1 + 10] ^= 0xFF;  // inside b.dat's header, which follows a.txt
        c.change(archive);
        lha::Status s = Add(f, "c.txt");
        EXPECT_EQ(c.scans ? Code::NotArchive : Code::Ok, s.code) << c.what << ": " << s.message;
    }
}

}  // namespace
