#include "analysis/layout/TypePageAnalyzer.h"

#include "QEVTypes.h"

int CQEVTypePageAnalyzer::AnalyzePage(int, IQEVProgress*)
{
    return QEV_E_FAIL;  // the type-page analysis is not part of this build yet
}
