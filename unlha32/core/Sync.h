// The lock and the condition variable the library's threads hand work over
// with. On Windows they are the system's slim reader/writer lock and
// condition variable. The cross compiler's C++ library builds std::mutex and
// std::condition_variable on event objects, and under Wine every wait and
// wake on an event is a round trip to the Wine server: a hand-over between
// two threads took 200-240 us that way and 27-36 us with these (20,000
// hand-overs, two threads taking turns). A member packed costs several
// hand-overs, so on thousands of small files the waits were a share of the
// job's time. Elsewhere they are the standard ones.
//
// Both meet what std::unique_lock, std::lock_guard and the waits the library
// uses (wait, wait with a predicate, wait_for with a predicate) ask of them.
#pragma once

#include <mutex>

#if defined(_WIN32)
#include <chrono>
#include <cstdint>
#else
// Not <chrono> on this side: some files that include this header are
// compiled with code page 932 as their execution character set, in which
// <chrono>'s unit suffixes cannot be written.
#include <condition_variable>
#endif

namespace lha {

#if defined(_WIN32)

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    friend class ConditionVariable;
    // An SRWLOCK (one pointer, zero when free), kept opaque so that this
    // header does not bring <windows.h> and its macros into portable code.
    void* state_ = nullptr;
};

class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one() noexcept;
    void notify_all() noexcept;
    void wait(std::unique_lock<Mutex>& lock) { WaitMs(lock, kForever); }

    template <class Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate ready)
    {
        while (!ready())
            wait(lock);
    }

    // As std::condition_variable's: false when the time ran out with ready()
    // still false.
    template <class Rep, class Period, class Predicate>
    bool wait_for(std::unique_lock<Mutex>& lock, const std::chrono::duration<Rep, Period>& timeout, Predicate ready)
    {
        using std::chrono::milliseconds;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!ready()) {
            const auto left = std::chrono::ceil<milliseconds>(end - std::chrono::steady_clock::now());
            if (left <= milliseconds::zero())
                return ready();
            // A wait is cut into pieces short of the infinite one's value.
            WaitMs(lock, left.count() < int64_t{kForever} ? uint32_t(left.count()) : kForever - 1);
        }
        return true;
    }

private:
    static constexpr uint32_t kForever = 0xFFFFFFFFu;  // INFINITE
    void WaitMs(std::unique_lock<Mutex>& lock, uint32_t ms);
    void* state_ = nullptr;  // a CONDITION_VARIABLE, as Mutex's state
};

#else

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

#endif

}  // namespace lha
