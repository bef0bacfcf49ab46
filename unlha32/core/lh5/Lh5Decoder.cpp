#include "Lh5Decoder.h"

#include "Lh5Encoder.h"  // ByteSink
#include "Lh5Format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace lha {

bool MemoryByteSource::Read(uint8_t* data, size_t size, size_t& got)
{
    got = std::min(size, left_);
    if (got != 0)
        std::memcpy(data, data_, got);
    data_ += got;
    left_ -= got;
    return true;
}

namespace lh5 {
namespace {

constexpr unsigned kFilledBits = 56;  // what a refill guarantees
constexpr size_t kInputSize = 32 * 1024;

// A canonical Huffman decoding table. Codes up to PrimaryBits long are found
// by one lookup of the next PrimaryBits bits; the rare longer ones fall back
// to a walk over the lengths above that, using the canonical first code of
// each length. Canonical order puts every longer code behind all shorter
// ones, so their prefixes fill the top of the primary table.
template <int Symbols, int PrimaryBits>
class DecodeTable {
public:
    // False unless the lengths (0..16, 0 = unused) form a complete prefix
    // code: anything else is refused by several extractors, and it is the one
    // condition under which every bit pattern decodes to exactly one symbol.
    bool Build(const uint8_t* lengths, int count)
    {
        // The callers read every length as at most kMaxCodeLength and count
        // as at most Symbols, so the Kraft sum below stays far from wrapping
        // and a code that passes it fills the primary table exactly.
        static_assert((uint64_t{Symbols} << kMaxCodeLength) <= UINT32_MAX);
        std::array<uint32_t, kMaxCodeLength + 1> perLength{};
        for (int i = 0; i < count; ++i)
            ++perLength[lengths[i]];
        uint32_t kraft = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len)
            kraft += perLength[len] << (kMaxCodeLength - len);
        if (kraft != 1u << kMaxCodeLength)
            return false;

        std::array<uint32_t, kMaxCodeLength + 2> slot{};
        uint32_t code = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            first_[len] = code;
            count_[len] = perLength[len];
            offset_[len] = slot[len];
            slot[len + 1] = slot[len] + perLength[len];
            code = (code + perLength[len]) << 1;
        }
        for (int i = 0; i < count; ++i)
            if (lengths[i] != 0)
                sorted_[slot[lengths[i]]++] = uint16_t(i);

        size_t fill = 0;
        for (int len = 1; len <= PrimaryBits; ++len) {
            const size_t span = size_t{1} << (PrimaryBits - len);
            for (uint32_t k = 0; k < count_[len]; ++k) {
                const uint16_t entry = uint16_t(sorted_[offset_[len] + k] << 4 | len);
                std::fill_n(primary_.begin() + fill, span, entry);
                fill += span;
            }
        }
        std::fill(primary_.begin() + fill, primary_.end(), kLong);
        return true;
    }

    // The single-symbol form: every lookup gives symbol and costs no bits.
    void SetSingle(unsigned symbol) { primary_.fill(uint16_t(symbol << 4)); }

    // Needs at least kMaxCodeLength valid bits in bits.
    unsigned Decode(uint64_t& bits, unsigned& count) const
    {
        const unsigned entry = primary_[size_t(bits >> (64 - PrimaryBits))];
        if (entry != kLong) [[likely]] {
            const unsigned len = entry & 15;
            bits <<= len;
            count -= len;
            return entry >> 4;
        }
        return DecodeLong(bits, count);
    }

private:
    static_assert(Symbols << 4 < 0xFFFF && PrimaryBits < 16);
    static constexpr uint16_t kLong = 0xFFFF;

    unsigned DecodeLong(uint64_t& bits, unsigned& count) const
    {
        const uint32_t top = uint32_t(bits >> (64 - kMaxCodeLength));
        for (int len = PrimaryBits + 1; len <= kMaxCodeLength; ++len) {
            const uint32_t index = (top >> (kMaxCodeLength - len)) - first_[len];
            if (index < count_[len]) {
                bits <<= len;
                count -= unsigned(len);
                return sorted_[offset_[len] + index];
            }
        }
        return 0;  // unreachable: Build admits complete codes only
    }

