// Paragraph groups. The core keeps a slot for this analyzer but creates none.
#ifndef KOB_ANALYSIS_TEXT_PARAANALYZER_H
#define KOB_ANALYSIS_TEXT_PARAANALYZER_H

class CQEVParaAnalyzer {
public:
    CQEVParaAnalyzer() = default;
};

#endif
