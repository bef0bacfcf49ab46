// The archive writer packing several members at once: the archive, the
// entries it reports and the failure it returns are those of one thread,
// whatever the number of threads and the timing; cancel stops every thread;
// progress calls come one at a time, in order, and add up.
#include "ArchiveListing.h"
#include "ArchiveWriter.h"
#include "Crc16.h"
#include "MemoryFileSystem.h"
#include "StoredNames.h"
#include "TestText.h"
#include "lh5/Lh5Inputs.h"
#include "Updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

using lha::Code;
using lha::test::MemoryFileSystem;

using lha::testdata::Random;

// Words from a small vocabulary: compresses, but not to nothing.
std::vector<uint8_t> Text(size_t size, unsigned seed)
{
    static const char* const words[] = {"archive ", "member ", "header ",    "thread ", "segment ", "budget ",
                                        "turn ",    "order ",  "Shift-JIS ", "\r\n",    "0123 ",    "lh5 "};
    std::mt19937 rng(seed);
    std::vector<uint8_t> data;
    while (data.size() < size) {
        const char* w = words[rng() % std::size(words)];
        data.insert(data.end(), w, w + std::strlen(w));
    }
    data.resize(size);
    return data;
}

// The memory file system with reads that take a random while, so that
// threads finish in ever different orders, and opens that fail on request.
class JitterFileSystem : public lha::FileSystem {
public:
    explicit JitterFileSystem(MemoryFileSystem& inner) : inner_(inner) {}

    // Opens of a path for which this returns true fail as a locked file
    // would; called one open at a time.
    std::function<bool(const std::string& path)> refuse;

    std::string FullPath(const std::string& path) override { return inner_.FullPath(path); }
    lha::IoError Stat(const std::string& path, lha::FileInfo& info) override { return inner_.Stat(path, info); }
    lha::IoError ListFolder(const std::string& path, std::vector<lha::FolderEntry>& entries) override
    {
        return inner_.ListFolder(path, entries);
    }
    lha::IoError OpenRead(const std::string& path, std::unique_ptr<lha::InputFile>& file) override
    {
        std::lock_guard lock(mutex_);
        if (refuse && refuse(inner_.FullPath(path)))
            return lha::IoError::Locked;
        std::unique_ptr<lha::InputFile> inner;
        if (lha::IoError e = inner_.OpenRead(path, inner); e != lha::IoError::None)
            return e;
        file = std::make_unique<SlowInput>(std::move(inner), rng_());
        return lha::IoError::None;
    }
    lha::IoError ListStartingWith(const std::string& folder, const std::string& namePrefix,
                                  std::vector<lha::FolderEntry>& entries) override
    {
        return inner_.ListStartingWith(folder, namePrefix, entries);
    }
    lha::IoError Identify(const std::string& path, lha::FileStamp& stamp) override
    {
        return inner_.Identify(path, stamp);
    }
    lha::IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                                 std::unique_ptr<lha::ArchiveFile>& file, std::string& path) override
    {
        return inner_.CreateTemporary(folder, namePrefix, file, path);
    }
    lha::IoError OpenUpdate(const std::string& path, std::unique_ptr<lha::ArchiveFile>& file) override
    {
        return inner_.OpenUpdate(path, file);
    }
    lha::IoError Replace(const std::string& source, const std::string& target) override
    {
        return inner_.Replace(source, target);
    }
    lha::IoError Remove(const std::string& path) override { return inner_.Remove(path); }

private:
    class SlowInput : public lha::InputFile {
    public:
        SlowInput(std::unique_ptr<lha::InputFile> inner, unsigned seed) : inner_(std::move(inner)), rng_(seed) {}
        lha::IoError Read(uint8_t* data, size_t size, size_t& got) override
        {
            std::this_thread::sleep_for(std::chrono::microseconds(rng_() % 3000));
            return inner_->Read(data, size, got);
        }
        lha::IoError Seek(uint64_t offset) override { return inner_->Seek(offset); }
        uint64_t Size() const override { return inner_->Size(); }
        lha::IoError Measure(uint64_t& size, uint64_t& lastWrite) override { return inner_->Measure(size, lastWrite); }

    private:
        std::unique_ptr<lha::InputFile> inner_;
        std::mt19937 rng_;
    };

    MemoryFileSystem& inner_;
    std::mutex mutex_;
    std::mt19937 rng_{7};
};

