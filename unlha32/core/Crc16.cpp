#include "Crc16.h"

#include <array>

namespace lha {
namespace {

// kTables[0] is the classic byte table; kTables[k][b] is the CRC of byte b
// followed by k zero bytes. Eight bytes then take eight independent lookups
// instead of a chain of eight dependent ones.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeTables()
{
    std::array<std::array<uint16_t, 256>, 8> tables{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
        tables[0][i] = static_cast<uint16_t>(r);
    }
    for (size_t k = 1; k < tables.size(); ++k)
        for (unsigned i = 0; i < 256; ++i) {
            unsigned prev = tables[k - 1][i];
            tables[k][i] = static_cast<uint16_t>(tables[0][prev & 0xFFu] ^ (prev >> 8));
        }
    return tables;
}

constexpr std::array<std::array<uint16_t, 256>, 8> kTables = MakeTables();

}  // namespace

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t size)
{
    // Sliced by eight: every member the library writes is decoded again and
    // its CRC computed, and byte at a time that took as long as the decoding.
    unsigned value = crc;
    for (; size >= 8; size -= 8, data += 8) {
        value = kTables[7][(value ^ data[0]) & 0xFFu] ^ kTables[6][((value >> 8) ^ data[1]) & 0xFFu] ^
                kTables[5][data[2]] ^ kTables[4][data[3]] ^ kTables[3][data[4]] ^ kTables[2][data[5]] ^
                kTables[1][data[6]] ^ kTables[0][data[7]];
    }
    for (; size > 0; --size, ++data)
        value = kTables[0][(value ^ *data) & 0xFFu] ^ (value >> 8);
    return static_cast<uint16_t>(value);
}

}  // namespace lha
