// Fuzz target: a document source handing over hostile records (see
// tests/support/FuzzDocument.h for the input format).
#include <cstdio>
#include <cstdlib>

#include "support/FuzzDrivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strFault = RunSourceInput(pData, nSize);
    if (!strFault.empty()) {
        std::fprintf(stderr, "kob source fuzz target: %s\n", strFault.c_str());
        std::abort();
    }
    return 0;
}
