// The -lh5- decoder: round trips of the library's own encoder over the inputs
// that stress it, a stream written by hand from the format description, and
// hand-made damaged streams, each of which must be named for what it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "Crc16.h"
#include "Lh5Decoder.h"
#include "Lh5Encoder.h"
#include "Lh5Inputs.h"

namespace lha {
namespace {

using namespace testdata;
using Result = Lh5Decoder::Result;

class VectorSink : public ByteSink {
public:
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    Bytes bytes;
};

// Hands out at most `piece` bytes per read and counts what it handed out, so
// the decoder's refills cross every kind of boundary and may not over-read.
class PieceSource : public ByteSource {
public:
    PieceSource(const Bytes& data, size_t piece) : data_(data), piece_(piece) {}
    bool Read(uint8_t* data, size_t size, size_t& got) override
    {
        got = std::min({size, piece_, data_.size() - handed});
        std::copy_n(data_.begin() + ptrdiff_t(handed), got, data);
        handed += got;
        return true;
    }
    size_t handed = 0;

private:
    const Bytes& data_;
    size_t piece_;
};

Bytes Encode(const Bytes& input, const lh5::Tuning& tuning)
{
    VectorSink sink;
    Lh5Encoder encoder(sink, UINT64_MAX, tuning);
    EXPECT_TRUE(encoder.Add(input.data(), input.size()) && encoder.Finish());
    return sink.bytes;
}

struct Decoded {
    Result result;
    Bytes bytes;
};

Decoded Decode(Lh5Decoder& decoder, const Bytes& packed, uint64_t originalSize, size_t piece = SIZE_MAX)
{
    PieceSource source(packed, piece);
    VectorSink sink;
    Result r = decoder.Decode(source, packed.size(), originalSize, sink);
    return {r, std::move(sink.bytes)};
}

Decoded Decode(const Bytes& packed, uint64_t originalSize, StreamMethod method = StreamMethod::Lh5)
{
    Lh5Decoder decoder(method);
    return Decode(decoder, packed, originalSize);
}

TEST(Lh5Decoder, RoundTripsEveryEncoderCase)
{
    lh5::Tuning small = lh5::kDefaultTuning;
    small.chunkSize = 3000;
    small.segmentSize = 20000;
    Lh5Decoder decoder;  // one for all: nothing may leak from one member into the next
    for (const Case& c : Cases()) {
        const Bytes original = c.make();
        const Bytes packed = Encode(original, c.smallTuning ? small : lh5::kDefaultTuning);
        Decoded d = Decode(decoder, packed, original.size());
        EXPECT_EQ(Result::Ok, d.result) << c.name << ": " << Lh5ResultText(d.result);
        EXPECT_TRUE(d.bytes == original) << c.name;
    }
}

TEST(Lh5Decoder, ReadsInAnyPiecesAndNeverPastThePackedSize)
{
    const Bytes original = Mixed(300000);
    Bytes packed = Encode(original, lh5::kDefaultTuning);
    const size_t packedSize = packed.size();
    packed.resize(packedSize + 100, 0x5A);  // the next member's bytes
    Lh5Decoder decoder;
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, SIZE_MAX}) {
        PieceSource source(packed, piece);
        VectorSink sink;
        EXPECT_EQ(Result::Ok, decoder.Decode(source, packedSize, original.size(), sink)) << piece;
        EXPECT_EQ(packedSize, source.handed) << piece;
        EXPECT_TRUE(sink.bytes == original) << piece;
    }
}

// ---- hand-made streams --------------------------------------------------------

