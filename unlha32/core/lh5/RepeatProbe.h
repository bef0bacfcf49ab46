// A quick look at whether a piece of input repeats itself at all, taken before
// the match finder and the parser spend their time on it.
//
// Already-compressed data (archives, images, media) and random bytes are common
// in real folders. The near-optimal parse finds next to nothing in them and
// the member ends up stored, yet finding matches and parsing cost as much as on
// text. When the probe finds almost no 3-byte repeats in a chunk, the chunk is
// sent as literals only: their Huffman code still takes whatever order-0 gain
// there is (base64, say), and what is lost are the few matches the probe did
// not count, worth less than a percent of such a chunk.
//
// The probe hashes the 3 bytes at every position of the chunk (and of up to
// one window of bytes before it, so that a repeat of recent data counts) into
// a table of last positions and counts the positions whose 3 bytes equal
// those at the position the table remembers: the shortest match there is.
// Collisions only hide repeats, never invent them. Cost: a few instructions
// per byte. Random bytes give about one chance repeat per 2,000 positions
// (a window of 8,192 against 2^24 values); tables and text give thousands per
// chunk. (Counting 4-byte repeats instead missed a locale table whose rows
// repeat in 3 bytes only: 7% larger.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lha::lh5 {

class RepeatProbe {
public:
    static constexpr int kHashBits = 14;

    // Counts the positions of [start, end) of data whose next 3 bytes occurred
    // at a recent position, looking back to lookBack (<= start). Positions with
    // fewer than 4 bytes before end are not counted (one more byte is read).
    size_t CountRepeats(const uint8_t* data, size_t lookBack, size_t start, size_t end)
    {
        // The table keeps positions numbered from offset_, which moves past
        // the last call's numbers, so what earlier calls left counts as
        // empty: clearing its 64 KiB on every call took 2% of the time on
        // small files. Once the numbers near their limit it is cleared.
        if (end >= kNumberLimit - offset_) {
            last_.fill(0);
            offset_ = 1;
        }
        const uint32_t first = offset_ + uint32_t(lookBack);  // the lowest number of this call
        size_t repeats = 0;
        for (size_t pos = lookBack; pos + 4 <= end; ++pos) {
            uint32_t bytes;
            std::memcpy(&bytes, data + pos, 4);
            bytes &= kThreeBytes;
            uint32_t& slot = last_[(bytes * 0x9E3779B1u) >> (32 - kHashBits)];
            if (pos >= start && slot >= first) {
                uint32_t seen;
                std::memcpy(&seen, data + (slot - offset_), 4);
                repeats += (seen & kThreeBytes) == bytes;
            }
            slot = offset_ + uint32_t(pos);
        }
        offset_ += uint32_t(end);
        return repeats;
    }

private:
    static constexpr uint32_t kNumberLimit = UINT32_MAX / 2;
    // Three consecutive bytes of the four loaded (the first three on a
    // little-endian machine, the last three on a big-endian one).
    static constexpr uint32_t kThreeBytes = 0x00FFFFFF;
    uint32_t offset_ = kNumberLimit;  // the first call clears the table
    std::array<uint32_t, size_t(1) << kHashBits> last_{};
};

}  // namespace lha::lh5
