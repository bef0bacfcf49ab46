// The parser's backward pass: the cheapest token path from every position of
// a chunk to its end (SegmentCompressor.h has the pipeline around it).
//
// Prices are kept as keys: price << kKeyLengthBits | length, with length 0
// for a literal. The minimum key is then the cheapest choice, ties going to a
// literal, else to the shortest length, and one comparison per length does
// the work of comparing the price and keeping the length. A length is priced
// with the distance of the first (shortest) match that reaches it, lengths up
// to the scan limit each, longer matches at their full length only: trimming
// a long match rarely pays, and scanning all of them is most of the parse's
// time on repetitive data. As every key differs from the others in its
// length, the choice is one minimum over all of them, in any order.
//
// Keys are 32 bits: the caller keeps every price sum below 2^32
// (SegmentCompressor's KeysFit), so the sums never wrap.
//
// Two kernels choose the same tokens: a plain one, a match and its lengths
// at a time, and one for the x86-64 builds (SSE2 is part of their baseline)
// that prices the scanned lengths of a position side by side in 16-bit
// lanes. The lanes cost a fixed 40-odd instructions a position, so they take
// only positions with a long match (kLaneMinLength); the plain kernel is
// cheaper on the others. The unit tests run both on the same chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Lh5Block.h"
#include "Lh5Format.h"
#include "MatchFinder.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lha::lh5 {

inline constexpr int kKeyLengthBits = 9;
inline constexpr uint32_t kKeyLengthMask = (1u << kKeyLengthBits) - 1;
static_assert(kMaxMatch <= kKeyLengthMask);

// One pass's prices as keys. length[len] carries len in its low bits;
// literal and distance keys carry none.
struct PathKeys {
    uint32_t length[kMaxMatch + 1];
    uint32_t literal[kLiteralCount];
    uint32_t distance[kMaxNP];
    // The prices (not keys) of lengths kMinMatch.. in 16 bits, for LaneStep.
    alignas(16) int16_t lanePrice[16];
};

enum class PathKernel { Plain, Lanes };

namespace path_detail {

// The cheapest key of position i, whose matches are [m, mEnd); after points
// at the key of position i (after[len]: the rest of the path past a token of
// len bytes). Stores the distance of the winning match, if a match wins.
inline uint32_t PlainStep(const uint32_t* after, uint32_t literalKey, const Match* matches, uint32_t m, uint32_t mEnd,
                          const PathKeys& keys, uint32_t scanLimit, uint32_t& distance)
{
    uint32_t best = after[1] + literalKey;
    uint32_t bestDistance = 0;
    uint32_t len = kMinMatch;
    for (; m < mEnd; ++m) {
        const Match match = matches[m];
        // All lengths of one match share its distance's price: the cheapest
        // length is found first and priced with it once. The sums are
        // widened so the compiler does not vectorise a loop of a few
        // lengths (its set-up and tail cost more than the loop).
        uint64_t rangeBest = UINT64_MAX;
        const uint32_t scanEnd = std::min<uint32_t>(match.length, scanLimit);
        for (; len <= scanEnd; ++len)
            rangeBest = std::min<uint64_t>(rangeBest, uint64_t(after[len]) + keys.length[len]);
        if (match.length > scanEnd) {
            len = match.length;
            rangeBest = std::min<uint64_t>(rangeBest, uint64_t(after[len]) + keys.length[len]);
            ++len;
        }
        const uint32_t key = uint32_t(rangeBest) + keys.distance[kDistanceSymbols[match.distance]];
        // Branch-free: which match wins is data-dependent and mispredicts.
        const bool cheaper = key < best;
        best = cheaper ? key : best;
        bestDistance = cheaper ? match.distance : bestDistance;
    }
    distance = bestDistance;
    return best;
}

#if defined(__SSE2__)

// Lane k of vector j holds length kMinMatch + 8 * j + k, in 16 bits.
inline constexpr uint32_t kLaneVectors = 2;
inline constexpr uint32_t kLaneTop = kMinMatch + 8 * kLaneVectors - 1;  // the longest length in a lane
// Positions whose longest match is shorter go to PlainStep. On the 763
// headers of include/linux the parse took 9% fewer instructions with 12 than
// with the plain kernel alone, 8% with 8 or 10, 6% with 6.
inline constexpr uint32_t kLaneMinLength = 12;

// beyond[p][j]: 0x7FFF in the lanes of vector j whose length exceeds p
// (kMinMatch - 1 <= p <= kLaneTop), zero in the others.
struct LaneMasks {
    alignas(16) int16_t beyond[kLaneTop - kMinMatch + 2][kLaneVectors][8];
};
inline const LaneMasks kLaneMasks = [] {
    LaneMasks masks{};
    for (uint32_t p = kMinMatch - 1; p <= kLaneTop; ++p)
        for (uint32_t lane = 0; lane < 8 * kLaneVectors; ++lane)
            masks.beyond[p - (kMinMatch - 1)][lane / 8][lane % 8] = kMinMatch + lane > p ? 0x7FFF : 0;
    return masks;
}();

inline __m128i Beyond(uint32_t p, uint32_t j)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks.beyond[p - (kMinMatch - 1)][j]));
}

