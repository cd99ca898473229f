#include "analysis/layout/MainFontAnalyzer.h"

int CQEVMainFontAnalyzer::Analyze(IQEVProgress*)
{
    return QEV_E_FAIL;  // the main-font analysis is not part of this build yet
}
