// Table grids. The core keeps a slot for this analyzer but creates none.
#ifndef KOB_ANALYSIS_TABLE_TABLEANALYZER_H
#define KOB_ANALYSIS_TABLE_TABLEANALYZER_H

class CQEVTableAnalyzer {
public:
    CQEVTableAnalyzer() = default;
    void Clear() {}
};

#endif
