#include "ArchiveReader.h"
#include "ByteOrder.h"
#include "Crc16.h"
#include "HandMadeMembers.h"
#include "MemberCheck.h"
#include "MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

using lha::ScanResult;
using namespace lha::test;

ScanResult Scan(const Bytes& bytes, std::vector<lha::ArchivedMember>& members)
{
    lha::test::MemoryInput in(bytes);
    return lha::ScanArchive(in, lha::CodePage::Cp932(), members);
}

// Counts the bytes the reader takes from the file.
class CountingInput : public lha::InputFile {
public:
    explicit CountingInput(Bytes data) : inner_(std::move(data)) {}
    lha::IoError Read(uint8_t* data, size_t size, size_t& got) override
    {
        lha::IoError e = inner_.Read(data, size, got);
        bytesRead += got;
        return e;
    }
    lha::IoError Seek(uint64_t offset) override { return inner_.Seek(offset); }
    uint64_t Size() const override { return inner_.Size(); }
    uint64_t bytesRead = 0;

private:
    lha::test::MemoryInput inner_;
};

TEST(ArchiveReader, ReadsMembersOfEveryLevelFromOtherWriters)
{
    Bytes archive = Concat(
        {JlhaMember(), Level0Member("DIR\\\x95\x5C.TXT", "abc"), Level1Member("Sub", "b.txt", "hello"), Bytes{0}});
    std::vector<lha::ArchivedMember> m;
    ASSERT_EQ(ScanResult::Ok, Scan(archive, m));
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ("a.txt", m[0].path);
    EXPECT_EQ(0u, m[0].offset);
    EXPECT_EQ(39u + 25, m[0].length);
    EXPECT_EQ("DIR\\\x95\x5C.TXT", m[1].path);  // split at the real '\' only
    EXPECT_EQ("Sub\\b.txt", m[2].path);
    EXPECT_EQ(archive.size() - 1, m[2].offset + m[2].length);
}

TEST(ArchiveReader, EndMarkerMissingOrFollowedByJunk)
{
    std::vector<lha::ArchivedMember> m;
    EXPECT_EQ(ScanResult::Ok, Scan(JlhaMember(), m));
    EXPECT_EQ(1u, m.size());
    EXPECT_EQ(ScanResult::Ok, Scan(Concat({JlhaMember(), Bytes{0, 'j', 'u', 'n', 'k'}}), m));
    EXPECT_EQ(1u, m.size());
}

