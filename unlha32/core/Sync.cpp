#include "Sync.h"

#if defined(_WIN32)

#include <windows.h>

namespace lha {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

namespace {

PSRWLOCK Srw(void*& state)
{
    return reinterpret_cast<PSRWLOCK>(&state);
}

PCONDITION_VARIABLE Cv(void*& state)
{
    return reinterpret_cast<PCONDITION_VARIABLE>(&state);
}

}  // namespace

void Mutex::lock()
{
    AcquireSRWLockExclusive(Srw(state_));
}

bool Mutex::try_lock()
{
    return TryAcquireSRWLockExclusive(Srw(state_)) != 0;
}

void Mutex::unlock()
{
    ReleaseSRWLockExclusive(Srw(state_));
}

void ConditionVariable::notify_one() noexcept
{
    WakeConditionVariable(Cv(state_));
}

void ConditionVariable::notify_all() noexcept
{
    WakeAllConditionVariable(Cv(state_));
}

void ConditionVariable::WaitMs(std::unique_lock<Mutex>& lock, uint32_t ms)
{
    // Fails only when the time runs out; the callers look at their
    // predicate either way, as after a spurious wake.
    SleepConditionVariableSRW(Cv(state_), Srw(lock.mutex()->state_), ms, 0);
}

}  // namespace lha

#endif
