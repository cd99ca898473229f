// kob: page layout and logical-structure analysis. The exported factories.
//
// A host creates its three objects through these plain C functions and
// releases them through the matching Delete function, which takes a pointer to
// the interface pointer, destroys the object, sets the pointer to null and
// returns true (also for a pointer to null).
#ifndef KOB_H
#define KOB_H

#include "QEVCore.h"
#include "QEVDocumentSource.h"
#include "QEVPageNode.h"
#include "QEVProgress.h"
#include "QEVSection.h"
#include "QEVStrategy.h"
#include "QEVTester.h"
#include "QEVTypes.h"

#define KOB_EXPORT __attribute__((visibility("default")))

extern "C" {
// A new core; null when allocation fails.
KOB_EXPORT IQEVCore* CreateQevCore();
KOB_EXPORT bool DeleteQevCore(IQEVCore** ppCore);
// New analysis switches, all off; null when allocation fails.
KOB_EXPORT IQEVStrategy* CreateStrategy();
KOB_EXPORT bool DeleteStrategy(IQEVStrategy** ppStrategy);
// A new diagnostic tester; null when allocation fails.
KOB_EXPORT IQEVTester* CreateTester();
KOB_EXPORT bool DeleteTester(IQEVTester** ppTester);
}

#endif
