#include "analysis/layout/DecoAnalyzer.h"

#include "QEVTypes.h"

int CQEVDecoAnalyzer::AnalyzePage(int)
{
    return QEV_E_FAIL;  // the decoration analysis is not part of this build yet
}
