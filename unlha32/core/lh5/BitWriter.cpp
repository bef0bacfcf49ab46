#include "BitWriter.h"

#include <cstddef>

namespace lha::lh5 {

void BitWriter::Append(const BitString& bits)
{
    uint64_t wholeBytes = bits.bitCount / 8;
    if (pendingBits_ == 0) {
        bytes_.insert(bytes_.end(), bits.bytes.begin(), bits.bytes.begin() + std::ptrdiff_t(wholeBytes));
    } else {
        // Each byte out is the bits still pending and the top of the next
        // byte in: a segment's stream joins at any bit offset, and byte by
        // byte through Put this was 2 % of a large member's work.
        const int shift = pendingBits_;
        const size_t at = bytes_.size();
        bytes_.resize(at + size_t(wholeBytes));
        uint32_t carry = uint32_t(pending_);
        for (size_t i = 0; i < size_t(wholeBytes); ++i) {
            const uint32_t in = bits.bytes[i];
            bytes_[at + i] = uint8_t(carry << (8 - shift) | in >> shift);
            carry = in & ((1u << shift) - 1);
        }
        pending_ = carry;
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
