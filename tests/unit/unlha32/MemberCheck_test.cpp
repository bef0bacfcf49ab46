/*
 * Tests CheckMemberData, which reads a member's packed bytes from an input at a given offset,
 * checks them by method name, and reports Ok or the kind of fault: CRC or size mismatch, damage,
 * unknown method, failed read or stop. Stored (-lh0-) cases cut their data from a small buffer
 * with four junk bytes ahead and a zero behind. Compressed cases encode text with Lh5Encoder into
 * a VectorSink and place the result after seven header bytes. FailingInput wraps a MemoryInput so
 * reads fail after a byte count, which keeps read errors apart from damage. The stop test counts
 * how often the stop callback is asked.
 */
#include "Crc16.h"
#include "Lh5Encoder.h"
#include "MemberCheck.h"
#include "MemoryFileSystem.h"
#include "lh5/Lh5Inputs.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using lha::CheckResult;
using Bytes = std::vector<uint8_t>;

// CRC-16 of a string's bytes, started from 0 as the tests do for every expected CRC.
uint16_t CrcOf(const std::string& s)
{
    return lha::Crc16Update(0, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Fails every read after the first failAfter bytes, as a disk with a bad
// sector would.
class FailingInput : public lha::InputFile {
public:
    FailingInput(Bytes data, size_t failAfter) : inner_(std::move(data)), left_(failAfter) {}
    lha::IoError Read(uint8_t* data, size_t size, size_t& got) override
    {
        // Once the budget is spent every later read fails, even one asking for zero bytes.
        if (left_ == 0)
            return lha::IoError::Other;
        // Reads are capped at what is left, so the read that reaches the limit still succeeds
        // short. With failAfter 5000 and 4096-byte reads, the first gets 4096, the second 904, and
        // the third fails.
        lha::IoError e = inner_.Read(data, std::min(size, left_), got);
        left_ -= got;
        return e;
    }
    // Seeking costs nothing from the budget; only bytes read count.
    lha::IoError Seek(uint64_t offset) override { return inner_.Seek(offset); }
    uint64_t Size() const override { return inner_.Size(); }

private:
    lha::test::MemoryInput inner_;
    size_t left_;
};

TEST(MemberCheck, StoredData)
{
    const std::string data = "stored member data";
    Bytes file = {'j', 'u', 'n', 'k'};
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0);
    const uint16_t crc = CrcOf(data);
    const uint64_t n = data.size();
    // Offset 3 takes in 'k' and drops the last data byte, so the CRC differs. A packed size of n+2
    // from offset 4 needs one byte more than the data plus the trailing zero, so that read runs
    // out and the member is damaged.
    struct Case {
        const char* what;
        uint64_t offset, packed, original;
        uint16_t crc;
        CheckResult expected;
    } cases[] = {
        {"intact", 4, n, n, crc, CheckResult::Ok},
        {"other CRC", 4, n, n, uint16_t(crc ^ 1), CheckResult::CrcMismatch},
        {"one byte shifted", 3, n, n, crc, CheckResult::CrcMismatch},
        {"sizes differ", 4, n, n + 1, crc, CheckResult::SizeMismatch},
        {"runs past the file", 4, n + 2, n + 2, crc, CheckResult::Damaged},
        {"empty", 0, 0, 0, 0, CheckResult::Ok},
    };
    for (const Case& c : cases) {
        lha::test::MemoryInput in(file);
        EXPECT_EQ(c.expected, lha::CheckMemberData(in, c.offset, "-lh0-", c.packed, c.original, c.crc)) << c.what;
    }
}

// Collects the encoder's output in order, so it can be placed into a file buffer.
class VectorSink : public lha::ByteSink {
public:
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    Bytes bytes;
};

TEST(MemberCheck, CompressedData)
{
    const Bytes original = lha::testdata::TextLike(100000, 1);
    VectorSink packed;
    lha::Lh5Encoder encoder(packed, UINT64_MAX);
    ASSERT_TRUE(encoder.Add(original.data(), original.size()) && encoder.Finish());
    Bytes file(7, 'h');  // stands for the header
    file.insert(file.end(), packed.bytes.begin(), packed.bytes.end());
    file.push_back(0);  // the end marker
    const uint16_t crc = lha::Crc16Update(0, original.data(), original.size());
    const uint64_t p = packed.bytes.size(), n = original.size();
    // A packed size one more takes in the trailing zero and must be a size mismatch. One less, or
    // a file cut two bytes short, ends the stream early and must be damage.
    struct Case {
        const char* what;
        Bytes file;
        uint64_t packed, original;
        uint16_t crc;
        CheckResult expected;
    } cases[] = {
        {"intact", file, p, n, crc, CheckResult::Ok},
        {"other CRC", file, p, n, uint16_t(crc + 1), CheckResult::CrcMismatch},
        {"original size one less", file, p, n - 1, crc, CheckResult::SizeMismatch},
        {"packed size one more", file, p + 1, n, crc, CheckResult::SizeMismatch},
        {"packed size one less", file, p - 1, n, crc, CheckResult::Damaged},
        {"file ends inside", Bytes(file.begin(), file.end() - 2), p, n, crc, CheckResult::Damaged},
    };
    for (const Case& c : cases) {
        lha::test::MemoryInput in(c.file);
        EXPECT_EQ(c.expected, lha::CheckMemberData(in, 7, "-lh5-", c.packed, c.original, c.crc)) << c.what;
    }
    // Reads fail after 5000 bytes from offset 7; the result must be ReadFailed, not Damaged.
    FailingInput failing(file, 5000);
    EXPECT_EQ(CheckResult::ReadFailed, lha::CheckMemberData(failing, 7, "-lh5-", p, n, crc));
}

TEST(MemberCheck, FoldersPassAndUnknownMethodsAreNamed)
{
    lha::test::MemoryInput in(Bytes{});
    EXPECT_EQ(CheckResult::Ok, lha::CheckMemberData(in, 0, "-lhd-", 0, 0, 0));
    EXPECT_EQ(CheckResult::UnknownMethod, lha::CheckMemberData(in, 0, "-lzs-", 0, 0, 0));
    EXPECT_EQ(CheckResult::UnknownMethod, lha::CheckMemberData(in, 0, "-lh1-", 0, 0, 0));
    EXPECT_EQ(CheckResult::UnknownMethod, lha::CheckMemberData(in, 0, "-pm2-", 0, 0, 0));
    // The method name must match whole: without its closing dash even -lh0 is unknown.
    EXPECT_EQ(CheckResult::UnknownMethod, lha::CheckMemberData(in, 0, "-lh0", 0, 0, 0));
    // The wider windows are decoded: an empty stream is damaged, not unknown.
    for (const char* method : {"-lh4-", "-lh6-", "-lh7-"})
        EXPECT_EQ(CheckResult::Damaged, lha::CheckMemberData(in, 0, method, 0, 1, 0)) << method;
}

TEST(MemberCheck, StopEndsTheCheckBetweenReads)
{
    // A stop that comes once part of the data was read ends the check there,
    // stored or compressed; one that never comes changes nothing.
    const Bytes original = lha::testdata::TextLike(300000, 2);
    VectorSink packed;
    lha::Lh5Encoder encoder(packed, UINT64_MAX);
    ASSERT_TRUE(encoder.Add(original.data(), original.size()) && encoder.Finish());
    const uint16_t crc = lha::Crc16Update(0, original.data(), original.size());
    struct Case {
        const char* method;
        const Bytes& data;
    } cases[] = {{"-lh0-", original}, {"-lh5-", packed.bytes}};
    for (const Case& c : cases) {
        int asked = 0;
        // Answers true on its second call. asked must end at exactly 2, so the check stops at the
        // first true answer and asks no more.
        const std::function<bool()> stopAtSecond = [&asked] { return ++asked >= 2; };
        lha::test::MemoryInput in(c.data);
        EXPECT_EQ(CheckResult::Stopped,
                  lha::CheckMemberData(in, 0, c.method, c.data.size(), original.size(), crc, stopAtSecond))
            << c.method;
        EXPECT_EQ(2, asked) << c.method;
        const std::function<bool()> never = [] { return false; };
        lha::test::MemoryInput again(c.data);
        EXPECT_EQ(CheckResult::Ok, lha::CheckMemberData(again, 0, c.method, c.data.size(), original.size(), crc, never))
            << c.method;
    }
}

TEST(MemberCheck, ReadErrorIsNotDamage)
{
    const std::string data(200000, 'r');
    // The first 100000 of 200000 bytes read fine and then reads fail, which must be ReadFailed
    // rather than a CRC mismatch or damage.
    FailingInput in(Bytes(data.begin(), data.end()), 100000);
    EXPECT_EQ(CheckResult::ReadFailed, lha::CheckMemberData(in, 0, "-lh0-", data.size(), data.size(), CrcOf(data)));
}

}  // namespace