// Checks the writer's promises about progress as the calls arrive.
class CheckingProgress : public lha::Progress {
public:
    void Start(uint64_t total) override { Enter(), total_ = total, Leave(); }
    void StartFiles(unsigned files) override { Enter(), filesTotal_ = files, Leave(); }
    void BeginMember(const std::string& path) override { Enter(), begun.push_back(path), Leave(); }
    void Advance(uint64_t bytes) override
    {
        Enter();
        done += bytes;
        if (done > total_)
            beyondTotal = true;
        Leave();
    }
    void FileDone() override { Enter(), ++filesDone, Leave(); }
    bool Cancelled() override
    {
        Enter();
        bool stop = cancelAfter && done >= cancelAfter;
        Leave();
        return stop;
    }

    uint64_t cancelAfter = 0;
    uint64_t done = 0;
    unsigned filesDone = 0;
    bool beyondTotal = false;
    std::atomic<bool> overlapped{false};
    std::vector<std::string> begun;
    unsigned FilesTotal() const { return filesTotal_; }

private:
    void Enter()
    {
        if (inside_.exchange(true))
            overlapped = true;
        // Widens the window in which a second thread would overlap.
        std::this_thread::yield();
    }
    void Leave() { inside_ = false; }

    std::atomic<bool> inside_{false};
    uint64_t total_ = 0;
    unsigned filesTotal_ = 0;
};

struct Outcome {
    lha::Status status;
    std::vector<uint8_t> bytes;
    std::vector<lha::WrittenMember> written;
};

class ArchiveWriterTest : public ::testing::Test {
protected:
    ArchiveWriterTest()
    {
        mem.AddFolder("C:\\Out");
        mem.AddFolder("C:\\Work");
        mem.AddFolder("C:\\Work\\Docs");
        mem.AddFolder("C:\\Work\\Docs\\Empty");
        // Mixed sizes: empty, tiny, several chunks, several encoder
        // segments, incompressible ones among them, and one larger than the
        // memory budget the tests set.
        const size_t sizes[] = {0, 1, 70, 5000, 70000, 0, 64, 123456, lha::kChunkSize + 17, 30000};
        for (size_t i = 0; i < 30; ++i) {
            size_t size = sizes[i % std::size(sizes)];
            std::string name = "C:\\Work\\" + (i % 5 == 4 ? std::string("Docs\\") : std::string()) + "f" +
                               std::to_string(i) + (i % 3 == 0 ? ".bin" : ".txt");
            mem.AddFile(name, i % 3 == 0 ? Random(size, unsigned(i)) : Text(size, unsigned(i)));
            Add(name);
        }
        mem.AddFile("C:\\Work\\segments.txt", Text(900000, 98));
        Add("C:\\Work\\segments.txt");
        mem.AddFile("C:\\Work\\big.txt", Text(kBudget + kBudget / 4, 99));
        Add("C:\\Work\\big.txt");
        Add("C:\\Work\\Docs");
        Add("C:\\Work\\Docs\\Empty");
        mem.AddFile("C:\\Work\\after.bin", Random(40000, 100));
        Add("C:\\Work\\after.bin");
    }

    // A file or folder as the collector describes it, stored under its
    // path below C:\Work; measured now, as the collector does before
    // anything is written.
    void Add(const std::string& path)
    {
        lha::NewMember m;
        m.source = path;
        m.stored = lha::SafeComponents(lha::CodePage::Utf8(), path.substr(std::string("C:\\Work\\").size()));
        lha::NameInCp932(lha::test::Cp932(), m);
        EXPECT_EQ(lha::IoError::None, mem.Stat(path, m.info)) << path;
        members.push_back(m);
    }

    Outcome Write(unsigned threads, lha::Progress& progress, const std::vector<uint8_t>* old = nullptr)
    {
        std::unique_ptr<lha::InputFile> oldFile;
        std::vector<lha::ArchivedMember> oldMembers;
        if (old) {
            oldFile = std::make_unique<lha::test::MemoryInput>(*old);
            EXPECT_EQ(lha::ScanResult::Ok, lha::ScanArchive(*oldFile, lha::CodePage::Cp932(), oldMembers));
        }
        // Old members between the new ones, as a replaced member stays where it was.
        std::vector<lha::WriteStep> steps;
        for (size_t i = 0; i < members.size() || i < oldMembers.size(); ++i) {
            if (i < oldMembers.size())
                steps.push_back({&oldMembers[i], nullptr});
            if (i < members.size())
                steps.push_back({nullptr, &members[i]});
        }
        std::unique_ptr<lha::ArchiveFile> out;
        std::string temp;
        EXPECT_EQ(lha::IoError::None, jitter.CreateTemporary("C:\\Out", "arc.lzh.unlha-", out, temp));
        lha::ArchiveWriter writer(jitter, *out, archive, false, progress);
        writer.SetThreads(threads);
        writer.SetAheadBudget(kBudget);
        writer.SetCheck(check);
        Outcome o;
        o.status = writer.Write(oldFile.get(), steps);
        o.bytes = mem.Find(temp)->data;
        o.written = writer.Written();
        mem.Remove(temp);
        return o;
    }

