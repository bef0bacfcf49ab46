// CRC-16 as LHA uses it for member data and for level 1/2 header checks:
// polynomial 0x8005 processed bit-reversed (0xA001), initial value 0, no final
// XOR (the variant also known as CRC-16/ARC). Check value for "123456789" is
// 0xBB3D.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lha {

// Continues a CRC over more bytes; start with 0. Feeding a buffer in pieces
// gives the same value as feeding it whole.
uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t size);

// Running CRC for data that arrives in chunks.
class Crc16 {
public:
    void Update(const uint8_t* data, size_t size) { value_ = Crc16Update(value_, data, size); }
    uint16_t Value() const { return value_; }

private:
    uint16_t value_ = 0;
};

}  // namespace lha
