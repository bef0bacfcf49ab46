// Streaming -lh5- compressor for one archive member; the same for -lh6- and
// -lh7-, the stream with a 32 or 64 KiB window (PackMethod.h).
//
// Threading, two levels, both leaving the output bytes independent of timing:
//  * Segments. The member is cut into segments (Tuning::segmentSize, 768 KiB).
//    Each is compressed on its own with the window before it as history, so its
//    matches reach back across the cut as in one long parse, and yields whole
//    blocks; since -lh5- blocks carry their own tables, the member's stream is
//    the segments' bit strings joined end to end (at any bit offset). The cuts
//    fall every segmentSize bytes of input, whatever the thread count and
//    timing. One segment per hardware thread (1 to 4, Tuning::segmentThreads)
//    is compressed on worker threads while the caller's thread copies input
//    and writes finished segments to the sink in order. The last segment
//    (for most members the only one) is compressed on the caller's thread in
//    Finish. A cut costs about 0.02% of size (one more set of tables and a
//    cold cost model; 0.021% measured on the benchmark corpus).
//  * Pipeline. Inside a segment the match finder runs on its own thread one
//    chunk ahead of the parser (SegmentCompressor.h), so a member of a single
//    segment uses two cores as well.
// Memory is bounded: per segment in flight its input, a match finder (0.25
// MiB for -lh5-'s tree, 0.6 MiB for -lh7-'s chains), two chunks of cached
// matches (4 MiB with the tree, 1.3 MiB with the chains) and
// its tokens and output; at most four in flight plus the one being filled:
// below 30 MiB for one encoder of any method.
//
// Blocking. Add waits at most for the oldest segment in flight to finish, and
// Finish for the last segment: tens of milliseconds per call on a free core.
//
// The last block of the member is written by Finish itself, to suit two
// decoders: a stream ending exactly on a byte boundary loses its last tokens
// in one, so Finish re-encodes that block with one more (zero) table entry
// when needed; another fails when the last code starts too close to the end
// of the data (Lh5Encoder.cpp), so such a member ends with a block of its
// last token alone (at most 8 bytes more, on about one member in six).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Lh5Tuning.h"
#include "PackMethod.h"

namespace lha {

// Receives compressed bytes in order.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const uint8_t* data, size_t size) = 0;
};

namespace lh5 {
class BitWriter;
class SegmentCompressor;
class SegmentJob;

// What an encoder leaves for the next one on the same thread: its segment
// compressors (match finder tables, cost model) and input buffers. Fresh
// blocks of that size are new pages from the system under Wine, mapped,
// faulted in and unmapped for every member, which cost more than packing a
// small member does.
struct EncoderSpares {
    EncoderSpares();
    ~EncoderSpares();
    EncoderSpares(const EncoderSpares&) = delete;
    EncoderSpares& operator=(const EncoderSpares&) = delete;

    std::vector<std::unique_ptr<SegmentCompressor>> compressors;
    std::vector<std::vector<uint8_t>> inputs;
};
}  // namespace lh5

// Streams one member's original bytes in, compressed -lh5- bytes out (exactly
// the member's packed data; no header).
class Lh5Encoder {
public:
    // outputLimit: once the compressed output would reach this many bytes the
    // member is better stored (-lh0-): Add and Finish then return false and no
    // more output is produced. The sink may have received a prefix by then.
    Lh5Encoder(ByteSink& out, uint64_t outputLimit);
    Lh5Encoder(ByteSink& out, uint64_t outputLimit, const lh5::Tuning& tuning);
    // spares (may be null): taken from and given back to, for encoders that
    // follow one another on one thread.
    Lh5Encoder(ByteSink& out, uint64_t outputLimit, const lh5::Tuning& tuning, lh5::EncoderSpares* spares,
               PackMethod method = PackMethod::Lh5);
    ~Lh5Encoder();
    Lh5Encoder(const Lh5Encoder&) = delete;
    Lh5Encoder& operator=(const Lh5Encoder&) = delete;

    // Both may throw std::bad_alloc (also when a worker thread ran out of
    // memory); the encoder is then failed and produces nothing more.
    bool Add(const uint8_t* data, size_t size);  // any chunk size; may be called many times
    bool Finish();                               // flushes; after it, PackedSize() is exact
    uint64_t PackedSize() const;

private:
    void StartSegment(bool last);
    bool EmitOldest();
    bool FlushBytes();
    size_t SegmentCapacity() const;
    std::vector<uint8_t> TakeInput();

    ByteSink& out_;
    uint64_t limit_;
    lh5::Tuning tuning_;
    lh5::StreamFormat format_;
    std::unique_ptr<lh5::BitWriter> writer_;
    uint64_t written_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    // The segment being filled: history (up to the window size) then new bytes.
    std::vector<uint8_t> pending_;
    size_t pendingHistory_ = 0;
    std::deque<std::unique_ptr<lh5::SegmentJob>> inFlight_;
    std::unique_ptr<lh5::EncoderSpares> ownSpares_;  // when no caller lends any
    lh5::EncoderSpares& spares_;
};

}  // namespace lha
