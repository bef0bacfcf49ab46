#include "ArchiveReader.h"
#include "ByteOrder.h"
#include "Crc16.h"
#include "MemberCheck.h"
#include "MemoryFileSystem.h"

#include <gtest/gtest.h>

namespace {

using lha::ScanResult;
using Bytes = std::vector<uint8_t>;

ScanResult Scan(const Bytes& bytes, std::vector<lha::ArchivedMember>& members)
{
    lha::test::MemoryInput in(bytes);
    return lha::ScanArchive(in, lha::CodePage::Cp932(), members);
}

// The first member jlha wrote for a 30-byte a.txt (level 2, OS 0x00, header
// CRC 0x10FC), with stand-in bytes for its 25 bytes of -lh5- data.
Bytes JlhaMember()
{
    Bytes b = {0x27, 0x00, 0x2D, 0x6C, 0x68, 0x35, 0x2D, 0x19, 0x00, 0x00, 0x00, 0x1E, 0x00,
               0x00, 0x00, 0x84, 0x3F, 0x1D, 0x6B, 0x20, 0x02, 0x41, 0x61, 0x00, 0x05, 0x00,
               0x00, 0xFC, 0x10, 0x08, 0x00, 0x01, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x00, 0x00};
    b.resize(b.size() + 25, 0xAB);
    return b;
}

uint16_t CrcOf(const std::string& data)
{
    return lha::Crc16Update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

void FixChecksum(Bytes& header)
{
    unsigned sum = 0;
    for (size_t i = 2; i < header.size(); ++i)
        sum += header[i];
    header[1] = static_cast<uint8_t>(sum);
}

// Level 0: the whole path in the base header with '\' separators.
Bytes Level0Member(const std::string& path, const std::string& data)
{
    Bytes h(22, 0);
    h[0] = static_cast<uint8_t>(22 + path.size());
    std::copy_n("-lh0-", 5, h.begin() + 2);
    lha::PutLe32(&h[7], static_cast<uint32_t>(data.size()));
    lha::PutLe32(&h[11], static_cast<uint32_t>(data.size()));
    h[19] = 0x20;
    h[21] = static_cast<uint8_t>(path.size());
    h.insert(h.end(), path.begin(), path.end());
    lha::AppendLe16(h, CrcOf(data));
    FixChecksum(h);
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// Level 1: name in the base header, then extended headers (type and data
// each) counted by the skip size. An empty folder sends no 0x02 header.
Bytes Level1Member(const std::string& folder, const std::string& name, const std::string& data)
{
    Bytes h(22, 0);
    h[0] = static_cast<uint8_t>(25 + name.size());
    std::copy_n("-lh0-", 5, h.begin() + 2);
    Bytes ext;
    if (!folder.empty()) {
        ext = {0x02};
        ext.insert(ext.end(), folder.begin(), folder.end());
        ext.push_back(0xFF);
        ext.push_back(0);
        ext.push_back(0);
    }
    lha::PutLe32(&h[7], static_cast<uint32_t>(data.size() + ext.size()));
    lha::PutLe32(&h[11], static_cast<uint32_t>(data.size()));
    h[19] = 0x20;
    h[20] = 1;
    h[21] = static_cast<uint8_t>(name.size());
    h.insert(h.end(), name.begin(), name.end());
    lha::AppendLe16(h, CrcOf(data));
    h.push_back('U');
    lha::AppendLe16(h, static_cast<uint16_t>(ext.size()));
    FixChecksum(h);
    h.insert(h.end(), ext.begin(), ext.end());
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// Level 2 with a header CRC (0x00) and a name (0x01). A name of 222 bytes
// makes the header 256 bytes long: it starts 00 01.
Bytes Level2Member(const std::string& name, const std::string& data)
{
    Bytes h(24, 0);
    std::copy_n("-lh0-", 5, h.begin() + 2);
    lha::PutLe32(&h[7], static_cast<uint32_t>(data.size()));
    lha::PutLe32(&h[11], static_cast<uint32_t>(data.size()));
    lha::PutLe32(&h[15], 1700000000);
    h[19] = 0x20;
    h[20] = 2;
    lha::PutLe16(&h[21], CrcOf(data));
    h[23] = 'W';
    lha::AppendLe16(h, 5);
    h.insert(h.end(), {0x00, 0, 0});  // the CRC, at offset 27
    lha::AppendLe16(h, static_cast<uint16_t>(name.size() + 3));
    h.push_back(0x01);
    h.insert(h.end(), name.begin(), name.end());
    lha::AppendLe16(h, 0);
    lha::PutLe16(&h[0], static_cast<uint16_t>(h.size()));
    lha::PutLe16(&h[27], lha::Crc16Update(0, h.data(), h.size()));
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// Level 3: a 32-bit header length at 24, 32-bit sizes in the chain.
Bytes Level3Member(const std::string& name, const std::string& data)
{
    Bytes h(32, 0);
    lha::PutLe16(&h[0], 4);
    std::copy_n("-lh0-", 5, h.begin() + 2);
    lha::PutLe32(&h[7], static_cast<uint32_t>(data.size()));
    lha::PutLe32(&h[11], static_cast<uint32_t>(data.size()));
    h[19] = 0x20;
    h[20] = 3;
    lha::PutLe16(&h[21], CrcOf(data));
    h[23] = 'U';
    lha::PutLe32(&h[24], static_cast<uint32_t>(32 + name.size() + 5));
    lha::PutLe32(&h[28], static_cast<uint32_t>(name.size() + 5));
    h.push_back(0x01);
    h.insert(h.end(), name.begin(), name.end());
    h.insert(h.end(), 4, 0);
    h.insert(h.end(), data.begin(), data.end());
    return h;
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

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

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

TEST(ArchiveReader, MemberKeyIgnoresAsciiCaseOnly)
{
    const lha::CodePage cp = lha::CodePage::Cp932();
    EXPECT_EQ(lha::MemberKey(cp, "Docs\\A.TXT"), lha::MemberKey(cp, "docs\\a.txt"));
    EXPECT_NE(lha::MemberKey(cp, "\x83\x41"), lha::MemberKey(cp, "\x83\x61"));
}

}  // namespace
