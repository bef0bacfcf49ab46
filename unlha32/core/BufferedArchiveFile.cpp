/*
 * Gathers small writes into one large WriteAt. The buffer always holds the bytes that end at
 * position_, so Drain knows where to write them. Seek, Truncate and Flush drain first, so buffered
 * bytes never land at a moved position or past a cut end.
 */
#include "BufferedArchiveFile.h"

namespace lha {

IoError BufferedArchiveFile::Write(const uint8_t* data, size_t size)
{
    unsynced_ = true;
    if (buffer_.size() + size > kBufferSize)
        if (IoError e = Drain(); e != IoError::None)
            return e;
    // The check above has already drained anything buffered, so writing this directly keeps it
    // after earlier bytes.
    if (size >= kBufferSize) {
        if (IoError e = WriteAt(data, size, position_); e != IoError::None)
            return e;
        position_ += size;
        return IoError::None;
    }
    buffer_.insert(buffer_.end(), data, data + size);
    position_ += size;
    return IoError::None;
}

IoError BufferedArchiveFile::Seek(uint64_t offset)
{
    if (IoError e = Drain(); e != IoError::None)
        return e;
    position_ = offset;
    return IoError::None;
}

IoError BufferedArchiveFile::Truncate()
{
    unsynced_ = true;
    if (IoError e = Drain(); e != IoError::None)
        return e;
    return EndAt(position_);
}

IoError BufferedArchiveFile::Flush()
{
    if (IoError e = Drain(); e != IoError::None)
        return e;
    if (IoError e = Sync(); e != IoError::None)
        return e;
    unsynced_ = false;
    return IoError::None;
}

IoError BufferedArchiveFile::CutTo(uint64_t size)
{
    // Buffered bytes are dropped unwritten.
    buffer_.clear();
    position_ = size;
    if (IoError e = EndAt(size); e != IoError::None)
        return e;
    if (IoError e = Sync(); e != IoError::None)
        return e;
    unsynced_ = false;
    return IoError::None;
}

IoError BufferedArchiveFile::Close()
{
    // The first failure wins: CloseFile still runs after a failed Flush.
    IoError e = unsynced_ ? Flush() : IoError::None;
    if (IoError closed = CloseFile(); closed != IoError::None && e == IoError::None)
        e = closed;
    return e;
}

IoError BufferedArchiveFile::Drain()
{
    if (buffer_.empty())
        return IoError::None;
    // Example: 300 bytes buffered at position 1000 go to offset 700.
    IoError e = WriteAt(buffer_.data(), buffer_.size(), position_ - buffer_.size());
    buffer_.clear();
    return e;
}

}  // namespace lha
