// Both match finders (tree and chains), in every window: what they report
// must be real matches the decoder can copy (right bytes, inside the window,
// inside the data, strictly longer at each step), and where a position's
// best match is the only earlier copy of its bytes it must be found whole.
// Buffers carry exactly the slack the encoder gives them, so the sanitizer
// build catches a read past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "HashChainFinder.h"
#include "Lh5Format.h"
#include "Lh5Inputs.h"
#include "MatchFinder.h"
#include "SegmentCompressor.h"

namespace lha::lh5 {
namespace {

using testdata::Bytes;

template <class Finder, uint32_t W>
struct Kind {
    using Type = Finder;
    static constexpr uint32_t kWindow = W;
    static constexpr bool kTree = std::is_same_v<Finder, BinaryTreeMatchFinder<W>>;
};

struct KindName {
    template <class K>
    static std::string GetName(int)
    {
        return std::string(K::kTree ? "Tree" : "Chains") + std::to_string(K::kWindow / 1024) + "K";
    }
};

template <class K>
class MatchFinderTest : public ::testing::Test {
};

using Kinds = ::testing::Types<Kind<BinaryTreeMatchFinder<kLh5Format.WindowSize()>, kLh5Format.WindowSize()>,
                               Kind<BinaryTreeMatchFinder<kLh7Format.WindowSize()>, kLh7Format.WindowSize()>,
                               Kind<HashChainMatchFinder<kLh5Format.WindowSize()>, kLh5Format.WindowSize()>,
                               Kind<HashChainMatchFinder<kLh6Format.WindowSize()>, kLh6Format.WindowSize()>,
                               Kind<HashChainMatchFinder<kLh7Format.WindowSize()>, kLh7Format.WindowSize()>>;
TYPED_TEST_SUITE(MatchFinderTest, Kinds, KindName);

struct Found {
    std::vector<Match> matches;
    std::vector<uint32_t> begin;  // per position of [start, size), plus the end
};

// Inserts [0, start) as history, then finds the matches of [start, size) in
// pieces of `chunk` positions, as the encoder does.
template <class Finder>
Found FindAll(Finder& finder, const Bytes& data, size_t start, size_t chunk, uint32_t depth, uint32_t nice)
{
    Bytes buffer = data;
    buffer.resize(data.size() + kSegmentSlack, 0);
    finder.Reset(buffer.data(), data.size());
    for (size_t pos = 0; pos < start; ++pos)
        finder.Skip(pos, data.size(), kMaxMatch, nice, depth);
    Found found;
    found.begin.push_back(0);
    std::vector<Match> out;
    std::vector<uint32_t> begin;
    for (size_t from = start; from < data.size(); from += chunk) {
        const size_t to = std::min(data.size(), from + chunk);
        out.resize((to - from) * Finder::MaxReported(depth));
        begin.resize(to - from + 1);
        finder.FindRange(from, to, data.size(), kMaxMatch, nice, depth, out.data(), begin.data());
        for (size_t i = 0; i < to - from; ++i) {
            found.matches.insert(found.matches.end(), out.begin() + begin[i], out.begin() + begin[i + 1]);
            found.begin.push_back(uint32_t(found.matches.size()));
        }
    }
    return found;
}

// Every reported match copies bytes that are there, from inside the window
// and the data, and each is longer than the one before it.
template <uint32_t Window>
void ExpectRealMatches(const Bytes& data, size_t start, const Found& found, uint32_t maxReported,
                       const std::string& what)
{
    const uint32_t maxDistance = std::min<uint32_t>(Window, 65535);
    size_t bad = 0;
    for (size_t pos = start; pos < data.size() && bad < 5; ++pos) {
        const size_t i = pos - start;
        uint32_t previous = 0;
        EXPECT_LE(found.begin[i + 1] - found.begin[i], maxReported) << what << " at " << pos;
        for (uint32_t m = found.begin[i]; m < found.begin[i + 1]; ++m) {
            const Match match = found.matches[m];
            const bool ok = match.length >= kMinMatch && match.length <= kMaxMatch &&
                            match.length <= data.size() - pos && match.length > previous && match.distance >= 1 &&
                            match.distance <= maxDistance && match.distance <= pos &&
                            std::equal(data.begin() + ptrdiff_t(pos), data.begin() + ptrdiff_t(pos + match.length),
                                       data.begin() + ptrdiff_t(pos - match.distance));
            if (!ok) {
                ++bad;
                ADD_FAILURE() << what << ": at " << pos << " length " << match.length << " distance " << match.distance;
            }
            previous = match.length;
        }
    }
}

uint32_t Longest(const Found& found, size_t i)
{
    return found.begin[i + 1] == found.begin[i] ? 0 : found.matches[found.begin[i + 1] - 1].length;
}

TYPED_TEST(MatchFinderTest, ReportsOnlyRealMatchesInsideWindowAndData)
{
    using Finder = typename TypeParam::Type;
    constexpr uint32_t kWindow = TypeParam::kWindow;
    struct Case {
        std::string name;
        Bytes data;
        size_t start;
    };
    std::vector<Case> cases = {
        {"text", testdata::TextLike(3 * kWindow, 1), 0},
        {"text_after_history", testdata::TextLike(2 * kWindow + 777, 2), kWindow + 100},
        {"run", testdata::Run(5000, 'a'), 0},
        {"random", testdata::Random(20000, 3), 0},
        // A small alphabet: every string recurs at many distances, many past the window.
        {"two_letters",
         [] {
             Bytes b = testdata::Random(3 * kWindow, 4);
             for (auto& c : b)
                 c = uint8_t('a' + (c & 1));
             return b;
         }(),
         0},
    };
    // The data ends a few bytes into a repeat: matches must stop at the end.
    for (size_t tail = 0; tail <= 8; ++tail) {
        Bytes b = testdata::TextLike(1000, 5);
        b.insert(b.end(), b.begin() + 100, b.begin() + ptrdiff_t(100 + tail));
        cases.push_back({"ends_" + std::to_string(tail), b, 990});
    }
    for (const Case& c : cases) {
        for (auto [depth, nice] : {std::pair<uint32_t, uint32_t>{8, 32}, {32, 64}, {4, 256}}) {
            Finder finder;
            const Found found = FindAll(finder, c.data, c.start, 3000, depth, nice);
            ExpectRealMatches<kWindow>(c.data, c.start, found, Finder::MaxReported(depth),
                                       c.name + " depth " + std::to_string(depth));
        }
    }
}

TYPED_TEST(MatchFinderTest, FindsTheOnlyEarlierCopyWholeUpToTheWindowEdge)
{
    // Random bytes then the same bytes again `distance` later: every position
    // of the copy has exactly one earlier occurrence of its bytes, which each
    // finder must report whole (up to nice length, after which positions are
    // skipped); one byte farther than the window, only chance repeats of a
    // few bytes may be.
    using Finder = typename TypeParam::Type;
    constexpr uint32_t kWindow = TypeParam::kWindow;
    constexpr uint32_t kMaxDistance = std::min<uint32_t>(kWindow, 65535);
    constexpr uint32_t kNice = 32;
    for (uint32_t distance : {kMaxDistance, kMaxDistance + 1, kMaxDistance / 2 + 3}) {
        const Bytes random = testdata::Random(distance, 6 + distance);
        Bytes data = random;
        data.insert(data.end(), random.begin(), random.begin() + 4000);
        Finder finder;
        const Found found = FindAll(finder, data, 0, 16384, 8, kNice);
        size_t missed = 0, wrong = 0;
        size_t covered = 0;  // positions before it lie under a nice match and get none
        for (size_t pos = distance; pos + kNice <= data.size(); ++pos) {
            const uint32_t longest = Longest(found, pos);
            if (distance > kMaxDistance) {
                wrong += longest >= 8;
            } else if (longest == 0 && pos < covered) {
                continue;
            } else if (longest < kNice || found.matches[found.begin[pos + 1] - 1].distance != distance) {
                ++missed;
            } else {
                covered = std::max(covered, pos + longest);
            }
        }
        EXPECT_EQ(missed, 0u) << "distance " << distance;
        EXPECT_EQ(wrong, 0u) << "distance " << distance;
    }
}

TYPED_TEST(MatchFinderTest, NearestCopyWinsAmongEqualOnes)
{
    // A phrase every 100 bytes, each copy followed by a byte of its own: the
    // phrase matches every earlier copy equally far, and the match must come
    // with the nearest (older distances cost more bits).
    using Finder = typename TypeParam::Type;
    constexpr uint32_t kWindow = TypeParam::kWindow;
    const std::string phrase = "window and block of the member, distance code for the literal";
    Bytes data;
    for (uint32_t i = 0; i < 60; ++i) {
        data.insert(data.end(), phrase.begin(), phrase.end());
        data.push_back(uint8_t(0x80 + i));
        data.resize(data.size() + 100 - phrase.size() - 1, '.');
    }
    Finder finder;
    const Found found = FindAll(finder, data, 0, 16384, 8, 256);
    ExpectRealMatches<kWindow>(data, 0, found, Finder::MaxReported(8), "phrases");
    for (size_t copy = 2; copy < 60; ++copy) {
        const size_t pos = copy * 100;
        ASSERT_EQ(Longest(found, pos), phrase.size()) << "copy " << copy;
        EXPECT_EQ(found.matches[found.begin[pos + 1] - 1].distance, 100u) << "copy " << copy;
    }
}

TYPED_TEST(MatchFinderTest, ResetForgetsEarlierBuffers)
{
    // The same bytes again in a reused finder: whatever it kept of the last
    // buffer would show at once as matches a fresh finder does not report.
    // Declaring a huge buffer in between runs the tree's node numbers up to
    // their limit and past it, where it starts them again.
    using Finder = typename TypeParam::Type;
    constexpr uint32_t kWindow = TypeParam::kWindow;
    const Bytes data = testdata::TextLike(30000, 6);
    Finder fresh;
    const Found expected = FindAll(fresh, data, 0, 4096, 32, 64);
    Finder reused;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const Found found = FindAll(reused, data, 0, 4096, 32, 64);
        ASSERT_EQ(found.begin, expected.begin);
        for (size_t m = 0; m < expected.matches.size(); ++m)
            ASSERT_TRUE(found.matches[m].length == expected.matches[m].length &&
                        found.matches[m].distance == expected.matches[m].distance)
                << "match " << m;
        if (round == 1)
            reused.Reset(data.data(), (size_t(1) << 30) - 16 * size_t(kWindow) - 2 * data.size());
    }
}

}  // namespace
}  // namespace lha::lh5