class StreamWriter {
public:
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (bits_ % 8 == 0)
                bytes_.push_back(0);
            if (value >> i & 1)
                bytes_.back() |= uint8_t(0x80 >> (bits_ % 8));
            ++bits_;
        }
    }
    // Code lengths in the 3-bit form (7 and up: 111, a 1 per step, a 0).
    void Lengths(const std::vector<int>& lengths, bool skipField)
    {
        for (size_t i = 0; i < lengths.size(); ++i) {
            if (lengths[i] < 7) {
                Put(uint32_t(lengths[i]), 3);
            } else {
                Put(7, 3);
                for (int k = 7; k < lengths[i]; ++k)
                    Put(1, 1);
                Put(0, 1);
            }
            if (skipField && i == 2)
                Put(0, 2);
        }
    }
    Bytes Finish() const { return bytes_; }

private:
    Bytes bytes_;
    size_t bits_ = 0;
};

// Canonical code values for lengths, as the format assigns them.
std::vector<uint32_t> Codes(const std::vector<int>& lengths)
{
    std::vector<uint32_t> codes(lengths.size());
    uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == len)
                codes[s] = code++;
        code <<= 1;
    }
    return codes;
}

// A T code over all 19 symbols (13 of length 4, 6 of length 5), so that any
// list of C lengths can be sent one length at a time.
std::vector<int> FullT()
{
    std::vector<int> t(19, 4);
    std::fill(t.begin() + 13, t.end(), 5);
    return t;
}

void PutCLengths(StreamWriter& w, const std::vector<int>& c)
{
    const std::vector<int> t = FullT();
    const std::vector<uint32_t> tCodes = Codes(t);
    w.Put(uint32_t(c.size()), 9);
    for (int len : c) {
        const int symbol = len == 0 ? 0 : len + 2;
        w.Put(tCodes[size_t(symbol)], t[size_t(symbol)]);
    }
}

// C lengths with the given symbols at length len, padded with zeros up to
// the last one used.
std::vector<int> CLengths(std::initializer_list<std::pair<int, int>> symbolLength)
{
    std::vector<int> c;
    for (auto [symbol, len] : symbolLength) {
        if (c.size() <= size_t(symbol))
            c.resize(size_t(symbol) + 1, 0);
        c[size_t(symbol)] = len;
    }
    return c;
}

// The worked example of the format description: 100 bytes 'a' as a literal
// and a match of 99 at distance 1, in 10 bytes.
const Bytes kHundredA = {0x00, 0x02, 0x20, 0x04, 0x36, 0x11, 0x36, 0x75, 0x40, 0x10};

TEST(Lh5Decoder, DecodesTheFormatsWorkedExample)
{
    Decoded d = Decode(kHundredA, 100);
    EXPECT_EQ(Result::Ok, d.result) << Lh5ResultText(d.result);
    EXPECT_TRUE(d.bytes == Bytes(100, 'a'));
}

