// Makes a chosen allocation fail, to test the out-of-memory paths.
//
// The test executable replaces the global operator new and delete; they
// behave as usual until armed. Armed with n, the allocations go on
// succeeding n times and then the next one fails (throwing std::bad_alloc,
// or returning null from the nothrow forms), and so does every one after it
// until Disarm; armed for one failure, only that one allocation fails and
// the ones after it succeed again. Single-threaded, like the library.
//
// A paused countdown lets allocations pass without counting them, so that a
// test can record what an operation returned between two operations without
// its own allocations taking part.
#ifndef KOB_TESTS_ALLOCFAILURE_H
#define KOB_TESTS_ALLOCFAILURE_H

void FailAllocationsAfter(long nSucceeding);
void FailOneAllocationAfter(long nSucceeding);
void DisarmAllocationFailure();
// Whether an allocation was refused since the last arming.
bool AllocationWasRefused();
// Allocations counted since the last arming (refused ones included).
long AllocationsCounted();
void PauseAllocationFailure();
void ResumeAllocationFailure();

// Arms for the lifetime of the guard.
class CAllocFailureGuard {
public:
    explicit CAllocFailureGuard(long nSucceeding) { FailAllocationsAfter(nSucceeding); }
    ~CAllocFailureGuard() { DisarmAllocationFailure(); }
    CAllocFailureGuard(const CAllocFailureGuard&) = delete;
    CAllocFailureGuard& operator=(const CAllocFailureGuard&) = delete;
};

// Lets the armed countdown run for the lifetime of the guard: the test's own
// code runs paused, each library operation inside one of these.
class CAllocCountdownRun {
public:
    CAllocCountdownRun() { ResumeAllocationFailure(); }
    ~CAllocCountdownRun() { PauseAllocationFailure(); }
    CAllocCountdownRun(const CAllocCountdownRun&) = delete;
    CAllocCountdownRun& operator=(const CAllocCountdownRun&) = delete;
};

#endif
