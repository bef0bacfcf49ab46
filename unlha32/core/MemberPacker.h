// Packs the data of one new member: -lh5- (or -lh6-, -lh7-, as the command
// asks) when that comes out smaller than the file, else the file's bytes as they are (-lh0-), with the CRC of what was
// read. The data goes straight into the archive (the member whose turn it is)
// or into memory (a member compressed ahead of its turn); the bytes are the
// same either way. Also the progress the packing threads share.
#pragma once

#include "Collector.h"
#include "FileSystem.h"
#include "Lh5Encoder.h"
#include "Progress.h"
#include "Status.h"
#include "Sync.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace lha {

// One member's bytes as the call's progress counts them: once, however often
// the file is read, and never beyond the size it had when it was measured, so
// the bytes done never pass the call's total.
struct Tally {
    uint64_t limit = 0;
    uint64_t counted = 0;
};

// The caller's Progress as the packing threads share it: one call at a time,
// and a stop that every thread sees at its next chunk, whether the user asked
// for it or the writer did (a member before the ones in work failed, so
// their work would be thrown away).
class PackProgress {
public:
    explicit PackProgress(Progress& progress) : progress_(progress) {}

    void StartFiles(unsigned totalFiles);
    void BeginMember(const std::string& storedPath);
    // The member's file has been read up to readSoFar.
    void Read(Tally& tally, uint64_t readSoFar);
    // The member is in the archive: whatever of its size was not read (the
    // file shrank) counts now. newMember tells the caller's display one more
    // new member is done.
    void Finish(Tally& tally, bool newMember);
    // True once the user cancelled or Stop was called; stays true.
    bool Stopping();
    void Stop();
    // True once the user cancelled; stays true.
    bool UserCancelled();
    // What Stopping last found, without asking the caller's Progress.
    bool Stopped() const { return stopping_; }

private:
    void AskUser();

    Mutex mutex_;
    Progress& progress_;
    std::atomic<bool> stopping_{false};
    bool cancelled_ = false;
};

// Where a member's data goes. Keeps its first failure and takes nothing more
// after it.
class DataSink : public ByteSink {
public:
    virtual bool Failed() const { return false; }
    virtual Status Failure() const { return {}; }
};

// Into the archive being written.
class FileSink : public DataSink {
public:
    FileSink(OutputFile& out, const std::string& archivePath) : out_(out), archivePath_(archivePath) {}
    void Write(const uint8_t* data, size_t size) override;
    bool Failed() const override { return error_ != IoError::None; }
    Status Failure() const override;

private:
    OutputFile& out_;
    const std::string& archivePath_;
    IoError error_ = IoError::None;
};

// Into memory, for a member compressed ahead of its turn.
class MemorySink : public DataSink {
public:
    // Compressed data is always shorter than the limit the encoder is given
    // (the member's measured size): reserving it up front spares the copies
    // of a growing buffer.
    explicit MemorySink(uint64_t reserve) { bytes.reserve(reserve); }
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    std::vector<uint8_t> bytes;
};

// A member's data as packed, for its header.
struct Packed {
    bool compressed = false;  // with method; else stored as it is
    PackMethod method = PackMethod::Lh5;
    uint64_t originalSize = 0;
    uint64_t packedSize = 0;
    uint16_t crc = 0;  // of the bytes read
};

// One packing thread's memory, kept from member to member: the read buffer
// and what the encoder of the previous member left.
struct PackScratch {
    PackScratch() : read(kChunkSize) {}
    std::vector<uint8_t> read;  // kChunkSize bytes
    lh5::EncoderSpares encoder;
};

// Whether a member's file, read through and still open as in, has the size
// and last-write time it was measured with. Together with the packer's count
// of the bytes read, this tells a file another program changed while the
// library read it: what was read is then neither the old file nor the new
// one, and storing it would put a file that never existed into the archive.
Status StillAsMeasured(InputFile& in, const NewMember& member);

class MemberPacker {
public:
    // scratch: the calling thread's own.
    MemberPacker(const NewMember& member, Tally& tally, PackProgress& progress, PackScratch& scratch,
                 PackMethod method = PackMethod::Lh5)
        : member_(member), tally_(tally), progress_(progress), scratch_(scratch), buffer_(scratch.read), method_(method)
    {
    }

    // Compresses the file from where it stands to its end. compressed is
    // false when the method's data would not be smaller than what was read; sink may then
    // hold a prefix to throw away. An empty file is not read at all. Both
    // ways fail with message::ChangedWhileRead when the file gives more or
    // fewer bytes than its measured size.
    Status Compress(InputFile& in, DataSink& sink, Packed& packed);
    // Copies the file from where it stands to its end as it is.
    Status Store(InputFile& in, DataSink& sink, Packed& packed);

private:
    // What reading the file through found.
    struct ReadResult {
        Status status;  // reading failed, the member grew too large, or the work was stopped
        uint64_t size = 0;
        uint16_t crc = 0;
    };
    template <typename Take>
    ReadResult ReadAll(InputFile& in, Take take);

    const NewMember& member_;
    Tally& tally_;
    PackProgress& progress_;
    PackScratch& scratch_;
    std::vector<uint8_t>& buffer_;
    PackMethod method_;
};

}  // namespace lha
