// Checks of the compressor's inner stages that need no decoder: code lengths,
// table forms and the bit writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "BitWriter.h"
#include "Huffman.h"
#include "Lh5Block.h"
#include "Lh5Format.h"
#include "RepeatProbe.h"

namespace lha::lh5 {
namespace {

const uint64_t kComplete = uint64_t(1) << kMaxCodeLength;

TEST(Lh5Huffman, FibonacciFrequenciesAreLimitedTo16BitsAndStayComplete)
{
    // Fibonacci weights give the deepest possible tree: 39 symbols want
    // lengths up to 38 without the limit.
    std::vector<uint32_t> freq(kNC, 0);
    uint32_t a = 1, b = 1;
    for (int i = 0; i < 39; ++i) {
        freq[size_t(i * 13)] = a;
        uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::vector<uint8_t> lengths(kNC);
    BuildCodeLengths(freq.data(), kNC, kMaxCodeLength, lengths.data());
    int longest = 0;
    for (int i = 0; i < kNC; ++i) {
        EXPECT_EQ(lengths[size_t(i)] == 0, freq[size_t(i)] == 0) << "symbol " << i;
        longest = std::max<int>(longest, lengths[size_t(i)]);
    }
    EXPECT_EQ(longest, kMaxCodeLength);
    EXPECT_EQ(KraftSum(lengths.data(), kNC, kMaxCodeLength), kComplete);
}

TEST(Lh5Huffman, RandomFrequenciesGiveCompletePrefixFreeCanonicalCodes)
{
    std::mt19937 engine(7);
    for (int round = 0; round < 200; ++round) {
        int count = 2 + int(uint32_t(engine()) % (kNC - 1));
        std::vector<uint32_t> freq{};
        freq.resize(size_t(count));
        int used = 0;
        for (auto& f : freq) {
            if (uint32_t(engine()) % 3 != 0) {
                f = 1 + uint32_t(engine()) % (uint32_t(engine()) % 2 ? 5 : 100000);
                ++used;
            }
        }
        if (used < 2) {
            freq[0] = freq[1] = 1;
        }
        std::vector<uint8_t> lengths{};
        lengths.resize(size_t(count));
        std::vector<uint16_t> codes{};
        codes.resize(size_t(count));
        BuildCodeLengths(freq.data(), count, kMaxCodeLength, lengths.data());
        BuildCanonicalCodes(lengths.data(), count, codes.data());
        ASSERT_EQ(KraftSum(lengths.data(), count, kMaxCodeLength), kComplete) << "round " << round;
        // Prefix-free: no code is a prefix of another.
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < count; ++j) {
                if (i == j || lengths[size_t(i)] == 0 || lengths[size_t(j)] == 0 ||
                    lengths[size_t(i)] > lengths[size_t(j)])
                    continue;
                int shift = lengths[size_t(j)] - lengths[size_t(i)];
                ASSERT_NE(codes[size_t(j)] >> shift, codes[size_t(i)]) << "round " << round;
            }
        }
    }
}

TEST(Lh5Huffman, KnownOptimalLengths)
{
    const uint32_t freq[] = {5, 9, 12, 13, 16, 45, 0, 3};
    uint8_t lengths[8];
    BuildCodeLengths(freq, 8, kMaxCodeLength, lengths);
    const uint8_t expected[] = {5, 4, 3, 3, 3, 1, 0, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lengths[i], expected[i]) << "symbol " << i;
}

TEST(Lh5Block, LoneSymbolsGetAPartnerSoCAndTAreComplete)
{
    for (Token token : {Token::Literal(0), Token::Literal('a'), Token::Match(256, 1), Token::Match(3, 8192)}) {
        SymbolCounts counts;
        counts.Add(token);
        BlockPlan plan;
        ASSERT_TRUE(plan.Build(counts));
        EXPECT_EQ(KraftSum(plan.CLengths().data(), kNC, kMaxCodeLength), kComplete);
        EXPECT_EQ(KraftSum(plan.TLengths().data(), kNT, kMaxCodeLength), kComplete);
        // P uses the single-symbol form, which sends no lengths.
        EXPECT_EQ(plan.SingleP(), token.IsMatch() ? DistanceSymbol(token.distance) : 0);
    }
}

TEST(Lh5Block, PaddingAddsOneZeroLengthAndPricesItExactly)
{
    SymbolCounts counts;
    for (uint32_t d : {1u, 2u, 5u, 100u, 3000u})
        counts.Add(Token::Match(4, d));
    counts.Add(Token::Literal('x'));
    BlockPlan plain, paddedT, paddedP;
    ASSERT_TRUE(plain.Build(counts));
    ASSERT_TRUE(paddedT.Build(counts, Padding::ExtraT));
    ASSERT_TRUE(paddedP.Build(counts, Padding::ExtraP));
    EXPECT_EQ(paddedT.Bits(), plain.Bits() + 3);
    EXPECT_EQ(paddedP.Bits(), plain.Bits() + 3);

    // Bits() must equal what Write produces.
    std::vector<Token> tokens = {Token::Match(4, 1),   Token::Match(4, 2),    Token::Match(4, 5),
                                 Token::Match(4, 100), Token::Match(4, 3000), Token::Literal('x')};
    for (const BlockPlan* plan : {&plain, &paddedT, &paddedP}) {
        BitWriter writer;
        plan->Write(writer, tokens.data(), tokens.size());
        EXPECT_EQ(writer.BitCount(), plan->Bits());
    }

    // A block without two distinct distances has the single-symbol P form,
    // which cannot be padded.
    SymbolCounts literalsOnly;
    literalsOnly.Add(Token::Literal('a'));
    literalsOnly.Add(Token::Literal('b'));
    BlockPlan plan;
    EXPECT_FALSE(plan.Build(literalsOnly, Padding::ExtraP));
}

TEST(Lh5BitWriter, AppendAtAnyBitOffsetEqualsWritingDirectly)
{
    std::mt19937 engine(3);
    for (int offset = 0; offset < 8; ++offset) {
        BitWriter piece;
        BitWriter direct;
        std::vector<std::pair<uint32_t, int>> fields;
        for (int i = 0; i < 100; ++i) {
            int count = 1 + int(uint32_t(engine()) % 16);
            fields.emplace_back(uint32_t(uint32_t(engine())) & ((1u << count) - 1), count);
        }
        for (auto [value, count] : fields)
            piece.Put(value, count);
        BitString bits = piece.Finish();

        BitWriter joined;
        joined.Put(0x5A >> (8 - offset), offset);
        direct.Put(0x5A >> (8 - offset), offset);
        joined.Append(bits);
        for (auto [value, count] : fields)
            direct.Put(value, count);
        BitString a = joined.Finish(), b = direct.Finish();
        EXPECT_EQ(a.bitCount, b.bitCount);
        EXPECT_EQ(a.bytes, b.bytes) << "offset " << offset;
    }
}

// The probe decides which chunks skip match finding: it must call random and
// compressed bytes repeat-free and anything with 3-byte matches, including
// matches into the window before the chunk, repetitive.
TEST(Lh5RepeatProbe, TellsRepeatFreeBytesFromBytesWithMatches)
{
    constexpr size_t kChunk = 16384;
    std::mt19937 engine(5);
    auto random = [&](size_t size) {
        std::vector<uint8_t> out(size);
        for (auto& b : out)
            b = uint8_t(uint32_t(engine()));
        return out;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;  // the chunk is the last kChunk bytes
        bool repetitive;
    };
    std::vector<Case> cases;
    cases.push_back({"random", random(kWindowSize + kChunk), false});
    {
        // Random bytes that repeat the window before the chunk: only the
        // look back finds them.
        std::vector<uint8_t> window = random(kWindowSize);
        std::vector<uint8_t> data = window;
        for (size_t i = 0; i < kChunk; ++i)
            data.push_back(window[i % kWindowSize]);
        cases.push_back({"window_repeated", data, true});
    }
    {
        // Rows of 3 bytes counting up (a locale table looks like this): no
        // 4-byte repeats at all, yet 3-byte matches everywhere.
        std::vector<uint8_t> data;
        for (uint32_t row = 0; data.size() < kWindowSize + kChunk; ++row) {
            data.push_back(uint8_t(0xE0 | (row >> 12 & 0x0F)));
            data.push_back(uint8_t(0x80 | (row >> 6 & 0x3F)));
            data.push_back(uint8_t(row % 7));
        }
        data.resize(kWindowSize + kChunk);
        cases.push_back({"three_byte_rows", data, true});
    }
    {
        std::vector<uint8_t> data;
        const std::string text = "the member of the archive is written in blocks; ";
        while (data.size() < kWindowSize + kChunk)
            data.insert(data.end(), text.begin(), text.end());
        data.resize(kWindowSize + kChunk);
        cases.push_back({"text", data, true});
    }
    RepeatProbe probe;
    for (const Case& c : cases) {
        const size_t start = c.data.size() - kChunk;
        size_t repeats = probe.CountRepeats(c.data.data(), start - kWindowSize, start, c.data.size());
        // The encoder's threshold is 5 per thousand; random bytes stay well below it.
        if (c.repetitive)
            EXPECT_GT(repeats, kChunk / 2) << c.name;
        else
            EXPECT_LT(repeats, kChunk * 5 / 1000 / 4) << c.name;
    }
    // Fewer than 4 bytes: nothing to count, nothing read past the end.
    const uint8_t tiny[3] = {1, 1, 1};
    EXPECT_EQ(probe.CountRepeats(tiny, 0, 0, 3), 0u);
}

// A probe used before counts as a fresh one: what earlier calls left in its
// table must not pass for repeats (the same random bytes again would all
// look repeated).
TEST(Lh5RepeatProbe, EarlierCallsLeaveNothingBehind)
{
    std::mt19937 engine(6);
    std::vector<uint8_t> data(20000);
    for (auto& b : data)
        b = uint8_t(uint32_t(engine()));
    RepeatProbe reused;
    for (size_t start : {5000, 5000, 12000, 0}) {
        const size_t expected = RepeatProbe().CountRepeats(data.data(), start, start, data.size());
        EXPECT_EQ(reused.CountRepeats(data.data(), start, start, data.size()), expected) << start;
    }
}

}  // namespace
}  // namespace lha::lh5
