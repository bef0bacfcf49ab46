#include "archive/JobRunner.h"

#include "archive/ArchiverLibrary.h"
#include "archive/FileLookupWin32.h"
#include "archive/JobArchiveFile.h"
#include "archive/LibraryEntry.h"
#include "common/PathSplit.h"
#include "common/Utf8.h"
#include "unlha32/include/unlha32.h"

#include <atomic>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace archive {

namespace {

// The library's own words for a cancelled call, for a call the job never
// makes because the user cancelled before it.
constexpr char kCancelledMessage[] = "キャンセルされました。";

// --- What a batch packs, so that the progress window can show the whole
// job. The members and the sizes of files come from the plan; only what lies
// below a folder member is walked here, which the plan never lists (every
// command recurses: -r). The count only feeds the display: a miscount moves
// the bar unevenly, never changes the archive.

// Why a count stops early: the user cancelled, or the job has ended.
struct CountStops {
    const std::atomic<bool>& cancelled;
    std::atomic<bool> jobOver{false};

    bool operator()() const { return cancelled || jobOver; }
};

// Everything below folder, links counted as entries and not followed (as
// the library does); false when stopped.
bool CountFolder(const std::string& folder, const CountStops& stop, JobCounts& counts)
{
    return ForEachMatch(path::InFolder(folder, "*"), [&](const WIN32_FIND_DATAW& data) {
        if (stop())
            return false;
        FoundFile entry = FoundFrom(data);
        ++counts.members;
        if (entry.IsFolder())
            return entry.IsLink() || CountFolder(path::InFolder(folder, entry.longName), stop, counts);
        counts.bytes += entry.size;
        return true;
    });
}

// Folder\*.* gives Folder\ below the base.
std::string FolderOf(const std::string& base, const BatchMember& member)
{
    path::PathParts parts = path::SplitIntoParts(base + member.name);
    return path::JoinPath(path::PathParts{parts.drive, parts.dir, {}, {}});
}

JobCounts CountBatch(const ArchiveBatch& batch, const CountStops& stop)
{
    JobCounts counts;
    for (const BatchMember& member : batch.members) {
        if (stop())
            break;
        // A folder member is its own entry and everything below it.
        ++counts.members;
        if (member.isFolder)
            CountFolder(FolderOf(batch.base, member), stop, counts);
        else
            counts.bytes += member.size;
    }
    return counts;
}

// The whole job's count, handed to progress unless stopped first.
void CountJob(const ArchiveJobPlan& plan, const CountStops& stop, JobProgress& progress)
{
    std::vector<JobCounts> perBatch;
    for (const ArchiveBatch& batch : plan.batches)
        perBatch.push_back(CountBatch(batch, stop));
    if (!stop())
        progress.SetCounts(std::move(perBatch));
}

// Counts a job of several calls on a thread of its own while the calls run
// (a job of one call is counted by the library): the walk below the folders
// named costs as much as the library's own walk at the start of a call, and
// a user who drops a tree of thousands of files would otherwise wait for
// both, one after the other, before anything is packed. The window
// says it is counting until the count is in. Without a thread to be had the
// count is made first, as it always was.
class JobCounter {
public:
    JobCounter(const ArchiveJobPlan& plan, JobProgress& progress) : stop_{progress.CancelFlag()}
    {
        try {
            thread_ = std::thread([this, &plan, &progress] {
                try {
                    CountJob(plan, stop_, progress);
                } catch (...) {
                    // Out of memory walking a huge tree: the archive does
                    // not depend on the count, so the job goes on while the
                    // window goes on saying it counts; a call that lacks
                    // memory too reports it.
                }
            });
        } catch (const std::system_error&) {
            CountJob(plan, stop_, progress);
        }
    }
    // A count still going when the job has ended is of no more use.
    ~JobCounter()
    {
        stop_.jobOver = true;
        if (thread_.joinable())
            thread_.join();
    }
    JobCounter(const JobCounter&) = delete;
    JobCounter& operator=(const JobCounter&) = delete;

private:
    CountStops stop_;
    std::thread thread_;
};

}  // namespace

ArchiveJobResult RunArchiveJob(HWND owner, const std::string& arcFile, const std::vector<std::string>& paths,
                               const std::string& switches, JobProgress& progress)
{
    const std::atomic<bool>& stop = progress.CancelFlag();
    // Removed again, whatever happens, unless it took the archive's place.
    JobArchiveFile jobArchive(arcFile);
    ArchiveJobPlan plan;
    {
        // The listings go before the first call: the library's buffers need
        // the room more than answers nobody will ask for again.
        FolderListings listings;
        plan = PlanArchiveJob(Win32FileLookup(listings, stop), jobArchive.Path(), paths, arcFile, switches);
    }
    const LibraryEntry entry = ChooseEntry(plan, text::SystemAnsiCodePage());
    ProgressHook hook(progress);
    ArchiveJobResult result;
    {
        // One call counts for itself; a job of several calls is counted
        // here, for the whole bar from the start.
        std::optional<JobCounter> counter;
        if (plan.batches.size() == 1 && hook.Registered())
            progress.CountFromLibrary();
        else
            counter.emplace(plan, progress);
        result = RunPlannedJob(plan, [&](const ArchiveBatch& batch) {
            if (progress.Cancelled())
                return ArchiverResult{UNLHA_ERROR_CANCELLED, kCancelledMessage};
            progress.BeginCall();
            ArchiverResult called = RunArchiver(owner, CommandText(plan, batch), entry);
            progress.EndCall();
            // The library names the file it wrote, the job's own; the user
            // knows the archive it replaces.
            called.output = ReplacePath(called.output, jobArchive.Path(), arcFile);
            return called;
        });
    }
    // A cancel during planning leaves nothing to archive, which is not what
    // the user should read.
    if (!result.succeeded && progress.Cancelled())
        result.message = kCancelledMessage;
    if (result.succeeded) {
        if (std::optional<std::string> failure = jobArchive.PutInPlace()) {
            result.succeeded = false;
            result.message = *failure;
        }
    }
    return result;
}

}  // namespace archive