inline uint32_t DistanceKey(const PathKeys& keys, const Match& match)
{
    return keys.distance[kDistanceSymbols[match.distance]];
}

// PlainStep's key, with the lengths up to scanLimit (at most kLaneTop, in
// Vectors vectors) priced side by side. A lane holds a length's price in
// 1/16 bit without the length bits, less the price of the path after
// kMinMatch bytes, so 16 bits hold it and SSE2's 16-bit minimum applies:
// a path is never dearer than the path one byte on plus a literal, so a
// lane is at least -15 literals (-4,080), and the kMinMatch lane is at most
// a length and a distance (752); lanes that saturate at 32,767 are far above
// it and never the minimum. Equal prices go to the first lane, the
// shortest length, as the keys would have them.
template <uint32_t Vectors>
inline uint32_t LaneStep(const uint32_t* after, uint32_t literalKey, const Match* matches, uint32_t first,
                         uint32_t mEnd, const PathKeys& keys, uint32_t scanLimit, uint32_t& distance)
{
    static_assert(Vectors >= 1 && Vectors <= kLaneVectors);
    if (first == mEnd || matches[mEnd - 1].length < kLaneMinLength)
        return PlainStep(after, literalKey, matches, first, mEnd, keys, scanLimit, distance);
    uint32_t best = after[1] + literalKey;
    distance = 0;
    const uint32_t top = std::min<uint32_t>(matches[mEnd - 1].length, scanLimit);  // the longest length scanned
    uint32_t reaching = first;  // the first match reaching top
    while (matches[reaching].length < top)
        ++reaching;
    __m128i lanes[Vectors];
    const __m128i base = _mm_set1_epi32(int(after[kMinMatch]));
    for (uint32_t j = 0; j < Vectors; ++j) {
        const __m128i* cost = reinterpret_cast<const __m128i*>(after + kMinMatch + 8 * j);
        const __m128i low = _mm_srai_epi32(_mm_sub_epi32(_mm_loadu_si128(cost), base), kKeyLengthBits);
        const __m128i high = _mm_srai_epi32(_mm_sub_epi32(_mm_loadu_si128(cost + 1), base), kKeyLengthBits);
        lanes[j] = _mm_adds_epi16(_mm_packs_epi32(low, high),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(keys.lanePrice + 8 * j)));
    }
    // Where more than one match shares the lanes, each lane adds the
    // distance price of the first match reaching it (where one does, that
    // price is the same in every lane, and left out).
    if (reaching != first) {
        __m128i own[Vectors];
        for (uint32_t j = 0; j < Vectors; ++j)
            own[j] = _mm_set1_epi16(int16_t(DistanceKey(keys, matches[first]) >> kKeyLengthBits));
        for (uint32_t m = first + 1; m <= reaching; ++m) {
            // Prices and masks leave the sign bit clear, so the masks select.
            const __m128i price = _mm_set1_epi16(int16_t(DistanceKey(keys, matches[m]) >> kKeyLengthBits));
            for (uint32_t j = 0; j < Vectors; ++j) {
                const __m128i past = Beyond(matches[m - 1].length, j);
                own[j] = _mm_or_si128(_mm_andnot_si128(past, own[j]), _mm_and_si128(past, price));
            }
        }
        for (uint32_t j = 0; j < Vectors; ++j)
            lanes[j] = _mm_adds_epi16(lanes[j], own[j]);
    }
    // Lengths past top are out (saturated).
    for (uint32_t j = 0; j < Vectors; ++j)
        lanes[j] = _mm_adds_epi16(lanes[j], Beyond(top, j));
    __m128i lowest = lanes[0];
    for (uint32_t j = 1; j < Vectors; ++j)
        lowest = _mm_min_epi16(lowest, lanes[j]);
    // The minimum into every lane, then the first lane holding it.
    lowest = _mm_min_epi16(lowest, _mm_shuffle_epi32(lowest, _MM_SHUFFLE(1, 0, 3, 2)));
    lowest = _mm_min_epi16(lowest, _mm_shuffle_epi32(lowest, _MM_SHUFFLE(2, 3, 0, 1)));
    lowest = _mm_min_epi16(lowest, _mm_shufflehi_epi16(_mm_shufflelo_epi16(lowest, _MM_SHUFFLE(2, 3, 0, 1)),
                                                       _MM_SHUFFLE(2, 3, 0, 1)));
    uint32_t at;
    if constexpr (Vectors == 1) {
        at = uint32_t(__builtin_ctz(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(lanes[0], lowest))))) / 2;
    } else {
        const __m128i equal =
            _mm_packs_epi16(_mm_cmpeq_epi16(lanes[0], lowest), _mm_cmpeq_epi16(lanes[1], lowest));
        at = uint32_t(__builtin_ctz(uint32_t(_mm_movemask_epi8(equal))));
    }
    // The lane's key again, exactly, with its match's distance.
    const uint32_t length = kMinMatch + at;
    uint32_t m = first;
    while (matches[m].length < length)
        ++m;
    uint32_t matched = after[length] + keys.length[length] + DistanceKey(keys, matches[m]);
    uint32_t matchedDistance = matches[m].distance;
    // Matches past the scan limit, at their full length.
    for (m = reaching; m < mEnd; ++m) {
        const Match match = matches[m];
        const uint32_t key = after[match.length] + keys.length[match.length] + DistanceKey(keys, match);
        const bool cheaper = match.length > scanLimit && key < matched;
        matched = cheaper ? key : matched;
        matchedDistance = cheaper ? match.distance : matchedDistance;
    }
    if (matched < best) {
        best = matched;
        distance = matchedDistance;
    }
    return best;
}

