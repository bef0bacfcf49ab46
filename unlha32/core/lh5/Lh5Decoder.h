// Streaming decoder for one archive member of the -lh5- stream family:
// -lh4-, -lh5-, -lh6- and -lh7- send the same stream and differ only in the
// window (4, 8, 32 and 64 KiB) and the P alphabet that follows from it
// (Lh5Format.h). One body serves all four, stamped out per format.
//
// It exists to prove what the library writes and copies, so it is strict
// where extractors disagree: it accepts only streams that every extractor we
// test against reads the same way, and names the first fault it meets.
//  * Every table sent with explicit lengths must be a complete prefix code with
//    lengths 1..16 (several extractors refuse anything else).
//  * A match may not reach before the member's first byte (some extractors
//    pre-fill the window with spaces, others fail or produce other bytes) nor
//    run past the original size.
//  * The stream must end where the original size ends: no tokens left in the
//    last block, no whole byte left unread (one extractor insists on both).
//  * A block of zero tokens is refused (two extractors do).
//  * A -lh4- match may not reach beyond the 4 KiB window, although the stream
//    can name it (lhasa and jlha follow it, 7-Zip reports a data error).
//
// Robust against any input: reads at most packedSize bytes from the source,
// never touches memory outside its buffers, and ends in bounded time (every
// token yields at least one byte, every block at least one token; bits read
// past the end are zeros and are reported as truncation).
//
// Memory is fixed: the window with a 64 KiB output chunk behind it, an input
// buffer and the three decoding tables, from about 110 KiB (-lh4-, -lh5-) to
// about 170 KiB (-lh7-), allocated once per decoder and reused for every
// member it decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace lha {

class ByteSink;

// Supplies packed bytes in order.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to size bytes; got = 0 at the end. False when reading failed.
    virtual bool Read(uint8_t* data, size_t size, size_t& got) = 0;
};

class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    bool Read(uint8_t* data, size_t size, size_t& got) override;

private:
    const uint8_t* data_;
    size_t left_;
};

namespace lh5 {
class StreamDecoder;
}

enum class StreamMethod { Lh4, Lh5, Lh6, Lh7 };

// The stream method a header's five-character method ID names, if any.
std::optional<StreamMethod> StreamMethodOf(std::string_view methodId);

class Lh5Decoder {
public:
    enum class Result {
        Ok,
        ReadFailed,        // the source reported an error
        Truncated,         // the packed data ends before the original size is reached
        BadTable,          // a code table out of its alphabet, over-long or not a complete code
        EmptyBlock,        // a block of zero tokens
        CopyBeforeStart,   // a match reaching before the member's first byte
        CopyBeyondWindow,  // a -lh4- match reaching further back than its window
        PastEnd,           // a match running past the original size
        TrailingData,      // tokens or whole bytes left once the original size is reached
    };

    explicit Lh5Decoder(StreamMethod method = StreamMethod::Lh5);
    ~Lh5Decoder();
    Lh5Decoder(const Lh5Decoder&) = delete;
    Lh5Decoder& operator=(const Lh5Decoder&) = delete;

    // Decodes one member's packed data (exactly packedSize bytes from in) into
    // originalSize bytes handed to out in order. On failure out has received a
    // prefix of the data, every byte of which the stream did describe.
    Result Decode(ByteSource& in, uint64_t packedSize, uint64_t originalSize, ByteSink& out);

private:
    std::unique_ptr<lh5::StreamDecoder> state_;
};

const char* Lh5ResultText(Lh5Decoder::Result result);

}  // namespace lha
