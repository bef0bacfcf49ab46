#include "ArchiveHeader.h"
#include "ArchiveListing.h"
#include "ByteOrder.h"
#include "Crc16.h"

#include <gtest/gtest.h>

namespace {

using lha::MemberHeader;

// Folder 資料, file 表.txt (95 5C: a trail byte equal to '\'), 100 bytes of
// 'a' packed to 10 bytes: a header checked byte for byte against a real one.
TEST(ArchiveHeader, WorkedExampleByteForByte)
{
    MemberHeader h;
    h.method = lha::kMethodLh5;
    h.packedSize = 10;
    h.originalSize = 100;
    h.unixTime = 1700000000;
    h.dataCrc = 0xF898;
    h.attributes = 0x20;
    h.folders = {"\x8E\x91\x97\xBF"};
    h.name = "\x95\x5C.txt";
    std::vector<uint8_t> out;
    ASSERT_EQ(lha::HeaderProblem::None, lha::BuildLevel2Header(h, out));
    const std::vector<uint8_t> expected = {
        0x35, 0x00, 0x2D, 0x6C, 0x68, 0x35, 0x2D, 0x0A, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0xF1, 0x53,
        0x65, 0x20, 0x02, 0x98, 0xF8, 0x57, 0x05, 0x00, 0x00, 0xF0, 0xAF, 0x09, 0x00, 0x01, 0x95, 0x5C, 0x2E, 0x74,
        0x78, 0x74, 0x08, 0x00, 0x02, 0x8E, 0x91, 0x97, 0xBF, 0xFF, 0x05, 0x00, 0x40, 0x20, 0x00, 0x00, 0x00};
    EXPECT_EQ(expected, out);
}

uint16_t HeaderCrcOf(std::vector<uint8_t> header)
{
    header[27] = header[28] = 0;
    return lha::Crc16Update(0, header.data(), header.size());
}

// A total length ending in 0x00 would start the header with the end marker;
// the CRC header grows by one byte instead, and the chain stays valid.
TEST(ArchiveHeader, LengthEndingInZeroGrowsTheCrcHeader)
{
    MemberHeader h;
    h.attributes = 0x20;
    h.name = std::string(217, 'n');  // 26 + 5 + 220 + 5 = 256
    std::vector<uint8_t> out;
    ASSERT_EQ(lha::HeaderProblem::None, lha::BuildLevel2Header(h, out));
    ASSERT_EQ(257u, out.size());
    EXPECT_EQ(0x01, out[0]);
    EXPECT_EQ(0x01, out[1]);
    EXPECT_EQ(6, lha::GetLe16(&out[24]));  // 0x00 header: type, CRC, extra byte, next size
    EXPECT_EQ(lha::GetLe16(&out[27]), HeaderCrcOf(out));

    // One byte shorter needs nothing special.
    h.name.pop_back();
    ASSERT_EQ(lha::HeaderProblem::None, lha::BuildLevel2Header(h, out));
    EXPECT_EQ(255u, out.size());
    EXPECT_EQ(5, lha::GetLe16(&out[24]));
}

TEST(ArchiveHeader, FolderEntryHasPathAndNoName)
{
    MemberHeader h;
    h.method = lha::kMethodFolder;
    h.folders = {"Docs", "Sub"};
    h.fileTimes = lha::FileTimes{1, 2, 3};
    std::vector<uint8_t> out;
    ASSERT_EQ(lha::HeaderProblem::None, lha::BuildLevel2Header(h, out));
    // 0x00, 0x02 "Docs\xFFSub\xFF", 0x41.
    EXPECT_EQ(26u + 5 + 12 + 27, out.size());
    EXPECT_EQ(0x02, out[31]);
    EXPECT_EQ(std::string("Docs\xFFSub\xFF"), std::string(out.begin() + 32, out.begin() + 41));
    EXPECT_EQ(0x41, out[43]);
    EXPECT_EQ(2u, lha::GetLe64(&out[44 + 8]));  // last write second
    EXPECT_EQ(lha::GetLe16(&out[27]), HeaderCrcOf(out));
}

TEST(ArchiveHeader, RefusesWhatNoReaderCouldTakeBack)
{
    std::vector<uint8_t> out;
    struct Case {
        std::vector<std::string> folders;
        std::string name;
        lha::HeaderProblem expected;
    } cases[] = {
        {{".."}, "a.txt", lha::HeaderProblem::BadComponent},        {{"."}, "a.txt", lha::HeaderProblem::BadComponent},
        {{""}, "a.txt", lha::HeaderProblem::BadComponent},          {{}, "a\xFF.txt", lha::HeaderProblem::BadComponent},
        {{}, std::string(65510, 'x'), lha::HeaderProblem::TooLong},
    };
    for (const Case& c : cases) {
        MemberHeader h;
        h.folders = c.folders;
        h.name = c.name;
        EXPECT_EQ(c.expected, lha::BuildLevel2Header(h, out)) << c.name.substr(0, 10);
    }
    MemberHeader h;
    h.method = "-lh5";
    EXPECT_EQ(lha::HeaderProblem::BadMethod, lha::BuildLevel2Header(h, out));
}

TEST(ArchiveHeader, UnixTimeFromFileTime)
{
    EXPECT_EQ(0u, lha::UnixTimeFromFileTime(0));
    EXPECT_EQ(0u, lha::UnixTimeFromFileTime(116444736000000000ull));
    EXPECT_EQ(1700000000u, lha::UnixTimeFromFileTime(116444736000000000ull + 17000000000000000ull + 9999999));
    EXPECT_EQ(0xFFFFFFFFu, lha::UnixTimeFromFileTime(UINT64_MAX));
}

}  // namespace
