// Archives made to attack the reader: every size a header gives is a number
// an attacker chose. A 59-byte file whose 0x42 packed size, added to its
// header size, wrapped to 0 sent the walk back to the same header for ever;
// the reader collected it again each round until memory ran out, and so did
// every program that called the library's add on such a file. Here each
// header must start strictly after the one before and inside the file, or
// the archive is damaged: the reader says so at once, and the add refuses
// and leaves the file byte for byte.
#include "ArchiveCache.h"
#include "ArchiveListing.h"
#include "ArchiveReader.h"
#include "ByteOrder.h"
#include "HandMadeMembers.h"
#include "MemoryFileSystem.h"
#include "TestText.h"
#include "Updater.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

namespace {

using lha::ScanResult;
using namespace lha::test;

// Refuses to read more than a few times the file: a walk that loops ends with
// ReadFailed instead of hanging the test.
class BoundedInput : public lha::InputFile {
public:
    explicit BoundedInput(const Bytes& data) : inner_(data), budget_(4 * data.size() + 4096) {}
    lha::IoError Read(uint8_t* data, size_t size, size_t& got) override
    {
        if (budget_ < size)
            return lha::IoError::Other;
        budget_ -= size;
        return inner_.Read(data, size, got);
    }
    lha::IoError Seek(uint64_t offset) override { return inner_.Seek(offset); }
    uint64_t Size() const override { return inner_.Size(); }

private:
    MemoryInput inner_;
    uint64_t budget_;
};

std::string Sizes42(uint64_t packed, uint64_t original)
{
    std::string data(16, '\0');
    lha::PutLe64(reinterpret_cast<uint8_t*>(data.data()), packed);
    lha::PutLe64(reinterpret_cast<uint8_t*>(data.data() + 8), original);
    return data;
}

// A level-2 member named a.txt whose 0x42 gives packed as its packed size;
// its header is 58 bytes long.
constexpr uint64_t kLevel2HeaderSize = 58;
Bytes Level2With42(uint64_t packed)
{
    return Build({.ext = {{0x01, "a.txt"}, {0x42, Sizes42(packed, 0)}}});
}

// A level-1 member named x with no data whose 0x42 gives skip as the 64-bit
// skip size; its base header is 28 bytes long.
constexpr uint64_t kLevel1BaseSize = 28;
Bytes Level1With42(uint64_t skip)
{
    Bytes h = Level1Member("", "x", "", "-lh0-", {{0x42, Bytes(16)}});
    lha::PutLe64(&h[h.size() - 2 - 16], skip);
    return h;
}

Bytes Level1WithSkip(uint32_t skip)
{
    return Level1Member("", "x", "", "-lh0-", {{0x50, Bytes{0xA4, 0x81}}}, skip);
}

std::string Utf16Le(std::u16string_view text)
{
    std::string out;
    for (char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

struct Hostile {
    const char* what;
    Bytes bytes;
    ScanResult expected;
};

std::vector<Hostile> HostileArchives()
{
    const Bytes first = Level2Member("first.txt", "first");
    const uint64_t wrap = 0;  // plus a size, modulo 2^64
    return {
        {"level 2, 0x42 wraps the next header back onto this one (the 59-byte loop)",
         Concat({Level2With42(wrap - kLevel2HeaderSize), Bytes{0}}), ScanResult::Damaged},
        {"level 2, 0x42 wraps the next header back to the member before",
         Concat({first, Level2With42(wrap - kLevel2HeaderSize - first.size()), Bytes{0}}), ScanResult::Damaged},
        {"level 2, 0x42 wraps the next header into this one's own bytes",
         Concat({first, Level2With42(wrap - kLevel2HeaderSize + 1), Bytes{0}}), ScanResult::Damaged},
        {"level 2, 0x42 of 2^64 - 1", Concat({Level2With42(~uint64_t{0}), Bytes{0}}), ScanResult::Damaged},
        {"level 2, data runs one byte past the end of the file",
         Build({.ext = {{0x01, "a.txt"}}, .data = "abc", .packedField = 4}), ScanResult::Damaged},
        {"level 2, next header one byte past the end",
         Concat({first, Build({.ext = {{0x01, "a.txt"}}, .data = "abc", .packedField = 5}), Bytes{0}}),
         ScanResult::Damaged},
        {"level 1, 0x42 wraps the next header back onto this one",
         Concat({Level1With42(wrap - kLevel1BaseSize), Bytes{0}}), ScanResult::Damaged},
        {"level 1, 0x42 wraps the next header back to the member before",
         Concat({first, Level1With42(wrap - kLevel1BaseSize - first.size()), Bytes{0}}), ScanResult::Damaged},
        {"level 1, 0x42 skip size smaller than the extended headers", Concat({first, Level1With42(5), Bytes{0}}),
         ScanResult::Damaged},
        {"level 1, skip size smaller than the extended headers", Concat({first, Level1WithSkip(2), Bytes{0}}),
         ScanResult::Damaged},
        {"level 1, skip size 2^32 - 1", Concat({first, Level1WithSkip(0xFFFFFFFF), Bytes{0}}), ScanResult::Damaged},
        {"0x44 cut inside a unit",
         Concat({first, Build({.ext = {{0x01, "a.txt"}, {0x44, Utf16Le(u"a.txt").substr(1)}}}), Bytes{0}}),
         ScanResult::Damaged},
        {"0x44 with a surrogate without its pair",
         Concat({first, Build({.ext = {{0x01, "a_.txt"}, {0x44, Utf16Le(u"a\xD800.txt")}}}), Bytes{0}}),
         ScanResult::Damaged},
        {"0x45 with a surrogate without its pair",
         Concat({first, Build({.ext = {{0x01, "a.txt"}, {0x02, "_\xFF"}, {0x45, Utf16Le(u"\xDC00\xFFFF")}}}),
                 Bytes{0}}),
         ScanResult::Damaged},
    };
}

TEST(HostileArchive, TheReaderRefusesEverySizeThatDoesNotFitAtOnce)
{
    ASSERT_EQ(59u, Concat({Level2With42(0 - kLevel2HeaderSize), Bytes{0}}).size());
    for (const Hostile& c : HostileArchives()) {
        SCOPED_TRACE(c.what);
        BoundedInput in(c.bytes);
        std::vector<lha::ArchivedMember> m;
        EXPECT_EQ(c.expected, lha::ScanArchive(in, Cp932(), m));
    }
}

#ifdef LZHTEST_PATH
// lzhtest says at once that each of them is damaged (exit status 1); a walk
// that loops would be cut off by timeout (status 124).
TEST(HostileArchive, LzhTestCallsEachOfThemDamaged)
{
    const std::string path = ::testing::TempDir() + "hostile.lzh";
    for (const Hostile& c : HostileArchives()) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                    static_cast<std::streamsize>(c.bytes.size()));
        FILE* p = popen(("timeout 10 " + std::string(LZHTEST_PATH) + " '" + path + "' 2>&1").c_str(), "r");
        ASSERT_NE(nullptr, p);
        std::string out;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        const int status = pclose(p);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(1, WEXITSTATUS(status)) << out;
    }
    std::remove(path.c_str());
}
#endif

// The neighbours that are sound stay readable: a 0x42 that fits, and a
// level-1 skip size that counts its extended headers exactly.
TEST(HostileArchive, SizesThatFitStillRead)
{
    const Bytes first = Level2Member("first.txt", "first");
    for (const Bytes& member : {Level2With42(0), Level1With42(19), Level1WithSkip(5)}) {
        const Bytes archive = Concat({first, member, Bytes{0}});
        BoundedInput in(archive);
        std::vector<lha::ArchivedMember> m;
        ASSERT_EQ(ScanResult::Ok, lha::ScanArchive(in, Cp932(), m));
        ASSERT_EQ(2u, m.size());
        EXPECT_EQ(first.size() + member.size(), m[1].offset + m[1].length);
    }
}

class HostileAddTest : public ::testing::Test {
protected:
    HostileAddTest()
    {
        lha::archive_cache::ForgetAll();
        fs.AddFolder("C:\\Out");
        fs.AddFolder("C:\\Work");
        fs.AddFile("C:\\Work\\a.txt", "alpha alpha alpha");
    }
    lha::Status Add()
    {
        lha::Progress none;
        return lha::RunCommand(fs, Cp932(), "a -x " + kArchive + " C:\\Work\\ a.txt", none);
    }
    const std::string kArchive = "C:\\Out\\arc.lzh";
    MemoryFileSystem fs;
};

TEST_F(HostileAddTest, AddRefusesADamagedArchiveAndLeavesItByteForByte)
{
    for (const Hostile& c : HostileArchives()) {
        SCOPED_TRACE(c.what);
        fs.AddFile(kArchive, c.bytes);
        const lha::Status s = Add();
        EXPECT_EQ(lha::Code::NotArchive, s.code);
        EXPECT_NE(std::string::npos, s.message.find("arc.lzh"));
        EXPECT_EQ(c.bytes, fs.Find(kArchive)->data);
        EXPECT_EQ(0, fs.temporariesCreated);
    }
}

// A file of 0 bytes is an archive without members (the program creates the
// archive's file itself before the first add, so that nobody else can); one
// byte more that is no end marker is not.
TEST_F(HostileAddTest, AnEmptyFileIsAnEmptyArchive)
{
    fs.AddFile(kArchive, Bytes{});
    ASSERT_EQ(lha::Code::Ok, Add().code);
    const std::vector<Listed> listed = ListArchive(fs.Find(kArchive)->data);
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("a.txt", listed[0].path);

    fs.AddFile(kArchive, Bytes{' '});
    EXPECT_EQ(lha::Code::NotArchive, Add().code);
    EXPECT_EQ(Bytes{' '}, fs.Find(kArchive)->data);
}

}  // namespace
