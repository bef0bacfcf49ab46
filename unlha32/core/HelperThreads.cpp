#include "HelperThreads.h"

#include "Sync.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace lha::helper_threads {
namespace {

constexpr auto kIdleEnd = std::chrono::seconds(10);
// Calls at once may each want their helpers; beyond this they share fewer.
constexpr size_t kMostAlive = 16;

// One call's share-out: lives in Run's frame, touched only under the crew's
// lock, so a helper that reports its end touches nothing of it afterwards.
struct Share {
    const std::function<void(size_t)>* work = nullptr;
    size_t pending = 0;
    ConditionVariable allDone;
    std::exception_ptr error;
};

struct Helper {
    ConditionVariable wake;
    Share* share = nullptr;
    size_t index = 0;
};

// Never destroyed: idle threads may still wait on it while the process ends
// and static objects are torn down.
struct Crew {
    Mutex mutex;
    std::vector<Helper*> idle;
    size_t alive = 0;
};

Crew& TheCrew()
{
    static Crew* crew = new Crew;
    return *crew;
}

void Serve(Crew& crew, Helper* self)
{
    std::unique_lock lock(crew.mutex);
    for (;;) {
        if (!self->wake.wait_for(lock, kIdleEnd, [self] { return self->share != nullptr; })) {
            // Idle too long, and not handed work while the lock was free.
            std::erase(crew.idle, self);
            --crew.alive;
            lock.unlock();
            delete self;
            return;
        }
        Share& share = *self->share;
        lock.unlock();
        std::exception_ptr error;
        try {
            (*share.work)(self->index);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !share.error)
            share.error = error;
        self->share = nullptr;
        crew.idle.push_back(self);
        if (--share.pending == 0)
            share.allDone.notify_all();
    }
}

}  // namespace

void Run(size_t helpers, const std::function<void(size_t index)>& work)
{
    Crew& crew = TheCrew();
    Share share;
    share.work = &work;
    {
        std::lock_guard lock(crew.mutex);
        for (size_t i = 1; i <= helpers; ++i) {
            Helper* helper = nullptr;
            if (!crew.idle.empty()) {
                helper = crew.idle.back();
                crew.idle.pop_back();
            } else {
                if (crew.alive >= kMostAlive)
                    break;
                try {
                    helper = new Helper;
                    std::thread(Serve, std::ref(crew), helper).detach();
                } catch (...) {
                    // No more threads to be had: those there are do the work.
                    delete helper;
                    break;
                }
                ++crew.alive;
            }
            helper->share = &share;
            helper->index = i;
            ++share.pending;
            helper->wake.notify_one();
        }
    }
    std::exception_ptr error;
    try {
        work(0);
    } catch (...) {
        error = std::current_exception();
    }
    std::unique_lock lock(crew.mutex);
    share.allDone.wait(lock, [&share] { return share.pending == 0; });
    if (!error)
        error = share.error;
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
}

size_t Alive()
{
    Crew& crew = TheCrew();
    std::lock_guard lock(crew.mutex);
    return crew.alive;
}

}  // namespace lha::helper_threads
