// lzhpack OUT.lzh FILE...
//
// Packs files into a new LHA archive with level-2 headers: -lh5- when that is
// smaller, -lh0- otherwise; names are stored without their folders. Prints one
// line: bytes in, bytes out, seconds. A native tool for measuring the
// compressor (bench/bench.sh); the archiver library proper is the DLL.
//
// Each member's header is written with placeholder sizes first and rewritten
// after its data (its length does not depend on them), so a member of any size
// streams through bounded memory. Two members are compressed at once (Packer):
// a single member's encoder keeps two cores only partly busy.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ArchiveHeader.h"
#include "Crc16.h"
#include "Lh5Encoder.h"

namespace {

constexpr size_t kReadChunk = 256 * 1024;

struct Failure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path)
{
    throw Failure{what + " " + path + ": " + std::strerror(errno)};
}

class FileSink : public lha::ByteSink {
public:
    FileSink(FILE* file, const std::string& path) : file_(file), path_(path) {}
    void Write(const uint8_t* data, size_t size) override
    {
        if (std::fwrite(data, 1, size, file_) != size)
            Fail("cannot write", path_);
    }

private:
    FILE* file_;
    const std::string& path_;
};

class InputFile {
public:
    explicit InputFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "rb"))
    {
        if (file_ == nullptr)
            Fail("cannot open", path);
    }
    ~InputFile() { std::fclose(file_); }
    size_t Read(uint8_t* buffer, size_t size)
    {
        size_t got = std::fread(buffer, 1, size, file_);
        if (got < size && std::ferror(file_))
            Fail("cannot read", path_);
        return got;
    }
    void Rewind()
    {
        if (std::fseek(file_, 0, SEEK_SET) != 0)
            Fail("cannot rewind", path_);
    }

private:
    std::string path_;
    FILE* file_;
};

void Seek(FILE* file, off_t offset, const std::string& path)
{
    if (fseeko(file, offset, SEEK_SET) != 0)
        Fail("cannot seek in", path);
}

// One file to pack, described before any data is read.
struct Member {
    std::string path;
    lha::MemberHeader header;
    uint64_t size = 0;
};

Member Describe(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        Fail("cannot read", path);
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        Fail("not a regular file:", path);
    }
    if (uint64_t(info.st_size) > 0xFFFFFFFFu) {
        errno = EFBIG;
        Fail("4 GiB or more, cannot be stored:", path);
    }
    Member member;
    member.path = path;
    member.size = uint64_t(info.st_size);
    member.header.name = std::filesystem::path(path).filename().string();
    member.header.unixTime = info.st_mtime < 0 ? 0u : uint32_t(std::min<int64_t>(info.st_mtime, 0xFFFFFFFF));
    member.header.originalSize = uint32_t(member.size);
    std::vector<uint8_t> headerBytes;
    if (lha::BuildLevel2Header(member.header, headerBytes) != lha::HeaderProblem::None) {
        errno = ENAMETOOLONG;
        Fail("name cannot be stored:", path);
    }
    return member;
}

[[noreturn]] void FailChanged(const std::string& path)
{
    errno = EIO;
    Fail("changed while being read:", path);
}

// A member's -lh5- data; compressed is false when it would not be smaller.
struct Packed {
    bool compressed = false;
    uint16_t crc = 0;
    uint64_t size = 0;
};

Packed Compress(const Member& member, lha::ByteSink& sink)
{
    Packed packed;
    if (member.size == 0)
        return packed;
    InputFile input(member.path);
    std::vector<uint8_t> buffer(kReadChunk);
    lha::Crc16 crc;
    lha::Lh5Encoder encoder(sink, member.size);
    uint64_t read = 0;
    bool ok = true;
    while (ok) {
        size_t got = input.Read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        read += got;
        crc.Update(buffer.data(), got);
        ok = encoder.Add(buffer.data(), got);
    }
    if (ok && encoder.Finish()) {
        if (read != member.size)
            FailChanged(member.path);
        packed.compressed = true;
        packed.crc = crc.Value();
        packed.size = encoder.PackedSize();
    }
    return packed;
}

class MemorySink : public lha::ByteSink {
public:
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    std::vector<uint8_t> bytes;
};

