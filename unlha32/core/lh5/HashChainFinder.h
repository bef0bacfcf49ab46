// Hash-chain match finder for a sliding window, with the interface of the
// binary tree (MatchFinder.h); the finder of the larger windows.
//
// Why chains there: inserting a position into a tree walks it as far as a
// search does, and a tree of a 64 KiB window (1 MiB of links) spills out of
// the caches, so every position pays a walk of cache misses. A chain link
// costs one store: positions inside long matches are then nearly free, and a
// walk of a few nodes is enough, since the larger window already holds most
// of what a deep search would find. (On -lh5-'s 8 KiB window the tree stays
// in the cache and finds matches a short chain misses; it stays there.)
//
// Three tables of last positions:
//  * one slot per hash of the first 3 bytes and one per hash of the first 4
//    (the latest position only): a short match pays only when it is near,
//    and the nearest one is all the parser needs of those;
//  * chains linking the positions whose first kChainBytes bytes hash alike,
//    newest first, of which a walk visits at most maxDepth. Hashing more bytes
//    than a short match needs keeps the frequent short strings (" the") out
//    of each other's chains, so a short walk reaches the long matches.
//
// Invariants:
//  * Candidates farther back than Window (or 65,535, the largest distance a
//    Match holds) are never reported. A chain slot is overwritten only by the
//    position Window bytes later, after that position's own walk, and no later
//    walk reaches that far back.
//  * The matches reported for a position have strictly increasing lengths,
//    each with the nearest distance among the candidates visited, and never
//    exceed maxLength (which the caller sets so that no match runs past its
//    data).
//  * Only the data decides what is reported: the tables are filled in
//    position order, whatever thread runs the finder.
#pragma once

#include "MatchFinder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lha::lh5 {

template <uint32_t Window>
class HashChainMatchFinder {
public:
    static constexpr uint32_t kChainBytes = 6;
    static constexpr int kChainHashBits = 16;
    static constexpr int kNearHashBits = 14;

    HashChainMatchFinder()
        : heads_(new int32_t[size_t(1) << kChainHashBits]),
          near3_(new int32_t[size_t(1) << kNearHashBits]),
          near4_(new int32_t[size_t(1) << kNearHashBits]),
          chain_(new int32_t[Window])
    {
    }

    // Starts over on a new buffer (of size bytes, as the tree's Reset);
    // positions count from its first byte. The buffer must stay readable for
    // 8 bytes past every maxLength given.
    void Reset(const uint8_t* buffer, size_t /*size*/)
    {
        buffer_ = buffer;
        std::fill_n(heads_.get(), size_t(1) << kChainHashBits, kNone);
        std::fill_n(near3_.get(), size_t(1) << kNearHashBits, kNone);
        std::fill_n(near4_.get(), size_t(1) << kNearHashBits, kNone);
    }

    // As BinaryTreeMatchFinder::FindRange: the matches of position start + i
    // go to out[begin[i] .. begin[i + 1]), at most MaxReported(maxDepth) per
    // position; a match of niceLength (or to the end of the data) makes the
    // positions it covers inserted only, with no matches.
    uint32_t FindRange(size_t start, size_t end, size_t size, uint32_t maxMatch, uint32_t niceLength, uint32_t maxDepth,
                       Match* out, uint32_t* begin)
    {
        return FindInRange(
            start, end, size, maxMatch, niceLength, out, begin,
            [&](size_t pos, uint32_t maxLength, Match* matches) {
                return Search(int32_t(pos), maxLength, niceLength, maxDepth, matches);
            },
            [&](size_t pos) { Insert(pos, size); });
    }

    // Inserts pos of data ending at size without searching (dictionary
    // bytes); the knobs are the tree's, which needs them to insert.
    void Skip(size_t pos, size_t size, uint32_t, uint32_t, uint32_t) { Insert(pos, size); }

    // The most matches one position can get: one per slot, then one per node.
    static constexpr uint32_t MaxReported(uint32_t maxDepth) { return maxDepth + 2; }

private:
    static constexpr int32_t kNone = INT32_MIN / 2;
    static constexpr uint32_t kSlotMask = Window - 1;
    static constexpr uint32_t kMaxDistance = Window < 65535 ? Window : 65535;
    static_assert((Window & (Window - 1)) == 0, "window must be a power of two");
    static_assert(kChainBytes > 4 && kChainBytes <= 8);

