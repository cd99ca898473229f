#include "analysis/text/NewParaAnalyzer.h"

#include "QEVTypes.h"

int CQEVNewParaAnalyzer::AnalyzePage(int)
{
    return QEV_E_FAIL;  // the paragraph analysis is not part of this build yet
}
