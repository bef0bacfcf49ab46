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
    progress.SetTotal({4, 1000});

    progress.BeginCall({2, 600});
    progress.Report(Step(500, 1000, 1));  // half the call's work, old members included
    EXPECT_EQ(progress.Read().done.bytes, 300u);
    EXPECT_EQ(progress.Read().done.members, 1u);
    progress.Report(Step(100, 1000, 0));  // a stand-in starting a second part
    EXPECT_EQ(progress.Read().done.bytes, 300u);
    EXPECT_EQ(progress.Read().done.members, 1u);
    progress.EndCall();
    EXPECT_EQ(progress.Read().done.bytes, 600u);
    EXPECT_EQ(progress.Read().done.members, 2u);

    progress.BeginCall({2, 400});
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
    progress.SetTotal({1, 10});
    progress.BeginCall({3, 50});  // a miscount: the count only feeds the display
    progress.EndCall();
    JobProgress::View view = progress.Read();
    EXPECT_TRUE(view.counted);
    EXPECT_EQ(view.done.members, 1u);
    EXPECT_EQ(view.done.bytes, 10u);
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
