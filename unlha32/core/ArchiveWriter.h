// Writes members into an archive file: members of an old archive copied byte
// for byte, new members packed (-lh5-, or stored when that is not smaller)
// behind a header that is rewritten once the sizes and CRC are known, and the
// end marker.
//
// Threads. Members reach the file strictly in the order of the steps, yet
// several new members are packed at once: the member whose turn it is streams
// straight into the file, while the other threads compress later members into
// memory, to be written when their turn comes. The one whose turn it is may
// be of any size, and its encoder runs its own segment threads. A member goes
// to memory only if it fits, with the others held there, in a fixed budget
// (compressed data is never larger than the file it came from), and it is
// taken from the next few dozen steps, largest first, so that a big member
// does not run alone at the end. It must also be a single encoder segment,
// which its encoder compresses on the calling thread in a few MiB, unless
// the machine has at most two hardware threads: there an encoder's last
// segment runs alone (Lh5Encoder.h) and leaves a core idle, and two such
// encoders take little memory. On a larger machine the member in its
// turn has segment threads for more cores, and several encoders with their
// segments in flight would take too much (measured: 50 to 60 MiB with three).
// The archive's bytes do not depend on which thread did what, nor on how
// many there were.
//
// Checks. Given a WrittenCheck, the writer has every new member read back
// and decoded once it is in the file, by whichever thread has nothing to
// pack: a call of a dozen small members then checks the first ones while the
// last is still being compressed, instead of leaving a core idle and checking
// everything afterwards.
//
// Failures come out as a sequential run would report them, one that checks
// each member right after writing it: the first in step order. Work done
// ahead that failed is thrown away and the member packed again when its turn
// comes, so what is reported is what that member does in its turn; work
// ahead of a member that failed is abandoned, while the members written
// before it are still checked, since one of them may fail first.
#pragma once

#include "ArchiveReader.h"
#include "Collector.h"
#include "FileSystem.h"
#include "MemberCheck.h"
#include "MemberPacker.h"
#include "Status.h"
#include "Sync.h"
#include "Updater.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lha {

// One entry of the archive being written, in the order it is written: an old
// member copied as it is, or a new one packed.
struct WriteStep {
    const ArchivedMember* old = nullptr;
    const NewMember* added = nullptr;
};

// Where a new member landed and what its header says of its data, so that the
// data can be checked by decoding it from the file as written.
struct WrittenMember {
    const NewMember* member = nullptr;
    std::string storedPath;  // as in the header, folders joined with '\'
    std::string method;      // "-lh5-", "-lh0-" or "-lhd-"
    uint64_t headerOffset = 0;
    uint64_t dataOffset = 0;
    uint64_t packedSize = 0;
    uint64_t originalSize = 0;
    uint16_t dataCrc = 0;  // CRC-16 of the bytes read from the source
};

// Reads back a member the writer has put in the file. Called from any of the
// writer's threads, several at once; `thread` (0 for the calling thread, then
// 1, 2 ...) is used by one of them at a time, for a reader of its own. The
// member's bytes have been handed to the system (OutputFile::Seek), so any
// other handle reads them.
class WrittenCheck {
public:
    virtual ~WrittenCheck() = default;
    virtual CheckResult CheckMember(const WrittenMember& member, size_t thread, const std::function<bool()>& stop) = 0;
};

class ArchiveWriter {
public:
    // Bytes of compressed data held in memory for members ahead of their turn.
    static constexpr uint64_t kAheadBudget = 16 << 20;
    // How far past the member whose turn it is a thread looks for work.
    static constexpr size_t kLookahead = 64;
    // Threads packing at once by default: one per hardware thread, but no
    // more than this, for memory. The encoder of the member in its turn takes
    // up to about 17 MiB (four segments in flight, on four hardware threads
    // or more), each other thread about 3.5 MiB (an encoder of one segment and
    // a chunk buffer): with the budget above, below 50 MiB in all. With two
    // hardware threads each of the two encoders takes about 9 MiB (two
    // segments in flight).
    static constexpr unsigned kMaxThreads = 4;

