// Binary-tree match finder for a sliding window.
//
// Every position p that has at least kMinMatch bytes ahead is inserted into a
// binary search tree keyed by the bytes starting at p. There is one tree per
// hash of the first three bytes; a hash collision only puts unrelated strings
// into the same tree, which stays correctly ordered because nodes are compared
// on their bytes, never on the hash.
//
// Inserting p walks from the root (the most recent position with that hash)
// towards the leaves. Every node visited is a candidate, and the walk keeps
// the invariant of the classic algorithm: all nodes in the left pending
// subtree compare below the new string, all in the right above it, and the
// common prefix with either side is at least the smaller of the two best
// lengths seen on that side, so comparisons resume at that length instead of
// byte 0. The new node becomes the root, and the visited nodes are re-hung
// beneath it, which keeps recent (close) positions near the top.
//
// Invariants:
//  * Candidates farther than Window bytes behind p (or than 65,535, the
//    largest distance a Match holds) are treated as absent; the
//    node arrays hold 2 * Window slots so that a node exactly Window bytes back
//    has not been overwritten yet.
//  * The matches reported for p have strictly increasing lengths (so at most
//    maxDepth of them), each with the distance of the first node that reached
//    it, usually the closest, and never exceed maxLength (which the caller sets
//    so that no match runs past its data).
//  * The walk stops after maxDepth nodes or once a match reaches niceLength;
//    in the latter case the subtrees of that node are adopted whole (the strings
//    are equal up to niceLength, so the order is right as far as it is known).
//
// Why a tree rather than hash chains: the near-optimal parser wants every
// useful (length, distance) pair at every position, and a tree yields them in
// one walk with few wasted comparisons; with chains, long runs of similar
// strings cost a full chain walk per position.
#pragma once

#include "Lh5Format.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>  // one mask per 16 compared bytes
#endif

namespace lha::lh5 {

struct Match {
    uint16_t length;
    uint16_t distance;
};

// How many bytes a and b have in common from start on, at most limit (which
// both must be readable to).
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t start, uint32_t limit)
{
    uint32_t len = start;
    // Sixteen bytes a step while the limit allows: long equal runs are
    // common (repeated records, the inside of long matches).
#if defined(__SSE2__)
    while (len + 16 <= limit) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + len));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + len));
        const uint32_t differ = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
        if (differ != 0)
            return len + uint32_t(__builtin_ctz(differ));
        len += 16;
    }
#else
    using Bytes = uint8_t __attribute__((vector_size(16)));
    while (len + 16 <= limit) {
        Bytes x, y;
        __builtin_memcpy(&x, a + len, 16);
        __builtin_memcpy(&y, b + len, 16);
        Bytes same = x == y;
        uint64_t low, high;
        __builtin_memcpy(&low, &same, 8);
        __builtin_memcpy(&high, reinterpret_cast<const uint8_t*>(&same) + 8, 8);
        if (~low != 0)
            return len + uint32_t(__builtin_ctzll(~low) >> 3);
        if (~high != 0)
            return len + 8 + uint32_t(__builtin_ctzll(~high) >> 3);
        len += 16;
    }
#endif
    while (len + 8 <= limit) {
        uint64_t x, y;
        __builtin_memcpy(&x, a + len, 8);
        __builtin_memcpy(&y, b + len, 8);
        uint64_t diff = x ^ y;
        if (diff != 0)
            return len + uint32_t(__builtin_ctzll(diff) >> 3);
        len += 8;
    }
    while (len < limit && a[len] == b[len])
        ++len;
    return len;
}

