#include "formula/FormulaParams.h"

namespace {
CQEVFormulaParams& GlobalParams()
{
    static CQEVFormulaParams s_params;
    return s_params;
}
}  // namespace

const CQEVFormulaParams& GetGlobalFormulaParams()
{
    return GlobalParams();
}

void SetGlobalFormulaParams(const CQEVFormulaParams& params)
{
    GlobalParams() = params;
}