    Outcome Write(unsigned threads)
    {
        lha::Progress none;
        return Write(threads, none);
    }

    static constexpr uint64_t kBudget = 1 << 20;
    const std::string archive = "C:\\Out\\arc.lzh";
    MemoryFileSystem mem;
    JitterFileSystem jitter{mem};
    std::vector<lha::NewMember> members;
    lha::WrittenCheck* check = nullptr;
};

void ExpectSameWritten(const std::vector<lha::WrittenMember>& a, const std::vector<lha::WrittenMember>& b,
                       const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].member, b[i].member) << what << " #" << i;
        EXPECT_EQ(a[i].storedPath, b[i].storedPath) << what << " #" << i;
        EXPECT_EQ(a[i].method, b[i].method) << what << " #" << i;
        EXPECT_EQ(a[i].headerOffset, b[i].headerOffset) << what << " #" << i;
        EXPECT_EQ(a[i].dataOffset, b[i].dataOffset) << what << " #" << i;
        EXPECT_EQ(a[i].packedSize, b[i].packedSize) << what << " #" << i;
        EXPECT_EQ(a[i].originalSize, b[i].originalSize) << what << " #" << i;
        EXPECT_EQ(a[i].dataCrc, b[i].dataCrc) << what << " #" << i;
    }
}

TEST_F(ArchiveWriterTest, SeveralThreadsWriteTheBytesOfOne)
{
    Outcome one = Write(1);
    ASSERT_TRUE(one.status.Ok()) << one.status.message;

    // The archive is the one expected: every member in order, stored when
    // -lh5- does not pay, each entry pointing at its header and data.
    std::vector<lha::test::Listed> listed = lha::test::ListArchive(one.bytes);
    ASSERT_EQ(members.size(), listed.size());
    ASSERT_EQ(members.size(), one.written.size());
    std::set<std::string> methods;
    for (size_t i = 0; i < members.size(); ++i) {
        const lha::NewMember& m = members[i];
        const lha::WrittenMember& w = one.written[i];
        EXPECT_EQ(&m, w.member);
        EXPECT_EQ(lha::JoinComponents(m.stored), listed[i].path);
        EXPECT_EQ(listed[i].method, w.method);
        methods.insert(w.method);
        if (m.info.isFolder)
            continue;
        const std::vector<uint8_t>& data = mem.Find(m.source)->data;
        EXPECT_EQ(lha::Crc16Update(0, data.data(), data.size()), listed[i].crc) << m.source;
        EXPECT_EQ(data.size(), listed[i].originalSize) << m.source;
        EXPECT_EQ(listed[i].packedSize, w.packedSize);
        EXPECT_EQ(w.dataOffset + w.packedSize,
                  i + 1 < members.size() ? one.written[i + 1].headerOffset : one.bytes.size() - 1);
    }
    EXPECT_EQ((std::set<std::string>{"-lh0-", "-lh5-", "-lhd-"}), methods);

    for (unsigned threads : {2u, 4u, 4u, 8u}) {
        std::string what = std::to_string(threads) + " threads";
        Outcome many = Write(threads);
        ASSERT_TRUE(many.status.Ok()) << what << ": " << many.status.message;
        EXPECT_TRUE(one.bytes == many.bytes) << what;
        ExpectSameWritten(one.written, many.written, what);
    }
}

TEST_F(ArchiveWriterTest, OldMembersAreCopiedInTheirPlaces)
{
    Outcome old = Write(1);
    ASSERT_TRUE(old.status.Ok());
    // New members with other names between the old ones.
    for (lha::NewMember& m : members) {
        m.stored.back() = "new-" + m.stored.back();
        lha::NameInCp932(lha::test::Cp932(), m);
    }
    lha::Progress none;
    Outcome one = Write(1, none, &old.bytes);
    ASSERT_TRUE(one.status.Ok()) << one.status.message;
    EXPECT_EQ(2 * members.size(), lha::test::ListArchive(one.bytes).size());
    Outcome many = Write(4, none, &old.bytes);
    ASSERT_TRUE(many.status.Ok()) << many.status.message;
    EXPECT_TRUE(one.bytes == many.bytes);
    ExpectSameWritten(one.written, many.written, "4 threads");
}

