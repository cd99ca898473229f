#include "analysis/table/TableRegionAnalyzer.h"

#include "QEVTypes.h"

int CQEVTableRegionAnalyzer::AnalyzePage(int)
{
    return QEV_E_FAIL;  // the table-region analysis is not part of this build yet
}
