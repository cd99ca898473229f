// The progress calls the longer analyses share inside their stage.
#ifndef KOB_ANALYSIS_PROGRESSSTEPS_H
#define KOB_ANALYSIS_PROGRESSSTEPS_H

#include "QEVProgress.h"

// Steps until the host counts the current stage done; nothing without a
// progress object.
inline void StepToStageEnd(IQEVProgress* pProgress)
{
    if (!pProgress)
        return;
    while (!pProgress->IsStageDone())
        pProgress->Step();
}

#endif