    ArchiveWriter(FileSystem& fs, OutputFile& out, const std::string& archivePath, bool keepAttributes,
                  Progress& progress);

    // Members packed at once; 0 (the default) takes one per hardware thread.
    void SetThreads(unsigned threads) { threads_ = threads; }
    // Bytes held in memory for members ahead of their turn (kAheadBudget by
    // default); a member larger than this is only ever packed in its turn.
    void SetAheadBudget(uint64_t bytes) { aheadBudget_ = bytes; }
    // The method of new members that compress (-lh5- by default).
    void SetMethod(PackMethod method) { method_ = method; }
    // Has every new member but a folder checked before Write returns; a member
    // that does not come back fails the call with message::VerifyFailed.
    void SetCheck(WrittenCheck* check) { check_ = check; }

    // Writes the steps in order from out's current position, then the end
    // marker; old members are read from oldArchive. Does not close out. May
    // throw std::bad_alloc, after every thread it started has ended.
    Status Write(InputFile* oldArchive, const std::vector<WriteStep>& steps);

    // The new members written, in archive order.
    const std::vector<WrittenMember>& Written() const { return written_; }

private:
    // A member compressed ahead of its turn.
    struct Ahead {
        Packed packed;
        std::vector<uint8_t> data;  // empty when the member is to be stored
    };
    enum class State {
        Free,   // for the thread that writes it in its turn, or one that takes it ahead
        Ahead,  // being compressed into memory
        Ready,  // compressed ahead (ahead says how)
    };
    struct Slot {
        const WriteStep* step = nullptr;
        Tally tally;
        State state = State::Free;
        bool onlyInTurn = false;  // work ahead failed: pack it in its turn
        uint64_t held = 0;        // of the budget, while its work ahead lasts or its data waits
        std::unique_ptr<Ahead> ahead;
        std::optional<WrittenMember> written;  // once written in its turn
        bool checkWaits = false;  // written, for any free thread to check
    };
    static constexpr size_t kNone = SIZE_MAX;

    void Work(PackScratch& scratch, size_t thread);
    bool Finished();
    bool HeadReady() const;
    size_t PickAhead() const;
    size_t PickCheck();
    void WriteTurns(std::unique_lock<Mutex>& lock, PackScratch& scratch);
    void CheckWritten(std::unique_lock<Mutex>& lock, size_t index, size_t thread);
    void Fail(size_t index, Status status, std::exception_ptr error);
    std::unique_ptr<Ahead> PackAhead(Slot& slot, PackScratch& scratch);

    Status CopyMember(const ArchivedMember& m, Tally& tally, PackScratch& scratch);
    Status AddMember(const NewMember& m, Slot& slot, PackScratch& scratch);
    Status PackInTurn(const NewMember& m, Slot& slot, PackScratch& scratch, Packed& packed);
    Status PutEndMarker();
    Status Put(const uint8_t* data, size_t size);
    Status WriteFailure(IoError e) const;

    FileSystem& fs_;
    OutputFile& out_;
    const std::string& archivePath_;
    bool keepAttributes_;
    Progress& progress_;
    unsigned threads_ = 0;
    uint64_t aheadBudget_ = kAheadBudget;
    PackMethod method_ = PackMethod::Lh5;
    WrittenCheck* check_ = nullptr;
    std::vector<WrittenMember> written_;

    // The state of one Write; slots_, head_ and the rest under mutex_.
    InputFile* oldArchive_ = nullptr;
    std::unique_ptr<PackProgress> shared_;
    Mutex mutex_;
    ConditionVariable changed_;
    std::vector<Slot> slots_;
    size_t head_ = 0;       // first step not written
    bool writing_ = false;  // a thread is writing steps in their turn
    bool failed_ = false;   // a step failed, in its turn or its check
    size_t failedAt_ = 0;   // the first step that failed
    Status failure_;
    std::exception_ptr error_;  // thrown by that step
    size_t checkFrom_ = 0;      // no slot before this one waits for its check
    size_t checksLeft_ = 0;     // waiting or running
    uint64_t aheadHeld_ = 0;
    uint64_t aheadLargest_ = 0;  // size of the largest member that may go ahead
};

}  // namespace lha
