#include "ArchiveWriter.h"

#include "ArchiveHeader.h"
#include "HelperThreads.h"
#include "IoStatus.h"
#include "Lh5Tuning.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace lha {
namespace {

// Members of several encoder segments may go ahead (see ArchiveWriter.h).
bool LargeMembersAhead()
{
    return std::thread::hardware_concurrency() <= 2;
}

bool IsFile(const WriteStep& step)
{
    return step.added && !step.added->info.isFolder;
}

// The packing threads' memory outlives a call. A drop reaches the library as
// a call per dozen files, and fresh scratch (compressor tables, buffers) is
// new pages from the system each time under Wine: 2,000 files of 50 KB as 143
// calls spent a third more processor time than as one. A few are kept for
// the next call, from any thread; calls at once each take their own.
class ScratchShelf {
public:
    static std::unique_ptr<PackScratch> Take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!kept_.empty()) {
                std::unique_ptr<PackScratch> scratch = std::move(kept_.back());
                kept_.pop_back();
                return scratch;
            }
        }
        return std::make_unique<PackScratch>();
    }
    static void Put(std::vector<std::unique_ptr<PackScratch>>& scratch)
    {
        std::lock_guard lock(mutex_);
        for (auto& s : scratch)
            if (s && kept_.size() < ArchiveWriter::kMaxThreads)
                kept_.push_back(std::move(s));
        scratch.clear();
    }

private:
    static inline Mutex mutex_;
    static inline std::vector<std::unique_ptr<PackScratch>> kept_;
};

// Gives the scratch back however the call ends.
struct BorrowedScratch {
    explicit BorrowedScratch(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            items.push_back(ScratchShelf::Take());
    }
    ~BorrowedScratch() { ScratchShelf::Put(items); }
    std::vector<std::unique_ptr<PackScratch>> items;
};

// One per hardware thread, within kMaxThreads.
unsigned DefaultThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, ArchiveWriter::kMaxThreads);
}

}  // namespace

ArchiveWriter::ArchiveWriter(FileSystem& fs, OutputFile& out, const std::string& archivePath, bool keepAttributes,
                             Progress& progress)
    : fs_(fs), out_(out), archivePath_(archivePath), keepAttributes_(keepAttributes), progress_(progress)
{
}

Status ArchiveWriter::Write(InputFile* oldArchive, const std::vector<WriteStep>& steps)
{
    written_.clear();
    oldArchive_ = oldArchive;
    shared_ = std::make_unique<PackProgress>(progress_);
    slots_.clear();
    slots_.resize(steps.size());
    head_ = 0;
    writing_ = false;
    failed_ = false;
    failedAt_ = 0;
    failure_ = {};
    error_ = nullptr;
    checkFrom_ = 0;
    checksLeft_ = 0;
    aheadHeld_ = 0;
    // Both ways of packing use the encoder's default tuning, whose segment
    // size tells which members are a single segment.
    aheadLargest_ = LargeMembersAhead() ? aheadBudget_ : lh5::kDefaultTuning.segmentSize;

    unsigned newMembers = 0;
    size_t files = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        Slot& slot = slots_[i];
        slot.step = &steps[i];
        if (steps[i].old) {
            slot.tally.limit = steps[i].old->length;
        } else {
            ++newMembers;
            if (IsFile(steps[i])) {
                slot.tally.limit = steps[i].added->info.size;
                ++files;
            }
        }
    }
    shared_->StartFiles(newMembers);

    // A thread more than there are files to pack would find nothing to do.
    unsigned threads = threads_ ? threads_ : DefaultThreads();
    size_t helpers = std::min<size_t>(threads - 1, files > 0 ? files - 1 : 0);
    BorrowedScratch scratch(helpers + 1);
    helper_threads::Run(helpers, [this, &scratch](size_t index) { Work(*scratch.items[index], index); });
    for (Slot& slot : slots_)
        if (slot.written)
            written_.push_back(std::move(*slot.written));
    slots_.clear();
    shared_.reset();

    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    if (failed_)
        return failure_;
    return PutEndMarker();
}

