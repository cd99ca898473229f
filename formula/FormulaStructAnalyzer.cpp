#include "formula/FormulaStructAnalyzer.h"

#include "QEVTypes.h"

int CQEVFormulaStructAnalyzer::ExportMathML(const double*, const std::string&)
{
    return QEV_E_FAIL;  // formula structure analysis is not part of this build yet
}
