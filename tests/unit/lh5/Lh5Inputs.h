// Inputs that stress the -lh5- encoder and decoder: runs, random bytes, text,
// matches at the full window distance, skewed statistics that force the
// 16-bit length limit, segment and chunk boundaries. Generated from seeds, so
// no blobs live in the repository; shared by the round-trip tests of both.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Lh5Format.h"
#include "Lh5Tuning.h"

namespace lha::testdata {

using Bytes = std::vector<uint8_t>;

inline Bytes Run(size_t size, uint8_t byte)
{
    return Bytes(size, byte);
}

inline Bytes Random(size_t size, uint32_t seed)
{
    std::mt19937 engine(seed);
    Bytes out(size);
    for (auto& b : out)
        b = uint8_t(uint32_t(engine()));
    return out;
}

// Words from a small vocabulary with punctuation: repeats at all distances.
inline Bytes TextLike(size_t size, uint32_t seed)
{
    static const char* const words[] = {"the",   "archive", "member",   "of",       "window",  "block",
                                        "table", "and",     "distance", "length",   "literal", "Huffman",
                                        "code",  "a",       "to",       "compress", "segment", "in",
                                        "for",   "with",    "\n",       "tree",     "bits"};
    std::mt19937 engine(seed);
    Bytes out;
    while (out.size() < size) {
        const char* word = words[uint32_t(engine()) % std::size(words)];
        out.insert(out.end(), word, word + std::char_traits<char>::length(word));
        out.push_back(uint32_t(engine()) % 7 == 0 ? ',' : ' ');
        if (uint32_t(engine()) % 50 == 0) {  // a number breaks the vocabulary now and then
            std::string n = std::to_string(uint32_t(engine()) % 100000);
            out.insert(out.end(), n.begin(), n.end());
        }
    }
    out.resize(size);
    return out;
}

// Random bytes repeated exactly one window later: the only matches are at
// distance 8192.
inline Bytes WindowRepeat()
{
    Bytes first = Random(lh5::kWindowSize, 11);
    Bytes out = first;
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), first.begin(), first.begin() + 5000);
    return out;
}

// A random pattern repeated: matches far longer than 256 must be cut into
// maximal ones.
inline Bytes LongMatches()
{
    Bytes pattern = Random(1000, 12);
    Bytes out;
    for (int i = 0; i < 20; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

// Byte k drawn with probability 2^-(k+1): rare literals want codes longer
// than 16 bits before limiting.
inline Bytes Skewed(size_t size, uint32_t seed)
{
    std::mt19937 engine(seed);
    Bytes out(size);
    for (auto& b : out) {
        uint32_t r = uint32_t(engine()) | (uint32_t(engine()) & 1 ? 0u : 0x80000000u);
        int k = 0;
        while (k < 40 && (r & 1)) {
            r = (r >> 1) | (uint32_t(engine()) & 0x80000000u);
            ++k;
        }
        b = uint8_t(k * 5 + 1);
    }
    return out;
}

// Sections of different kinds: the statistics change, so blocks end.
inline Bytes Mixed(size_t size)
{
    Bytes out;
    for (uint32_t part = 0; out.size() < size; ++part) {
        Bytes piece;
        switch (part % 4) {
        case 0: piece = TextLike(30000, part); break;
        case 1: piece = Random(9000, part); break;
        case 2: piece = Skewed(20000, part); break;
        default: piece = Run(3000 + part, uint8_t(part)); break;
        }
        out.insert(out.end(), piece.begin(), piece.end());
    }
    out.resize(size);
    return out;
}

// Short inputs of random structure and size: tiny blocks, lone symbols,
// single distances and every ending bit phase turn up among them.
inline Bytes SmallRandomStructure(uint32_t seed)
{
    std::mt19937 engine(seed);
    size_t size = 1 + uint32_t(engine()) % 6000;
    Bytes out;
    while (out.size() < size) {
        size_t piece = 1 + uint32_t(engine()) % 400;
        switch (uint32_t(engine()) % 4) {
        case 0: out.insert(out.end(), piece, uint8_t(engine())); break;
        case 1:
            for (size_t i = 0; i < piece; ++i)
                out.push_back(uint8_t(engine()));
            break;
        case 2:
            if (!out.empty()) {  // copy from earlier, possibly overlapping
                size_t distance = 1 + uint32_t(engine()) % out.size();
                for (size_t i = 0; i < piece; ++i)
                    out.push_back(out[out.size() - distance]);
            }
            break;
        default:
            for (size_t i = 0; i < piece; ++i)
                out.push_back(uint8_t('a' + uint32_t(engine()) % 3));
            break;
        }
    }
    out.resize(size);
    return out;
}

struct Case {
    std::string name;
    std::function<Bytes()> make;
    bool smallTuning = false;
};

inline std::vector<Case> Cases()
{
    constexpr size_t kSegment = lh5::kDefaultTuning.segmentSize;
    std::vector<Case> cases = {
        {"one_byte", [] { return Bytes{'x'}; }},
        {"two_bytes",
         [] {
             return Bytes{'x', 'y'};
         }},
        {"three_same", [] { return Run(3, 'z'); }},
        {"run_300", [] { return Run(300, 'A'); }},
        {"run_65536", [] { return Run(65536, 0); }},
        {"run_1M", [] { return Run(1 << 20, 0xFF); }},
        {"random", [] { return Random(20000, 1); }},
        {"text", [] { return TextLike(200000, 2); }},
        {"window_8192", WindowRepeat},
        {"long_matches", LongMatches},
        {"skewed", [] { return Skewed(150000, 3); }},
        {"mixed_many_blocks", [] { return Mixed(400000); }},
        {"text_seg_minus", [] { return TextLike(kSegment - 1, 4); }},
        {"text_seg_exact", [] { return TextLike(kSegment, 5); }},
        {"text_seg_plus", [] { return TextLike(kSegment + 1, 6); }},
        {"text_two_segs_plus", [] { return TextLike(2 * kSegment + 1, 7); }},
        {"blk_tokens_limit", [] { return Random(70000, 8); }},
        {"small_seg_minus", [] { return TextLike(19999, 9); }, true},
        {"small_seg_exact", [] { return TextLike(20000, 10); }, true},
        {"small_seg_plus", [] { return TextLike(20001, 11); }, true},
        {"small_chunk_plus", [] { return TextLike(3001, 12); }, true},
        {"small_many_segs", [] { return Mixed(150003); }, true},
        {"small_random_segs", [] { return Random(61000, 13); }, true},
    };
    // Runs of 256..300 bytes: the lengths at which one extractor used to lose
    // the last token when the stream ended on a byte boundary.
    for (size_t n = 256; n <= 300; ++n)
        cases.push_back({"run_a_" + std::to_string(n), [n] { return Run(n, 'A'); }});
    for (uint32_t seed = 0; seed < 80; ++seed)
        cases.push_back({"struct_" + std::to_string(seed), [seed] { return SmallRandomStructure(seed); }});
    return cases;
}

}  // namespace lha::testdata
