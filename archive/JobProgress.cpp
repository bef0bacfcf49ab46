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

JobCounts& operator+=(JobCounts& sum, const JobCounts& more)
{
    sum.members += more.members;
    sum.bytes += more.bytes;
    return sum;
}

void JobProgress::SetCounts(std::vector<JobCounts> perCall)
{
    std::lock_guard<std::mutex> lock(mutex_);
    TakeCounts(std::move(perCall));
}

void JobProgress::TakeCounts(std::vector<JobCounts> perCall)
{
    perCall_ = std::move(perCall);
    total_ = before_ = {};
    for (size_t i = 0; i < perCall_.size(); ++i) {
        total_ += perCall_[i];
        if (i < ended_)
            before_ += perCall_[i];
    }
    counted_ = true;
    Advance();
}

void JobProgress::CountFromLibrary()
{
    std::lock_guard<std::mutex> lock(mutex_);
    countFromLibrary_ = true;
}

void JobProgress::BeginCall()
{
    std::lock_guard<std::mutex> lock(mutex_);
    inCall_ = true;
    callBytesDone_ = callBytesTotal_ = callFilesDone_ = 0;
}

void JobProgress::EndCall()
{
    std::lock_guard<std::mutex> lock(mutex_);
    inCall_ = false;
    if (counted_ && ended_ < perCall_.size())
        before_ += perCall_[ended_];
    ++ended_;
    Advance();
}

int JobProgress::Report(const UNLHA_PROGRESS& progress)
{
    std::optional<std::string> member = MemberName(progress);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A report that goes back (a stand-in reporting in two parts) is
        // kept, but never moves the bar back (Advance).
        callBytesDone_ = std::min(progress.bytesDone, progress.bytesTotal);
        callBytesTotal_ = progress.bytesTotal;
        callFilesDone_ = progress.filesDone;
        // The first report that names members counts them (a library
        // standing in may report a wait of its own before, without members).
        // A job has no old members to copy (its archive starts empty), so the
        // call's bytes are all the job's.
        if (countFromLibrary_ && !counted_ && progress.filesTotal != 0)
            TakeCounts({JobCounts{progress.filesTotal, progress.bytesTotal}});
        else
            Advance();
        if (member)
            member_ = std::move(*member);
    }
    return cancelled_ ? 1 : 0;
}

void JobProgress::Advance()
{
    if (!counted_)
        return;
    done_.members = std::max(done_.members, before_.members);
    done_.bytes = std::max(done_.bytes, before_.bytes);
    if (!inCall_ || ended_ >= perCall_.size())
        return;
    const JobCounts& call = perCall_[ended_];
    // The library counts this call's bytes with the old members it copies
    // over, which the job's total leaves out (they were counted when first
    // packed): the call's share of the bar follows the fraction of its own
    // work that is done.
    if (callBytesTotal_ > 0) {
        auto share = static_cast<uint64_t>(static_cast<long double>(call.bytes) * callBytesDone_ / callBytesTotal_);
        done_.bytes = std::max(done_.bytes, before_.bytes + share);
    }
    done_.members = std::max(done_.members, before_.members + std::min(callFilesDone_, call.members));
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
