#include "analysis/layout/FigureAnalyzer.h"

#include "QEVTypes.h"

int CQEVFigureAnalyzer::AnalyzePage(int)
{
    return QEV_E_FAIL;  // the figure analysis is not part of this build yet
}
