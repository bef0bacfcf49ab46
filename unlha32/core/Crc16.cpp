#include "Crc16.h"

#include <array>

namespace lha {
namespace {

constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
        table[i] = static_cast<uint16_t>(r);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t size)
{
    // Byte-at-a-time table lookup: the CRC runs alongside file reading and
    // compression, both far slower, so a sliced variant would not show.
    unsigned value = crc;
    for (size_t i = 0; i < size; ++i)
        value = kTable[(value ^ data[i]) & 0xFFu] ^ (value >> 8);
    return static_cast<uint16_t>(value);
}

}  // namespace lha
