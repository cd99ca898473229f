#include "analysis/text/TOCAnalyzer.h"

int CQEVTOCAnalyzer::Analyze(IQEVProgress*)
{
    return QEV_E_FAIL;  // the table-of-contents analysis is not part of this build yet
}
