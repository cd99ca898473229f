// Each page's type page: the box of its body text without running headers,
// footers and side notes.
#ifndef KOB_ANALYSIS_LAYOUT_TYPEPAGEANALYZER_H
#define KOB_ANALYSIS_LAYOUT_TYPEPAGEANALYZER_H

#include "QEVProgress.h"
#include "analysis/AnalysisParams.h"

class CQEVMainFontAnalyzer;

class CQEVTypePageAnalyzer {
public:
    CQEVTypePageAnalyzer() = default;
    void SetPageCount(int nPages) { m_nPageCount = nPages; }
    void SetParams(const CQEVTypePageParams& params) { m_params = params; }
    void SetMainFontAnalyzer(CQEVMainFontAnalyzer* pAnalyzer) { m_pMainFont = pAnalyzer; }
    int AnalyzePage(int nPage, IQEVProgress* pProgress);

private:
    int m_nPageCount = 0;
    CQEVTypePageParams m_params;
    CQEVMainFontAnalyzer* m_pMainFont = nullptr;
};

#endif
