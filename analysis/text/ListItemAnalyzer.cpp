#include "analysis/text/ListItemAnalyzer.h"

#include "QEVTypes.h"

int CQEVListItemAnalyzer::AnalyzePage(int)
{
    return QEV_E_FAIL;  // the list-item analysis is not part of this build yet
}