// One thread's loop: write the steps whose turn has come when no other thread
// is doing so, else compress a later member into memory, else check a member
// written, else wait.
void ArchiveWriter::Work(PackScratch& scratch, size_t thread)
{
    std::unique_lock lock(mutex_);
    while (!Finished()) {
        if (!writing_ && HeadReady()) {
            writing_ = true;
            WriteTurns(lock, scratch);
            writing_ = false;
            changed_.notify_all();
            continue;
        }
        if (size_t i = PickAhead(); i != kNone) {
            Slot& slot = slots_[i];
            slot.state = State::Ahead;
            slot.held = slot.step->added->info.size;
            aheadHeld_ += slot.held;
            lock.unlock();
            std::unique_ptr<Ahead> ahead = PackAhead(slot, scratch);
            lock.lock();
            if (!ahead || !ahead->packed.compressed) {
                aheadHeld_ -= slot.held;
                slot.held = 0;
            }
            if (ahead) {
                slot.ahead = std::move(ahead);
                slot.state = State::Ready;
            } else {
                slot.state = State::Free;
                slot.onlyInTurn = true;
            }
            changed_.notify_all();
            continue;
        }
        if (size_t i = PickCheck(); i != kNone) {
            CheckWritten(lock, i, thread);
            changed_.notify_all();
            continue;
        }
        changed_.wait(lock);
    }
}

// Every step written and checked; or one failed, and none before it waits
// for its check (work ahead still under way sees the stop and ends on its
// own, a check running finishes and may report a failure before).
bool ArchiveWriter::Finished()
{
    if (failed_)
        return PickCheck() == kNone;
    return head_ == slots_.size() && checksLeft_ == 0;
}

// The first member written that waits for its check, or kNone; after a
// failure only those before the step that failed.
size_t ArchiveWriter::PickCheck()
{
    // Members become written in order and are checked first come first, so
    // everything before checkFrom_ is taken.
    while (checkFrom_ < head_ && !slots_[checkFrom_].checkWaits)
        ++checkFrom_;
    if (checkFrom_ == head_ || (failed_ && checkFrom_ >= failedAt_))
        return kNone;
    return checkFrom_;
}

