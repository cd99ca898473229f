#include "formula/FormulaDetector.h"

int CQEVFormulaDetector::DetectFormulas(int)
{
    return QEV_E_FAIL;  // formula detection is not part of this build yet
}

int CQEVFormulaDetector::CollectFeatureSamples(int)
{
    return QEV_E_FAIL;
}
