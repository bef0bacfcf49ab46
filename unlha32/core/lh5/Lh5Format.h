// Numbers of the -lh5- bit stream, in one place so that every stage agrees on
// them and the compiler checks the ones that depend on each other.
//
// A member's stream is a sequence of blocks. Each block starts with a 16-bit
// token count, then three code-length tables (T codes the C lengths, C codes
// literals and match lengths, P codes distance bit lengths), then the tokens.
// Codes are canonical and every explicitly sent table must be a complete
// prefix code; decoders differ on anything else (see Lh5Block.h).
//
// -lh6- and -lh7- send the same stream with a larger window (StreamFormat
// below); the constants named kWindow..., kNP and kPBits are those of -lh5-,
// the kMax... ones cover every format the encoder writes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace lha::lh5 {

inline constexpr int kWindowBits = 13;
inline constexpr uint32_t kWindowSize = 1u << kWindowBits;  // largest distance, 8192
inline constexpr uint32_t kMinMatch = 3;
inline constexpr uint32_t kMaxMatch = 256;

inline constexpr int kLiteralCount = 256;
// C alphabet: literals 0-255, then one symbol per match length 3..256.
inline constexpr int kNC = kLiteralCount + int(kMaxMatch - kMinMatch + 1);
// P alphabet: the bit length of (distance - 1), 0..kWindowBits.
inline constexpr int kNP = kWindowBits + 1;
inline constexpr int kPBits = 4;  // width of the P count field
// T alphabet: 0 = one zero, 1 = short zero run, 2 = long zero run, 3.. = length - 2.
inline constexpr int kNT = 19;
inline constexpr int kTBits = 5;  // width of the T count field
inline constexpr int kCBits = 9;  // width of the C count field
inline constexpr int kMaxCodeLength = 16;
inline constexpr int kShortZeroRunBits = 4;  // T symbol 1: 3 + x zeros
inline constexpr int kLongZeroRunBits = 9;   // T symbol 2: 20 + x zeros
inline constexpr int kShortZeroRunMin = 3;
inline constexpr int kLongZeroRunMin = 20;
inline constexpr int kBlockCountBits = 16;
inline constexpr uint32_t kMaxBlockTokens = 65535;  // a count of 0 is rejected by some decoders

constexpr int MatchSymbol(uint32_t length)
{
    return kLiteralCount + int(length - kMinMatch);
}

// P symbol of a distance: the bit length of distance - 1.
constexpr int DistanceSymbol(uint32_t distance)
{
    return int(std::bit_width(distance - 1));
}
// The largest distance the encoder sends: tokens and matches keep it in 16
// bits, so -lh7- leaves out the one distance of 65,536 (a match there has its
// copies one byte closer as well, as good as it).
inline constexpr uint32_t kMaxTokenDistance = 65535;
// The same as a table, for the parser's inner loop (a load instead of a bit
// scan). Filled at start-up: 65,536 entries exceed clang's constexpr budget.
inline const auto kDistanceSymbols = [] {
    std::array<uint8_t, kMaxTokenDistance + 1> table{};
    for (uint32_t distance = 1; distance <= kMaxTokenDistance; ++distance)
        table[distance] = uint8_t(DistanceSymbol(distance));
    return table;
}();
// Extra bits sent after P symbol k: the low k - 1 bits (the leading 1 is implied).
constexpr int DistanceExtraBits(int symbol)
{
    return symbol >= 2 ? symbol - 1 : 0;
}

static_assert(kNC == 510, "C alphabet: 256 literals + 254 match lengths");
static_assert(MatchSymbol(kMaxMatch) == kNC - 1);
static_assert(kNC < (1 << kCBits), "C count must fit its field");
static_assert(kNP < (1 << kPBits), "P count must fit its field");
static_assert(kNT < (1 << kTBits), "T count must fit its field");
static_assert(kNT == 3 + kMaxCodeLength, "T symbols 3.. carry lengths 1..16");
static_assert(DistanceSymbol(kWindowSize) == kNP - 1, "the largest distance uses the last P symbol");
static_assert(DistanceSymbol(1) == 0 && DistanceSymbol(2) == 1 && DistanceSymbol(3) == 2);
static_assert(kShortZeroRunMin + (1 << kShortZeroRunBits) - 1 == 18);
static_assert(kLongZeroRunMin + (1 << kLongZeroRunBits) - 1 >= kNC, "one long run covers any C table");
static_assert(kMaxBlockTokens == (1u << kBlockCountBits) - 1);

// -lh4-, -lh6- and -lh7- send the same stream with another window; the P
// alphabet grows with the window (one symbol per distance bit length) and,
// from -lh6- on, its count field by a bit. -lh4- keeps the P alphabet of
// -lh5-, so its stream can name distances beyond its 4 KiB window, which
// 7-Zip refuses (a distance of 4097: data error) and lhasa and jlha follow.
struct StreamFormat {
    int windowBits;  // the largest distance is 2^windowBits
    int np;          // P symbols
    int pBits;       // width of the P count field

    constexpr uint32_t WindowSize() const { return 1u << windowBits; }
    // The largest distance the P alphabet can name.
    constexpr uint32_t MaxCodedDistance() const { return 1u << (np - 1); }
    constexpr bool operator==(const StreamFormat&) const = default;
};

inline constexpr StreamFormat kLh4Format{12, kNP, kPBits};
inline constexpr StreamFormat kLh5Format{kWindowBits, kNP, kPBits};
inline constexpr StreamFormat kLh6Format{15, 16, 5};
inline constexpr StreamFormat kLh7Format{16, 17, 5};

constexpr bool IsConsistent(StreamFormat f)
{
    return f.np < (1 << f.pBits) && f.MaxCodedDistance() >= f.WindowSize() &&
           f.np == std::max(f.windowBits, kWindowBits) + 1;
}
static_assert(IsConsistent(kLh4Format) && IsConsistent(kLh5Format) && IsConsistent(kLh6Format) &&
              IsConsistent(kLh7Format));
// P alphabet and window of the largest format written (-lh7-).
inline constexpr int kMaxNP = kLh7Format.np;
inline constexpr uint32_t kMaxWindowSize = kLh7Format.WindowSize();
static_assert(kMaxNP >= kNP && DistanceSymbol(kMaxTokenDistance) < kMaxNP);

// The largest distance a token of that format may carry.
constexpr uint32_t MaxDistance(StreamFormat f)
{
    return std::min(f.WindowSize(), kMaxTokenDistance);
}

static_assert(kLh5Format.MaxCodedDistance() == kLh5Format.WindowSize() &&
              kLh6Format.MaxCodedDistance() == kLh6Format.WindowSize() &&
              kLh7Format.MaxCodedDistance() == kLh7Format.WindowSize());

}  // namespace lha::lh5