TEST(Lh5Decoder, NamesWhatIsWrongWithDamagedStreams)
{
    auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    auto plus = [](Bytes b, Bytes more) {
        b.insert(b.end(), more.begin(), more.end());
        return b;
    };
    const std::vector<int> t = FullT();

    // Two literals 'a' and 'b', then a match of 3 at distance 2: complete C
    // and P codes sent explicitly; the match is at distance `distance`.
    auto literalsThenMatch = [&](int distance, uint32_t tokens = 3) {
        StreamWriter w;
        w.Put(tokens, 16);
        w.Put(uint32_t(t.size()), 5);
        w.Lengths(t, true);
        const std::vector<int> c = CLengths({{'a', 2}, {'b', 2}, {256, 1}});
        PutCLengths(w, c);
        const std::vector<int> p = {1, 2, 2};  // distance 1: 0, distance 2: 10, 3..4: 11 and one bit
        w.Put(uint32_t(p.size()), 4);
        w.Lengths(p, false);
        const std::vector<uint32_t> cc = Codes(c);
        w.Put(cc['a'], 2);
        w.Put(cc['b'], 2);
        w.Put(cc[256], 1);
        if (distance == 1)
            w.Put(0, 1);
        else if (distance == 2)
            w.Put(2, 2);
        else
            w.Put(3, 2), w.Put(uint32_t(distance - 3), 1);
        return w.Finish();
    };
    // One block whose T table is given raw: bits after the 16-bit count.
    auto withT = [](std::function<void(StreamWriter&)> t) {
        StreamWriter w;
        w.Put(1, 16);
        t(w);
        w.Put(0, 9), w.Put('x', 9);  // C: single symbol
        w.Put(0, 4), w.Put(0, 4);    // P: single symbol
        return w.Finish();
    };
    auto withC = [&](std::function<void(StreamWriter&)> c) {
        StreamWriter w;
        w.Put(1, 16);
        w.Put(uint32_t(t.size()), 5);
        w.Lengths(t, true);
        c(w);
        w.Put(0, 4), w.Put(0, 4);
        return w.Finish();
    };
    auto withP = [&](std::function<void(StreamWriter&)> p) {
        StreamWriter w;
        w.Put(1, 16);
        w.Put(0, 5), w.Put(0, 5);
        w.Put(0, 9), w.Put('x', 9);
        p(w);
        return w.Finish();
    };

    struct Case {
        const char* what;
        Bytes packed;
        uint64_t originalSize;
        Result expected;
    } cases[] = {
        {"last byte missing", cut(kHundredA, 1), 100, Result::Truncated},
        {"only the block count", cut(kHundredA, 8), 100, Result::Truncated},
        {"no data at all", {}, 100, Result::Truncated},
        {"one more byte promised than written", kHundredA, 101, Result::Truncated},
        {"a zero byte too many", plus(kHundredA, {0}), 100, Result::TrailingData},
        {"tokens left over", kHundredA, 1, Result::TrailingData},
        {"no data expected", kHundredA, 0, Result::TrailingData},
        {"match past the original size", kHundredA, 99, Result::PastEnd},
        {"match before the start", literalsThenMatch(3), 5, Result::CopyBeforeStart},
        {"match from the first byte", literalsThenMatch(2), 5, Result::Ok},
        {"block of no tokens", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, Result::EmptyBlock},
        {"T count above 19", withT([](StreamWriter& w) {
             w.Put(20, 5);
             w.Lengths(std::vector<int>(20, 5), true);
         }),
         1, Result::BadTable},
        {"T single symbol above 18", withT([](StreamWriter& w) { w.Put(0, 5), w.Put(19, 5); }), 1, Result::BadTable},
        {"T length 17", withT([](StreamWriter& w) {
             w.Put(2, 5);
             w.Lengths({17, 1}, false);
         }),
         1, Result::BadTable},
        {"T incomplete", withT([](StreamWriter& w) {
             w.Put(1, 5);
             w.Lengths({1}, false);
         }),
         1, Result::BadTable},
        {"T oversubscribed", withT([](StreamWriter& w) {
             w.Put(3, 5);
             w.Lengths({1, 1, 1}, true);
         }),
         1, Result::BadTable},
        {"T zeros skipped past its count", withT([](StreamWriter& w) {
             w.Put(4, 5), w.Lengths({1, 2, 2}, false), w.Put(2, 2), w.Put(0, 3);
         }),
         1, Result::BadTable},
        {"C count above 510", withC([](StreamWriter& w) { w.Put(511, 9); }), 1, Result::BadTable},
        {"C single symbol above 509", withC([](StreamWriter& w) { w.Put(0, 9), w.Put(510, 9); }), 1, Result::BadTable},
        {"C incomplete", withC([](StreamWriter& w) {
             PutCLengths(w, CLengths({{'x', 1}}));
         }),
         1, Result::BadTable},
        {"C zero run past its count", withC([&](StreamWriter& w) {
             const std::vector<uint32_t> tc = Codes(t);
             w.Put(10, 9);
             w.Put(tc[2], t[2]), w.Put(0, 9);  // 20 zeros where 10 lengths remain
         }),
         1, Result::BadTable},
        {"P count above 14", withP([](StreamWriter& w) {
             w.Put(15, 4);
             w.Lengths(std::vector<int>(15, 4), false);
         }),
         1, Result::BadTable},
        {"P single symbol above 13", withP([](StreamWriter& w) { w.Put(0, 4), w.Put(14, 4); }), 1, Result::BadTable},
        {"P incomplete", withP([](StreamWriter& w) {
             w.Put(2, 4);
             w.Lengths({0, 1}, false);
         }),
         1, Result::BadTable},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.packed, c.originalSize);
        EXPECT_EQ(c.expected, d.result) << c.what << ": got " << Lh5ResultText(d.result);
    }
    // What the hand-made stream holds, so that its damaged variants above
    // differ from a good stream in the one way each names.
    EXPECT_TRUE(Decode(literalsThenMatch(2), 5).bytes == Bytes({'a', 'b', 'a', 'b', 'a'}));
    EXPECT_TRUE(Decode(literalsThenMatch(1), 5).bytes == Bytes({'a', 'b', 'b', 'b', 'b'}));
}

