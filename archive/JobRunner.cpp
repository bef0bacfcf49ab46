#include "archive/JobRunner.h"

#include "archive/ArchiverLibrary.h"
#include "archive/FileLookupWin32.h"
#include "archive/JobArchiveFile.h"
#include "archive/LibraryEntry.h"
#include "common/PathSplit.h"
#include "common/Utf8.h"
#include "unlha32/include/unlha32.h"

#include <atomic>

namespace archive {

namespace {

// The library's own words for a cancelled call, for a call the job never
// makes because the user cancelled before it.
constexpr char kCancelledMessage[] = "キャンセルされました。";

// --- What a batch packs, counted before the first call so that the progress
// window can show the whole job. The members and the sizes of files come
// from the plan; only what lies below a folder member is walked here, which
// the plan never lists (every command recurses: -r). The count only feeds
// the display: a miscount moves the bar unevenly, never changes the archive.

JobCounts& operator+=(JobCounts& sum, const JobCounts& more)
{
    sum.members += more.members;
    sum.bytes += more.bytes;
    return sum;
}

// Everything below folder, links counted as entries and not followed (as
// the library does); false when the user cancelled.
bool CountFolder(const std::string& folder, const std::atomic<bool>& stop, JobCounts& counts)
{
    return ForEachMatch(path::InFolder(folder, "*"), [&](const WIN32_FIND_DATAW& data) {
        if (stop)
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

JobCounts CountBatch(const ArchiveBatch& batch, const std::atomic<bool>& stop)
{
    JobCounts counts;
    for (const BatchMember& member : batch.members) {
        if (stop)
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
    std::vector<JobCounts> perBatch;
    JobCounts total;
    for (const ArchiveBatch& batch : plan.batches) {
        perBatch.push_back(CountBatch(batch, stop));
        total += perBatch.back();
    }
    progress.SetTotal(total);

    const LibraryEntry entry = ChooseEntry(plan, text::SystemAnsiCodePage());
    ProgressHook hook(progress);
    size_t next = 0;
    ArchiveJobResult result = RunPlannedJob(plan, [&](const ArchiveBatch& batch) {
        if (progress.Cancelled())
            return ArchiverResult{UNLHA_ERROR_CANCELLED, kCancelledMessage};
        progress.BeginCall(next < perBatch.size() ? perBatch[next] : JobCounts{});
        ++next;
        ArchiverResult called = RunArchiver(owner, CommandText(plan, batch), entry);
        progress.EndCall();
        // The library names the file it wrote, the job's own; the user knows
        // the archive it replaces.
        called.output = ReplacePath(called.output, jobArchive.Path(), arcFile);
        return called;
    });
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