// Progress arrives one call at a time, names the members in archive order,
// never counts past the total and ends with every byte and file counted.
TEST_F(ArchiveWriterTest, ProgressIsSerialOrderedAndAddsUp)
{
    Outcome old = Write(1);
    for (lha::NewMember& m : members) {
        m.stored.back() = "new-" + m.stored.back();
        lha::NameInCp932(lha::test::Cp932(), m);
    }
    uint64_t total = old.bytes.size() - 1;
    for (const lha::NewMember& m : members)
        total += m.info.size;

    CheckingProgress progress;
    progress.Start(total);
    Outcome o = Write(4, progress, &old.bytes);
    ASSERT_TRUE(o.status.Ok()) << o.status.message;
    EXPECT_FALSE(progress.overlapped);
    EXPECT_FALSE(progress.beyondTotal);
    EXPECT_EQ(total, progress.done);
    EXPECT_EQ(members.size(), progress.FilesTotal());
    EXPECT_EQ(members.size(), progress.filesDone);
    EXPECT_EQ(lha::test::Paths(lha::test::ListArchive(o.bytes)), progress.begun);

    // One file shrinks after it was measured, one grows: the call fails on
    // the first of them, and the counts never pass the total meanwhile.
    mem.Find("C:\\Work\\f7.txt")->data.resize(100);
    mem.Find("C:\\Work\\f8.txt")->data.resize(400000, 'x');
    CheckingProgress changed;
    changed.Start(total);
    o = Write(4, changed, &old.bytes);
    EXPECT_EQ(lha::message::ChangedWhileRead("C:\\Work\\f7.txt").message, o.status.message);
    EXPECT_FALSE(changed.overlapped);
    EXPECT_FALSE(changed.beyondTotal);
}

TEST_F(ArchiveWriterTest, CancelStopsEveryThread)
{
    for (unsigned threads : {1u, 4u}) {
        CheckingProgress progress;
        progress.Start(UINT64_MAX);
        progress.cancelAfter = 600000;
        Outcome o = Write(threads, progress);
        EXPECT_EQ(Code::Cancelled, o.status.code) << threads << " threads";
        // Each thread stops within a chunk of seeing the cancel.
        EXPECT_LE(progress.done, progress.cancelAfter + threads * lha::kChunkSize) << threads << " threads";
        EXPECT_FALSE(progress.overlapped);
    }
}

// Cancel through the whole update, with the default number of threads: the
// old archive stays as it was and no temporary file is left.
TEST_F(ArchiveWriterTest, CancelledUpdateCommitsNothing)
{
    ASSERT_TRUE(lha::RunCommand(mem, lha::test::Cp932(), "a " + archive + " C:\\Work\\f1.txt",
                                *std::make_unique<lha::Progress>())
                    .Ok());
    const std::vector<uint8_t> before = mem.Find(archive)->data;
    CheckingProgress progress;
    progress.cancelAfter = 1000000;
    lha::Status s = lha::RunCommand(jitter, lha::test::Cp932(), "a -r " + archive + " C:\\Work\\*.*", progress);
    EXPECT_EQ(Code::Cancelled, s.code);
    EXPECT_EQ(before, mem.Find(archive)->data);
    for (const std::string& p : mem.Paths())
        EXPECT_FALSE(p.ends_with(".tmp")) << p;
}