// -lh4-, -lh6- and -lh7- differ from -lh5- in the window and so in the P
// table: its count field is 5 bits wide from -lh6- on, and it has one symbol
// per bit length of the largest distance. The stream: 'a', `before` runs of
// 256 more, "xyza", `between` runs of 256 'a', then a match of 3 copying
// "xyz" from 4 + 256 * between back, or from `further` bytes before that.
// A long `before` makes the decoder slide its window first.
struct FarMatch {
    Bytes packed;
    Bytes original;
};

FarMatch FarMatchStream(int pBits, uint32_t before, uint32_t between, uint32_t further = 0)
{
    const uint32_t distance = 4 + 256 * between + further;
    const int farSymbol = int(std::bit_width(distance - 1));
    StreamWriter w;
    w.Put(1 + before + 4 + between + 1, 16);
    const std::vector<int> t = FullT();
    w.Put(uint32_t(t.size()), 5);
    w.Lengths(t, true);
    const std::vector<int> c = CLengths({{'a', 3}, {'x', 3}, {'y', 3}, {'z', 3}, {256, 2}, {509, 2}});
    PutCLengths(w, c);
    std::vector<int> p(size_t(farSymbol) + 1, 0);
    p[0] = p[size_t(farSymbol)] = 1;
    w.Put(uint32_t(p.size()), pBits);
    w.Lengths(p, false);
    const std::vector<uint32_t> cc = Codes(c);
    auto literal = [&](char ch) { w.Put(cc[size_t(uint8_t(ch))], 3); };
    auto runs = [&](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            w.Put(cc[509], 2), w.Put(0, 1);  // 256 bytes at distance 1
    };
    literal('a');
    runs(before);
    for (char ch : {'x', 'y', 'z', 'a'})
        literal(ch);
    runs(between);
    w.Put(cc[256], 2), w.Put(1, 1), w.Put(distance - 1, farSymbol - 1);

    Bytes original(1 + 256 * size_t(before), 'a');
    for (char ch : {'x', 'y', 'z', 'a'})
        original.push_back(uint8_t(ch));
    original.resize(original.size() + 256 * size_t(between), 'a');
    for (char ch : {'x', 'y', 'z'})
        original.push_back(uint8_t(ch));
    return {w.Finish(), original};
}

