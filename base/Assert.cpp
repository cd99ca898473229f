/*
 * Prints the failed check and flushes it before abort, which need not flush streams itself.
 */
#include "base/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace kob {

void AssertFailed(const char* szExpr, const char* szFile, int nLine)
{
    std::fprintf(stderr, "kob: assertion failed: %s, file %s, line %d\n", szExpr, szFile, nLine);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kob