// Writes one member: its data from ahead when given (compressed earlier into
// memory), else compressed now straight into the archive. Returns the bytes
// it added to the archive.
uint64_t WriteMember(FILE* archive, const std::string& archivePath, const Member& member,
                     const MemorySink* aheadData, const Packed* ahead)
{
    lha::MemberHeader header = member.header;
    std::vector<uint8_t> headerBytes;
    lha::BuildLevel2Header(header, headerBytes);
    const off_t headerStart = ftello(archive);
    const off_t dataStart = headerStart + off_t(headerBytes.size());
    FileSink sink(archive, archivePath);
    sink.Write(headerBytes.data(), headerBytes.size());

    Packed packed;
    if (ahead != nullptr) {
        packed = *ahead;
        if (packed.compressed)
            sink.Write(aheadData->bytes.data(), aheadData->bytes.size());
    } else {
        packed = Compress(member, sink);
    }
    if (!packed.compressed) {
        // Not smaller: store the bytes as they are over whatever was written.
        std::fflush(archive);
        Seek(archive, dataStart, archivePath);
        if (ftruncate(fileno(archive), dataStart) != 0)
            Fail("cannot truncate", archivePath);
        InputFile input(member.path);
        std::vector<uint8_t> buffer(kReadChunk);
        lha::Crc16 crc;
        packed.size = 0;
        for (size_t got; (got = input.Read(buffer.data(), buffer.size())) != 0;) {
            crc.Update(buffer.data(), got);
            sink.Write(buffer.data(), got);
            packed.size += got;
        }
        if (packed.size != member.size)
            FailChanged(member.path);
        packed.crc = crc.Value();
    }

    header.method = packed.compressed ? lha::kMethodLh5 : lha::kMethodStored;
    header.packedSize = uint32_t(packed.size);
    header.dataCrc = packed.crc;
    lha::BuildLevel2Header(header, headerBytes);
    const off_t end = ftello(archive);
    Seek(archive, headerStart, archivePath);
    sink.Write(headerBytes.data(), headerBytes.size());
    Seek(archive, end, archivePath);
    return uint64_t(end - headerStart);
}

// Packs the members with two threads. The member whose turn it is (all before
// it written) is compressed straight into the archive; a thread with nothing
// to do there compresses a later member into memory, to be written when its
// turn comes: the largest that fits among the next kLookahead, so the last
// big member does not run alone at the end. Only members of at most
// kAheadBudget bytes go to memory, and the ones held there never sum to more
// (packed data never exceeds the original size), so memory stays bounded
// whatever the files. Output bytes do not depend on which thread did what.
class Packer {
public:
    static constexpr uint64_t kAheadBudget = 16 << 20;
    static constexpr size_t kLookahead = 64;

    Packer(FILE* archive, const std::string& archivePath, std::vector<std::string> paths)
        : archive_(archive), archivePath_(archivePath), paths_(std::move(paths)), slots_(paths_.size())
    {
    }

    // Returns the bytes written; throws the failure of the first member that
    // failed, as a sequential run would.
    uint64_t Run()
    {
        std::thread helper;
        try {
            helper = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
            // No second thread: this one does all the work.
        }
        Work();
        if (helper.joinable())
            helper.join();
        if (failedAt_ < slots_.size())
            throw Failure{slots_[failedAt_].failure};
        return written_;
    }

private:
    struct Slot {
        Member member;
        bool described = false;
        bool claimed = false;
        bool done = false;
        std::string failure;
        std::unique_ptr<MemorySink> data;   // set when compressed ahead of its turn
        Packed packed;
    };