// Called and returns with the lock held.
void ArchiveWriter::CheckWritten(std::unique_lock<Mutex>& lock, size_t index, size_t thread)
{
    Slot& slot = slots_[index];
    slot.checkWaits = false;
    const WrittenMember& w = *slot.written;
    lock.unlock();
    Status s;
    std::exception_ptr error;
    try {
        // Only the user stops a check: a stop because a later step failed
        // must not hide what this earlier member's check finds.
        switch (check_->CheckMember(w, thread, [this] { return shared_->UserCancelled(); })) {
        case CheckResult::Ok: break;
        case CheckResult::Stopped: s = message::Cancelled(); break;
        default: s = message::VerifyFailed(w.member->source); break;
        }
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    --checksLeft_;
    if (!s.Ok() || error)
        Fail(index, std::move(s), error);
}

// Keeps the failure of the earliest step and stops the work on later ones.
// Called with the lock held.
void ArchiveWriter::Fail(size_t index, Status status, std::exception_ptr error)
{
    if (failed_ && index >= failedAt_)
        return;
    failed_ = true;
    failedAt_ = index;
    failure_ = std::move(status);
    error_ = error;
    shared_->Stop();
}

bool ArchiveWriter::HeadReady() const
{
    return !failed_ && head_ < slots_.size() && slots_[head_].state != State::Ahead;
}

// The largest member after the head that may go to memory now, or kNone.
size_t ArchiveWriter::PickAhead() const
{
    if (shared_->Stopped())
        return kNone;
    size_t best = kNone;
    uint64_t bestSize = 0;
    const size_t end = std::min(slots_.size(), head_ + 1 + kLookahead);
    for (size_t i = head_ + 1; i < end; ++i) {
        const Slot& slot = slots_[i];
        if (slot.state != State::Free || slot.onlyInTurn || !IsFile(*slot.step))
            continue;
        uint64_t size = slot.step->added->info.size;
        if (size == 0 || size > aheadLargest_ || size > aheadBudget_ - aheadHeld_)
            continue;
        if (best == kNone || size > bestSize) {
            best = i;
            bestSize = size;
        }
    }
    return best;
}

// Writes steps in their turn for as long as the next one is not being
// compressed ahead by another thread. Called and returns with the lock held.
void ArchiveWriter::WriteTurns(std::unique_lock<Mutex>& lock, PackScratch& scratch)
{
    while (HeadReady()) {
        Slot& slot = slots_[head_];
        lock.unlock();
        Status s;
        std::exception_ptr error;
        try {
            const WriteStep& step = *slot.step;
            s = step.old ? CopyMember(*step.old, slot.tally, scratch) : AddMember(*step.added, slot, scratch);
        } catch (...) {
            error = std::current_exception();
        }
        slot.ahead.reset();
        lock.lock();
        aheadHeld_ -= slot.held;
        slot.held = 0;
        if (!s.Ok() || error) {
            Fail(head_, std::move(s), error);
            return;
        }
        if (check_ && slot.written && slot.written->method != kMethodFolder) {
            slot.checkWaits = true;
            ++checksLeft_;
        }
        ++head_;
        // The budget it held may let another member go ahead.
        changed_.notify_all();
    }
}

// Compresses a member into memory; null when that failed in any way. The
// failure is not reported from here: the member is packed again in its turn,
// and what happens then is what a run of one thread would have seen.
std::unique_ptr<ArchiveWriter::Ahead> ArchiveWriter::PackAhead(Slot& slot, PackScratch& scratch)
{
    const NewMember& m = *slot.step->added;
    try {
        std::unique_ptr<InputFile> in;
        if (fs_.OpenRead(m.source, in) != IoError::None)
            return nullptr;
        auto ahead = std::make_unique<Ahead>();
        MemorySink sink(m.info.size);
        MemberPacker packer(m, slot.tally, *shared_, scratch, method_);
        if (!packer.Compress(*in, sink, ahead->packed).Ok() || !StillAsMeasured(*in, m).Ok())
            return nullptr;
        if (ahead->packed.compressed)
            ahead->data = std::move(sink.bytes);
        return ahead;
    } catch (...) {
        return nullptr;
    }
}

Status ArchiveWriter::CopyMember(const ArchivedMember& m, Tally& tally, PackScratch& scratch)
{
    if (!oldArchive_)
        return message::Internal(archivePath_);
    shared_->BeginMember(m.path);
    if (oldArchive_->Seek(m.offset) != IoError::None)
        return message::CannotOpenArchive(archivePath_);
    uint64_t copied = 0;
    while (copied < m.length) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(m.length - copied, scratch.read.size()));
        size_t got = 0;
        if (oldArchive_->Read(scratch.read.data(), want, got) != IoError::None || got == 0)
            return message::CannotOpenArchive(archivePath_);
        if (Status s = Put(scratch.read.data(), got); !s.Ok())
            return s;
        copied += got;
        shared_->Read(tally, copied);
        if (shared_->Stopping())
            return message::Cancelled();
    }
    shared_->Finish(tally, false);
    return {};
}