    std::array<uint16_t, size_t{1} << PrimaryBits> primary_{};
    std::array<uint16_t, Symbols> sorted_{};  // symbols by (length, value)
    std::array<uint32_t, kMaxCodeLength + 1> first_{};
    std::array<uint32_t, kMaxCodeLength + 1> count_{};
    std::array<uint32_t, kMaxCodeLength + 1> offset_{};
};

// Written out so that compilers see one load and a byte swap (a loop of
// shifts was left a loop, at a fifth of the decoder's time).
uint64_t LoadBigEndian64(const uint8_t* p)
{
    return uint64_t{p[0]} << 56 | uint64_t{p[1]} << 48 | uint64_t{p[2]} << 40 | uint64_t{p[3]} << 32 |
           uint64_t{p[4]} << 24 | uint64_t{p[5]} << 16 | uint64_t{p[6]} << 8 | uint64_t{p[7]};
}

}  // namespace

using Result = Lh5Decoder::Result;

class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    virtual Result Decode(ByteSource& in, uint64_t packedSize, uint64_t originalSize, ByteSink& out) = 0;
};

namespace {

template <StreamFormat F>
class DecoderState final : public StreamDecoder {
public:
    // The buffers are left uninitialised: each byte is written before it is
    // read (input by the source, output by literals and by copies of bytes
    // already written). Zeroing them took 3% of the time to pack small files,
    // whose read-back check builds a decoder per member.
    DecoderState() : input_(new uint8_t[kInputSize]), window_(new uint8_t[kOutputSize]) {}

    Result Decode(ByteSource& in, uint64_t packedSize, uint64_t originalSize, ByteSink& out) override;

private:
    static constexpr uint32_t kWindow = F.WindowSize();
    // The bit buffer holds up to 64 bits, the next bit of the stream in its
    // top bit. Before each token it is filled to at least kTokenBits: a C
    // code, a P code and the distance's extra bits, so a token never refills
    // midway.
    static constexpr unsigned kTokenBits = 2 * kMaxCodeLength + unsigned(DistanceExtraBits(F.np - 1));
    static_assert(kTokenBits <= kFilledBits);
    // Output: the window (the last kWindow bytes, which matches reach into)
    // followed by a chunk of new bytes. Once the chunk is full it goes to the
    // sink and the window's worth before its end slides to the front. Room
    // behind the chunk takes the longest match plus the 16-byte overshoot of
    // the copy.
    static constexpr size_t kOutputChunk = 64 * 1024;
    static constexpr size_t kSlideAt = kWindow + kOutputChunk;
    static constexpr size_t kOutputSize = kSlideAt + kMaxMatch + 16;
    // Only -lh4- can name a distance its window does not hold.
    static constexpr bool kCanOvershootWindow = F.MaxCodedDistance() > kWindow;

    // ---- bit input ----
    // Stream bytes taken into the bit buffer so far, including zero bytes
    // made up past the end of the data.
    uint64_t BytesTaken() const { return taken_ + uint64_t(next_ - input_.get()) + padded_; }
    uint64_t BitsConsumed() const { return BytesTaken() * 8 - count_; }
    bool PastEnd() const { return (BitsConsumed() + 7) / 8 > packedSize_; }

    // Whole bytes from next: the 8 bytes at next go in at once, as many
    // whole ones as fit are counted. Bits of a byte not yet counted are the
    // stream's own, so taking that byte again later changes nothing.
    static void RefillFast(uint64_t& bits, unsigned& count, const uint8_t*& next)
    {
        bits |= LoadBigEndian64(next) >> count;
        next += (63 - count) >> 3;
        count |= 56;
    }
    bool CanRefillFast(const uint8_t* next) const { return end_ - next >= 8; }
    void Refill()
    {
        if (CanRefillFast(next_))
            RefillFast(bits_, count_, next_);
        else
            RefillSlow();
    }
    void RefillSlow();
    bool ReadMore();

    uint32_t GetBits(unsigned n)  // 1..16
    {
        if (count_ < n)
            Refill();
        const uint32_t v = uint32_t(bits_ >> (64 - n));
        bits_ <<= n;
        count_ -= n;
        return v;
    }

    // ---- tables ----
    bool ReadLengths(int count, bool skipField);
    bool ReadTTable();
    bool ReadCTable();
    bool ReadPTable();