    void Work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            size_t index = kNone;
            changed_.wait(lock, [&] { return Finished() || (index = PickClaim()) != kNone; });
            if (index == kNone)
                return;
            Slot& slot = slots_[index];
            slot.claimed = true;
            const bool direct = index == head_;
            if (direct)
                writing_ = true;
            else
                aheadBytes_ += slot.member.size;
            lock.unlock();
            std::string failure;
            uint64_t written = 0;
            try {
                if (direct) {
                    if (!slot.described)
                        slot.member = Describe(paths_[index]);
                    written = WriteMember(archive_, archivePath_, slot.member, nullptr, nullptr);
                } else {
                    slot.data = std::make_unique<MemorySink>();
                    slot.packed = Compress(slot.member, *slot.data);
                }
            } catch (const Failure& f) {
                failure = f.message;
            } catch (const std::exception& e) {
                failure = "cannot pack " + paths_[index] + ": " + e.what();
            }
            lock.lock();
            slot.done = true;
            if (!failure.empty()) {
                slot.failure = failure;
                failedAt_ = std::min(failedAt_, index);
            }
            written_ += written;
            if (direct) {
                ++head_;
                WriteReady(lock);
            } else if (index == head_ && !writing_) {
                writing_ = true;
                WriteReady(lock);
            }
            changed_.notify_all();
        }
    }

    // With writing_ set by the caller: writes the members compressed ahead
    // whose turn has come, then clears writing_.
    void WriteReady(std::unique_lock<std::mutex>& lock)
    {
        while (head_ < slots_.size() && slots_[head_].done && failedAt_ > head_) {
            Slot& slot = slots_[head_];
            lock.unlock();
            std::string failure;
            uint64_t written = 0;
            try {
                written = WriteMember(archive_, archivePath_, slot.member, slot.data.get(), &slot.packed);
            } catch (const Failure& f) {
                failure = f.message;
            }
            lock.lock();
            if (!failure.empty()) {
                slot.failure = failure;
                failedAt_ = std::min(failedAt_, head_);
            }
            written_ += written;
            aheadBytes_ -= slot.member.size;
            slot.data.reset();
            ++head_;
        }
        writing_ = false;
    }

    // Nothing left to claim: every member is claimed, or every one up to the
    // first failure (later ones would not be written).
    bool Finished()
    {
        while (firstUnclaimed_ < slots_.size() && slots_[firstUnclaimed_].claimed)
            ++firstUnclaimed_;
        return firstUnclaimed_ >= slots_.size() || firstUnclaimed_ > failedAt_;
    }

    // The member to claim next, or kNone: the one whose turn it is when no
    // one is writing, else the largest that may go to memory (a member that
    // cannot be described is left to fail in its turn).
    size_t PickClaim()
    {
        if (head_ < slots_.size() && !slots_[head_].claimed)
            return writing_ ? kNone : head_;
        size_t best = kNone;
        const size_t end = std::min({slots_.size(), head_ + 1 + kLookahead, failedAt_});
        for (size_t i = head_ + 1; i < end; ++i) {
            Slot& slot = slots_[i];
            if (slot.claimed)
                continue;
            if (!slot.described) {
                try {
                    slot.member = Describe(paths_[i]);
                    slot.described = true;
                } catch (const Failure&) {
                    continue;
                }
            }
            if (slot.member.size <= kAheadBudget && aheadBytes_ + slot.member.size <= kAheadBudget &&
                (best == kNone || slot.member.size > slots_[best].member.size))
                best = i;
        }
        return best;
    }

    static constexpr size_t kNone = SIZE_MAX;

    FILE* archive_;
    const std::string& archivePath_;
    std::vector<std::string> paths_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t head_ = 0;             // first member not written
    size_t firstUnclaimed_ = 0;
    bool writing_ = false;        // a thread is writing to the archive
    size_t failedAt_ = kNone;
    uint64_t aheadBytes_ = 0;
    uint64_t written_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: lzhpack OUT.lzh FILE...\n");
        return 2;
    }
    const std::string archivePath = argv[1];
    // Every member gets a new encoder whose tables are a few large blocks;
    // keeping freed memory in the heap (instead of returning it with munmap)
    // lets the next member reuse warm pages rather than fault in fresh ones.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const auto started = std::chrono::steady_clock::now();
    FILE* archive = std::fopen(archivePath.c_str(), "wb");
    if (archive == nullptr) {
        std::fprintf(stderr, "lzhpack: cannot create %s: %s\n", archivePath.c_str(), std::strerror(errno));
        return 1;
    }
    uint64_t bytesIn = 0, bytesOut = 0;
    try {
        std::vector<std::string> paths(argv + 2, argv + argc);
        for (const std::string& path : paths) {
            struct stat info {};
            if (stat(path.c_str(), &info) == 0)
                bytesIn += uint64_t(info.st_size);
        }
        bytesOut += Packer(archive, archivePath, std::move(paths)).Run();
        if (std::fputc(0, archive) == EOF || std::fclose(archive) != 0) {
            archive = nullptr;
            Fail("cannot write", archivePath);
        }
        archive = nullptr;
        bytesOut += 1;
    } catch (const Failure& failure) {
        if (archive != nullptr)
            std::fclose(archive);
        std::remove(archivePath.c_str());
        std::fprintf(stderr, "lzhpack: %s\n", failure.message.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("lzhpack: %llu bytes in, %llu bytes out, %.3f s\n", static_cast<unsigned long long>(bytesIn),
                static_cast<unsigned long long>(bytesOut), seconds);
    return 0;
}