TEST(ArchiveReader, RefusesWhatIsNotAnArchive)
{
    const std::string text = "This is a plain text file, not an archive at all.\n";
    const Bytes member = JlhaMember();
    struct Case {
        const char* what;
        Bytes bytes;
        ScanResult expected;
    } cases[] = {
        {"empty file", {}, ScanResult::Ok},
        {"end marker only", {0}, ScanResult::Ok},
        {"text", Bytes(text.begin(), text.end()), ScanResult::NotArchive},
        {"zip",
         {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         ScanResult::NotArchive},
        {"zero then data", {0, 'a', 'b'}, ScanResult::NotArchive},
        {"short", {0x27, 0x00, '-', 'l', 'h'}, ScanResult::NotArchive},
        {"truncated data", Bytes(member.begin(), member.end() - 3), ScanResult::Damaged},
        {"truncated header", Bytes(member.begin(), member.begin() + 30), ScanResult::NotArchive},
        {"second header truncated", Concat({JlhaMember(), Bytes(member.begin(), member.begin() + 30)}),
         ScanResult::Damaged},
        {"junk after a member", Concat({JlhaMember(), Bytes(text.begin(), text.end())}), ScanResult::Damaged},
    };
    for (const Case& c : cases) {
        std::vector<lha::ArchivedMember> m;
        EXPECT_EQ(c.expected, Scan(c.bytes, m)) << c.what;
    }
}

TEST(ArchiveReader, ChecksHeaderCrcAndChecksum)
{
    std::vector<lha::ArchivedMember> m;
    Bytes bad = JlhaMember();
    bad[33] ^= 1;  // a byte of the name: the header CRC no longer matches
    EXPECT_EQ(ScanResult::NotArchive, Scan(bad, m));
    EXPECT_EQ(ScanResult::Damaged, Scan(Concat({JlhaMember(), bad}), m));

    Bytes level0 = Level0Member("A.TXT", "x");
    level0[1] ^= 1;
    EXPECT_EQ(ScanResult::NotArchive, Scan(level0, m));
}

// A level-2 header of exactly 256 bytes begins with 0x00 like the end marker.
// Read as the end, it hid itself and every member after it (and the updater
// would have cut them off). lhasa and 7-Zip list all three members here.
TEST(ArchiveReader, HeaderOf256BytesIsAMemberNotTheEnd)
{
    const std::string longName = std::string(218, 'n') + ".txt";
    const Bytes long256 = Level2Member(longName, "long");
    ASSERT_EQ(256u, long256.size() - 4);
    ASSERT_EQ(0x00, long256[0]);
    ASSERT_EQ(0x01, long256[1]);
    const Bytes archive = Concat({Level2Member("a.txt", "first"), long256, Level2Member("z.txt", "last"), Bytes{0}});
    std::vector<lha::ArchivedMember> m;
    uint64_t endAt = 0;
    lha::test::MemoryInput in(archive);
    ASSERT_EQ(ScanResult::Ok, lha::ScanArchive(in, lha::CodePage::Cp932(), m, &endAt));
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ("a.txt", m[0].path);
    EXPECT_EQ(longName, m[1].path);
    EXPECT_EQ("z.txt", m[2].path);
    EXPECT_EQ(archive.size() - 1, endAt);

    ASSERT_EQ(ScanResult::Ok, Scan(Concat({long256, Level2Member("z.txt", "last"), Bytes{0}}), m));
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ(longName, m[0].path);

    // Such a header that does not hold together is no end marker either: the
    // archive is damaged, and nothing after it may be dropped unseen.
    Bytes broken = long256;
    broken[40] ^= 1;
    EXPECT_EQ(ScanResult::Damaged, Scan(Concat({Level2Member("a.txt", "first"), broken, Bytes{0}}), m));
    EXPECT_EQ(ScanResult::NotArchive, Scan(Concat({broken, Bytes{0}}), m));
}

TEST(ArchiveReader, PathsInTheBaseHeaderOfLevels0And1)
{
    struct Case {
        const char* what;
        Bytes member;
        std::string path;
    } cases[] = {
        {"level 1, folder in the name, no extended header", Level1Member("", "dir\\new.txt", "x"), "dir\\new.txt"},
        {"level 1, 0xFF inside the name", Level1Member("", "dir\\\xFFx.txt", "x"), "dir\\\xFFx.txt"},
        {"level 0, 0xFF inside the name", Level0Member("dir\\\xFFx.txt", "x"), "dir\\\xFFx.txt"},
        {"level 0, trail byte 0x5C", Level0Member("\x95\x5C\\\x83\x5C.txt", "x"), "\x95\x5C\\\x83\x5C.txt"},
        {"level 1, 0x02 replaces the folders of the name", Level1Member("sub", "old\\n.txt", "x"), "sub\\n.txt"},
    };
    for (const Case& c : cases) {
        std::vector<lha::ArchivedMember> m;
        ASSERT_EQ(ScanResult::Ok, Scan(Concat({c.member, Bytes{0}}), m)) << c.what;
        ASSERT_EQ(1u, m.size()) << c.what;
        EXPECT_EQ(c.path, m[0].path) << c.what;
    }
    // Two members differing only in their folder stay two members.
    std::vector<lha::ArchivedMember> m;
    ASSERT_EQ(ScanResult::Ok,
              Scan(Concat({Level1Member("", "dir\\new.txt", "x"), Level1Member("", "new.txt", "y")}), m));
    ASSERT_EQ(2u, m.size());
    const lha::CodePage cp = lha::CodePage::Cp932();
    EXPECT_NE(lha::MemberKey(cp, m[0].path), lha::MemberKey(cp, m[1].path));
}

// Level 1 keeps its extended headers between the base header and the data,
// counted in the skip size. The reader used to read up to 1 MiB of every
// member to walk them, the data included.
TEST(ArchiveReader, ReadsOnlyTheHeadersOfLevel1Members)
{
    const std::string data(300000, 'd');
    Bytes archive;
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        archive = Concat({archive, Level1Member("folder", name, data)});
    archive.push_back(0);
    CountingInput in(archive);
    std::vector<lha::ArchivedMember> m;
    ASSERT_EQ(ScanResult::Ok, lha::ScanArchive(in, lha::CodePage::Cp932(), m));
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ("folder\\c.bin", m[2].path);
    EXPECT_LT(in.bytesRead, 1000u);
}

// What each level's header says of the data, where the data is, and that it
// checks out.
TEST(ArchiveReader, DescribesTheDataOfEveryLevel)
{
    const std::string d0 = "level zero", d1 = "level one data", d2 = "level two", d3 = "three";
    const Bytes archive = Concat({Level0Member("A.TXT", d0), Level1Member("f", "b.txt", d1), Level2Member("c.txt", d2),
                                  Level3Member("d.txt", d3), Bytes{0}});
    std::vector<lha::ArchivedMember> m;
    ASSERT_EQ(ScanResult::Ok, Scan(archive, m));
    ASSERT_EQ(4u, m.size());
    const std::string data[] = {d0, d1, d2, d3};
    for (size_t i = 0; i < m.size(); ++i) {
        SCOPED_TRACE(m[i].path);
        EXPECT_EQ("-lh0-", m[i].method);
        EXPECT_EQ(data[i].size(), m[i].packedSize);
        EXPECT_EQ(data[i].size(), m[i].originalSize);
        EXPECT_TRUE(m[i].hasDataCrc);
        EXPECT_EQ(CrcOf(data[i]), m[i].dataCrc);
        EXPECT_EQ(m[i].offset + m[i].length, m[i].dataOffset + m[i].packedSize);
        EXPECT_EQ(data[i], std::string(archive.begin() + static_cast<ptrdiff_t>(m[i].dataOffset),
                                       archive.begin() + static_cast<ptrdiff_t>(m[i].dataOffset + m[i].packedSize)));
        lha::test::MemoryInput in(archive);
        EXPECT_EQ(lha::CheckResult::Ok, lha::CheckMemberData(in, m[i].dataOffset, m[i].method, m[i].packedSize,
                                                             m[i].originalSize, m[i].dataCrc));
    }
    EXPECT_EQ("-lh5-", [] {
        std::vector<lha::ArchivedMember> j;
        Scan(JlhaMember(), j);
        return j.at(0).method;
    }());
}

// LHA for OS-9/68K writes the level-2 length two bytes short; lhasa, 7-Zip
// and jlha read such headers two bytes longer. The reader took the short
// length, found the header CRC wrong and refused the archive.
TEST(ArchiveReader, Os9_68kLevel2LengthIsTwoBytesShort)
{
    const Level2 k = {.ext = {{0x01, "os9.txt"}, {0x02, std::string("dir\xFF")}}, .data = "from OS-9", .os = 'K'};
    const Bytes archive = Concat({Build(k), Level2Member("after.txt", "after"), Bytes{0}});
    std::vector<lha::ArchivedMember> m;
    ASSERT_EQ(ScanResult::Ok, Scan(archive, m));
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ("dir\\os9.txt", m[0].path);
    EXPECT_EQ(lha::GetLe16(archive.data()) + 2u, m[0].dataOffset);
    EXPECT_EQ("after.txt", m[1].path);
    for (const lha::ArchivedMember& member : m) {
        lha::test::MemoryInput in(archive);
        EXPECT_EQ(lha::CheckResult::Ok, lha::CheckMemberData(in, member.dataOffset, member.method, member.packedSize,
                                                             member.originalSize, member.dataCrc))
            << member.path;
    }
    // Only 'K' has the quirk: the same short length under another OS ID is
    // a broken header.
    Level2 w = k;
    w.os = 'W';
    Bytes shortW = Build(w);
    shortW[0] -= 2;
    lha::PutLe16(&shortW[27], 0);
    lha::PutLe16(&shortW[27], lha::Crc16Update(0, shortW.data(), lha::GetLe16(shortW.data())));
    EXPECT_NE(ScanResult::Ok, Scan(Concat({shortW, Bytes{0}}), m));
}

// Reads as zeros except where bytes are placed: an archive with a member of
// more than 4 GiB, without the gigabytes.
class SparseInput : public lha::InputFile {
public:
    explicit SparseInput(uint64_t size) : size_(size) {}
    void Place(uint64_t offset, const Bytes& bytes) { placed_[offset] = bytes; }
    lha::IoError Read(uint8_t* data, size_t size, size_t& got) override
    {
        got = static_cast<size_t>(std::min<uint64_t>(size, size_ - std::min(pos_, size_)));
        std::memset(data, 0, got);
        for (const auto& [at, bytes] : placed_) {
            const uint64_t from = std::max(at, pos_), to = std::min(at + bytes.size(), pos_ + got);
            for (uint64_t i = from; i < to; ++i)
                data[i - pos_] = bytes[i - at];
        }
        pos_ += got;
        return lha::IoError::None;
    }
    lha::IoError Seek(uint64_t offset) override
    {
        pos_ = offset;
        return lha::IoError::None;
    }
    uint64_t Size() const override { return size_; }

private:
    uint64_t size_;
    uint64_t pos_ = 0;
    std::map<uint64_t, Bytes> placed_;
};

std::string Sizes42(uint64_t packed, uint64_t original)
{
    std::string data(16, '\0');
    lha::PutLe64(reinterpret_cast<uint8_t*>(data.data()), packed);
    lha::PutLe64(reinterpret_cast<uint8_t*>(data.data() + 8), original);
    return data;
}

// Extended header 0x42 holds the sizes of members of 4 GiB or more; the base
// fields keep the low 32 bits. Read without it, the member looked 3 bytes
// long, the zeros of its data looked like the end marker, and the member
// after it was lost (an update would have written over it).
TEST(ArchiveReader, SizesOf4GiBAndMoreFrom0x42)
{
    const uint64_t huge = (uint64_t{1} << 32) + 3;  // zeros: their CRC is 0
    const Bytes after = Concat({Level2Member("after.txt", "after"), Bytes{0}});
    struct Case {
        const char* what;
        Bytes header;
    } cases[] = {
        {"level 2", Build({.ext = {{0x01, "huge.bin"}, {0x42, Sizes42(huge, huge)}}})},
        {"level 1, 0x42 widens the skip size",
         Level1Member("", "huge.bin", "", "-lh0-", {{0x42, Bytes(16)}}, static_cast<uint32_t>(huge + 19))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.header[20] == 1) {  // the level-1 builder wrote zeros into 0x42's data
            const size_t at = c.header.size() - 2 - 16;
            lha::PutLe64(&c.header[at], huge + 19);
            lha::PutLe64(&c.header[at + 8], huge);
        } else {
            lha::PutLe32(&c.header[7], 3);
            lha::PutLe32(&c.header[11], 3);
            lha::PutLe16(&c.header[27], 0);
            lha::PutLe16(&c.header[27], lha::Crc16Update(0, c.header.data(), c.header.size()));
        }
        SparseInput in(c.header.size() + huge + after.size());
        in.Place(0, c.header);
        in.Place(c.header.size() + huge, after);
        std::vector<lha::ArchivedMember> m;
        uint64_t endAt = 0;
        ASSERT_EQ(ScanResult::Ok, lha::ScanArchive(in, lha::CodePage::Cp932(), m, &endAt));
        ASSERT_EQ(2u, m.size());
        EXPECT_EQ("huge.bin", m[0].path);
        EXPECT_EQ(huge, m[0].packedSize);
        EXPECT_EQ(huge, m[0].originalSize);
        EXPECT_EQ(c.header.size(), m[0].dataOffset);
        EXPECT_EQ("after.txt", m[1].path);
        EXPECT_EQ(in.Size() - 1, endAt);
    }

    // Small sizes in 0x42 over zeros in the base fields, as some writers
    // leave them: the data is where 0x42 says.
    std::vector<lha::ArchivedMember> m;
    const Bytes zeroFields = Concat(
        {Build(
             {.ext = {{0x01, "z.txt"}, {0x42, Sizes42(5, 5)}}, .data = "small", .packedField = 0, .originalField = 0}),
         after});
    ASSERT_EQ(ScanResult::Ok, Scan(zeroFields, m));
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ(5u, m[0].packedSize);
    lha::test::MemoryInput in(zeroFields);
    EXPECT_EQ(lha::CheckResult::Ok,
              lha::CheckMemberData(in, m[0].dataOffset, m[0].method, m[0].packedSize, m[0].originalSize, m[0].dataCrc));

    // A 0x42 too short for both sizes leaves no size to trust.
    EXPECT_EQ(ScanResult::NotArchive, Scan(Build({.ext = {{0x01, "z.txt"}, {0x42, std::string(8, '\0')}}}), m));
}

// Unix writers store a symbolic link as a -lhd- member named "link|target",
// with a Unix mode that says so. Its path is the part before '|'; the reader
// used to keep the '|' and the target (levels 0 and 1) or drop the name
// (level 2).
TEST(ArchiveReader, SymbolicLinksAreNamedByTheirLinkName)
{
    const Bytes mode1 = {kUnixSymlink & 0xFF, kUnixSymlink >> 8};
    const std::pair<uint8_t, std::string> mode2 = {0x50, UnixMode(kUnixSymlink)};
    struct Case {
        const char* what;
        Bytes member;
        std::string path, target;
        bool isFolder;
    } cases[] = {
        {"level 0", Level0Member("dir\\link|..\\up\\target", "", "-lhd-", UnixArea0(kUnixSymlink)), "dir\\link",
         "..\\up\\target", false},
        {"level 0 without a Unix mode", Level0Member("link|target", "", "-lhd-"), "link", "target", false},
        {"level 1, name in the base header", Level1Member("dir", "link|target", "", "-lhd-", {{0x50, mode1}}),
         "dir\\link", "target", false},
        {"level 2, name in 0x01",
         Build({.method = "-lhd-", .ext = {{0x01, "link|target"}, {0x02, std::string("dir\xFF")}, mode2}}), "dir\\link",
         "target", false},
        {"level 2, split at the target's last separator",
         Build({.method = "-lhd-", .ext = {{0x01, "target"}, {0x02, std::string("dir\xFFlink|..\xFF")}, mode2}}),
         "dir\\link", "..\\target", false},
        // Plain folders stay as they were.
        {"level 0 folder", Level0Member("sub\\inner\\", "", "-lhd-"), "sub\\inner", "", true},
        {"level 1 folder", Level1Member("sub\xFFinner", "", "", "-lhd-"), "sub\\inner", "", true},
        {"level 2 folder", Build({.method = "-lhd-", .ext = {{0x01, ""}, {0x02, std::string("sub\xFF")}}}), "sub", "",
         true},
        // 0x7C is a trail byte in Shift-JIS: the folder "−" (81 7C) is no link.
        {"level 2 folder with a trail byte 0x7C",
         Build({.method = "-lhd-", .ext = {{0x02, std::string("\x81\x7C\xFF")}}}), "\x81\x7C", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<lha::ArchivedMember> m;
        ASSERT_EQ(ScanResult::Ok, Scan(Concat({c.member, Bytes{0}}), m));
        ASSERT_EQ(1u, m.size());
        EXPECT_EQ(c.path, m[0].path);
        EXPECT_EQ(c.target, m[0].linkTarget);
        EXPECT_EQ(c.isFolder, m[0].isFolder);
    }
}

TEST(ArchiveReader, MemberKeyIgnoresAsciiCaseOnly)
{
    const lha::CodePage cp = lha::CodePage::Cp932();
    EXPECT_EQ(lha::MemberKey(cp, "Docs\\A.TXT"), lha::MemberKey(cp, "docs\\a.txt"));
    EXPECT_NE(lha::MemberKey(cp, "\x83\x41"), lha::MemberKey(cp, "\x83\x61"));
}

}  // namespace