    // ---- tokens ----
    Result DecodeTokens(uint32_t tokens, uint64_t& left);
    void Slide();
    void Flush();

    ByteSource* source_ = nullptr;
    ByteSink* sink_ = nullptr;
    uint64_t packedSize_ = 0;
    uint64_t toRead_ = 0;  // bytes of packed data not yet asked of the source
    uint64_t taken_ = 0;   // stream bytes before input_[0]
    uint64_t padded_ = 0;
    bool sourceDone_ = false;
    bool readFailed_ = false;
    bool shortRead_ = false;
    std::unique_ptr<uint8_t[]> input_;
    const uint8_t* next_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint64_t bits_ = 0;
    unsigned count_ = 0;

    DecodeTable<kNT, 8> t_;
    DecodeTable<kNC, 12> c_;
    DecodeTable<F.np, 8> p_;
    std::array<uint8_t, kNC> lengths_{};

    std::unique_ptr<uint8_t[]> window_;
    size_t op_ = 0;       // next output position in window_
    size_t flushed_ = 0;  // window_ before this has gone to the sink
};

template <StreamFormat F>
bool DecoderState<F>::ReadMore()
{
    const size_t keep = size_t(end_ - next_);
    taken_ += uint64_t(next_ - input_.get());
    std::memmove(input_.get(), next_, keep);
    next_ = input_.get();
    end_ = next_ + keep;
    const size_t want = size_t(std::min<uint64_t>(kInputSize - keep, toRead_));
    size_t got = 0;
    if (want == 0) {
        sourceDone_ = true;
        return false;
    }
    if (!source_->Read(input_.get() + keep, want, got)) {
        readFailed_ = sourceDone_ = true;
        return false;
    }
    if (got == 0) {  // the file ends inside the packed data
        shortRead_ = sourceDone_ = true;
        return false;
    }
    end_ += got;
    toRead_ -= got;
    return true;
}

template <StreamFormat F>
void DecoderState<F>::RefillSlow()
{
    while (!CanRefillFast(next_)) {
        if (sourceDone_ || !ReadMore()) {
            // The last few bytes one at a time, then zeros. Decoding on
            // zeros ends soon: a block of them has no tokens.
            while (count_ <= kFilledBits) {
                uint64_t byte = 0;
                if (next_ < end_)
                    byte = *next_++;
                else
                    ++padded_;
                bits_ |= byte << (kFilledBits - count_);
                count_ += 8;
            }
            return;
        }
    }
    RefillFast(bits_, count_, next_);
}

// Lengths in the 3-bit form: 0..6 as they are, 7 and above as 7 followed by
// one 1-bit per step up and a 0. The T table has a 2-bit field after its
// third length saying how many of the next lengths are zero.
template <StreamFormat F>
bool DecoderState<F>::ReadLengths(int count, bool skipField)
{
    for (int i = 0; i < count;) {
        unsigned len = GetBits(3);
        if (len == 7) {
            while (GetBits(1) == 1)
                if (++len > kMaxCodeLength)
                    return false;
        }
        lengths_[size_t(i++)] = uint8_t(len);
        if (skipField && i == 3) {
            const int zeros = int(GetBits(2));
            if (i + zeros > count)
                return false;
            std::fill_n(lengths_.begin() + i, zeros, uint8_t{0});
            i += zeros;
        }
    }
    return true;
}

template <StreamFormat F>
bool DecoderState<F>::ReadTTable()
{
    const unsigned n = GetBits(kTBits);
    if (n == 0) {
        const unsigned symbol = GetBits(kTBits);
        if (symbol >= unsigned(kNT))
            return false;
        t_.SetSingle(symbol);
        return true;
    }
    return n <= unsigned(kNT) && ReadLengths(int(n), true) && t_.Build(lengths_.data(), int(n));
}

template <StreamFormat F>
bool DecoderState<F>::ReadPTable()
{
    const unsigned n = GetBits(F.pBits);
    if (n == 0) {
        const unsigned symbol = GetBits(F.pBits);
        if (symbol >= unsigned(F.np))
            return false;
        p_.SetSingle(symbol);
        return true;
    }
    return n <= unsigned(F.np) && ReadLengths(int(n), false) && p_.Build(lengths_.data(), int(n));
}

// C lengths coded with the T code: T symbols 0, 1 and 2 are runs of zeros
// (1, 3..18 and 20..531 of them), 3..18 are the lengths 1..16.
template <StreamFormat F>
bool DecoderState<F>::ReadCTable()
{
    const unsigned n = GetBits(kCBits);
    if (n == 0) {
        const unsigned symbol = GetBits(kCBits);
        if (symbol >= unsigned(kNC))
            return false;
        c_.SetSingle(symbol);
        return true;
    }
    if (n > unsigned(kNC))
        return false;
    for (unsigned i = 0; i < n;) {
        if (count_ < kMaxCodeLength + kLongZeroRunBits)
            Refill();
        const unsigned t = t_.Decode(bits_, count_);
        if (t >= 3) {
            lengths_[i++] = uint8_t(t - 2);
            continue;
        }
        unsigned zeros = 1;
        if (t == 1)
            zeros = kShortZeroRunMin + GetBits(kShortZeroRunBits);
        else if (t == 2)
            zeros = kLongZeroRunMin + GetBits(kLongZeroRunBits);
        if (i + zeros > n)
            return false;
        std::fill_n(lengths_.begin() + i, zeros, uint8_t{0});
        i += zeros;
    }
    return c_.Build(lengths_.data(), int(n));
}

template <StreamFormat F>
void DecoderState<F>::Flush()
{
    if (op_ > flushed_)
        sink_->Write(window_.get() + flushed_, op_ - flushed_);
    flushed_ = op_;
}

template <StreamFormat F>
void DecoderState<F>::Slide()
{
    Flush();
    std::memmove(window_.get(), window_.get() + op_ - kWindow, kWindow);
    op_ = flushed_ = kWindow;
}

// The hot loop. It works on local copies of the bit buffer and the output
// position: stores into the window are byte stores, which may alias any
// member, so members would be reloaded after every one of them.
template <StreamFormat F>
Result DecoderState<F>::DecodeTokens(uint32_t tokens, uint64_t& leftOut)
{
    uint64_t bits = bits_;
    unsigned count = count_;
    const uint8_t* next = next_;
    const uint8_t* end = end_;
    uint64_t left = leftOut;
    uint8_t* const window = window_.get();
    size_t op = op_;
    Result result = Result::Ok;

    for (; tokens > 0; --tokens) {
        if (op >= kSlideAt) {
            op_ = op;
            Slide();
            op = op_;
        }
        if (count < kTokenBits) {
            if (end - next >= 8) [[likely]] {
                RefillFast(bits, count, next);
            } else {
                bits_ = bits, count_ = count, next_ = next;
                RefillSlow();
                bits = bits_, count = count_, next = next_, end = end_;
            }
        }
        const unsigned symbol = c_.Decode(bits, count);
        if (symbol < unsigned(kLiteralCount)) {
            window[op++] = uint8_t(symbol);
            if (--left == 0) {
                --tokens;
                break;
            }
            continue;
        }
        const uint32_t length = symbol - unsigned(kLiteralCount) + kMinMatch;
        const unsigned p = p_.Decode(bits, count);
        uint32_t distance = p;
        if (p >= 2) {
            const unsigned extra = p - 1;
            distance = (1u << extra) | uint32_t(bits >> (64 - extra));
            bits <<= extra;
            count -= extra;
        }
        ++distance;
        // Once the window has slid, op is at least kWindow, so this
        // catches exactly the copies from before the member's first byte.
        if (distance > op) {
            result = Result::CopyBeforeStart;
            break;
        }
        if constexpr (kCanOvershootWindow) {
            if (distance > kWindow) {
                result = Result::CopyBeyondWindow;
                break;
            }
        }
        if (length > left) {
            result = Result::PastEnd;
            break;
        }
        uint8_t* dst = window + op;
        const uint8_t* src = dst - distance;
        if (distance >= 16) {
            // Whole pieces, each read from bytes already written; the last
            // may run up to 15 bytes past the match into spare room.
            uint8_t* const stop = dst + length;
            do {
                std::memcpy(dst, src, 16);
                dst += 16;
                src += 16;
            } while (dst < stop);
        } else if (distance >= 8) {
            uint8_t* const stop = dst + length;
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < stop);
        } else if (distance == 1) {
            std::memset(dst, *src, length);
        } else {
            for (uint32_t i = 0; i < length; ++i)
                dst[i] = src[i];
        }
        op += length;
        left -= length;
        if (left == 0) {
            --tokens;
            break;
        }
    }
    bits_ = bits, count_ = count, next_ = next;
    op_ = op;
    leftOut = left;
    if (result == Result::Ok && tokens != 0)
        result = Result::TrailingData;
    return result;
}

