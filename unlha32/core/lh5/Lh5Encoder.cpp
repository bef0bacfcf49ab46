#include "Lh5Encoder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <exception>
#include <utility>
#include <system_error>
#include <thread>

#include "BitWriter.h"
#include "Lh5Block.h"
#include "SegmentCompressor.h"

namespace lha {

namespace lh5 {

// One segment's input and output, compressed on a worker thread or inline.
class SegmentJob {
public:
    SegmentJob(std::vector<uint8_t> input, size_t history, bool last, std::unique_ptr<SegmentCompressor> compressor)
        : input_(std::move(input)), history_(history), last_(last), compressor_(std::move(compressor))
    {
    }
    ~SegmentJob() { Join(); }

    void Start()
    {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            Run();  // no thread to be had: same result, only slower
        }
    }
    // Runs on a worker thread: an exception (out of memory) is kept and
    // raised again on the caller's thread by Wait.
    void Run()
    {
        try {
            size_t size = input_.size();
            input_.resize(size + kSegmentSlack, 0);
            compressor_->Compress(input_.data(), history_, size, last_, output_);
            input_.clear();
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    void Wait()
    {
        Join();
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
    }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    SegmentOutput& Output() { return output_; }
    std::unique_ptr<SegmentCompressor> TakeCompressor() { return std::move(compressor_); }
    std::vector<uint8_t> TakeInput() { return std::move(input_); }
    bool Last() const { return last_; }

private:
    std::vector<uint8_t> input_;
    size_t history_;
    bool last_;
    std::unique_ptr<SegmentCompressor> compressor_;
    SegmentOutput output_;
    std::thread thread_;
    std::exception_ptr error_;
};

namespace {

// One segment in flight per hardware thread unless the tuning says otherwise.
// Segments side by side scale with the cores, where the finder thread of a
// segment's pipeline only splits its work in two unequal halves; the
// pipelines still fill the cores while a segment runs alone (a member's
// last). Not more than four: each holds its input, tables and matches.
size_t MaxInFlight(const Tuning& tuning)
{
    if (tuning.segmentThreads != 0)
        return tuning.segmentThreads;
    static const size_t count = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    return count;
}

// Debian's unar reads each table-coded symbol by first looking ahead
// min(longest code of the table, 10) bits, and gives up on the member when
// fewer than that are left from the start of the code to the end of the
// data (the padded last byte counted): the member's last codes can fall short.
constexpr int kLookAheadCap = 10;

template <size_t N>
uint64_t LookAhead(const std::array<uint8_t, N>& lengths)
{
    return uint64_t(std::min<int>(*std::max_element(lengths.begin(), lengths.end()), kLookAheadCap));
}

// Whether a block whose last token is `last`, ending at bit blockEnd of the
// member's stream (and the stream with it), leaves that reader enough bits
// after each of the token's codes.
bool EndsReadably(const BlockPlan& plan, Token last, uint64_t blockEnd)
{
    const uint64_t dataEnd = (blockEnd + 7) / 8 * 8;
    uint64_t at = blockEnd;
    int c = last.value;
    if (last.IsMatch()) {
        const int p = DistanceSymbol(last.distance);
        at -= uint64_t(DistanceExtraBits(p)) + plan.PLengths()[size_t(p)];
        if (dataEnd - at < LookAhead(plan.PLengths()))
            return false;
        c = MatchSymbol(last.value);
    }
    at -= plan.CLengths()[size_t(c)];
    return dataEnd - at >= LookAhead(plan.CLengths());
}

constexpr Padding kPaddings[] = {Padding::None, Padding::ExtraT, Padding::ExtraP};

// Writes the member's last block so that every decoder reads it to the end:
// the stream must not end on a byte boundary (one decoder loses the last
// tokens) and its last codes must leave room for unar's look-ahead. First
// as it is, else with a padded T or P list; else the last token goes into a
// block of its own after the others (at most 8 bytes more); else (T holds
// 19 entries and P all of its symbols, or P has the single-symbol form) as
// two blocks split at varying points. Bits() is exact, so attempts are
// priced, not written.
void WriteFinalBlock(BitWriter& out, const std::vector<Token>& tokens, StreamFormat format)
{
    const uint64_t base = out.BitCount();
    const size_t n = tokens.size();
    const Token last = tokens.back();
    auto plan = std::make_unique<BlockPlan>(format);
    SymbolCounts counts;
    counts.Add(tokens.data(), n);
    for (Padding padding : kPaddings) {
        if (plan->Build(counts, padding) && (base + plan->Bits()) % 8 != 0 &&
            EndsReadably(*plan, last, base + plan->Bits())) {
            plan->Write(out, tokens.data(), n);
            return;
        }
    }

    // The last token alone, after a head block of the others (none when it
    // is the only token). Its C code has the last token's symbol and an
    // unused partner, both 1 bit long, so unar looks ahead 1 bit. (The
    // one-symbol forms would be 1.5 bytes cheaper, but bsdtar fails such a
    // block at the end of a member in about one case of four.)
    SymbolCounts headCounts, lastCounts;
    headCounts.Add(tokens.data(), n - 1);
    lastCounts.Add(last);
    auto tail = std::make_unique<BlockPlan>(format);
    uint64_t bestBits = UINT64_MAX;
    int bestHead = 0, bestTail = 0;
    for (int h = 0; h < (n > 1 ? 3 : 1); ++h) {
        if (n > 1 && !plan->Build(headCounts, kPaddings[h]))
            continue;
        const uint64_t headBits = n > 1 ? plan->Bits() : 0;
        for (int t = 0; t < 3; ++t) {
            if (!tail->Build(lastCounts, kPaddings[t]))
                continue;
            const uint64_t end = base + headBits + tail->Bits();
            if (end % 8 != 0 && EndsReadably(*tail, last, end) && end - base < bestBits) {
                bestBits = end - base;
                bestHead = h;
                bestTail = t;
            }
        }
    }
    if (bestBits != UINT64_MAX) {
        if (n > 1) {
            plan->Build(headCounts, kPaddings[bestHead]);
            plan->Write(out, tokens.data(), n - 1);
        }
        tail->Build(lastCounts, kPaddings[bestTail]);
        tail->Write(out, &tokens.back(), 1);
        return;
    }

    auto& second = tail;
    for (size_t split = n / 2; split >= 1 && split < n; ++split) {
        SymbolCounts first, rest;
        first.Add(tokens.data(), split);
        rest.Add(tokens.data() + split, n - split);
        plan->Build(first);
        second->Build(rest);
        const uint64_t end = base + plan->Bits() + second->Bits();
        if (end % 8 != 0 && EndsReadably(*second, last, end)) {
            plan->Write(out, tokens.data(), split);
            second->Write(out, tokens.data() + split, n - split);
            return;
        }
    }
    // Not reached with real tables: a one-token block always has room in T.
    // The plain block is still a valid stream for every other decoder.
    plan->Build(counts);
    plan->Write(out, tokens.data(), n);
}

}  // namespace

}  // namespace lh5

using namespace lh5;

EncoderSpares::EncoderSpares() = default;
EncoderSpares::~EncoderSpares() = default;

Lh5Encoder::Lh5Encoder(ByteSink& out, uint64_t outputLimit) : Lh5Encoder(out, outputLimit, kDefaultTuning) {}

Lh5Encoder::Lh5Encoder(ByteSink& out, uint64_t outputLimit, const Tuning& tuning)
    : Lh5Encoder(out, outputLimit, tuning, nullptr)
{
}

Lh5Encoder::Lh5Encoder(ByteSink& out, uint64_t outputLimit, const Tuning& tuning, EncoderSpares* spares,
                       PackMethod method)
    : out_(out),
      limit_(outputLimit),
      tuning_(tuning),
      format_(FormatOf(method)),
      writer_(std::make_unique<BitWriter>()),
      ownSpares_(spares ? nullptr : std::make_unique<EncoderSpares>()),
      spares_(spares ? *spares : *ownSpares_)
{
    // A thread packs one method at a time: compressors of another window
    // would only hold memory. Those of other knobs in this window are kept
    // (small and large members take turns).
    std::erase_if(spares_.compressors, [this](const auto& c) { return c->Format() != format_; });
    pending_ = TakeInput();
}

Lh5Encoder::~Lh5Encoder()
{
    // Jobs still in flight (an exception left them) join as they go and take
    // their compressors along; only the buffer being filled goes back.
    inFlight_.clear();
    if (pending_.capacity() != 0)
        spares_.inputs.push_back(std::move(pending_));
}

// Input buffers hold history, a segment and the finder's slack, so that no
// job ever reallocates one.
std::vector<uint8_t> Lh5Encoder::TakeInput()
{
    std::vector<uint8_t> input;
    if (!spares_.inputs.empty()) {
        input = std::move(spares_.inputs.back());
        spares_.inputs.pop_back();
    }
    input.clear();
    input.reserve(SegmentCapacity());
    return input;
}

bool Lh5Encoder::Add(const uint8_t* data, size_t size)
{
    assert(!finished_);
    while (!failed_ && size != 0) {
        size_t room = pendingHistory_ + tuning_.segmentSize - pending_.size();
        size_t take = std::min(room, size);
        pending_.insert(pending_.end(), data, data + take);
        data += take;
        size -= take;
        if (pending_.size() == pendingHistory_ + tuning_.segmentSize) {
            // Cut only once more input exists, so that the last segment is
            // always the one Finish starts (it alone keeps its final block).
            if (size == 0)
                break;
            StartSegment(false);
        }
    }
    // A full segment waiting while no more input came: send it at the next call.
    return !failed_;
}

void Lh5Encoder::StartSegment(bool last)
{
    while (inFlight_.size() >= MaxInFlight(tuning_) && !failed_)
        EmitOldest();
    if (failed_)
        return;
    std::vector<uint8_t> next = TakeInput();
    size_t keep = std::min<size_t>(format_.WindowSize(), pending_.size());
    next.insert(next.end(), pending_.end() - ptrdiff_t(keep), pending_.end());
    // Compressors are reused: their match finder tables are the bulk of a
    // job's memory, and fresh pages cost more than the work on small members.
    // A compressor keeps the tuning it was made with (spares of another
    // format were let go when this encoder started).
    std::unique_ptr<SegmentCompressor> compressor;
    auto& spares = spares_.compressors;
    auto spare = std::find_if(spares.rbegin(), spares.rend(),
                              [this](const auto& c) { return c->GetTuning() == tuning_; });
    if (spare != spares.rend()) {
        compressor = std::move(*spare);
        spares.erase(std::next(spare).base());
    } else {
        compressor = std::make_unique<SegmentCompressor>(tuning_, format_);
    }
    auto job = std::make_unique<SegmentJob>(std::move(pending_), pendingHistory_, last, std::move(compressor));
    pending_ = std::move(next);
    pendingHistory_ = keep;
    if (last)
        job->Run();
    else
        job->Start();
    inFlight_.push_back(std::move(job));
}

bool Lh5Encoder::EmitOldest()
{
    std::unique_ptr<SegmentJob> job = std::move(inFlight_.front());
    inFlight_.pop_front();
    try {
        job->Wait();
    } catch (...) {
        failed_ = true;
        throw;
    }
    spares_.compressors.push_back(job->TakeCompressor());
    spares_.inputs.push_back(job->TakeInput());
    if (failed_)
        return false;
    writer_->Append(job->Output().bits);
    if (job->Last() && !job->Output().finalBlock.empty())
        WriteFinalBlock(*writer_, job->Output().finalBlock, format_);
    return FlushBytes();
}

bool Lh5Encoder::FlushBytes()
{
    std::vector<uint8_t>& bytes = writer_->CompleteBytes();
    if (written_ + bytes.size() >= limit_) {
        failed_ = true;
        return false;
    }
    if (!bytes.empty())
        out_.Write(bytes.data(), bytes.size());
    written_ += bytes.size();
    writer_->DiscardCompleteBytes();
    return true;
}

bool Lh5Encoder::Finish()
{
    assert(!finished_);
    finished_ = true;
    if (failed_)
        return false;
    if (pending_.size() > pendingHistory_)
        StartSegment(true);
    while (!inFlight_.empty() && !failed_)
        EmitOldest();
    if (failed_)
        return false;
    BitString tail = writer_->Finish();
    if (written_ + tail.bytes.size() >= limit_ && tail.bitCount != 0) {
        failed_ = true;
        return false;
    }
    if (!tail.bytes.empty())
        out_.Write(tail.bytes.data(), tail.bytes.size());
    written_ += tail.bytes.size();
    return true;
}

uint64_t Lh5Encoder::PackedSize() const
{
    return written_;
}

size_t Lh5Encoder::SegmentCapacity() const
{
    return format_.WindowSize() + tuning_.segmentSize + kSegmentSlack;
}

}  // namespace lha
