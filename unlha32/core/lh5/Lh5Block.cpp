#include "Lh5Block.h"

#include <cassert>

#include "BitWriter.h"
#include "Huffman.h"

namespace lha::lh5 {

namespace {

// Symbol of an unused partner for a lone symbol: one below it keeps the
// table's count field unchanged.
int PartnerOf(int symbol)
{
    return symbol > 0 ? symbol - 1 : 1;
}

int LastNonZero(const uint8_t* lengths, int count)
{
    int n = count;
    while (n > 0 && lengths[n - 1] == 0)
        --n;
    return n;
}

}  // namespace

void SymbolCounts::Add(const SymbolCounts& other)
{
    tokens += other.tokens;
    for (size_t i = 0; i < c.size(); ++i)
        c[i] += other.c[i];
    for (size_t i = 0; i < p.size(); ++i)
        p[i] += other.p[i];
}

bool BlockPlan::Build(const SymbolCounts& counts, Padding padding)
{
    assert(counts.tokens >= 1 && counts.tokens <= kMaxBlockTokens);
    tokenCount_ = counts.tokens;
    const int np = format_.np;

    // C code, never with a single symbol.
    std::array<uint32_t, kNC> cFreq = counts.c;
    int usedC = 0, lastC = 0;
    for (int i = 0; i < kNC; ++i) {
        if (cFreq[size_t(i)] != 0) {
            ++usedC;
            lastC = i;
        }
    }
    if (usedC == 1)
        cFreq[size_t(PartnerOf(lastC))] = 1;
    BuildCodeLengths(cFreq.data(), kNC, kMaxCodeLength, cLength_.data());
    BuildCanonicalCodes(cLength_.data(), kNC, cCode_.data());
    nC_ = LastNonZero(cLength_.data(), kNC);

    // C lengths as T items; zero runs take the cheapest fixed form.
    std::array<uint32_t, kNT> tFreq{};
    tItemCount_ = 0;
    for (int i = 0; i < nC_;) {
        if (cLength_[size_t(i)] != 0) {
            tItems_[size_t(tItemCount_++)] = TItem{uint8_t(cLength_[size_t(i)] + 2), 0};
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < nC_ && cLength_[size_t(i + run)] == 0)
            ++run;
        i += run;
        if (run == kShortZeroRunMin + (1 << kShortZeroRunBits)) {
            // 19 zeros: one single zero, then the longest short run.
            tItems_[size_t(tItemCount_++)] = TItem{0, 0};
            --run;
        }
        if (run < kShortZeroRunMin) {
            for (int k = 0; k < run; ++k)
                tItems_[size_t(tItemCount_++)] = TItem{0, 0};
        } else if (run < kLongZeroRunMin) {
            tItems_[size_t(tItemCount_++)] = TItem{1, uint16_t(run - kShortZeroRunMin)};
        } else {
            tItems_[size_t(tItemCount_++)] = TItem{2, uint16_t(run - kLongZeroRunMin)};
        }
    }
    int usedT = 0, lastT = 0;
    for (int i = 0; i < tItemCount_; ++i)
        ++tFreq[tItems_[size_t(i)].symbol];
    for (int i = 0; i < kNT; ++i) {
        if (tFreq[size_t(i)] != 0) {
            ++usedT;
            lastT = i;
        }
    }
    if (usedT == 1)
        tFreq[size_t(PartnerOf(lastT))] = 1;
    BuildCodeLengths(tFreq.data(), kNT, kMaxCodeLength, tLength_.data());
    BuildCanonicalCodes(tLength_.data(), kNT, tCode_.data());
    nT_ = LastNonZero(tLength_.data(), kNT);

    // P code: the single-symbol form whenever at most one distance symbol is used.
    int usedP = 0, lastP = 0;
    for (int i = 0; i < np; ++i) {
        if (counts.p[size_t(i)] != 0) {
            ++usedP;
            lastP = i;
        }
    }
    if (usedP <= 1) {
        singleP_ = lastP;
        pLength_.fill(0);
        pCode_.fill(0);
        nP_ = 0;
    } else {
        singleP_ = -1;
        BuildCodeLengths(counts.p.data(), np, kMaxCodeLength, pLength_.data());
        BuildCanonicalCodes(pLength_.data(), np, pCode_.data());
        nP_ = LastNonZero(pLength_.data(), np);
    }

    // An extra index holding zero after index 2 of T would be swallowed by
    // the skip field (n_T == 3), so that case cannot pad.
    if (padding == Padding::ExtraT) {
        if (nT_ >= kNT || nT_ == 3)
            return false;
        ++nT_;
    } else if (padding == Padding::ExtraP) {
        if (singleP_ >= 0 || nP_ >= np)
            return false;
        ++nP_;
    }

    Price(counts);
    return true;
}

void BlockPlan::Price(const SymbolCounts& counts)
{
    BitCounter counter;
    WriteHeader(counter);
    headerBits_ = counter.BitCount();
    tokenBits_ = 0;
    for (int i = 0; i < kNC; ++i)
        tokenBits_ += uint64_t(counts.c[size_t(i)]) * cLength_[size_t(i)];
    for (int i = 0; i < format_.np; ++i)
        tokenBits_ += uint64_t(counts.p[size_t(i)]) * uint64_t(pLength_[size_t(i)] + DistanceExtraBits(i));
}

}  // namespace lha::lh5
