#include "SegmentCompressor.h"

#include "Sync.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <system_error>
#include <thread>

namespace lha::lh5 {

namespace {

// Prices in 1/16 bit, so the rough first model can express fractions.
constexpr uint32_t kCostScale = 16;
// Price of a symbol the previous pass did not use: about what a symbol seen
// once in a chunk would cost, so a new symbol is neither free nor banned.
constexpr uint32_t kUnusedCCost = 13 * kCostScale;
constexpr uint32_t kUnusedPCost = 7 * kCostScale;
constexpr int BitLength(uint32_t v)
{
    return v == 0 ? 0 : 32 - __builtin_clz(v);
}

// log2(x) in 1/16 bit, linear between powers of two: integers only, so the
// prices are the same on every machine.
constexpr uint32_t Log2Sixteenths(uint32_t x)
{
    const int e = BitLength(x) - 1;
    const uint32_t fraction = e >= 4 ? (x >> (e - 4)) & 15 : (x << (4 - e)) & 15;
    return uint32_t(e) * kCostScale + fraction;
}

// The parse's keys are 32 bits (CheapestPath.h): a price sum shifted past the
// length bits must stay below 2^32. A path from a position is never dearer
// than its bytes up to the chunk's end as literals, and past the end it is
// priced at the last parse's cost per byte, itself at most a literal's; one
// token more (a length and a distance) is the most a key adds to that. The
// dearest literal is a code of the longest length or, in the rough model, a
// byte seen once in a whole chunk (SetRough). Larger chunks than this allows
// would need wider keys.
constexpr uint32_t kMaxCodePrice = kMaxCodeLength * kCostScale;
static_assert(kUnusedCCost <= kMaxCodePrice && kUnusedPCost <= kMaxCodePrice);
constexpr bool KeysFit(uint32_t chunkSize)
{
    const uint64_t literal = std::max<uint64_t>(kMaxCodePrice, Log2Sixteenths(chunkSize) + 2 * kCostScale);
    const uint64_t path = std::max<uint64_t>(chunkSize, kMaxMatch) * literal;
    const uint64_t token = kMaxCodePrice + kMaxCodePrice + uint64_t(DistanceExtraBits(kMaxNP - 1)) * kCostScale;
    return ((path + token) << kKeyLengthBits | kKeyLengthMask) <= UINT32_MAX;
}
static_assert(KeysFit(kDefaultTuning.chunkSize));

}  // namespace

struct SegmentCompressor::CostModel {
    uint32_t literal[kLiteralCount];
    uint32_t length[kMaxMatch + 1];
    uint32_t distanceSymbol[kMaxNP];  // P code plus the extra bits

    // A start for data with no statistics yet: literals near 8.5 bits, short
    // matches cheap, longer ones dearer, near distances cheaper than far ones.
    void SetRough()
    {
        for (auto& c : literal)
            c = 8 * kCostScale + kCostScale / 2;
        for (uint32_t len = kMinMatch; len <= kMaxMatch; ++len)
            length[len] = (7 + uint32_t(BitLength(len - kMinMatch) + 1) / 2) * kCostScale;
        for (int p = 0; p < kMaxNP; ++p)
            distanceSymbol[p] = uint32_t(4 + DistanceExtraBits(p)) * kCostScale;
    }

    // The rough start with each literal priced by how often its byte occurs
    // in the data about to be parsed, plus two bits (matches will take a share
    // of the code): the first parse then sees which bytes are cheap, which
    // saves a pass of the first chunk of a segment (0.15% smaller on pieces of
    // 50 KB for one pass less than from flat literal prices).
    void SetRough(const uint8_t* data, size_t n)
    {
        SetRough();
        uint32_t counts[kLiteralCount] = {};
        for (size_t i = 0; i < n; ++i)
            ++counts[data[i]];
        const uint32_t whole = Log2Sixteenths(uint32_t(n));
        for (int b = 0; b < kLiteralCount; ++b)
            if (counts[b] != 0)
                literal[b] = whole - Log2Sixteenths(counts[b]) + 2 * kCostScale;
    }