Status ArchiveWriter::AddMember(const NewMember& m, Slot& slot, PackScratch& scratch)
{
    std::string storedPath = JoinComponents(m.stored);
    shared_->BeginMember(storedPath);
    MemberHeader header = HeaderFor(m, keepAttributes_);
    std::vector<uint8_t> bytes;
    if (BuildLevel2Header(header, bytes) != HeaderProblem::None)
        return message::NameTooLong(m.source);
    uint64_t headerAt = out_.Position();
    if (Status s = Put(bytes.data(), bytes.size()); !s.Ok())
        return s;
    uint64_t dataAt = out_.Position();
    WrittenMember w{&m, std::move(storedPath), header.method, headerAt, dataAt, 0, 0, 0};

    if (!m.info.isFolder) {
        Packed packed;
        if (Status s = PackInTurn(m, slot, scratch, packed); !s.Ok())
            return s;
        header.method = packed.compressed ? MethodId(packed.method) : kMethodStored;
        header.packedSize = static_cast<uint32_t>(packed.packedSize);
        header.originalSize = static_cast<uint32_t>(packed.originalSize);
        header.dataCrc = packed.crc;

        // Same names, same optional fields: the final header has the length
        // of the placeholder and drops into its place.
        uint64_t endAt = out_.Position();
        std::vector<uint8_t> finalBytes;
        if (BuildLevel2Header(header, finalBytes) != HeaderProblem::None || finalBytes.size() != dataAt - headerAt)
            return message::Internal(m.source);
        if (IoError e = out_.Seek(headerAt); e != IoError::None)
            return WriteFailure(e);
        if (Status s = Put(finalBytes.data(), finalBytes.size()); !s.Ok())
            return s;
        if (IoError e = out_.Seek(endAt); e != IoError::None)
            return WriteFailure(e);
        w.method = header.method;
        w.packedSize = header.packedSize;
        w.originalSize = header.originalSize;
        w.dataCrc = header.dataCrc;
    }
    slot.written = std::move(w);
    shared_->Finish(slot.tally, true);
    return {};
}

// The member's data, at the file's end: compressed ahead and waiting in
// memory, or packed now, straight into the file.
Status ArchiveWriter::PackInTurn(const NewMember& m, Slot& slot, PackScratch& scratch, Packed& packed)
{
    if (slot.ahead && slot.ahead->packed.compressed) {
        const std::vector<uint8_t>& data = slot.ahead->data;
        for (size_t at = 0; at < data.size(); at += kChunkSize) {
            if (Status s = Put(data.data() + at, std::min(kChunkSize, data.size() - at)); !s.Ok())
                return s;
            if (shared_->Stopping())
                return message::Cancelled();
        }
        packed = slot.ahead->packed;
        return {};
    }

    std::unique_ptr<InputFile> in;
    if (IoError e = fs_.OpenRead(m.source, in); e != IoError::None)
        return ReadFailure(e, m.source);
    MemberPacker packer(m, slot.tally, *shared_, scratch, method_);
    FileSink sink(out_, archivePath_);
    // Compressed ahead and found not smaller: only storing is left.
    if (!slot.ahead) {
        uint64_t dataAt = out_.Position();
        if (Status s = packer.Compress(*in, sink, packed); !s.Ok())
            return s;
        if (packed.compressed)
            return StillAsMeasured(*in, m);
        // Not smaller: store the bytes as they are over whatever was written.
        if (IoError e = out_.Seek(dataAt); e != IoError::None)
            return WriteFailure(e);
        if (IoError e = out_.Truncate(); e != IoError::None)
            return WriteFailure(e);
        if (in->Seek(0) != IoError::None)
            return message::CannotRead(m.source);
    }
    if (Status s = packer.Store(*in, sink, packed); !s.Ok())
        return s;
    // Asked of the file that was read, still open.
    return StillAsMeasured(*in, m);
}

Status ArchiveWriter::PutEndMarker()
{
    const uint8_t endMarker = 0;
    return Put(&endMarker, 1);
}

Status ArchiveWriter::Put(const uint8_t* data, size_t size)
{
    if (IoError e = out_.Write(data, size); e != IoError::None)
        return WriteFailure(e);
    return {};
}

Status ArchiveWriter::WriteFailure(IoError e) const
{
    return lha::WriteFailure(e, archivePath_);
}

}  // namespace lha
