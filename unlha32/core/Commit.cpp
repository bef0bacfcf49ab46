#include "Commit.h"

#include "HelperThreads.h"
#include "IoStatus.h"
#include "MemberCheck.h"
#include "Updater.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>
#include <mutex>

namespace lha {

Status CheckWritten(ArchiveFile& file, const std::vector<WrittenMember>& written, Progress& progress)
{
    if (written.empty())
        return {};
    // The check reads what the disk gives back, not what the writer meant to
    // put there; a reader that cannot even be opened checks nothing. Threads
    // beyond the first that get no reader are simply not used.
    const size_t wanted = std::min<size_t>(ArchiveWriter::DefaultThreads(), written.size());
    std::vector<std::unique_ptr<InputFile>> readers;
    for (size_t i = 0; i < wanted; ++i) {
        std::unique_ptr<InputFile> reader;
        if (file.OpenReader(reader) != IoError::None)
            break;
        readers.push_back(std::move(reader));
    }
    if (readers.empty())
        return message::VerifyFailed(written.front().storedPath);

    // Members are taken in order; once one has failed, only those before it
    // are still checked, so the failure reported is the one a single thread
    // would have met first. Progress is asked from one thread at a time.
    std::mutex mutex;
    std::atomic<size_t> next = 0;
    size_t firstBad = written.size();
    CheckResult firstResult = CheckResult::Ok;
    const std::function<bool()> stop = [&] {
        std::lock_guard lock(mutex);
        return progress.Cancelled();
    };
    helper_threads::Run(readers.size() - 1, [&](size_t index) {
        InputFile& reader = *readers[index];
        for (size_t i = next++; i < written.size(); i = next++) {
            {
                std::lock_guard lock(mutex);
                if (i > firstBad)
                    return;
            }
            const WrittenMember& w = written[i];
            CheckResult r =
                CheckMemberData(reader, w.dataOffset, w.method, w.packedSize, w.originalSize, w.dataCrc, stop);
            if (r != CheckResult::Ok) {
                std::lock_guard lock(mutex);
                if (i < firstBad) {
                    firstBad = i;
                    firstResult = r;
                }
                return;
            }
        }
    });
    if (firstBad == written.size())
        return {};
    if (firstResult == CheckResult::Stopped)
        return message::Cancelled();
    return message::VerifyFailed(written[firstBad].storedPath);
}

Status ArchiveTarget::Check(const std::vector<WrittenMember>& written, Progress& progress)
{
    Status s;
    if (IoError e = File().Flush(); e != IoError::None)
        s = WriteFailure(e, archivePath_);
    else
        s = CheckWritten(File(), written, progress);
    if (!s.Ok())
        Abandon();
    return s;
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
