// The compressor's knobs, as rows of numbers: tuning is a data edit here, not
// a branch in the parser.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lha::lh5 {

struct Tuning {
    // Match finder: tree nodes visited per position, and the length at which a
    // match is taken as good enough (the positions it covers are then only
    // inserted, not searched).
    uint32_t maxDepth;
    uint32_t niceLength;
    // The parser prices a chunk of input with code lengths from a previous
    // pass and re-parses it passes times; the first chunk of a segment has no
    // previous statistics and gets firstPasses (starting from a rough model).
    uint32_t chunkSize;
    // Matches longer than this are priced at their full length only.
    uint32_t fullScanLength;
    int passes;
    int firstPasses;
    // A member is cut into segments of this size, each compressed on its own
    // (in parallel) with the 8 KiB before it as history. Each cut costs a
    // block flush and a cold cost model, so segments stay well above the chunk size.
    size_t segmentSize;
    // Run the match finder on its own thread, a chunk ahead of the parser.
    bool pipeline;
};

inline constexpr Tuning kDefaultTuning{
    .maxDepth = 24,
    .niceLength = 128,
    .chunkSize = 16384,
    .fullScanLength = 32,
    .passes = 1,
    .firstPasses = 3,
    .segmentSize = 256 * 1024,
    .pipeline = true,
};

}  // namespace lha::lh5
