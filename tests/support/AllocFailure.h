// Makes a chosen allocation fail, to test the out-of-memory paths.
//
// The test executable replaces the global operator new and delete; they
// behave as usual until armed. Armed with n, the allocations go on
// succeeding n times and then the next one fails (throwing std::bad_alloc,
// or returning null from the nothrow forms), and so does every one after it
// until Disarm. Single-threaded, like the library.
#ifndef KOB_TESTS_ALLOCFAILURE_H
#define KOB_TESTS_ALLOCFAILURE_H

void FailAllocationsAfter(long nSucceeding);
void DisarmAllocationFailure();
// Whether an allocation was refused since the last arming.
bool AllocationWasRefused();

// Arms for the lifetime of the guard.
class CAllocFailureGuard {
public:
    explicit CAllocFailureGuard(long nSucceeding) { FailAllocationsAfter(nSucceeding); }
    ~CAllocFailureGuard() { DisarmAllocationFailure(); }
    CAllocFailureGuard(const CAllocFailureGuard&) = delete;
    CAllocFailureGuard& operator=(const CAllocFailureGuard&) = delete;
};

#endif