    static uint32_t Load32(const uint8_t* p)
    {
        uint32_t v;
        __builtin_memcpy(&v, p, 4);
        return v;
    }
    // Each reads 4 or 8 bytes, past the hashed ones within the buffer's slack.
    static uint32_t Near3Hash(const uint8_t* p)
    {
        return ((Load32(p) & 0xFFFFFFu) * 0x9E3779B1u) >> (32 - kNearHashBits);
    }
    static uint32_t Near4Hash(const uint8_t* p) { return (Load32(p) * 0x9E3779B1u) >> (32 - kNearHashBits); }
    static uint32_t ChainHash(const uint8_t* p)
    {
        uint64_t v;
        __builtin_memcpy(&v, p, 8);
        v <<= 8 * (8 - kChainBytes);  // the first kChainBytes bytes on a little-endian machine
        return uint32_t((v * 0x9E3779B97F4A7C15ull) >> (64 - kChainHashBits));
    }

    void Insert(size_t pos, size_t size)
    {
        const size_t ahead = size - pos;
        if (ahead < kMinMatch)
            return;
        const uint8_t* const in = buffer_ + pos;
        near3_[Near3Hash(in)] = int32_t(pos);
        if (ahead < 4)
            return;
        near4_[Near4Hash(in)] = int32_t(pos);
        if (ahead < kChainBytes)
            return;
        int32_t& head = heads_[ChainHash(in)];
        chain_[uint32_t(pos) & kSlotMask] = head;
        head = int32_t(pos);
    }

    // Inserts pos and writes its matches (ascending length) to out; returns
    // how many.
    uint32_t Search(int32_t pos, uint32_t maxLength, uint32_t niceLength, uint32_t maxDepth, Match* out)
    {
        const uint8_t* const in = buffer_ + pos;
        if (niceLength > maxLength)
            niceLength = maxLength;
        Match* next = out;
        uint32_t best = kMinMatch - 1;
        // Tries the candidate `distance` back; false once niceLength is reached.
        auto consider = [&](uint32_t distance) {
            const uint32_t len = CommonLength(in - distance, in, 0, maxLength);
            if (len > best) {
                *next++ = Match{uint16_t(len), uint16_t(distance)};
                best = len;
            }
            return best < niceLength;
        };

        int32_t& near3 = near3_[Near3Hash(in)];
        const uint32_t near3Distance = uint32_t(pos - near3);
        near3 = pos;
        bool more = near3Distance > kMaxDistance || consider(near3Distance);
        if (maxLength < 4)
            return uint32_t(next - out);
        int32_t& near4 = near4_[Near4Hash(in)];
        const uint32_t near4Distance = uint32_t(pos - near4);
        near4 = pos;
        if (more && near4Distance != near3Distance && near4Distance <= kMaxDistance)
            more = consider(near4Distance);
        if (maxLength < kChainBytes)
            return uint32_t(next - out);

        // pos joins its chain after the walk: its slot still links the
        // position a window back, which the walk may yet visit.
        int32_t& head = heads_[ChainHash(in)];
        const int32_t first = head;
        int32_t cur = first;
        int32_t* const chain = chain_.get();
        for (uint32_t depth = more ? maxDepth : 0; depth != 0; --depth) {
            const uint32_t distance = uint32_t(pos - cur);
            if (distance > kMaxDistance)
                break;
            // A candidate that beats best agrees on the 4 bytes that end at
            // index best (best < niceLength <= maxLength: all readable).
            const uint32_t probe = best > 3 ? best - 3 : 0;
            if (Load32(in - distance + probe) == Load32(in + probe) && !consider(distance))
                break;
            cur = chain[uint32_t(cur) & kSlotMask];
        }
        chain[uint32_t(pos) & kSlotMask] = first;
        head = pos;
        return uint32_t(next - out);
    }

    const uint8_t* buffer_ = nullptr;
    std::unique_ptr<int32_t[]> heads_;
    std::unique_ptr<int32_t[]> near3_;
    std::unique_ptr<int32_t[]> near4_;
    std::unique_ptr<int32_t[]> chain_;
};

}  // namespace lha::lh5
