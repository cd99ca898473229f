#include "support/AllocFailure.h"

#include <cstdlib>
#include <new>

namespace {
bool g_bArmed = false;
long g_nLeft = 0;
bool g_bRefused = false;

// False when the armed countdown refuses this allocation.
bool MayAllocate()
{
    if (!g_bArmed)
        return true;
    if (g_nLeft > 0) {
        --g_nLeft;
        return true;
    }
    g_bRefused = true;
    return false;
}

void* Allocate(std::size_t n)
{
    if (!MayAllocate())
        return nullptr;
    return std::malloc(n ? n : 1);
}
}  // namespace

void FailAllocationsAfter(long nSucceeding)
{
    g_nLeft = nSucceeding;
    g_bRefused = false;
    g_bArmed = true;
}

void DisarmAllocationFailure()
{
    g_bArmed = false;
}

bool AllocationWasRefused()
{
    return g_bRefused;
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
