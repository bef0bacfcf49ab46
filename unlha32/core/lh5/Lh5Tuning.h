// The compressor's knobs, as rows of numbers: tuning is a data edit here, not
// a branch in the parser.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Lh5Format.h"

namespace lha::lh5 {

// How one window's matches are found: by a binary tree (MatchFinder.h) or
// by hash chains (HashChainFinder.h); nodes visited per position, and the
// length at which a match is taken as good enough (the positions it covers
// are then only inserted, not searched).
enum class FinderKind { Tree, Chains };

struct FinderTuning {
    FinderKind kind;
    uint32_t maxDepth;
    uint32_t niceLength;

    bool operator==(const FinderTuning&) const = default;
};

struct Tuning {
    // The match finder of each method: -lh5-, -lh6-, -lh7-.
    FinderTuning lh5Finder;
    FinderTuning lh6Finder;
    FinderTuning lh7Finder;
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

    const FinderTuning& FinderFor(StreamFormat format) const
    {
        return format.windowBits == kLh7Format.windowBits   ? lh7Finder
               : format.windowBits == kLh6Format.windowBits ? lh6Finder
                                                            : lh5Finder;
    }

    bool operator==(const Tuning&) const = default;
};

// Each value where measured size and time on the benchmark sets (bench/bench.sh:
// the mixed corpus, the 50 KB pieces) met: the next step either way cost
// more of one than it gave of the other.
inline constexpr Tuning kDefaultTuning{
    // -lh5-: a tree of 32 nodes. 32 instead of 24 gain 0.03% of size for 1% of time, still worth it; 24 -> 32
    // once gained 0.2%. Nice length 128 took 7% more instructions for 0.07% of size, 48 saved 3% for 0.05%.
    // Chains of 8 to 32 nodes were 0.2-0.7% larger for 8-27% fewer instructions: more than -lh5-'s room
    // against jlha (0.1% on the one big file of the benchmark). Small members are another matter: kSmallMemberTuning.
    .lh5Finder = {FinderKind::Tree, 32, 64},
    // -lh6-, -lh7-: chains of 8 nodes. The tree of the larger window cost twice the time (cache misses) for 1.5%
    // (-lh7-) of size. Time is what -lh7- lacks, not size (0.2-0.3% under the limit against jlha on every set):
    // 12 nodes gained 0.2% for 3% more instructions, nice length 48 0.2% for 8% more; 4 nodes lost 0.6% for 4% fewer.
    .lh6Finder = {FinderKind::Chains, 8, 32},
    .lh7Finder = {FinderKind::Chains, 8, 32},
    // Long enough for a chunk's own code to be worth its tables, short enough for prices to follow the data.
    .chunkSize = 16384,
    // Scanning every length only up to 16 saved 4% of instructions for 0.03% of size.
    .fullScanLength = 16,
    // Early passes only gather statistics: 8 cost 0.01% and saved 9% of instructions against 32 (4 cost 0.1%).
    .earlyScanLength = 8,
    // A second pass on every chunk gained 0.05% for a fifth more time; the repass below takes most of it.
    .passes = 1,
    // A segment's first chunk has no earlier prices to start from; a third pass took 6% more on the pieces.
    .firstPasses = 2,
    // Re-parsing only where the chunk's own code saves 3% catches changes of data at a few percent of time.
    .repassPermille = 30,
    // Each cut costs about 0.02% of size; 768 KiB keeps the wait for the last segment near 0.1 s.
    .segmentSize = 768 * 1024,
    // One segment per hardware thread (at most four) fills the cores; more only takes memory.
    .segmentThreads = 0,
    // A finder thread lets a member of one segment (most members) use two cores.
    .pipeline = true,
    // Below 16 chunks (256 KiB) a thread's start under Wine (about 1 ms) weighs as much as it saves.
    .pipelineMinChunks = 16,
    // Random bytes give about 0.5 repeats per thousand positions, text and tables hundreds.
    .literalOnlyPermille = 5,
    // A chunk with matches at a quarter of its positions is text or tables: its successor is parsed unprobed.
    .skipProbePermille = 250,
};

// Small -lh5- members take their matches from chains of 24 nodes, nice length 40, instead of the tree. A folder
// of sources or headers is thousands of small files, and there they are most of what the user waits for: on the
// 7,977 files of at most 48 KiB in Debian's C header tree the tree took 1.3-1.4 times the processor time of these
// chains for 0.4 % less size, a few dozen bytes a file. Chains of 16 nodes or nice length 32 saved another 10 %
// of time for nearly twice that size. The limit keeps the tree where the bytes are: with it at 32 KiB the whole
// header tree took a fifth less processor time and came out 0.18 % larger, still smaller than jlha's archive.
inline constexpr uint64_t kSmallMemberSize = 32 * 1024;
inline constexpr Tuning kSmallMemberTuning = [] {
    Tuning t = kDefaultTuning;
    t.lh5Finder = {FinderKind::Chains, 24, 40};
    return t;
}();

// The tuning a member of size bytes is packed with in format.
constexpr const Tuning& TuningFor(StreamFormat format, uint64_t size)
{
    return format == kLh5Format && size <= kSmallMemberSize ? kSmallMemberTuning : kDefaultTuning;
}

}  // namespace lha::lh5
