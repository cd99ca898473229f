/*
 * Puts a countdown in front of the global operator new, with malloc and free doing the real work.
 * Arming sets the flags and counters below. Each form of new goes through Allocate and so through
 * MayAllocate, and the throwing forms turn its null into std::bad_alloc. The state is plain
 * globals without locking, so arming, pausing and allocating belong on one thread.
 */
#include "support/AllocFailure.h"

#include <cstdlib>
#include <new>

namespace {
bool g_bArmed = false;
bool g_bOnce = false;       // only the one allocation fails
bool g_bPaused = false;
long g_nLeft = 0;
long g_nCounted = 0;
bool g_bRefused = false;

// False when the armed countdown refuses this allocation.
bool MayAllocate()
{
    if (!g_bArmed || g_bPaused)
        return true;
    // Armed with 2, two requests take g_nLeft to 0 and the third is refused with the count at 3.
    ++g_nCounted;
    if (g_nLeft > 0) {
        --g_nLeft;
        return true;
    }
    g_bRefused = true;
    // Disarming also stops the counting, so the count stays at the refused allocation.
    if (g_bOnce)
        g_bArmed = false;
    return false;
}

void* Allocate(std::size_t n)
{
    if (!MayAllocate())
        return nullptr;
    // malloc(0) may return null, which the callers would take for a failure.
    return std::malloc(n ? n : 1);
}

void Arm(long nSucceeding, bool bOnce)
{
    g_nLeft = nSucceeding;
    g_nCounted = 0;
    g_bRefused = false;
    g_bOnce = bOnce;
    g_bPaused = false;
    g_bArmed = true;
}
}  // namespace

void FailAllocationsAfter(long nSucceeding)
{
    Arm(nSucceeding, false);
}

void FailOneAllocationAfter(long nSucceeding)
{
    Arm(nSucceeding, true);
}

void DisarmAllocationFailure()
{
    // g_bRefused and g_nCounted keep their values, so a test can read them after disarming.
    g_bArmed = false;
    g_bPaused = false;
}

bool AllocationWasRefused()
{
    return g_bRefused;
}

long AllocationsCounted()
{
    return g_nCounted;
}

void PauseAllocationFailure()
{
    g_bPaused = true;
}

void ResumeAllocationFailure()
{
    g_bPaused = false;
}

// Every form is replaced, so that memory from these news never reaches a
// delete of the runtime's own (the sanitizers check that they match).
void* operator new(std::size_t n)
{
    void* p = Allocate(n);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* operator new[](std::size_t n)
{
    void* p = Allocate(n);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n);
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
