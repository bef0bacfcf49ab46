#include "MemberPacker.h"

#include "Crc16.h"
#include "IoStatus.h"

#include <algorithm>

namespace lha {

void PackProgress::StartFiles(unsigned totalFiles)
{
    std::lock_guard lock(mutex_);
    progress_.StartFiles(totalFiles);
}

void PackProgress::BeginMember(const std::string& storedPath)
{
    std::lock_guard lock(mutex_);
    progress_.BeginMember(storedPath);
}

void PackProgress::Read(Tally& tally, uint64_t readSoFar)
{
    std::lock_guard lock(mutex_);
    uint64_t upTo = std::min(readSoFar, tally.limit);
    if (upTo > tally.counted) {
        progress_.Advance(upTo - tally.counted);
        tally.counted = upTo;
    }
}

void PackProgress::Finish(Tally& tally, bool newMember)
{
    std::lock_guard lock(mutex_);
    if (tally.limit > tally.counted) {
        progress_.Advance(tally.limit - tally.counted);
        tally.counted = tally.limit;
    }
    if (newMember)
        progress_.FileDone();
}

// Called with the lock held. A cancel, once seen, also stops; both stay.
void PackProgress::AskUser()
{
    if (!cancelled_ && progress_.Cancelled())
        cancelled_ = stopping_ = true;
}

bool PackProgress::Stopping()
{
    std::lock_guard lock(mutex_);
    if (!stopping_)
        AskUser();
    return stopping_;
}

bool PackProgress::UserCancelled()
{
    std::lock_guard lock(mutex_);
    AskUser();
    return cancelled_;
}

void PackProgress::Stop()
{
    std::lock_guard lock(mutex_);
    stopping_ = true;
}

void FileSink::Write(const uint8_t* data, size_t size)
{
    if (error_ == IoError::None)
        error_ = out_.Write(data, size);
}

Status FileSink::Failure() const
{
    return error_ == IoError::None ? Status{} : WriteFailure(error_, archivePath_);
}

Status StillAsMeasured(InputFile& in, const NewMember& member)
{
    uint64_t size = 0, lastWrite = 0;
    IoError e = in.Measure(size, lastWrite);
    if (e == IoError::NotFound)
        return message::ChangedWhileRead(member.source);
    if (e != IoError::None)
        return ReadFailure(e, member.source);
    if (size != member.info.size || lastWrite != member.info.times.lastWrite)
        return message::ChangedWhileRead(member.source);
    return {};
}

Status MemberPacker::Compress(InputFile& in, DataSink& sink, Packed& packed)
{
    packed = {};
    if (member_.info.size == 0)
        return {};
    // The limit makes the encoder give up as soon as its output would not
    // be smaller than the file as it was measured.
    Lh5Encoder encoder(sink, member_.info.size, lh5::TuningFor(FormatOf(method_), member_.info.size), &scratch_.encoder,
                       method_);
    bool going = true;
    ReadResult r = ReadAll(in, [&](const uint8_t* data, size_t size) {
        going = encoder.Add(data, size);
        return going && !sink.Failed();
    });
    if (!r.status.Ok())
        return r.status;
    // A write that failed (a full disk) stops the reading short too: it is
    // the cause, not the file.
    if (sink.Failed())
        return sink.Failure();
    // Read to its end (the encoder did not give up first): it must have given
    // exactly the bytes it was measured with.
    if (going && r.size != member_.info.size)
        return message::ChangedWhileRead(member_.source);
    bool compressed = going && encoder.Finish() && encoder.PackedSize() < r.size;
    if (sink.Failed())
        return sink.Failure();
    if (compressed)
        packed = {true, method_, r.size, encoder.PackedSize(), r.crc};
    return {};
}

Status MemberPacker::Store(InputFile& in, DataSink& sink, Packed& packed)
{
    packed = {};
    ReadResult r = ReadAll(in, [&](const uint8_t* data, size_t size) {
        sink.Write(data, size);
        return !sink.Failed();
    });
    if (!r.status.Ok())
        return r.status;
    if (sink.Failed())
        return sink.Failure();
    if (r.size != member_.info.size)
        return message::ChangedWhileRead(member_.source);
    packed = {false, method_, r.size, r.size, r.crc};
    return {};
}

// Reads the file from where it stands to its end, or until take returns
// false, handing each chunk to take. Stops at the first byte beyond the size
// the file was measured with and looks at the stop flag after every chunk.
template <typename Take>
MemberPacker::ReadResult MemberPacker::ReadAll(InputFile& in, Take take)
{
    ReadResult r;
    for (bool more = true; more;) {
        size_t got = 0;
        if (IoError e = in.Read(buffer_.data(), buffer_.size(), got); e != IoError::None) {
            r.status = ReadFailure(e, member_.source);
            break;
        }
        if (got == 0)
            break;
        r.size += got;
        // A file that grows while it is read is given up at once; the
        // measured size is within what the format holds.
        if (r.size > member_.info.size) {
            r.status = message::ChangedWhileRead(member_.source);
            break;
        }
        r.crc = Crc16Update(r.crc, buffer_.data(), got);
        more = take(buffer_.data(), got);
        progress_.Read(tally_, r.size);
        if (progress_.Stopping()) {
            r.status = message::Cancelled();
            break;
        }
    }
    return r;
}

}  // namespace lha
