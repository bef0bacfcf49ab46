// libFuzzer target for the encoder: the input after the first byte is
// compressed and must decode to itself. The first byte picks the case:
//  bits 0-1  the method: -lh5-, -lh6-, -lh7- (3 is -lh7- again)
//  bit 2     segments of 3,000 bytes instead of 20,000, so that a few KiB of
//            input cross several cuts and the larger windows reach across them
//  bit 3     the match finder on a thread of its own
//  bit 4     -lh5-'s finder for small members (chains) in place of the tree
// The bytes must not depend on how many segments run at once: each input is
// also compressed with its segments side by side and compared. Beyond these
// checks: no crash, no sanitizer report, no hang.
#include "Lh5Decoder.h"
#include "Lh5Encoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class VectorSink : public lha::ByteSink {
public:
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    Bytes bytes;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

Bytes Encode(const uint8_t* data, size_t size, const lha::lh5::Tuning& tuning, lha::PackMethod method)
{
    VectorSink packed;
    lha::Lh5Encoder encoder(packed, UINT64_MAX, tuning, nullptr, method);
    // Two pieces, so that Add's joining of input is crossed as well.
    const size_t half = size / 2;
    Check(encoder.Add(data, half) && encoder.Add(data + half, size - half) && encoder.Finish());
    Check(encoder.PackedSize() == packed.bytes.size());
    return std::move(packed.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    constexpr lha::PackMethod kMethods[] = {lha::PackMethod::Lh5, lha::PackMethod::Lh6, lha::PackMethod::Lh7,
                                            lha::PackMethod::Lh7};
    constexpr lha::StreamMethod kStreams[] = {lha::StreamMethod::Lh5, lha::StreamMethod::Lh6, lha::StreamMethod::Lh7,
                                              lha::StreamMethod::Lh7};
    const lha::PackMethod method = kMethods[mode & 3];

    lha::lh5::Tuning tuning = lha::lh5::kDefaultTuning;
    tuning.chunkSize = 1000;
    tuning.segmentSize = (mode & 4) != 0 ? 3000 : 20000;
    tuning.pipeline = (mode & 8) != 0;
    tuning.pipelineMinChunks = 2;
    tuning.segmentThreads = 1;
    // The finder small -lh5- members get.
    if ((mode & 16) != 0)
        tuning.lh5Finder = lha::lh5::kSmallMemberTuning.lh5Finder;
    const Bytes packed = Encode(body, bodySize, tuning, method);

    lha::MemoryByteSource source(packed.data(), packed.size());
    VectorSink out;
    Check(lha::Lh5Decoder(kStreams[mode & 3]).Decode(source, packed.size(), bodySize, out) ==
          lha::Lh5Decoder::Result::Ok);
    Check(out.bytes == Bytes(body, body + bodySize));

    tuning.segmentThreads = 3;
    Check(Encode(body, bodySize, tuning, method) == packed);
    return 0;
}
