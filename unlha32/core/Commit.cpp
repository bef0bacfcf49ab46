#include "Commit.h"

#include "IoStatus.h"
#include "MemberCheck.h"
#include "Updater.h"

#include <algorithm>
#include <cassert>

namespace lha {

CheckResult ArchiveTarget::CheckMember(const WrittenMember& member, size_t thread, const std::function<bool()>& stop)
{
    std::unique_ptr<InputFile>* reader = nullptr;
    {
        std::lock_guard lock(readersMutex_);
        reader = &readers_[thread];
    }
    // A reader that cannot even be opened checks nothing.
    if (!*reader && File().OpenReader(*reader) != IoError::None)
        return CheckResult::ReadFailed;
    return CheckMemberData(**reader, member.dataOffset, member.method, member.packedSize, member.originalSize,
                           member.dataCrc, stop);
}

void ArchiveTarget::CloseReaders()
{
    std::lock_guard lock(readersMutex_);
    readers_.clear();
}

Status ArchiveTarget::Seal()
{
    CloseReaders();
    if (IoError e = File().Flush(); e != IoError::None) {
        Abandon();
        return WriteFailure(e, archivePath_);
    }
    return {};
}

IoError AppendTarget::HeldBytes::Write(const uint8_t* data, size_t size)
{
    uint64_t from = out_.Position();
    uint64_t to = from + size;
    if (to <= at_ || from >= at_ + 2)
        return out_.Write(data, size);
    // The header is written twice (placeholder, then final) and may land
    // here in pieces: keep the latest of each byte.
    static constexpr uint8_t kZeros[2] = {0, 0};
    uint64_t heldFrom = std::max(from, at_);
    uint64_t heldTo = std::min(to, at_ + 2);
    for (uint64_t i = heldFrom; i < heldTo; ++i) {
        bytes_[i - at_] = data[i - from];
        seen_[i - at_] = true;
    }
    if (heldFrom > from)
        if (IoError e = out_.Write(data, heldFrom - from); e != IoError::None)
            return e;
    if (IoError e = out_.Write(kZeros, heldTo - heldFrom); e != IoError::None)
        return e;
    if (to > heldTo)
        return out_.Write(data + (heldTo - from), to - heldTo);
    return IoError::None;
}

AppendTarget::AppendTarget(FileSystem& fs, const std::string& archivePath, std::unique_ptr<ArchiveFile> archive,
                           uint64_t endMarkerAt)
    : ArchiveTarget(fs, archivePath), file_(std::move(archive)), endMarkerAt_(endMarkerAt), held_(*file_, endMarkerAt)
{
}

AppendTarget::~AppendTarget()
{
    if (!finished_)
        Abandon();
}

Status AppendTarget::Begin()
{
    if (IoError e = file_->Seek(endMarkerAt_); e != IoError::None) {
        Abandon();
        return WriteFailure(e, archivePath_);
    }
    return {};
}

Status AppendTarget::PutByte(uint64_t offset, uint8_t value)
{
    IoError e = file_->Seek(offset);
    if (e == IoError::None)
        e = file_->Write(&value, 1);
    if (e == IoError::None)
        e = file_->Flush();
    return e == IoError::None ? Status{} : WriteFailure(e, archivePath_);
}

Status AppendTarget::Commit()
{
    // The low byte of a level-2 header's length is never 0 (a header of 256,
    // 512... bytes is written one byte longer), and the updater appends only
    // when the first new header is shorter than 256 bytes: the high byte is 0
    // already, and the one-byte write below turns the old archive into the
    // new one. Anything else would mean the writer did not start at the end
    // marker.
    const std::array<uint8_t, 2>& length = held_.Bytes();
    assert(held_.Complete() && length[0] != 0 && length[1] == 0);
    if (!held_.Complete() || length[0] == 0 || length[1] != 0) {
        Abandon();
        return message::Internal(archivePath_);
    }
    if (Status s = PutByte(endMarkerAt_, length[0]); !s.Ok()) {
        Abandon();
        return s;
    }
    finished_ = true;
    // Committed and flushed: a failure to close changes nothing on disk.
    file_->Close();
    file_.reset();
    return {};
}

void AppendTarget::Abandon()
{
    if (finished_)
        return;
    finished_ = true;
    CloseReaders();
    // The byte at the end marker was never written with anything but 0
    // before the commit, so the first E + 1 bytes are the old archive. If
    // even the cut fails, what stays behind the marker is what a kill leaves:
    // no reader looks at it and the next call rewrites without it.
    file_->CutTo(endMarkerAt_ + 1);
    file_.reset();
}

RewriteTarget::RewriteTarget(FileSystem& fs, const CodePage& cp, const std::string& archivePath)
    : ArchiveTarget(fs, archivePath), cp_(cp)
{
}

RewriteTarget::~RewriteTarget()
{
    if (!finished_)
        Abandon();
}

Status RewriteTarget::Begin()
{
    size_t nameAt = NameOffset(cp_, archivePath_);
    if (IoError e = fs_.CreateTemporary(archivePath_.substr(0, nameAt), TemporaryPrefix(archivePath_.substr(nameAt)),
                                        file_, tempPath_);
        e != IoError::None) {
        finished_ = true;
        return WriteFailure(e, archivePath_);
    }
    return {};
}

Status RewriteTarget::Commit()
{
    // Closing flushes once more; the rename must not reach the disk before
    // the data it names.
    IoError e = file_->Close();
    file_.reset();
    if (e == IoError::None)
        e = fs_.Replace(tempPath_, archivePath_);
    if (e != IoError::None) {
        Abandon();
        return e == IoError::DiskFull ? message::DiskFull(archivePath_) : message::CannotWrite(archivePath_);
    }
    finished_ = true;
    return {};
}

void RewriteTarget::Abandon()
{
    if (finished_)
        return;
    finished_ = true;
    CloseReaders();
    file_.reset();
    fs_.Remove(tempPath_);
}

void RemoveLeftovers(FileSystem& fs, const CodePage& cp, const std::string& archivePath)
{
    size_t nameAt = NameOffset(cp, archivePath);
    std::string folder = archivePath.substr(0, nameAt);
    std::string prefix = TemporaryPrefix(archivePath.substr(nameAt));
    std::vector<FolderEntry> entries;
    if (fs.ListStartingWith(folder, prefix, entries) != IoError::None)
        return;
    std::string prefixKey = FoldCase(cp, prefix);
    const std::string suffix = ".tmp";
    for (const FolderEntry& entry : entries) {
        std::string key = FoldCase(cp, entry.name);
        // Only names this library makes; a lossy name might name another file.
        if (entry.info.isFolder || !entry.nameExact || !key.starts_with(prefixKey) || !key.ends_with(suffix))
            continue;
        fs.Remove(JoinPath(cp, folder, entry.name));
    }
}

}  // namespace lha
