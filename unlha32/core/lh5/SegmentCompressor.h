// Compresses one segment of a member into complete -lh5- blocks.
//
// Pipeline, each stage its own unit: match finder (MatchFinder.h for -lh5-'s
// window, HashChainFinder.h for the larger ones; Tuning) -> match cache ->
// near-optimal parse into tokens (this file; its backward pass in
// CheapestPath.h) -> block splitting -> BlockPlan (tables) -> BitWriter.
//
// Parse. The input is handled in chunks. For every position of a chunk the
// match finder lists the matches (each length once, with its distance); a
// backward dynamic programme then finds the cheapest token path through the
// chunk, pricing literals, lengths and distances with code lengths (bits per
// symbol plus the exact extra bits). A chunk that follows others is parsed
// once (Tuning::passes), with the code of the block it will most likely join:
// data goes on much as it was. Only where its own code prices the tokens far
// below what the parse paid (Tuning::repassPermille: the data changed) is it
// parsed again with its own. The first chunk of a segment has no earlier
// data; it starts from a rough model and is re-parsed with the code its own
// last parse produced (Tuning::firstPasses), so prices converge on its
// statistics. Passes before the last only gather statistics and price fewer
// lengths (Tuning::earlyScanLength). A chunk whose parse used few of the
// matches its positions have may be stuck in the prices of earlier, different
// data: it is parsed again from a rough model and the cheaper result is kept.
//
// Pipeline. With Tuning::pipeline the match finder runs on a second thread one
// chunk ahead of the parser (two match slots). The finder's state depends only
// on the input, so the output is the same bytes either way; the work splits
// roughly in half, which lets even a member of one segment use two cores.
//
// Incompressible data. Before matches are looked for, RepeatProbe counts the
// chunk's 3-byte repeats; a chunk with almost none (compressed or random
// bytes) skips the finder and the parse and is sent as literals. A chunk that
// follows one with matches at most positions is not probed (text goes on
// being text; a switch to compressed bytes costs one chunk parsed in vain). Its positions
// are not entered into the match finder, so a later chunk cannot match into
// it; a repeat of such bytes within one window is rare enough not to matter.
//
// Blocks. A parsed chunk joins the pending block when one block with merged
// tables is no longer than the two apart (tables included) and the token count
// allows it; otherwise the pending block is written and the chunk starts a new
// one. Similar data thus shares tables and a change of data gets new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "BitWriter.h"
#include "CheapestPath.h"
#include "Lh5Block.h"
#include "Lh5Format.h"
#include "Lh5Tuning.h"
#include "HashChainFinder.h"
#include "MatchFinder.h"
#include "RepeatProbe.h"

namespace lha::lh5 {

struct SegmentOutput {
    BitString bits;                 // complete blocks
    std::vector<Token> finalBlock;  // when asked to keep it: the last block's tokens, not written
};

// Bytes readable after a segment's data; the match finder compares 8 at a time.
inline constexpr size_t kSegmentSlack = 8;

class SegmentCompressor {
public:
    SegmentCompressor(const Tuning& tuning, StreamFormat format);
    const Tuning& GetTuning() const { return tuning_; }
    StreamFormat Format() const { return format_; }
    ~SegmentCompressor();

    // Compresses buffer[historySize, size); the bytes before are history that
    // matches may reach into (at most the format's window of it is used). buffer must
    // hold kSegmentSlack readable bytes past size. With keepFinalBlock the
    // last block is returned as tokens so the caller can choose its padding.
    void Compress(const uint8_t* buffer, size_t historySize, size_t size, bool keepFinalBlock, SegmentOutput& out);

private:
    struct CostModel;

    // Matches of one chunk: those of position start + i are
    // matches[begin[i] .. begin[i + 1]).
    // matches is left uninitialised: only the entries begin[] points at are read.
    // literalOnly: the probe found too few repeats; no matches were looked
    // for and the chunk is sent as literals.
    struct ChunkMatches {
        std::unique_ptr<Match[]> matches;
        size_t capacity = 0;
        std::vector<uint32_t> begin;
        bool literalOnly = false;
    };

    void InsertHistory(size_t historyStart, size_t historySize);
    void FindChunkMatches(size_t start, size_t end, ChunkMatches& out);
    void FindAllMatchesPipelined(size_t historyStart, size_t historySize);
    void ParseChunk(size_t start, size_t end, const ChunkMatches& found, int passes);
    void LiteralChunk(size_t start, size_t end);
    // Runs the parse passes over a chunk from the current model; returns how
    // far the last match runs past end.
    size_t RunPasses(size_t start, size_t end, const ChunkMatches& found, int passes);
    // One parse from model_, whose prices then become the chunk's own code.
    size_t ParsePass(size_t start, size_t end, const ChunkMatches& found, uint32_t scanLimit);
    // After RunPasses from earlier data's prices: the last parse again with
    // the chunk's own, if they are far enough from what it paid
    // (Tuning::repassPermille); returns the new overshoot, or the given one.
    size_t MaybeRepass(size_t start, size_t end, const ChunkMatches& found, size_t overshoot);
    // Parses [start + first, end); returns how far its last match runs past end.
    size_t RunParse(size_t start, size_t first, size_t end, const ChunkMatches& found, const CostModel& model,
                    uint32_t scanLimit, std::vector<Token>& tokens);
    void AddToBlocks(BitWriter& out);
    void FlushBlock(BitWriter& out);

    Tuning tuning_;
    StreamFormat format_;
    const uint8_t* buffer_ = nullptr;
    size_t size_ = 0;
    // The finder of the format's window, its size fixed at compile time (the
    // slot mask and window test sit in the inner loop), of the kind the
    // tuning gives the window.
    FinderTuning finderTuning_;
    std::variant<std::unique_ptr<BinaryTreeMatchFinder<kLh5Format.WindowSize()>>,
                 std::unique_ptr<BinaryTreeMatchFinder<kLh6Format.WindowSize()>>,
                 std::unique_ptr<BinaryTreeMatchFinder<kLh7Format.WindowSize()>>,
                 std::unique_ptr<HashChainMatchFinder<kLh5Format.WindowSize()>>,
                 std::unique_ptr<HashChainMatchFinder<kLh6Format.WindowSize()>>,
                 std::unique_ptr<HashChainMatchFinder<kLh7Format.WindowSize()>>>
        finder_;
    RepeatProbe probe_;
    // The last chunk the finder searched had matches at many positions
    // (Tuning::skipProbePermille): the next one is searched without probing.
    bool previousMatchRich_ = false;
    std::unique_ptr<CostModel> model_;
    bool haveModel_ = false;
    // Bytes at the start of the next chunk already covered by this chunk's last match.
    size_t carry_ = 0;
    uint32_t tailCostPerByte_ = 0;
    // What the last parse's tokens cost at the prices it was given (1/16 bit).
    uint64_t parseCost_ = 0;

    // Two slots, so the match finder can fill one chunk's matches while the
    // parser reads the other's.
    ChunkMatches slots_[2];
    std::vector<uint32_t> cost_;
    std::vector<Token> choice_;

    std::vector<Token> chunkTokens_;
    SymbolCounts chunkCounts_;
    std::vector<Token> blockTokens_;
    SymbolCounts blockCounts_;
    uint64_t blockBits_ = 0;
    std::unique_ptr<BlockPlan> plan_;
};

}  // namespace lha::lh5
