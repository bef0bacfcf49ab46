// Most-significant-bit-first bit output, the order of the -lh5- stream.
//
// BitWriter keeps whole bytes in a vector and at most 7 pending bits; a
// finished piece of stream is a BitString (bytes plus exact bit count, the
// last byte zero-padded), which another writer can append at any bit offset.
// That is how independently compressed segments are joined: -lh5- blocks
// carry their own tables, so a stream is just its blocks' bits end to end.
#pragma once

#include <cstdint>
#include <vector>

namespace lha::lh5 {

struct BitString {
    std::vector<uint8_t> bytes;
    uint64_t bitCount = 0;
};

class BitWriter {
public:
    // value must fit in count bits; count 0..32.
    void Put(uint32_t value, int count)
    {
        pending_ = (pending_ << count) | value;
        pendingBits_ += count;
        while (pendingBits_ >= 8) {
            pendingBits_ -= 8;
            bytes_.push_back(uint8_t(pending_ >> pendingBits_));
        }
        pending_ &= (uint64_t(1) << pendingBits_) - 1;
    }

    void Append(const BitString& bits);

    uint64_t BitCount() const { return flushedBits_ + bytes_.size() * 8u + uint64_t(pendingBits_); }

    // Hands over the whole bytes written so far; the pending bits stay.
    std::vector<uint8_t>& CompleteBytes() { return bytes_; }
    void DiscardCompleteBytes()
    {
        flushedBits_ += bytes_.size() * 8u;
        bytes_.clear();
    }

    // Ends the stream: pads the last byte with zero bits.
    BitString Finish();

private:
    std::vector<uint8_t> bytes_;
    uint64_t pending_ = 0;
    int pendingBits_ = 0;
    uint64_t flushedBits_ = 0;
};

// Same interface as BitWriter, counting only: lets one routine both price
// and write a block, so the price cannot drift from the bits.
class BitCounter {
public:
    void Put(uint32_t /*value*/, int count) { bits_ += uint64_t(count); }
    uint64_t BitCount() const { return bits_; }

private:
    uint64_t bits_ = 0;
};

}  // namespace lha::lh5
