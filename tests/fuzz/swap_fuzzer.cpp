// Fuzz target: a damaged swap file read back into the page store.
#include <cstdio>
#include <cstdlib>

#include "support/FuzzDrivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strFault = RunSwapInput(pData, nSize);
    if (!strFault.empty()) {
        std::fprintf(stderr, "kob swap fuzz target: %s\n", strFault.c_str());
        std::abort();
    }
    return 0;
}