#endif

// The backward pass with one kernel (Vectors: lane vectors of LaneStep; 0
// for PlainStep).
template <uint32_t Vectors>
[[gnu::always_inline]] inline void Backward(const uint8_t* data, size_t first, size_t n, const uint32_t* begin,
                                            const Match* matches, const PathKeys& keys, uint32_t scanLimit,
                                            uint32_t* cost, Token* choice)
{
    for (size_t i = n; i-- > first;) {
        uint32_t distance;
        uint32_t best;
#if defined(__SSE2__)
        if constexpr (Vectors != 0)
            best = LaneStep<Vectors>(&cost[i], keys.literal[data[i]], matches, begin[i], begin[i + 1], keys,
                                     scanLimit, distance);
        else
#endif
            best = PlainStep(&cost[i], keys.literal[data[i]], matches, begin[i], begin[i + 1], keys, scanLimit,
                             distance);
        cost[i] = best & ~kKeyLengthMask;
        const uint32_t length = best & kKeyLengthMask;
        choice[i] = length != 0 ? Token::Match(length, distance) : Token::Literal(data[i]);
    }
}

}  // namespace path_detail

// For every position i of [first, n) of data, from the last back: cost[i]
// becomes the price of the cheapest path from i (a key with length 0) and
// choice[i] its first token. cost holds n + kMaxMatch + 1 keys, those from n
// on set by the caller (the price of running past the chunk's end); the
// matches of position i are matches[begin[i] .. begin[i + 1]), in ascending
// lengths. Lanes falls back to Plain where the scan limit is outside the
// lanes (or without SSE2). Inlined, so the keys of the caller's frame are
// addressed from the stack pointer and take no register in the loop, which
// has more live values than registers as it is.
template <PathKernel Kernel>
[[gnu::always_inline]] inline void CheapestPath(const uint8_t* data, size_t first, size_t n, const uint32_t* begin,
                                                const Match* matches, const PathKeys& keys, uint32_t scanLimit,
                                                uint32_t* cost, Token* choice)
{
#if defined(__SSE2__)
    if (Kernel == PathKernel::Lanes && scanLimit >= kMinMatch && scanLimit <= path_detail::kLaneTop) {
        // Only the vectors holding lengths up to the limit.
        if (scanLimit < kMinMatch + 8)
            return path_detail::Backward<1>(data, first, n, begin, matches, keys, scanLimit, cost, choice);
        return path_detail::Backward<2>(data, first, n, begin, matches, keys, scanLimit, cost, choice);
    }
#endif
    path_detail::Backward<0>(data, first, n, begin, matches, keys, scanLimit, cost, choice);
}

}  // namespace lha::lh5