template <StreamFormat F>
Result DecoderState<F>::Decode(ByteSource& in, uint64_t packedSize, uint64_t originalSize, ByteSink& out)
{
    source_ = &in;
    sink_ = &out;
    packedSize_ = toRead_ = packedSize;
    taken_ = padded_ = 0;
    sourceDone_ = readFailed_ = shortRead_ = false;
    next_ = end_ = input_.get();
    bits_ = 0;
    count_ = 0;
    op_ = flushed_ = 0;

    // A fault found on made-up zero bits is the data running out, whatever
    // the zeros looked like; a failed read explains both.
    auto fail = [this](Result r) {
        if (readFailed_)
            return Result::ReadFailed;
        return PastEnd() ? Result::Truncated : r;
    };
    uint64_t left = originalSize;
    while (left > 0) {
        if (readFailed_ || PastEnd())
            return fail(Result::Truncated);
        const uint32_t tokens = GetBits(kBlockCountBits);
        if (tokens == 0)
            return fail(Result::EmptyBlock);
        if (!ReadTTable() || !ReadCTable() || !ReadPTable())
            return fail(Result::BadTable);
        if (Result r = DecodeTokens(tokens, left); r != Result::Ok)
            return fail(r);
    }
    Flush();
    if (readFailed_)
        return Result::ReadFailed;
    if (shortRead_ || PastEnd())
        return Result::Truncated;
    if ((BitsConsumed() + 7) / 8 < packedSize)
        return Result::TrailingData;
    return Result::Ok;
}

}  // namespace
}  // namespace lh5

