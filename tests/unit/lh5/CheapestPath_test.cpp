// The parse's two kernels (CheapestPath.h) must choose the same token at
// every position, at the same price: the lane kernel is only a faster way to
// the plain one's minimum. Real matches from the tree finder, prices from the
// whole range the cost model gives (dearest literals included, where the
// 16-bit lanes are tightest), matches that run past the chunk's end into the
// tail prices, scan limits at and around the lanes' edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CheapestPath.h"
#include "Lh5Format.h"
#include "Lh5Inputs.h"
#include "Lh5Tuning.h"
#include "MatchFinder.h"
#include "SegmentCompressor.h"

namespace lha::lh5 {
namespace {

using testdata::Bytes;

enum class Prices { Random, DearLiterals, DearMatches };

// Keys as the cost model gives them: prices in 1/16 bit, a code of 1 to 16
// bits (or none for a lone distance symbol) plus a distance's extra bits.
PathKeys MakeKeys(Prices prices, uint32_t seed)
{
    std::mt19937 engine(seed);
    auto price = [&](uint32_t low, uint32_t high) { return low + uint32_t(engine()) % (high - low + 1); };
    PathKeys keys{};
    for (auto& key : keys.literal)
        key = (prices == Prices::DearLiterals ? 256 : prices == Prices::DearMatches ? price(16, 48) : price(16, 256))
              << kKeyLengthBits;
    for (uint32_t len = kMinMatch; len <= kMaxMatch; ++len)
        keys.length[len] = (prices == Prices::DearMatches ? 256 : price(16, 256)) << kKeyLengthBits | len;
    for (int p = 0; p < kMaxNP; ++p) {
        const uint32_t code = prices == Prices::DearMatches ? 256 : price(0, 256);
        keys.distance[p] = (code + uint32_t(DistanceExtraBits(p)) * 16) << kKeyLengthBits;
    }
    for (uint32_t lane = 0; lane < std::size(keys.lanePrice); ++lane)
        keys.lanePrice[lane] = int16_t(keys.length[kMinMatch + lane] >> kKeyLengthBits);
    return keys;
}

struct Parsed {
    std::vector<uint32_t> cost;
    std::vector<Token> choice;
};

template <PathKernel Kernel>
Parsed Parse(const Bytes& data, size_t first, size_t n, const std::vector<uint32_t>& begin,
             const std::vector<Match>& matches, const PathKeys& keys, uint32_t scanLimit, uint32_t tailPrice)
{
    Parsed out;
    out.cost.resize(n + kMaxMatch + 1);
    out.choice.resize(n);
    for (uint32_t j = 0; j <= kMaxMatch; ++j)
        out.cost[n + j] = j * tailPrice << kKeyLengthBits;
    CheapestPath<Kernel>(data.data(), first, n, begin.data(), matches.data(), keys, scanLimit, out.cost.data(),
                         out.choice.data());
    out.cost.erase(out.cost.begin(), out.cost.begin() + ptrdiff_t(first));
    out.choice.erase(out.choice.begin(), out.choice.begin() + ptrdiff_t(first));
    return out;
}

// What a case is there to reach, checked so that it keeps reaching it.
enum class Reaches { Any, PastTheEnd, LiteralsOnly };

struct Case {
    std::string name;
    Bytes data;
    size_t first;    // positions before it are covered by the previous chunk's match
    size_t tail;     // bytes after the chunk that matches may run into
    uint32_t scanLimit;
    Prices prices;
    uint32_t tailPrice;
    Reaches reaches = Reaches::Any;
};

TEST(CheapestPath, LaneAndPlainKernelsChooseTheSameTokens)
{
    using namespace testdata;
    auto head = [](Bytes bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    const Case cases[] = {
        {"text", TextLike(16000, 1), 0, 0, 16, Prices::Random, 64},
        {"text early pass", TextLike(16000, 2), 0, 0, 8, Prices::Random, 64},
        {"text dear literals", TextLike(16000, 3), 0, 0, 16, Prices::DearLiterals, 256},
        {"long matches past the limit", head(LongMatches(), 16000), 7, 0, 16, Prices::Random, 40},
        {"runs", testdata::Run(3000, 'a'), 0, 0, 16, Prices::Random, 1},
        {"matches run past the chunk's end", head(LongMatches(), 16600), 0, 600, 16, Prices::Random, 1, Reaches::PastTheEnd},
        {"short structures, limit kMinMatch", SmallRandomStructure(4), 0, 0, kMinMatch, Prices::Random, 64},
        {"short structures, limit 10", SmallRandomStructure(5), 3, 0, 10, Prices::Random, 64},
        {"short structures, limit 11", SmallRandomStructure(6), 0, 0, 11, Prices::DearLiterals, 64},
        {"mixed, longest lane limit", Mixed(16000), 0, 0, path_detail::kLaneTop, Prices::Random, 64},
        {"mixed, past the lanes", Mixed(16000), 0, 0, path_detail::kLaneTop + 1, Prices::Random, 64},
        {"dear matches", TextLike(16000, 7), 0, 0, 16, Prices::DearMatches, 16},
        {"no matches", Random(5000, 8), 0, 0, 16, Prices::Random, 64, Reaches::LiteralsOnly},
    };
    // Chunks no longer than the default's, as KeysFit assumes.
    const FinderTuning tuning = kDefaultTuning.lh5Finder;
    uint32_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.data.size(), c.tail + c.first);
        Bytes buffer = c.data;
        buffer.resize(c.data.size() + kSegmentSlack, 0);
        const size_t n = c.data.size() - c.tail;
        BinaryTreeMatchFinder<kLh5Format.WindowSize()> finder;
        finder.Reset(buffer.data(), c.data.size());
        std::vector<Match> matches(n * finder.MaxReported(tuning.maxDepth));
        std::vector<uint32_t> begin(n + 1);
        finder.FindRange(0, n, c.data.size(), kMaxMatch, tuning.niceLength, tuning.maxDepth, matches.data(),
                         begin.data());
        const PathKeys keys = MakeKeys(c.prices, ++seed);
        const Parsed plain =
            Parse<PathKernel::Plain>(buffer, c.first, n, begin, matches, keys, c.scanLimit, c.tailPrice);
        const Parsed lanes =
            Parse<PathKernel::Lanes>(buffer, c.first, n, begin, matches, keys, c.scanLimit, c.tailPrice);
        size_t differ = 0;
        for (size_t i = 0; i < n - c.first && differ < 5; ++i) {
            const Token a = plain.choice[i], b = lanes.choice[i];
            if (a.value != b.value || a.distance != b.distance || plain.cost[i] != lanes.cost[i]) {
                ++differ;
                ADD_FAILURE() << "at " << c.first + i << ": plain " << a.value << "/" << a.distance << " at "
                              << plain.cost[i] << ", lanes " << b.value << "/" << b.distance << " at "
                              << lanes.cost[i];
            }
        }
        if (c.reaches == Reaches::LiteralsOnly)
            EXPECT_TRUE(std::none_of(plain.choice.begin(), plain.choice.end(), [](Token t) { return t.IsMatch(); }));
        if (c.reaches == Reaches::PastTheEnd) {
            size_t end = c.first;
            while (end < n)
                end += plain.choice[end - c.first].IsMatch() ? plain.choice[end - c.first].value : 1;
            EXPECT_GT(end, n) << "no match runs past the chunk's end";
        }
    }
}

}  // namespace
}  // namespace lha::lh5
