#include "BitWriter.h"

#include <cstddef>

namespace lha::lh5 {

void BitWriter::Append(const BitString& bits)
{
    uint64_t wholeBytes = bits.bitCount / 8;
    if (pendingBits_ == 0) {
        bytes_.insert(bytes_.end(), bits.bytes.begin(), bits.bytes.begin() + std::ptrdiff_t(wholeBytes));
    } else {
        for (uint64_t i = 0; i < wholeBytes; ++i)
            Put(bits.bytes[i], 8);
    }
    int rest = int(bits.bitCount % 8);
    if (rest != 0)
        Put(uint32_t(bits.bytes[wholeBytes] >> (8 - rest)), rest);
}

BitString BitWriter::Finish()
{
    BitString result;
    result.bitCount = bytes_.size() * 8u + uint64_t(pendingBits_);
    if (pendingBits_ != 0)
        Put(0, 8 - pendingBits_);
    result.bytes = std::move(bytes_);
    bytes_.clear();
    pendingBits_ = 0;
    pending_ = 0;
    return result;
}

}  // namespace lha::lh5