std::optional<StreamMethod> StreamMethodOf(std::string_view methodId)
{
    static constexpr struct {
        std::string_view id;
        StreamMethod method;
    } kMethods[] = {
        {"-lh4-", StreamMethod::Lh4},
        {"-lh5-", StreamMethod::Lh5},
        {"-lh6-", StreamMethod::Lh6},
        {"-lh7-", StreamMethod::Lh7},
    };
    for (const auto& m : kMethods)
        if (m.id == methodId)
            return m.method;
    return std::nullopt;
}

namespace {

std::unique_ptr<lh5::StreamDecoder> MakeStreamDecoder(StreamMethod method)
{
    using lh5::DecoderState;
    switch (method) {
    case StreamMethod::Lh4: return std::make_unique<DecoderState<lh5::kLh4Format>>();
    case StreamMethod::Lh5: break;
    case StreamMethod::Lh6: return std::make_unique<DecoderState<lh5::kLh6Format>>();
    case StreamMethod::Lh7: return std::make_unique<DecoderState<lh5::kLh7Format>>();
    }
    return std::make_unique<DecoderState<lh5::kLh5Format>>();
}

}  // namespace

Lh5Decoder::Lh5Decoder(StreamMethod method) : state_(MakeStreamDecoder(method)) {}
Lh5Decoder::~Lh5Decoder() = default;

Lh5Decoder::Result Lh5Decoder::Decode(ByteSource& in, uint64_t packedSize, uint64_t originalSize, ByteSink& out)
{
    return state_->Decode(in, packedSize, originalSize, out);
}

const char* Lh5ResultText(Lh5Decoder::Result result)
{
    using R = Lh5Decoder::Result;
    switch (result) {
    case R::Ok: return "OK";
    case R::ReadFailed: return "read error";
    case R::Truncated: return "data ends early";
    case R::BadTable: return "bad code table";
    case R::EmptyBlock: return "empty block";
    case R::CopyBeforeStart: return "copy from before the start";
    case R::CopyBeyondWindow: return "copy from beyond the window";
    case R::PastEnd: return "copy past the original size";
    case R::TrailingData: return "data left after the original size";
    }
    return "unknown result";
}

}  // namespace lha