TEST(Lh5Decoder, Lh4Lh6AndLh7UseTheirOwnWindowAndPTable)
{
    struct Case {
        const char* what;
        StreamMethod method;
        int pBits;
        uint32_t before, between, further;
        Result expected;
    } cases[] = {
        {"-lh4- within its window", StreamMethod::Lh4, 4, 20, 15, 0, Result::Ok},
        {"-lh4- at 4096", StreamMethod::Lh4, 4, 20, 15, 252, Result::Ok},
        {"-lh4- at 4097", StreamMethod::Lh4, 4, 20, 15, 253, Result::CopyBeyondWindow},
        {"-lh4- far beyond its window", StreamMethod::Lh4, 4, 20, 20, 0, Result::CopyBeyondWindow},
        {"-lh5- at 7940", StreamMethod::Lh5, 4, 0, 31, 0, Result::Ok},
        {"-lh6- at 25604", StreamMethod::Lh6, 5, 0, 100, 0, Result::Ok},
        {"-lh6- after sliding", StreamMethod::Lh6, 5, 400, 100, 0, Result::Ok},
        {"-lh6- P table of 17", StreamMethod::Lh6, 5, 0, 200, 0, Result::BadTable},
        {"-lh7- at 51204", StreamMethod::Lh7, 5, 0, 200, 0, Result::Ok},
        {"-lh7- after sliding", StreamMethod::Lh7, 5, 600, 200, 0, Result::Ok},
        {"-lh7- before the start", StreamMethod::Lh7, 5, 0, 200, 2, Result::CopyBeforeStart},
    };
    for (const Case& c : cases) {
        const FarMatch m = FarMatchStream(c.pBits, c.before, c.between, c.further);
        Decoded d = Decode(m.packed, m.original.size(), c.method);
        EXPECT_EQ(c.expected, d.result) << c.what << ": got " << Lh5ResultText(d.result);
        if (c.expected == Result::Ok && c.further == 0)
            EXPECT_TRUE(d.bytes == m.original) << c.what;
    }
}

TEST(Lh5Decoder, MethodIds)
{
    EXPECT_EQ(StreamMethod::Lh4, StreamMethodOf("-lh4-"));
    EXPECT_EQ(StreamMethod::Lh5, StreamMethodOf("-lh5-"));
    EXPECT_EQ(StreamMethod::Lh6, StreamMethodOf("-lh6-"));
    EXPECT_EQ(StreamMethod::Lh7, StreamMethodOf("-lh7-"));
    for (const char* other : {"-lh0-", "-lh1-", "-lhd-", "-lzs-", "-lz5-", "-pm2-", "-lh8-", "-lh5"})
        EXPECT_FALSE(StreamMethodOf(other).has_value()) << other;
}

// Every single-bit change of a member either leaves its bytes as they were
// (a padding bit), or is reported by the decoder, or changes the CRC, which
// the check compares. Under the sanitizers this also walks the decoder of
// each window over thousands of broken streams.
TEST(Lh5Decoder, EveryBitFlipIsHarmlessOrCaught)
{
    const Bytes mixed = Mixed(3000);
    const FarMatch lh4 = FarMatchStream(4, 3, 15), lh6 = FarMatchStream(5, 30, 100), lh7 = FarMatchStream(5, 2, 200);
    const struct {
        StreamMethod method;
        Bytes packed;
        const Bytes& original;
    } streams[] = {
        {StreamMethod::Lh5, Encode(mixed, lh5::kDefaultTuning), mixed},
        {StreamMethod::Lh4, lh4.packed, lh4.original},
        {StreamMethod::Lh6, lh6.packed, lh6.original},
        {StreamMethod::Lh7, lh7.packed, lh7.original},
    };
    for (const auto& s : streams) {
        const uint16_t crc = Crc16Update(0, s.original.data(), s.original.size());
        Lh5Decoder decoder(s.method);
        int caught = 0;
        for (size_t bit = 0; bit < s.packed.size() * 8; ++bit) {
            Bytes broken = s.packed;
            broken[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
            Decoded d = Decode(decoder, broken, s.original.size());
            ASSERT_LE(d.bytes.size(), s.original.size());
            if (d.result != Result::Ok || Crc16Update(0, d.bytes.data(), d.bytes.size()) != crc)
                ++caught;
            else
                EXPECT_TRUE(d.bytes == s.original) << "bit " << bit;
        }
        EXPECT_GT(caught, 0);
    }
}

}  // namespace
}  // namespace lha
