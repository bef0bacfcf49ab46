/*
 * Checks one member's data against its header without writing it anywhere. CheckMemberData turns
 * away what it cannot check, seeks to the data and hands off. Stored data is read in chunks into a
 * running CRC-16 (CheckStored). Compressed data runs through the decoder from FileSource into
 * CrcSink (CheckStream), whose results are folded into CheckResult. Both paths ask stop before
 * each read, and FileSource remembers a stop so that the read failure it forces reports Stopped
 * rather than ReadFailed.
 */
#include "MemberCheck.h"

#include "ArchiveHeader.h"
#include "Crc16.h"
#include "Lh5Decoder.h"
#include "Lh5Encoder.h"

#include <algorithm>
#include <vector>

namespace lha {
namespace {

constexpr size_t kChunkSize = 64 * 1024;

CheckResult CheckStored(InputFile& file, uint64_t size, uint16_t crc, const std::function<bool()>& stop)
{
    // The buffer is sized to the member when the member is smaller than a chunk, so a small member
    // allocates only its own bytes. A size of 0 gives an empty buffer; the loop then never runs
    // and the CRC of no bytes is compared. A member of 100,000 bytes is read as 65,536 bytes, then
    // 34,464.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(size, kChunkSize)));
    Crc16 running;
    for (uint64_t left = size; left > 0;) {
        if (stop && stop())
            return CheckResult::Stopped;
        size_t got = 0;
        if (file.Read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())), got) !=
            IoError::None)
            return CheckResult::ReadFailed;
        if (got == 0)
            return CheckResult::Damaged;  // the file ends inside the member
        running.Update(buffer.data(), got);
        left -= got;
    }
    return running.Value() == crc ? CheckResult::Ok : CheckResult::CrcMismatch;
}

class FileSource : public ByteSource {
public:
    FileSource(InputFile& file, const std::function<bool()>& stop) : file_(file), stop_(stop) {}
    bool Read(uint8_t* data, size_t size, size_t& got) override
    {
        if (stop_ && stop_()) {
            stopped = true;
            return false;  // the decoder ends as on a read error
        }
        return file_.Read(data, size, got) == IoError::None;
    }
    // Set only when stop ended a read, so CheckStream can tell a cancel from an I/O error.
    bool stopped = false;

private:
    InputFile& file_;
    const std::function<bool()>& stop_;
};

class CrcSink : public ByteSink {
public:
    void Write(const uint8_t* data, size_t size) override { crc.Update(data, size); }
    Crc16 crc;
};

CheckResult CheckStream(InputFile& file, StreamMethod method, uint64_t packedSize, uint64_t originalSize, uint16_t crc,
                        const std::function<bool()>& stop)
{
    FileSource source(file, stop);
    CrcSink sink;
    switch (Lh5Decoder(method).Decode(source, packedSize, originalSize, sink)) {
    case Lh5Decoder::Result::Ok: return sink.crc.Value() == crc ? CheckResult::Ok : CheckResult::CrcMismatch;
    case Lh5Decoder::Result::ReadFailed: return source.stopped ? CheckResult::Stopped : CheckResult::ReadFailed;
    case Lh5Decoder::Result::PastEnd:
    // The stream disagrees with the header's sizes rather than being corrupt.
    case Lh5Decoder::Result::TrailingData: return CheckResult::SizeMismatch;
    case Lh5Decoder::Result::Truncated:
    case Lh5Decoder::Result::BadTable:
    case Lh5Decoder::Result::EmptyBlock:
    case Lh5Decoder::Result::CopyBeforeStart:
    // Every other decoder failure falls through to Damaged.
    case Lh5Decoder::Result::CopyBeyondWindow: break;
    }
    return CheckResult::Damaged;
}

}  // namespace

CheckResult CheckMemberData(InputFile& file, uint64_t dataOffset, const std::string& method, uint64_t packedSize,
                            uint64_t originalSize, uint16_t crc, const std::function<bool()>& stop)
{
    if (method == kMethodFolder)
        return CheckResult::Ok;
    const bool stored = method == kMethodStored;
    const std::optional<StreamMethod> stream = StreamMethodOf(method);
    if (!stored && !stream)
        return CheckResult::UnknownMethod;
    // Checked before seeking: a stored member's data is its file as it is, so differing sizes
    // already break the header's promise.
    if (stored && packedSize != originalSize)
        return CheckResult::SizeMismatch;
    if (file.Seek(dataOffset) != IoError::None)
        return CheckResult::ReadFailed;
    return stored ? CheckStored(file, packedSize, crc, stop)
                  : CheckStream(file, *stream, packedSize, originalSize, crc, stop);
}

const char* CheckResultText(CheckResult result)
{
    switch (result) {
    case CheckResult::Ok: return "OK";
    case CheckResult::ReadFailed: return "read error";
    case CheckResult::Damaged: return "damaged data";
    case CheckResult::SizeMismatch: return "size mismatch";
    case CheckResult::CrcMismatch: return "CRC mismatch";
    case CheckResult::UnknownMethod: return "not checked";
    case CheckResult::Stopped: return "stopped";
    }
    return "unknown result";
}

}  // namespace lha
