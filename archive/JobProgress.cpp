#include "archive/JobProgress.h"

#include "common/Utf8.h"

#include <algorithm>
#include <optional>

namespace {

// The path being packed: exactly when the library gives it in UTF-16, else
// from its ANSI form; nothing when the report names none.
std::optional<std::string> MemberName(const UNLHA_PROGRESS& progress)
{
#ifdef _WIN32
    if (progress.memberW)
        return text::FromWide(progress.memberW);
#endif
    if (progress.member)
        return text::SystemAnsiCodePage().ToUtf8(progress.member);
    return std::nullopt;
}

}  // namespace

void JobProgress::SetTotal(JobCounts total)
{
    std::lock_guard<std::mutex> lock(mutex_);
    total_ = total;
    counted_ = true;
}

void JobProgress::BeginCall(JobCounts call)
{
    std::lock_guard<std::mutex> lock(mutex_);
    call_ = call;
}

void JobProgress::EndCall()
{
    std::lock_guard<std::mutex> lock(mutex_);
    before_.members += call_.members;
    before_.bytes += call_.bytes;
    done_.members = std::max(done_.members, before_.members);
    done_.bytes = std::max(done_.bytes, before_.bytes);
    call_ = {};
}

int JobProgress::Report(const UNLHA_PROGRESS& progress)
{
    std::optional<std::string> member = MemberName(progress);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The library counts this call's bytes with the old members it copies
        // over, which the job's total leaves out (they were counted when first
        // packed): the call's share of the bar follows the fraction of its
        // own work that is done. A fraction that goes back (a stand-in
        // reporting in two parts) never moves the bar back.
        if (progress.bytesTotal > 0) {
            uint64_t done = std::min(progress.bytesDone, progress.bytesTotal);
            auto share = static_cast<uint64_t>(static_cast<long double>(call_.bytes) * done / progress.bytesTotal);
            done_.bytes = std::max(done_.bytes, before_.bytes + share);
        }
        done_.members =
            std::max(done_.members, before_.members + std::min<uint64_t>(progress.filesDone, call_.members));
        if (member)
            member_ = std::move(*member);
    }
    return cancelled_ ? 1 : 0;
}

JobProgress::View JobProgress::Read() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    View view;
    view.counted = counted_;
    view.total = total_;
    view.done.members = std::min(done_.members, total_.members);
    view.done.bytes = std::min(done_.bytes, total_.bytes);
    view.member = member_;
    return view;
}
