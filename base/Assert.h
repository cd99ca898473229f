// Consistency checks that stay active in release builds: a failed check
// reports the expression, the source path and the line on standard error and
// stops the process.
#ifndef KOB_BASE_ASSERT_H
#define KOB_BASE_ASSERT_H

namespace kob {
[[noreturn]] void AssertFailed(const char* szExpr, const char* szFile, int nLine);
}

#define QEV_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : ::kob::AssertFailed(#expr, __FILE__, __LINE__))

#endif
