// The body's lines grouped into typed paragraphs.
#ifndef KOB_ANALYSIS_TEXT_NEWPARAANALYZER_H
#define KOB_ANALYSIS_TEXT_NEWPARAANALYZER_H

#include "analysis/AnalysisParams.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVListItemAnalyzer;

class CQEVNewParaAnalyzer {
public:
    CQEVNewParaAnalyzer() = default;
    void SetAnalyzers(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage)
    {
        m_pMainFont = pMainFont;
        m_pTypePage = pTypePage;
    }
    // Not owned: the core owns the list-item analyzer.
    void SetListItemAnalyzer(CQEVListItemAnalyzer* pListItem) { m_pListItem = pListItem; }
    int AnalyzePage(int nPage);

private:
    CQEVNewParaParams m_params;
    CQEVMainFontAnalyzer* m_pMainFont = nullptr;
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;
    CQEVListItemAnalyzer* m_pListItem = nullptr;
};

#endif
