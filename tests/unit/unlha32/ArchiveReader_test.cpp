#include "ArchiveReader.h"
#include "ByteOrder.h"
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
    Bytes b = {0x27, 0x00, 0x2D, 0x6C, 0x68, 0x35, 0x2D, 0x19, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00,
               0x00, 0x84, 0x3F, 0x1D, 0x6B, 0x20, 0x02, 0x41, 0x61, 0x00, 0x05, 0x00, 0x00, 0xFC,
               0x10, 0x08, 0x00, 0x01, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x00, 0x00};
    b.resize(b.size() + 25, 0xAB);
    return b;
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
    h.push_back(0);
    h.push_back(0);  // data CRC, not checked by the reader
    FixChecksum(h);
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// Level 1: name in the base header, folder in an extended header counted by
// the skip size.
Bytes Level1Member(const std::string& folder, const std::string& name, const std::string& data)
{
    Bytes h(22, 0);
    h[0] = static_cast<uint8_t>(25 + name.size());
    std::copy_n("-lh0-", 5, h.begin() + 2);
    Bytes ext = {0x02};
    ext.insert(ext.end(), folder.begin(), folder.end());
    ext.push_back(0xFF);
    ext.push_back(0);
    ext.push_back(0);
    lha::PutLe32(&h[7], static_cast<uint32_t>(data.size() + ext.size()));
    lha::PutLe32(&h[11], static_cast<uint32_t>(data.size()));
    h[19] = 0x20;
    h[20] = 1;
    h[21] = static_cast<uint8_t>(name.size());
    h.insert(h.end(), name.begin(), name.end());
    h.insert(h.end(), {0, 0, 'U'});
    lha::AppendLe16(h, static_cast<uint16_t>(ext.size()));
    FixChecksum(h);
    h.insert(h.end(), ext.begin(), ext.end());
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(ArchiveReader, ReadsMembersOfEveryLevelFromOtherWriters)
{
    Bytes archive = Concat({JlhaMember(), Level0Member("DIR\\\x95\x5C.TXT", "abc"),
                            Level1Member("Sub", "b.txt", "hello"), Bytes{0}});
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
        {"zip", {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ScanResult::NotArchive},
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

TEST(ArchiveReader, MemberKeyIgnoresAsciiCaseOnly)
{
    const lha::CodePage cp = lha::CodePage::Cp932();
    EXPECT_EQ(lha::MemberKey(cp, "Docs\\A.TXT"), lha::MemberKey(cp, "docs\\a.txt"));
    EXPECT_NE(lha::MemberKey(cp, "\x83\x41"), lha::MemberKey(cp, "\x83\x61"));
}

}  // namespace