// Whatever fails, and wherever the threads are at the time, the failure
// reported is the first a single thread meets in step order.
TEST_F(ArchiveWriterTest, TheFirstFailureInStepOrderIsReported)
{
    struct Case {
        const char* what;
        std::function<void(MemoryFileSystem&)> arrange;
        Code code;
        std::string named;
    } cases[] = {
        {"a late member locked", [](MemoryFileSystem& fs) { fs.Find("C:\\Work\\f27.bin")->locked = true; }, Code::Read,
         "f27.bin"},
        {"an early and a late member locked",
         [](MemoryFileSystem& fs) {
             fs.Find("C:\\Work\\f27.bin")->locked = true;
             fs.Find("C:\\Work\\f10.txt")->locked = true;
         },
         Code::Read, "f10.txt"},
        {"a member gone after it was measured", [](MemoryFileSystem& fs) { fs.Remove("C:\\Work\\f20.txt"); },
         Code::Read, "f20.txt"},
        {"disk full partway", [](MemoryFileSystem& fs) { fs.diskSpace = 700000; }, Code::Write, "arc.lzh"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem saved = mem;
        c.arrange(mem);
        Outcome one = Write(1);
        EXPECT_EQ(c.code, one.status.code) << c.what;
        EXPECT_NE(std::string::npos, one.status.message.find(c.named)) << c.what << ": " << one.status.message;
        Outcome many = Write(4);
        EXPECT_EQ(one.status.code, many.status.code) << c.what;
        EXPECT_EQ(one.status.message, many.status.message) << c.what;
        mem = saved;
    }
}

// The check the writer runs on what it wrote: fails the members named, takes
// a random while, and counts what it was given.
class CheckStub : public lha::WrittenCheck {
public:
    lha::CheckResult CheckMember(const lha::WrittenMember& member, size_t thread, const std::function<bool()>&) override
    {
        std::unique_lock lock(mutex_);
        ++checked[member.storedPath];
        threads.insert(thread);
        unsigned pause = rng_() % 300;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
        return bad.count(member.storedPath) ? lha::CheckResult::CrcMismatch : lha::CheckResult::Ok;
    }
    std::set<std::string> bad;
    std::map<std::string, int> checked;
    std::set<size_t> threads;

private:
    std::mutex mutex_;
    std::mt19937 rng_{7};
};

// Every file written is checked once, by whichever thread is free, and no
// folder; a member that does not come back fails the call as the first
// failure in step order, its check counting as right after its writing: an
// earlier member's check beats a later member's write, which beats a later
// member's check.
TEST_F(ArchiveWriterTest, EveryFileWrittenIsCheckedOnceAndTheFirstFailureInStepOrderIsReported)
{
    for (unsigned threads : {1u, 4u}) {
        CheckStub all;
        check = &all;
        ASSERT_TRUE(Write(threads).status.Ok()) << threads;
        size_t files = 0;
        for (const lha::NewMember& m : members)
            if (!m.info.isFolder) {
                ++files;
                EXPECT_EQ(1, all.checked[lha::JoinComponents(m.stored)]) << lha::JoinComponents(m.stored);
            }
        EXPECT_EQ(files, all.checked.size()) << threads;
    }

    struct Case {
        const char* what;
        std::set<std::string> bad;
        const char* gone;  // a member removed after it was measured: fails in its turn
        Code code;
        std::string named;
    } cases[] = {
        {"two bad members", {"f12.bin", "f25.txt"}, nullptr, Code::Verify, "f12.bin"},
        {"a bad member before one that cannot be read", {"f5.txt"}, "C:\\Work\\f20.txt", Code::Verify, "f5.txt"},
        {"a bad member after one that cannot be read", {"f25.txt"}, "C:\\Work\\f20.txt", Code::Read, "f20.txt"},
        {"the last member bad", {"after.bin"}, nullptr, Code::Verify, "after.bin"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem saved = mem;
        if (c.gone)
            mem.Remove(c.gone);
        std::string first;
        for (unsigned threads : {1u, 4u, 4u}) {
            CheckStub stub;
            stub.bad = c.bad;
            check = &stub;
            Outcome o = Write(threads);
            EXPECT_EQ(c.code, o.status.code) << c.what << ", " << threads << " threads";
            EXPECT_NE(std::string::npos, o.status.message.find(c.named)) << c.what << ": " << o.status.message;
            if (first.empty())
                first = o.status.message;
            EXPECT_EQ(first, o.status.message) << c.what << ", " << threads << " threads";
        }
        mem = saved;
    }
    check = nullptr;
}

// A member whose work ahead failed is packed again in its turn, as a single
// thread would pack it: here every open made ahead of a member's turn fails
// and every open in its turn succeeds.
TEST_F(ArchiveWriterTest, WorkAheadThatFailedIsRedoneInTurn)
{
    Outcome one = Write(1);
    ASSERT_TRUE(one.status.Ok());

    class Turns : public lha::Progress {
    public:
        void BeginMember(const std::string& path) override
        {
            std::lock_guard lock(mutex);
            begun.insert(path);
        }
        bool Begun(const std::string& path)
        {
            std::lock_guard lock(mutex);
            return begun.count(path) != 0;
        }
        std::mutex mutex;
        std::set<std::string> begun;
    } turns;
    int refused = 0;
    jitter.refuse = [&](const std::string& path) {
        bool ahead = !turns.Begun(path.substr(std::string("C:\\Work\\").size()));
        refused += ahead;
        return ahead;
    };
    Outcome many = Write(4, turns);
    ASSERT_TRUE(many.status.Ok()) << many.status.message;
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(one.bytes == many.bytes);
    ExpectSameWritten(one.written, many.written, "4 threads");
}

}  // namespace