// The walk both finders make over a range of positions: each position of
// data ending at size is searched (search(pos, maxLength, out) writes its
// matches and returns how many) until a match reaches niceLength or the end
// of what may match; the positions that match covers inside the range are
// then only inserted (insertOnly(pos)) and get no matches. The matches of
// position start + i go to out[begin[i] .. begin[i + 1]). Returns the number
// of matches.
template <typename Search, typename InsertOnly>
inline uint32_t FindInRange(size_t start, size_t end, size_t size, uint32_t maxMatch, uint32_t niceLength, Match* out,
                            uint32_t* begin, Search&& search, InsertOnly&& insertOnly)
{
    const size_t n = end - start;
    uint32_t used = 0;
    size_t i = 0;
    while (i < n) {
        const size_t pos = start + i;
        begin[i] = used;
        ++i;
        const size_t ahead = size - pos;
        if (ahead < kMinMatch)
            continue;
        const uint32_t maxLength = uint32_t(ahead < maxMatch ? ahead : maxMatch);
        const uint32_t count = search(pos, maxLength, out + used);
        used += count;
        if (count == 0 || out[used - 1].length < (niceLength < maxLength ? niceLength : maxLength))
            continue;
        const size_t skipEnd = std::min(n, i - 1 + out[used - 1].length);
        for (; i < skipEnd; ++i) {
            begin[i] = used;
            insertOnly(start + i);
        }
    }
    begin[n] = used;
    return used;
}

template <uint32_t Window>
class BinaryTreeMatchFinder {
public:
    static constexpr int kHashBits = 15;

    BinaryTreeMatchFinder() : heads_(new int32_t[size_t(1) << kHashBits]), children_(new int32_t[4 * size_t(Window)])
    {
        std::fill_n(heads_.get(), size_t(1) << kHashBits, kNone);
    }

    // Starts over on a new buffer of size bytes; positions count from its
    // first byte. The buffer must stay readable for 8 bytes past every
    // maxLength given.
    //
    // The trees of earlier buffers stay where they are, out of reach: nodes
    // are numbered from base_, which moves past the last buffer's numbers by
    // more than the window, and a walk stops at its first node out of the
    // window. Clearing the 128 KiB of heads for every member instead took 2%
    // of the time on small files. Numbers stay below 2^30, so their distance
    // to kNone still fits an int32_t; when the next buffer would pass that,
    // the heads are cleared and numbering starts again.
    void Reset(const uint8_t* buffer, size_t size)
    {
        assert(size < kNumberLimit);
        buffer_ = buffer;
        const uint64_t next = uint64_t(base_) + span_ + 2 * uint64_t(Window);
        if (next + size <= kNumberLimit) {
            base_ = int32_t(next);
        } else {
            std::fill_n(heads_.get(), size_t(1) << kHashBits, kNone);
            base_ = 0;
        }
        span_ = size;
    }

    // Finds the matches of every position in [start, end) of the buffer,
    // whose data ends at size: those of position start + i go to
    // out[begin[i] .. begin[i + 1]) (begin holds end - start + 1 entries, out
    // maxDepth per position). Lengths stop at maxMatch and at the end of the
    // data. A match of niceLength, or one reaching the end of the data, is
    // taken as it is: the positions it covers inside the range are inserted
    // but not searched, and get no matches. Returns the number of matches.
    uint32_t FindRange(size_t start, size_t end, size_t size, uint32_t maxMatch, uint32_t niceLength, uint32_t maxDepth,
                       Match* out, uint32_t* begin)
    {
        // Everything the walk touches is in locals: stores into the tables
        // could otherwise alias members, which the compiler would reload at
        // every node.
        const uint8_t* const buffer = buffer_;
        int32_t* const heads = heads_.get();
        int32_t* const children = children_.get();
        const int32_t base = base_;
        return FindInRange(
            start, end, size, maxMatch, niceLength, out, begin,
            [buffer, heads, children, base, niceLength, maxDepth](size_t pos, uint32_t maxLength, Match* matches) {
                return Insert<true>(buffer + pos, heads, children, int32_t(pos) + base, maxLength, niceLength,
                                    maxDepth, matches);
            },
            [buffer, heads, children, base, size, maxMatch, niceLength, maxDepth](size_t pos) {
                SkipAt(buffer, heads, children, base, pos, size, maxMatch, niceLength, maxDepth);
            });
    }

    // Inserts pos of data ending at size without reporting matches (for
    // dictionary bytes).
    void Skip(size_t pos, size_t size, uint32_t maxMatch, uint32_t niceLength, uint32_t maxDepth)
    {
        SkipAt(buffer_, heads_.get(), children_.get(), base_, pos, size, maxMatch, niceLength, maxDepth);
    }

