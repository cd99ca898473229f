// The formula subsystem's character classes, function names and tuning
// values, with one process-wide instance.
#ifndef KOB_FORMULA_FORMULAPARAMS_H
#define KOB_FORMULA_FORMULAPARAMS_H

class CQEVFormulaParams {
public:
    CQEVFormulaParams() = default;
};

const CQEVFormulaParams& GetGlobalFormulaParams();
void SetGlobalFormulaParams(const CQEVFormulaParams& params);

#endif
