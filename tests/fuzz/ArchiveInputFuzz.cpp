// libFuzzer target for the places where the archiver library reads what
// others wrote: the command text, the headers of an existing archive and the
// packed data of its members. The low two bits of the first byte pick the
// mode; the rest is the input:
//  0  an archive: scanned, then every member's data checked. The member
//     extents the reader returns must lie inside the file and follow each
//     other, since the updater copies exactly those bytes.
//  1  a command line.
//  2  a raw stream of -lh5- (or, by the next two bits of the first byte,
//     -lh6-, -lh7-, -lh4-): 3 bytes of original size (little-endian, up to
//     1 MiB), 1 byte of piece size, then the packed data. Decoded whole and
//     read in pieces of that size: both must agree on result and bytes, never
//     read past the packed size, and a success must give exactly the size.
//  3  a round trip: the input compressed by the encoder must decode to itself.
// Beyond these checks: no crash, no sanitizer report, no hang.
#include "ArchiveReader.h"
#include "Command.h"
#include "Lh5Decoder.h"
#include "Lh5Encoder.h"
#include "MemberCheck.h"
#include "unlha32/MemoryFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Members promising more than this are not decoded: a few bytes of valid
// stream can describe megabytes (65535 tokens of 256 bytes per block), which
// is correct and only slow.
constexpr uint64_t kMaxDecoded = 1u << 20;

class VectorSink : public lha::ByteSink {
public:
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    Bytes bytes;
};

class PieceSource : public lha::ByteSource {
public:
    PieceSource(const uint8_t* data, size_t size, size_t piece) : data_(data), size_(size), piece_(piece) {}
    bool Read(uint8_t* data, size_t size, size_t& got) override
    {
        got = std::min({size, piece_, size_ - handed});
        std::copy_n(data_ + handed, got, data);
        handed += got;
        return true;
    }
    size_t handed = 0;

private:
    const uint8_t* data_;
    size_t size_;
    size_t piece_;
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void FuzzArchive(const uint8_t* body, size_t size)
{
    const lha::CodePage cp = lha::CodePage::Cp932();
    lha::test::MemoryInput input(Bytes(body, body + size));
    std::vector<lha::ArchivedMember> members;
    if (lha::ScanArchive(input, cp, members) != lha::ScanResult::Ok)
        return;
    uint64_t end = 0;
    for (const lha::ArchivedMember& member : members) {
        Check(member.offset >= end && member.length != 0 && member.offset + member.length <= size);
        Check(member.dataOffset >= member.offset &&
              member.dataOffset + member.packedSize == member.offset + member.length);
        end = member.offset + member.length;
        if (member.originalSize <= kMaxDecoded)
            (void)lha::CheckMemberData(input, member.dataOffset, member.method, member.packedSize, member.originalSize,
                                       member.dataCrc);
    }
}

void FuzzStream(lha::StreamMethod method, const uint8_t* body, size_t size)
{
    if (size < 4)
        return;
    const uint64_t originalSize = (body[0] | body[1] << 8 | body[2] << 16) & (kMaxDecoded - 1);
    const size_t piece = size_t{body[3]} + 1;
    const uint8_t* packed = body + 4;
    const size_t packedSize = size - 4;

    lha::Lh5Decoder decoder(method);
    PieceSource whole(packed, packedSize, packedSize + 1);
    VectorSink wholeOut;
    const lha::Lh5Decoder::Result r = decoder.Decode(whole, packedSize, originalSize, wholeOut);
    PieceSource pieces(packed, packedSize, piece);
    VectorSink piecesOut;
    Check(decoder.Decode(pieces, packedSize, originalSize, piecesOut) == r);
    Check(wholeOut.bytes == piecesOut.bytes);
    Check(whole.handed <= packedSize && pieces.handed <= packedSize);
    Check(wholeOut.bytes.size() <= originalSize);
    Check(r != lha::Lh5Decoder::Result::Ok || wholeOut.bytes.size() == originalSize);
}

void FuzzRoundTrip(const uint8_t* body, size_t size)
{
    // Small chunks and segments, so that inputs of a few KiB cross their
    // boundaries, and buffers small enough not to dominate the run time; no
    // match finder thread per input.
    lha::lh5::Tuning tuning = lha::lh5::kDefaultTuning;
    tuning.chunkSize = 1000;
    tuning.segmentSize = 20000;
    tuning.pipeline = false;
    VectorSink packed;
    lha::Lh5Encoder encoder(packed, UINT64_MAX, tuning);
    Check(encoder.Add(body, size) && encoder.Finish());
    lha::MemoryByteSource source(packed.bytes.data(), packed.bytes.size());
    VectorSink out;
    Check(lha::Lh5Decoder().Decode(source, packed.bytes.size(), size, out) == lha::Lh5Decoder::Result::Ok);
    Check(out.bytes == Bytes(body, body + size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    switch (data[0] & 3) {
    case 0: FuzzArchive(body, bodySize); break;
    case 1: {
        lha::Command command;
        (void)lha::ParseCommand(lha::CodePage::Utf8(), std::string_view(reinterpret_cast<const char*>(body), bodySize),
                                command);
        break;
    }
    case 2: {
        // 0 stays -lh5-, as in the inputs found before the other windows.
        constexpr lha::StreamMethod kMethods[] = {lha::StreamMethod::Lh5, lha::StreamMethod::Lh6,
                                                  lha::StreamMethod::Lh7, lha::StreamMethod::Lh4};
        FuzzStream(kMethods[data[0] >> 2 & 3], body, bodySize);
        break;
    }
    default: FuzzRoundTrip(body, bodySize); break;
    }
    return 0;
}