    // The most matches one position can get: one per node.
    static constexpr uint32_t MaxReported(uint32_t maxDepth) { return maxDepth; }

private:
    static constexpr int32_t kNone = INT32_MIN / 2;
    static constexpr uint64_t kNumberLimit = uint64_t(1) << 30;  // node numbers stay below it
    static constexpr uint32_t kMinLength = kMinMatch;  // the shortest match reported; also the hashed bytes

    // A position with fewer than kMinLength bytes ahead has nothing to hash
    // and is left out of the trees.
    static void SkipAt(const uint8_t* buffer, int32_t* heads, int32_t* children, int32_t base, size_t pos,
                       size_t size, uint32_t maxMatch, uint32_t niceLength, uint32_t maxDepth)
    {
        if (size - pos >= kMinLength)
            Insert<false>(buffer + pos, heads, children, int32_t(pos) + base,
                          uint32_t(std::min<size_t>(maxMatch, size - pos)), niceLength, maxDepth, nullptr);
    }
    static constexpr uint32_t kSlotMask = 2 * Window - 1;
    static constexpr uint32_t kMaxDistance = Window < 65535 ? Window : 65535;
    static_assert((Window & (Window - 1)) == 0, "window must be a power of two");

    // Reads one byte past the three it hashes (within the buffer's slack).
    static uint32_t Hash(const uint8_t* p)
    {
        uint32_t v;
        __builtin_memcpy(&v, p, 4);
        return ((v & 0x00FFFFFFu) * 0x9E3779B1u) >> (32 - kHashBits);
    }

    // Inserts the position whose bytes start at in, numbered pos; with
    // Report, writes its matches (ascending length) to out, which must hold
    // maxDepth entries, and returns how many.
    template <bool Report>
    static uint32_t Insert(const uint8_t* in, int32_t* heads, int32_t* children, int32_t pos, uint32_t maxLength,
                           uint32_t niceLength, uint32_t maxDepth, Match* out)
    {
        // The walk keeps few values live (two more would spill to the stack
        // at every node): a candidate is addressed by its distance back from
        // the input, and the window check is on that distance too (kNone is
        // far more than Window back from any position).
        int32_t& head = heads[Hash(in)];
        int32_t cur = head;
        head = pos;
        int32_t* pendingLess = &children[2 * (uint32_t(pos) & kSlotMask)];
        int32_t* pendingGreater = pendingLess + 1;
        if (niceLength > maxLength)
            niceLength = maxLength;
        Match* next = out;
        uint32_t bestLength = 0;
        uint32_t lessLength = 0, greaterLength = 0, len = 0;
        while (maxDepth-- != 0) {
            const uint32_t distance = uint32_t(pos - cur);
            if (distance > kMaxDistance)
                break;
            const uint8_t* candidate = in - distance;
            int32_t* node = &children[2 * (uint32_t(cur) & kSlotMask)];
            if (candidate[len] == in[len]) {
                len = CommonLength(candidate, in, len + 1, maxLength);
                if (len > bestLength) {
                    if (Report && len >= kMinLength)
                        *next++ = Match{uint16_t(len), uint16_t(distance)};
                    bestLength = len;
                }
                if (len >= niceLength) {
                    *pendingLess = node[0];
                    *pendingGreater = node[1];
                    return uint32_t(next - out);
                }
            }
            if (candidate[len] < in[len]) {
                *pendingLess = cur;
                pendingLess = &node[1];
                cur = *pendingLess;
                lessLength = len;
                if (greaterLength < len)
                    len = greaterLength;
            } else {
                *pendingGreater = cur;
                pendingGreater = &node[0];
                cur = *pendingGreater;
                greaterLength = len;
                if (lessLength < len)
                    len = lessLength;
            }
        }
        *pendingLess = kNone;
        *pendingGreater = kNone;
        return uint32_t(next - out);
    }

    const uint8_t* buffer_ = nullptr;
    int32_t base_ = 0;   // the number of the buffer's first byte
    uint64_t span_ = 0;  // the size of the buffer numbered from base_
    std::unique_ptr<int32_t[]> heads_;
    std::unique_ptr<int32_t[]> children_;
};

}  // namespace lha::lh5
