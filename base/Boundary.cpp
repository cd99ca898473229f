/*
 * Converts a caught exception's text to the caller's wide string, or prints it; running out of
 * memory leaves the string empty.
 */
#include "base/Boundary.h"

#include <cstdio>

#include "base/StringUtil.h"

void KeepFailureMessage(const char* szWhat, std::wstring* pMessage) noexcept
{
    if (!szWhat)
        szWhat = "";
    if (!pMessage) {
        std::fprintf(stderr, "kob: %s\n", szWhat);
        return;
    }
    try {
        *pMessage = Utf8ToWString(szWhat);
    } catch (const std::bad_alloc&) {
        pMessage->clear();
    }
}
