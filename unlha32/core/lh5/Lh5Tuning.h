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
    // Matches longer than this are priced at their full length only, in the
    // last pass over a chunk; the earlier passes only gather statistics for
    // the last one's prices and scan up to earlyScanLength.
    uint32_t fullScanLength;
    uint32_t earlyScanLength;
    int passes;
    int firstPasses;
    // After its passes, a chunk parsed with prices from earlier data is parsed
    // once more with its own when its own code would price its tokens at
    // least this many permille below what the parse paid for them (the
    // earlier data was unlike it); 0 never.
    uint32_t repassPermille;
    // A member is cut into segments of this size, each compressed on its own
    // (in parallel) with the 8 KiB before it as history. Each cut costs a
    // block flush and a cold cost model, so segments stay well above the chunk size.
    size_t segmentSize;
    // Segments of one member compressed at once, each on a thread of its own;
    // 0: one per hardware thread, at most four (memory grows with each). The
    // cuts are fixed by position, so this changes the time, never the bytes.
    uint32_t segmentThreads;
    // Run the match finder on its own thread, a chunk ahead of the parser, in
    // segments of at least pipelineMinChunks chunks. A thread costs about a
    // millisecond to start under Wine, as much as a small member's whole
    // compression (2,000 files of 50 KB: 16 s with a finder thread each, 8 s
    // without); small members are packed side by side by the archive writer
    // anyway, which keeps the cores busy.
    bool pipeline;
    uint32_t pipelineMinChunks;
    // A chunk in which fewer than this many positions per thousand start a
    // 3-byte repeat (RepeatProbe.h) is sent as literals, without finding
    // matches or parsing; 0 turns the probe off.
    uint32_t literalOnlyPermille;
    // The probe is not taken on a chunk that follows one whose positions had
    // at least this many matches per thousand (matches are counted, not
    // positions; compressed data has next to none); 0 probes every chunk.
    uint32_t skipProbePermille;

    bool operator==(const Tuning&) const = default;
};

// Chosen on a 2.9 MB mixed corpus (text, HTML, tables, a PDF, a JPEG):
// depth 24 -> 32 and nice length 128 -> 256 gained 0.2%, a second pass per
// chunk 0.05% (for a fifth more time), segments of 768 KiB instead of 128 KiB
// 0.35% (each cut costs a block's tables). Larger segments would gain a little
// more, but Add may wait for a segment in flight and Finish compresses the last
// one: at about 10 MB/s on two cores, 768 KiB keeps that near 0.1 s.
// Early passes scanning lengths up to 8 instead of 32: 9% fewer instructions
// on the corpus, 0.01% larger (see bench/bench.sh's sets; 4 cost 0.1%).
// Then the size room went to speed (data of the members that compress
// against jlha's, on the corpus, 100 of the 50 KB pieces and the mixed set;
// instructions on the corpus): from 0.9696, 0.9711, 0.9653 and 1.72 G, one
// pass a chunk priced from the block it joins, and a second only where its
// own code would save 3% (repassPermille): 0.9706, 0.9717, 0.9663, 1.46 G
// (without the second pass where it pays the mixed set was 0.9683); the full
// scan to 16 lengths: 0.9708, 0.9720, 0.9656, 1.40 G; nice length 64:
// 0.9724, 0.9736, 0.9664, 1.20 G (128: 1.29 G for 0.9717, 0.9728; 48 saves
// 3% more for 0.05%; depth 24 saves 1% for 0.03%); two passes for a
// segment's first chunk, from literal prices counted in it: 0.9722, 0.9733,
// 0.9671 (pieces: 2.23 G instead of 2.37 G with three, 3.10 G before all this).
inline constexpr Tuning kDefaultTuning{
    .maxDepth = 32,
    .niceLength = 64,
    .chunkSize = 16384,
    .fullScanLength = 16,
    .earlyScanLength = 8,
    .passes = 1,
    .firstPasses = 2,
    .repassPermille = 30,
    .segmentSize = 768 * 1024,
    .segmentThreads = 0,
    .pipeline = true,
    .pipelineMinChunks = 16,
    .literalOnlyPermille = 5,
    .skipProbePermille = 250,
};

}  // namespace lha::lh5
