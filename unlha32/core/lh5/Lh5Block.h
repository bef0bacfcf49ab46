// One -lh5- block: its tokens' symbol counts, the tables chosen for them and
// the bits that carry both.
//
// Decoder quirks this writer steers around (each seen on a real extractor):
//  * An incomplete C or T code (one used symbol, length 1) is refused by
//    several decoders, and the single-symbol C/T form breaks one of them, so a
//    lone C or T symbol always gets an unused partner of length 1.
//  * The single-symbol P form is fine everywhere and costs no bits per match.
//  * Code lengths above 16 are refused, so every code is limited to 16.
//  * One decoder drops the last tokens when the member's stream ends exactly on
//    a byte boundary; Padding lets the final block be re-sent with one more
//    explicit zero length at the end of its T or P list (3 more bits).
//  * One decoder (Debian's unar) looks ahead up to 10 bits before every
//    table-coded symbol and fails when the member's data ends sooner; the
//    encoder then gives the member's last token a block of its own, whose
//    codes are 1 bit long (Lh5Encoder.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Lh5Format.h"

namespace lha::lh5 {

// A literal (distance 0, value = the byte) or a match (value = length 3..256,
// distance 1..MaxDistance). Four bytes, so a whole block's tokens stay small.
struct Token {
    uint16_t value;
    uint16_t distance;

    static Token Literal(uint8_t byte) { return Token{byte, 0}; }
    static Token Match(uint32_t length, uint32_t distance) { return Token{uint16_t(length), uint16_t(distance)}; }
    bool IsMatch() const { return distance != 0; }
};

struct SymbolCounts {
    std::array<uint32_t, kNC> c{};
    std::array<uint32_t, kMaxNP> p{};
    uint32_t tokens = 0;

    void Add(Token token)
    {
        ++tokens;
        if (token.IsMatch()) {
            ++c[size_t(MatchSymbol(token.value))];
            ++p[size_t(DistanceSymbol(token.distance))];
        } else {
            ++c[token.value];
        }
    }
    void Add(const Token* list, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Add(list[i]);
    }
    void Add(const SymbolCounts& other);
};

enum class Padding { None, ExtraT, ExtraP };

class BlockPlan {
public:
    explicit BlockPlan(StreamFormat format = kLh5Format) : format_(format) {}

    // False when the requested padding cannot be applied to these tables.
    bool Build(const SymbolCounts& counts, Padding padding = Padding::None);

    // Every bit of the block: count, three tables, tokens.
    uint64_t Bits() const { return headerBits_ + tokenBits_; }
    // The tokens alone, tables left out.
    uint64_t TokenBits() const { return tokenBits_; }

    const std::array<uint8_t, kNC>& CLengths() const { return cLength_; }
    const std::array<uint8_t, kMaxNP>& PLengths() const { return pLength_; }
    // -1 when P is sent with explicit lengths, else the only P symbol (0 when no match).
    int SingleP() const { return singleP_; }
    const std::array<uint8_t, kNT>& TLengths() const { return tLength_; }

    template <class Writer>
    void Write(Writer& out, const Token* tokens, size_t count) const;

private:
    template <class Writer>
    void WriteHeader(Writer& out) const;
    // Sets the bit counts of the tables chosen.
    void Price(const SymbolCounts& counts);
    template <class Writer>
    void WriteShortLength(Writer& out, int length) const;

    // The C lengths as T items: symbol and the value of its extra bits.
    struct TItem {
        uint8_t symbol;
        uint16_t extra;
    };

    uint32_t tokenCount_ = 0;
    std::array<uint8_t, kNC> cLength_{};
    std::array<uint16_t, kNC> cCode_{};
    StreamFormat format_;
    std::array<uint8_t, kMaxNP> pLength_{};
    std::array<uint16_t, kMaxNP> pCode_{};
    std::array<uint8_t, kNT> tLength_{};
    std::array<uint16_t, kNT> tCode_{};
    std::array<TItem, kNC> tItems_{};
    int tItemCount_ = 0;
    int nC_ = 0;
    int nT_ = 0;
    int nP_ = 0;
    int singleP_ = -1;
    uint64_t headerBits_ = 0;
    uint64_t tokenBits_ = 0;
};

template <class Writer>
void BlockPlan::WriteShortLength(Writer& out, int length) const
{
    // 0..6 in three bits; 7.. as 111, (length - 7) ones and a zero.
    if (length < 7) {
        out.Put(uint32_t(length), 3);
    } else {
        out.Put(7, 3);
        int ones = length - 7;
        out.Put(((1u << ones) - 1) << 1, ones + 1);
    }
}

template <class Writer>
void BlockPlan::WriteHeader(Writer& out) const
{
    out.Put(tokenCount_, kBlockCountBits);

    out.Put(uint32_t(nT_), kTBits);
    for (int i = 0; i < nT_; ++i) {
        WriteShortLength(out, tLength_[size_t(i)]);
        if (i == 2) {
            int skip = 0;
            while (skip < 3 && 3 + skip < nT_ && tLength_[size_t(3 + skip)] == 0)
                ++skip;
            out.Put(uint32_t(skip), 2);
            i += skip;
        }
    }

    out.Put(uint32_t(nC_), kCBits);
    for (int i = 0; i < tItemCount_; ++i) {
        const TItem& item = tItems_[size_t(i)];
        out.Put(tCode_[item.symbol], tLength_[item.symbol]);
        if (item.symbol == 1)
            out.Put(item.extra, kShortZeroRunBits);
        else if (item.symbol == 2)
            out.Put(item.extra, kLongZeroRunBits);
    }
    if (singleP_ >= 0) {
        out.Put(0, format_.pBits);
        out.Put(uint32_t(singleP_), format_.pBits);
    } else {
        out.Put(uint32_t(nP_), format_.pBits);
        for (int i = 0; i < nP_; ++i)
            WriteShortLength(out, pLength_[size_t(i)]);
    }
}

template <class Writer>
void BlockPlan::Write(Writer& out, const Token* tokens, size_t count) const
{
    WriteHeader(out);
    for (size_t i = 0; i < count; ++i) {
        Token token = tokens[i];
        if (!token.IsMatch()) {
            out.Put(cCode_[token.value], cLength_[token.value]);
            continue;
        }
        int c = MatchSymbol(token.value);
        out.Put(cCode_[size_t(c)], cLength_[size_t(c)]);
        int p = DistanceSymbol(token.distance);
        out.Put(pCode_[size_t(p)], pLength_[size_t(p)]);
        int extra = DistanceExtraBits(p);
        if (extra != 0)
            out.Put(uint32_t(token.distance - 1) & ((1u << extra) - 1), extra);
    }
}

}  // namespace lha::lh5