    void SetFrom(const BlockPlan& plan)
    {
        const auto& c = plan.CLengths();
        for (int i = 0; i < kLiteralCount; ++i)
            literal[i] = c[size_t(i)] != 0 ? c[size_t(i)] * kCostScale : kUnusedCCost;
        for (uint32_t len = kMinMatch; len <= kMaxMatch; ++len) {
            uint8_t bits = c[size_t(MatchSymbol(len))];
            length[len] = bits != 0 ? bits * kCostScale : kUnusedCCost;
        }
        const auto& p = plan.PLengths();
        for (int i = 0; i < kMaxNP; ++i) {
            uint32_t code;
            if (plan.SingleP() >= 0)
                code = i == plan.SingleP() ? 0 : kUnusedPCost;
            else
                code = p[size_t(i)] != 0 ? p[size_t(i)] * kCostScale : kUnusedPCost;
            distanceSymbol[i] = code + uint32_t(DistanceExtraBits(i)) * kCostScale;
        }
    }
};

namespace {

template <class Finders, template <uint32_t> class Finder>
Finders MakeFinderOf(StreamFormat format)
{
    switch (format.WindowSize()) {
    case kLh6Format.WindowSize(): return std::make_unique<Finder<kLh6Format.WindowSize()>>();
    case kLh7Format.WindowSize(): return std::make_unique<Finder<kLh7Format.WindowSize()>>();
    default: assert(format == kLh5Format); return std::make_unique<Finder<kLh5Format.WindowSize()>>();
    }
}

template <class Finders>
Finders MakeFinder(StreamFormat format, FinderKind kind)
{
    return kind == FinderKind::Tree ? MakeFinderOf<Finders, BinaryTreeMatchFinder>(format)
                                    : MakeFinderOf<Finders, HashChainMatchFinder>(format);
}

}  // namespace

SegmentCompressor::SegmentCompressor(const Tuning& tuning, StreamFormat format)
    : tuning_(tuning),
      format_(format),
      finderTuning_(tuning.FinderFor(format)),
      finder_(MakeFinder<decltype(finder_)>(format, finderTuning_.kind)),
      model_(std::make_unique<CostModel>()),
      plan_(std::make_unique<BlockPlan>(format))
{
    assert(tuning.chunkSize >= 1 && tuning.chunkSize <= kMaxBlockTokens && KeysFit(tuning.chunkSize));
}

SegmentCompressor::~SegmentCompressor() = default;

void SegmentCompressor::Compress(const uint8_t* buffer, size_t historySize, size_t size, bool keepFinalBlock,
                                 SegmentOutput& out)
{
    buffer_ = buffer;
    size_ = size;
    haveModel_ = false;
    carry_ = 0;
    tailCostPerByte_ = 4 * kCostScale;
    // A compressor packs one segment after another, of one member or the
    // next: nothing of the last one may price this one.
    blockTokens_.clear();
    blockCounts_ = SymbolCounts{};
    blockBits_ = 0;
    out.finalBlock.clear();
    BitWriter writer;
    std::visit([&](auto& finder) { finder->Reset(buffer, size); }, finder_);
    previousMatchRich_ = false;
    const size_t window = format_.WindowSize();
    const size_t historyStart = historySize > window ? historySize - window : 0;
    const size_t chunkCount = (size - historySize + tuning_.chunkSize - 1) / tuning_.chunkSize;

    auto parse = [&](size_t chunk, const ChunkMatches& found) {
        size_t start = historySize + chunk * tuning_.chunkSize;
        size_t end = std::min(size, start + tuning_.chunkSize);
        if (start + carry_ >= end) {
            // The previous chunk's last match covered this whole chunk.
            carry_ -= end - start;
            return;
        }
        if (found.literalOnly)
            LiteralChunk(start, end);
        else
            ParseChunk(start, end, found, haveModel_ ? tuning_.passes : tuning_.firstPasses);
        AddToBlocks(writer);
    };
    auto findRange = [&](size_t chunk, ChunkMatches& found) {
        size_t start = historySize + chunk * tuning_.chunkSize;
        FindChunkMatches(start, std::min(size, start + tuning_.chunkSize), found);
    };

    bool pipelined = false;
    if (tuning_.pipeline && chunkCount >= std::max<size_t>(2, tuning_.pipelineMinChunks)) {
        // The finder runs ahead by at most the two slots; `found` counts the
        // chunks whose matches are ready, `parsed` those the parser is done
        // with. A failure on either side (out of memory) stops both, and the
        // exception is raised again on the caller's thread.
        Mutex mutex;
        ConditionVariable changed;
        size_t found = 0, parsed = 0;
        bool stop = false;
        std::exception_ptr finderError, parserError;
        std::thread finder;
        try {
            finder = std::thread([&] {
                try {
                    InsertHistory(historyStart, historySize);
                    for (size_t chunk = 0; chunk < chunkCount; ++chunk) {
                        {
                            std::unique_lock lock(mutex);
                            changed.wait(lock, [&] { return chunk - parsed < 2 || stop; });
                            if (stop)
                                return;
                        }
                        findRange(chunk, slots_[chunk % 2]);
                        std::lock_guard lock(mutex);
                        ++found;
                        changed.notify_all();
                    }
                } catch (...) {
                    std::lock_guard lock(mutex);
                    finderError = std::current_exception();
                    stop = true;
                    changed.notify_all();
                }
            });
            pipelined = true;
        } catch (const std::system_error&) {
            pipelined = false;  // no thread to be had: the plain loop below does the same work
        }
        if (pipelined) {
            try {
                for (size_t chunk = 0; chunk < chunkCount; ++chunk) {
                    {
                        std::unique_lock lock(mutex);
                        changed.wait(lock, [&] { return found > chunk || stop; });
                        if (found <= chunk)
                            break;
                    }
                    parse(chunk, slots_[chunk % 2]);
                    std::lock_guard lock(mutex);
                    ++parsed;
                    changed.notify_all();
                }
            } catch (...) {
                parserError = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                stop = stop || parserError != nullptr;
                changed.notify_all();
            }
            finder.join();
            if (parserError)
                std::rethrow_exception(parserError);
            if (finderError)
                std::rethrow_exception(finderError);
        }
    }
    if (!pipelined) {
        InsertHistory(historyStart, historySize);
        for (size_t chunk = 0; chunk < chunkCount; ++chunk) {
            findRange(chunk, slots_[0]);
            parse(chunk, slots_[0]);
        }
    }

    if (!blockTokens_.empty()) {
        if (keepFinalBlock)
            out.finalBlock = blockTokens_;
        else
            FlushBlock(writer);
    }
    out.bits = writer.Finish();
}

void SegmentCompressor::InsertHistory(size_t historyStart, size_t historySize)
{
    std::visit(
        [&](auto& finder) {
            for (size_t pos = historyStart; pos < historySize; ++pos)
                finder->Skip(pos, size_, kMaxMatch, finderTuning_.niceLength, finderTuning_.maxDepth);
        },
        finder_);
}

void SegmentCompressor::FindChunkMatches(size_t start, size_t end, ChunkMatches& out)
{
    const size_t n = end - start;
    // Right after a chunk rich in matches the probe is not taken: data that
    // repeats itself tends to go on doing so, and a chunk of compressed bytes
    // that follows is only parsed in vain (the next chunk is probed again).
    const bool probe = tuning_.literalOnlyPermille != 0 && !previousMatchRich_;
    out.literalOnly = false;
    previousMatchRich_ = false;
    if (probe) {
        const size_t window = format_.WindowSize();
        const size_t lookBack = start > window ? start - window : 0;
        const size_t repeats = probe_.CountRepeats(buffer_, lookBack, start, end);
        out.literalOnly = repeats * 1000 < n * tuning_.literalOnlyPermille;
        if (out.literalOnly)
            return;
    }
    const uint32_t matches = std::visit(
        [&](auto& finder) {
            const size_t needed = n * finder->MaxReported(finderTuning_.maxDepth);
            if (out.capacity < needed) {
                out.matches.reset(new Match[needed]);
                out.capacity = needed;
            }
            out.begin.resize(n + 1);
            return finder->FindRange(start, end, size_, kMaxMatch, finderTuning_.niceLength, finderTuning_.maxDepth,
                                     out.matches.get(), out.begin.data());
        },
        finder_);
    previousMatchRich_ =
        tuning_.skipProbePermille != 0 && uint64_t(matches) * 1000 >= uint64_t(n) * tuning_.skipProbePermille;
}

size_t SegmentCompressor::RunParse(size_t start, size_t first, size_t end, const ChunkMatches& found,
                                   const CostModel& model, uint32_t scanLimit, std::vector<Token>& tokens)
{
    // Positions past the chunk's end are priced at the average cost per byte
    // of the last parse, so a match may run into the next chunk when that is
    // worth it, without being favoured for reaching beyond it.
    const size_t n = end - start;
    const uint8_t* data = buffer_ + start;
    cost_.resize(n + kMaxMatch + 1);
    choice_.resize(n);
    for (uint32_t j = 0; j <= kMaxMatch; ++j)
        cost_[n + j] = j * tailCostPerByte_ << kKeyLengthBits;
    // The pass's prices as keys in this frame: addressed from the stack
    // pointer, they take no register in the parse's loop, which has more
    // live values than registers as it is.
    PathKeys keys;
    keys.length[0] = keys.length[1] = keys.length[2] = 0;  // below kMinMatch: read by no kernel
    for (uint32_t len = kMinMatch; len <= kMaxMatch; ++len)
        keys.length[len] = model.length[len] << kKeyLengthBits | len;
    for (uint32_t lane = 0; lane < std::size(keys.lanePrice); ++lane)
        keys.lanePrice[lane] = int16_t(model.length[std::min(kMinMatch + lane, kMaxMatch)]);
    for (int byte = 0; byte < kLiteralCount; ++byte)
        keys.literal[byte] = model.literal[byte] << kKeyLengthBits;
    for (int p = 0; p < kMaxNP; ++p)
        keys.distance[p] = model.distanceSymbol[p] << kKeyLengthBits;
    uint32_t* const cost = cost_.data();
    CheapestPath<PathKernel::Lanes>(data, first, n, found.begin.data(), found.matches.get(), keys, scanLimit, cost,
                                    choice_.data());
    tokens.clear();
    size_t i = first;
    while (i < n) {
        Token t = choice_[i];
        tokens.push_back(t);
        i += t.IsMatch() ? t.value : 1;
    }
    parseCost_ = (cost[first] - cost[i]) >> kKeyLengthBits;
    tailCostPerByte_ = std::max<uint32_t>(1, uint32_t(parseCost_ / (i - first)));
    return i - n;
}

void SegmentCompressor::ParseChunk(size_t start, size_t end, const ChunkMatches& found, int passes)
{
    const bool fromEarlierData = haveModel_;
    if (!haveModel_) {
        model_->SetRough(buffer_ + start, end - start);
        haveModel_ = true;
    } else if (blockCounts_.tokens != 0) {
        // The chunk will most likely join the pending block and be written
        // with its tables; those, from more tokens than the last chunk alone,
        // also price the first pass more steadily (0.04% smaller on the
        // benchmark corpus, for one more table build per chunk).
        plan_->Build(blockCounts_);
        model_->SetFrom(*plan_);
    }
    size_t overshoot = RunPasses(start, end, found, passes);
    if (fromEarlierData)
        overshoot = MaybeRepass(start, end, found, overshoot);
    // Prices learnt from earlier data can hold a parse in the old regime:
    // when data that matches well follows data that did not, matches look
    // too dear to try, stay unused, and stay dear. A chunk whose positions
    // mostly have matches but whose parse used few of them is parsed again
    // from the rough model, and the result with fewer bits is kept (the two
    // may end a few bytes apart past the chunk; close enough to choose).
    uint64_t matchedBytes = 0;
    for (const Token& t : chunkTokens_)
        matchedBytes += t.IsMatch() ? t.value : 0;
    const size_t n = end - start;
    if (matchedBytes * 8 < n) {
        size_t withMatches = 0;
        for (size_t i = carry_; i < n; ++i)
            withMatches += found.begin[i + 1] != found.begin[i];
        if (withMatches * 2 > n) {
            const uint64_t bits = plan_->Bits();
            std::vector<Token> kept = chunkTokens_;
            const SymbolCounts keptCounts = chunkCounts_;
            const uint32_t keptTail = tailCostPerByte_;
            model_->SetRough();
            const size_t retryOvershoot = RunPasses(start, end, found, passes);
            if (plan_->Bits() < bits) {
                overshoot = retryOvershoot;
            } else {
                chunkTokens_ = std::move(kept);
                chunkCounts_ = keptCounts;
                tailCostPerByte_ = keptTail;
                plan_->Build(chunkCounts_);
                model_->SetFrom(*plan_);
            }
        }
    }
    carry_ = overshoot;
}

size_t SegmentCompressor::RunPasses(size_t start, size_t end, const ChunkMatches& found, int passes)
{
    size_t overshoot = 0;
    for (int pass = 0; pass < passes; ++pass)
        overshoot = ParsePass(start, end, found, pass + 1 < passes ? tuning_.earlyScanLength : tuning_.fullScanLength);
    return overshoot;
}

size_t SegmentCompressor::ParsePass(size_t start, size_t end, const ChunkMatches& found, uint32_t scanLimit)
{
    const size_t overshoot = RunParse(start, carry_, end, found, *model_, scanLimit, chunkTokens_);
    chunkCounts_ = SymbolCounts{};
    chunkCounts_.Add(chunkTokens_.data(), chunkTokens_.size());
    plan_->Build(chunkCounts_);
    model_->SetFrom(*plan_);
    return overshoot;
}

size_t SegmentCompressor::MaybeRepass(size_t start, size_t end, const ChunkMatches& found, size_t overshoot)
{
    if (tuning_.repassPermille == 0)
        return overshoot;
    const uint64_t own = plan_->TokenBits() * kCostScale;
    if (parseCost_ <= own || (parseCost_ - own) * 1000 < own * tuning_.repassPermille)
        return overshoot;
    // model_ already holds the chunk's own code (ParsePass).
    return ParsePass(start, end, found, tuning_.fullScanLength);
}

void SegmentCompressor::LiteralChunk(size_t start, size_t end)
{
    chunkTokens_.clear();
    for (size_t pos = start + carry_; pos < end; ++pos)
        chunkTokens_.push_back(Token::Literal(buffer_[pos]));
    carry_ = 0;
    chunkCounts_ = SymbolCounts{};
    chunkCounts_.Add(chunkTokens_.data(), chunkTokens_.size());
    plan_->Build(chunkCounts_);
}

void SegmentCompressor::AddToBlocks(BitWriter& out)
{
    // plan_ holds the chunk's own tables from its last pass.
    uint64_t chunkBits = plan_->Bits();
    if (!blockTokens_.empty()) {
        bool fits = blockCounts_.tokens + chunkCounts_.tokens <= kMaxBlockTokens;
        bool merge = false;
        if (fits) {
            SymbolCounts merged = blockCounts_;
            merged.Add(chunkCounts_);
            BlockPlan mergedPlan(format_);
            mergedPlan.Build(merged);
            merge = mergedPlan.Bits() <= blockBits_ + chunkBits;
            if (merge)
                chunkBits = mergedPlan.Bits() - blockBits_;
        }
        if (!merge)
            FlushBlock(out);
    }
    blockTokens_.insert(blockTokens_.end(), chunkTokens_.begin(), chunkTokens_.end());
    blockCounts_.Add(chunkCounts_);
    blockBits_ += chunkBits;
}

void SegmentCompressor::FlushBlock(BitWriter& out)
{
    plan_->Build(blockCounts_);
    plan_->Write(out, blockTokens_.data(), blockTokens_.size());
    blockTokens_.clear();
    blockCounts_ = SymbolCounts{};
    blockBits_ = 0;
}

}  // namespace lha::lh5
