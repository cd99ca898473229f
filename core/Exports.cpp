// The library's exported factories: the only symbols a host sees.
#include <new>

#include "core/Core.h"
#include "core/Strategy.h"
#include "core/Tester.h"
#include "kob.h"

extern "C" {

KOB_EXPORT IQEVCore* CreateQevCore()
{
    try {
        return new CQEVCore();
    } catch (...) {
        return nullptr;
    }
}

KOB_EXPORT bool DeleteQevCore(IQEVCore** ppCore)
{
    if (ppCore) {
        delete *ppCore;
        *ppCore = nullptr;
    }
    return true;
}

KOB_EXPORT IQEVStrategy* CreateStrategy()
{
    try {
        return new CQEVStrategy();
    } catch (...) {
        return nullptr;
    }
}

KOB_EXPORT bool DeleteStrategy(IQEVStrategy** ppStrategy)
{
    if (ppStrategy) {
        // The interface has no virtual destructor: every strategy the library
        // hands out is a CQEVStrategy.
        delete static_cast<CQEVStrategy*>(*ppStrategy);
        *ppStrategy = nullptr;
    }
    return true;
}

KOB_EXPORT IQEVTester* CreateTester()
{
    try {
        return new CQEVTester();
    } catch (...) {
        return nullptr;
    }
}

KOB_EXPORT bool DeleteTester(IQEVTester** ppTester)
{
    if (ppTester) {
        delete *ppTester;
        *ppTester = nullptr;
    }
    return true;
}

}  // extern "C"
