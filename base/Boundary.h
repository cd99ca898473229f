// The boundary of the interfaces a host calls: no exception leaves the
// library. A C host, or a C++ host without a handler around the call, would
// otherwise be terminated by, say, the runtime error of an export whose
// folder does not exist.
//
// Each operation runs its body through CallGuarded (or CallGuardedOr, for
// an operation that answers a value instead of a code):
//   - std::bad_alloc answers QEV_E_OUTOFMEMORY;
//   - any other standard exception answers QEV_E_FAIL, and its message is
//     kept where the interface can tell it: in *pMessage (the core's
//     GetMessageText, which tells the last such failure), or as a line on
//     standard error for an interface that has no message of its own.
#ifndef KOB_BASE_BOUNDARY_H
#define KOB_BASE_BOUNDARY_H

#include <exception>
#include <new>
#include <string>

#include "QEVTypes.h"

// Keeps the message of a failure (see above); allocates nothing it cannot
// do without.
void KeepFailureMessage(const char* szWhat, std::wstring* pMessage) noexcept;

template <class TBody>
int CallGuarded(TBody&& body, std::wstring* pMessage = nullptr) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        KeepFailureMessage(e.what(), pMessage);
        return QEV_E_FAIL;
    }
}

// The body's value, or fallback when it fails.
template <class T, class TBody>
T CallGuardedOr(T fallback, TBody&& body, std::wstring* pMessage = nullptr) noexcept
{
    T result = fallback;
    CallGuarded(
        [&]() -> int {
            result = body();
            return QEV_OK;
        },
        pMessage);
    return result;
}

#endif
