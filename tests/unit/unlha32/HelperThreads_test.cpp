// The threads kept between calls: every share of the work runs once, on the
// same threads call after call, and nothing returns before all of it has.
#include "HelperThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

namespace helpers = lha::helper_threads;

TEST(HelperThreads, LaterCallsRunOnTheThreadsKeptFromEarlierOnes)
{
    const size_t before = helpers::Alive();
    const std::thread::id caller = std::this_thread::get_id();
    std::set<std::thread::id> seen;
    for (int call = 0; call < 30; ++call) {
        std::mutex mutex;
        std::vector<int> runs(4, 0);
        helpers::Run(3, [&](size_t index) {
            std::lock_guard lock(mutex);
            ++runs[index];
            if (index == 0)
                EXPECT_EQ(caller, std::this_thread::get_id());
            else
                seen.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(std::vector<int>(4, 1), runs) << "call " << call;
    }
    // Three threads served all thirty calls.
    EXPECT_EQ(3u, seen.size());
    EXPECT_EQ(std::max<size_t>(before, 3), helpers::Alive());
}

TEST(HelperThreads, AFailureArrivesOnlyOnceEveryShareHasReturned)
{
    const size_t before = helpers::Alive();
    std::atomic<int> finished = 0;
    try {
        helpers::Run(2, [&](size_t index) {
            if (index == 1)
                throw std::runtime_error("share 1 failed");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++finished;
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("share 1 failed", e.what());
        EXPECT_EQ(2, finished.load());
    }
    // The thread that threw is kept and serves the next call.
    std::atomic<int> runs = 0;
    helpers::Run(2, [&](size_t) { ++runs; });
    EXPECT_EQ(3, runs.load());
    EXPECT_EQ(std::max<size_t>(before, 2), helpers::Alive());
}

// Two callers at once (two archives packed by two threads of one program)
// each get every share of their own work done.
TEST(HelperThreads, CallsAtOnceEachRunAllTheirShares)
{
    const size_t before = helpers::Alive();
    std::atomic<int> total = 0;
    auto caller = [&] {
        for (int call = 0; call < 50; ++call) {
            std::atomic<int> runs = 0;
            helpers::Run(2, [&](size_t) { ++runs; });
            EXPECT_EQ(3, runs.load());
            total += runs;
        }
    };
    std::thread first(caller), second(caller);
    first.join();
    second.join();
    EXPECT_EQ(300, total.load());
    EXPECT_LE(helpers::Alive(), std::max<size_t>(before, 4));
}

}  // namespace
