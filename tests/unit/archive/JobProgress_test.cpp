#include "archive/JobProgress.h"

#include <gtest/gtest.h>

namespace {

UNLHA_PROGRESS Step(unsigned long long bytesDone, unsigned long long bytesTotal, unsigned filesDone,
                    const char* member = "a.txt")
{
    return UNLHA_PROGRESS{bytesDone, bytesTotal, filesDone, 0, member};
}

// The library counts the old members it copies into a call's bytes; the job's
// total left them out (they were counted when first packed), so a call moves
// the bar by its own share only, and the bar never goes back.
TEST(JobProgress, ACallMovesTheBarByItsShareAndNeverBack)
{
    JobProgress progress;
    progress.SetCounts({{2, 600}, {2, 400}});

    progress.BeginCall();
    progress.Report(Step(500, 1000, 1));  // half the call's work, old members included
    EXPECT_EQ(progress.Read().done.bytes, 300u);
    EXPECT_EQ(progress.Read().done.members, 1u);
    progress.Report(Step(100, 1000, 0));  // a stand-in starting a second part
    EXPECT_EQ(progress.Read().done.bytes, 300u);
    EXPECT_EQ(progress.Read().done.members, 1u);
    progress.EndCall();
    EXPECT_EQ(progress.Read().done.bytes, 600u);
    EXPECT_EQ(progress.Read().done.members, 2u);

    progress.BeginCall();
    progress.Report(Step(0, 0, 5, "b.txt"));  // more files than counted
    JobProgress::View view = progress.Read();
    EXPECT_EQ(view.done.members, 4u);
    EXPECT_EQ(view.done.bytes, 600u);
    EXPECT_EQ(view.member, "b.txt");
}

TEST(JobProgress, TheViewNeverShowsMoreThanTheTotal)
{
    JobProgress progress;
    EXPECT_FALSE(progress.Read().counted);
    progress.SetCounts({{1, 10}});
    progress.BeginCall();
    progress.Report(Step(50, 50, 3));  // a miscount: the count only feeds the display
    progress.EndCall();
    JobProgress::View view = progress.Read();
    EXPECT_TRUE(view.counted);
    EXPECT_EQ(view.done.members, 1u);
    EXPECT_EQ(view.done.bytes, 10u);
}

// The count runs beside the calls: until it is in, the window says it is
// counting, and once in, the bar starts where the calls have got to (calls
// ended, and the running call's last report), and goes on from there.
TEST(JobProgress, ACountThatComesLateStartsTheBarWhereTheCallsAre)
{
    JobProgress progress;
    progress.BeginCall();
    progress.Report(Step(100, 100, 2));
    progress.EndCall();
    progress.BeginCall();
    progress.Report(Step(300, 1000, 1, "c.txt"));  // old members copied count in the library's bytes
    EXPECT_FALSE(progress.Read().counted);

    progress.SetCounts({{2, 100}, {4, 500}, {1, 400}});
    JobProgress::View view = progress.Read();
    EXPECT_TRUE(view.counted);
    EXPECT_EQ(view.total.members, 7u);
    EXPECT_EQ(view.total.bytes, 1000u);
    EXPECT_EQ(view.done.members, 3u);
    EXPECT_EQ(view.done.bytes, 250u);
    EXPECT_EQ(view.member, "c.txt");

    progress.Report(Step(600, 1000, 2));
    EXPECT_EQ(progress.Read().done.bytes, 400u);
    progress.EndCall();
    progress.BeginCall();
    EXPECT_EQ(progress.Read().done.bytes, 600u);
    EXPECT_EQ(progress.Read().done.members, 6u);
    progress.EndCall();
    EXPECT_EQ(progress.Read().done.bytes, 1000u);
    EXPECT_EQ(progress.Read().done.members, 7u);
}

// A count that comes after every call has ended shows the job done.
TEST(JobProgress, ACountAfterTheLastCallShowsTheJobDone)
{
    JobProgress progress;
    progress.BeginCall();
    progress.EndCall();
    progress.SetCounts({{3, 30}});
    EXPECT_EQ(progress.Read().done.members, 3u);
    EXPECT_EQ(progress.Read().done.bytes, 30u);
}

// A job of one call takes its count from the library's first report, made
// before anything is packed; a report without members (a library standing in
// reporting a wait of its own) leaves the window counting, and later totals
// do not recount.
TEST(JobProgress, AOneCallJobIsCountedByTheLibrary)
{
    JobProgress progress;
    progress.CountFromLibrary();
    progress.BeginCall();
    progress.Report(Step(10, 4000, 0));
    EXPECT_FALSE(progress.Read().counted);

    progress.Report(UNLHA_PROGRESS{0, 800, 0, 4, "a.txt"});
    JobProgress::View view = progress.Read();
    EXPECT_TRUE(view.counted);
    EXPECT_EQ(view.total.members, 4u);
    EXPECT_EQ(view.total.bytes, 800u);
    EXPECT_EQ(view.done.bytes, 0u);

    progress.Report(UNLHA_PROGRESS{400, 800, 2, 9, "c.txt"});
    view = progress.Read();
    EXPECT_EQ(view.total.members, 4u);
    EXPECT_EQ(view.done.bytes, 400u);
    EXPECT_EQ(view.done.members, 2u);
    progress.EndCall();
    EXPECT_EQ(progress.Read().done.bytes, 800u);
    EXPECT_EQ(progress.Read().done.members, 4u);
}

TEST(JobProgress, ACancelAsksTheLibraryToStop)
{
    JobProgress progress;
    EXPECT_EQ(progress.Report(Step(1, 2, 0)), 0);
    progress.Cancel();
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_NE(progress.Report(Step(1, 2, 0)), 0);
}

}  // namespace
