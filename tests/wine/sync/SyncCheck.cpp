// Checks lha::Mutex and lha::ConditionVariable as the Windows build has them
// (the system's slim reader/writer lock and condition variable): exclusion
// under contention, hand-overs between threads taking turns, and wait_for's
// answer both when its time runs out and when it is woken in time. Prints a
// line per check; exits 1 when one fails.
#include "Sync.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Failed checks so far; main turns any nonzero count into exit code 1.
int failures = 0;

void Check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    failures += ok ? 0 : 1;
}

void Exclusion()
{
    lha::Mutex mutex;
    // Plain long long, not atomic: only the mutex keeps the four threads' increments from being
    // lost.
    long long count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                std::lock_guard lock(mutex);
                // A read then a write, so two threads inside at once would both write the same
                // value and drop one.
                count = count + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads times 100,000 increments each gives 400,000.
    Check(count == 400000, "four threads counting under the lock lose no count");
}

void TakingTurns()
{
    lha::Mutex mutex;
    lha::ConditionVariable changed;
    int turn = 0;  // whose turn: 0 this thread, 1 the other
    // Counts hand-overs so far: this thread runs at even counts, the other at odd ones.
    int handed = 0;
    bool outOfTurn = false;
    constexpr int kRounds = 5000;
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return turn == 1; });
            // In round i the other thread should find 2*i+1, e.g. 1 after this thread's first
            // turn; once set, outOfTurn stays true.
            outOfTurn = outOfTurn || handed != 2 * i + 1;
            ++handed;
            turn = 0;
            changed.notify_one();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return turn == 0; });
        outOfTurn = outOfTurn || handed != 2 * i;
        ++handed;
        turn = 1;
        changed.notify_one();
    }
    other.join();
    Check(handed == 2 * kRounds && !outOfTurn, "two threads taking turns 5,000 times each, none out of turn");
}

void WaitForRunsOut()
{
    lha::Mutex mutex;
    lha::ConditionVariable changed;
    std::unique_lock lock(mutex);
    const Clock::time_point start = Clock::now();
    // The predicate never holds, so only the 300 ms timeout can end the wait, and the answer must
    // be false.
    const bool ready = changed.wait_for(lock, milliseconds(300), [] { return false; });
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    std::printf("   waited %lld ms\n", static_cast<long long>(waited));
    // 290 ms allows for timer granularity below 300; 5000 ms catches a wait that overran far past
    // its time.
    Check(!ready && waited >= 290 && waited < 5000, "wait_for gives false once its time has run out, not before");
}

void WaitForWoken()
{
    lha::Mutex mutex;
    lha::ConditionVariable changed;
    bool set = false;
    std::thread setter([&] {
        // Sleeping 100 ms lets the main thread start waiting first; if it has not, the predicate
        // already holds and the check still passes.
        std::this_thread::sleep_for(milliseconds(100));
        std::lock_guard lock(mutex);
        set = true;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    const Clock::time_point start = Clock::now();
    const bool ready = changed.wait_for(lock, std::chrono::seconds(20), [&] { return set; });
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    // Released before the join, since the thread being joined takes the same mutex.
    lock.unlock();
    setter.join();
    std::printf("   woken after %lld ms\n", static_cast<long long>(waited));
    Check(ready && waited < 10000, "wait_for gives true when woken with its condition met, long before its time");
}

}  // namespace

int main()
{
    Exclusion();
    TakingTurns();
    WaitForRunsOut();
    WaitForWoken();
    return failures == 0 ? 0 : 1;
}
