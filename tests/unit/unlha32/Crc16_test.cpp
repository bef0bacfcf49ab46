/*
 * Tests the CRC-16 routine three ways: a known check value, that a Crc16 object fed in uneven
 * pieces ends where one whole call does, and a bit-at-a-time reference with reflected polynomial
 * 0xA001.
 */
#include "Crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Crc16, CheckValue)
{
    const char* text = "123456789";
    // "123456789" is the usual CRC check string; 0xBB3D is its value for polynomial 0xA001 with
    // initial value 0.
    EXPECT_EQ(0xBB3D, lha::Crc16Update(0, reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}

TEST(Crc16, PiecesGiveTheSameValueAsTheWhole)
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    uint16_t whole = lha::Crc16Update(0, data.data(), data.size());
    lha::Crc16 crc;
    crc.Update(data.data(), 1);
    crc.Update(data.data() + 1, 499);
    // A zero-length update in the middle must leave the running value unchanged.
    crc.Update(data.data() + 500, 0);
    crc.Update(data.data() + 500, 500);
    EXPECT_EQ(whole, crc.Value());
}

TEST(Crc16, HundredLettersOfTheWorkedExample)
{
    std::vector<uint8_t> a(100, 'a');
    EXPECT_EQ(0xF898, lha::Crc16Update(0, a.data(), a.size()));
}

// Bit by bit, straight from the definition, against the sliced table code:
// every length around the 8-byte steps, from every alignment.
TEST(Crc16, MatchesTheBitwiseDefinition)
{
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t start = 0; start < 8; ++start) {
        for (size_t size = 0; start + size <= 40; ++size) {
            // A nonzero seed shows the initial value is carried in rather than assumed to be 0.
            unsigned expected = 0x1234;
            for (size_t i = start; i < start + size; ++i) {
                expected ^= data[i];
                for (int bit = 0; bit < 8; ++bit)
                    expected = (expected & 1) ? (expected >> 1) ^ 0xA001u : expected >> 1;
            }
            EXPECT_EQ(expected, lha::Crc16Update(0x1234, data.data() + start, size)) << start << "+" << size;
        }
    }
}

}  // namespace
