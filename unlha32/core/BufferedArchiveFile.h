// The archive file's writing, one for every system: small writes (headers,
// the compressor's pieces) gathered into large ones, the position kept here,
// and the order of draining, cutting and making durable that the commit
// relies on. A system supplies only the raw steps.
#pragma once

#include "FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lha {

class BufferedArchiveFile : public ArchiveFile {
public:
    BufferedArchiveFile() { buffer_.reserve(kBufferSize); }

    IoError Write(const uint8_t* data, size_t size) override;
    uint64_t Position() const override { return position_; }
    IoError Seek(uint64_t offset) override;
    IoError Truncate() override;
    IoError Flush() override;
    IoError CutTo(uint64_t size) override;
    IoError Close() override;

protected:
    // All of data at offset, or the failure (DiskFull when the system wrote
    // nothing without saying why).
    virtual IoError WriteAt(const uint8_t* data, size_t size, uint64_t offset) = 0;
    // The file ends at size.
    virtual IoError EndAt(uint64_t size) = 0;
    // What is written reaches the disk (FlushFileBuffers, fsync).
    virtual IoError Sync() = 0;
    virtual IoError CloseFile() = 0;

private:
    static constexpr size_t kBufferSize = 1 << 20;

    IoError Drain();

    std::vector<uint8_t> buffer_;
    uint64_t position_ = 0;  // where the next byte goes, buffered bytes counted
    // Written or cut since the last Sync: Close then makes it durable (the
    // rename that follows must not reach the disk before the data).
    bool unsynced_ = false;
};

}  // namespace lha
