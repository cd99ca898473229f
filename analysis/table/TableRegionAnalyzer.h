// Table regions: lines, figures and paths moved under table objects.
#ifndef KOB_ANALYSIS_TABLE_TABLEREGIONANALYZER_H
#define KOB_ANALYSIS_TABLE_TABLEREGIONANALYZER_H

#include "analysis/AnalysisParams.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVDecoAnalyzer;

class CQEVTableRegionAnalyzer {
public:
    CQEVTableRegionAnalyzer() = default;
    void SetAnalyzers(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage,
                      CQEVDecoAnalyzer* pDeco)
    {
        m_pMainFont = pMainFont;
        m_pTypePage = pTypePage;
        m_pDeco = pDeco;
    }
    int AnalyzePage(int nPage);

private:
    CQEVTableRegionParams m_params;
    CQEVMainFontAnalyzer* m_pMainFont = nullptr;
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;
    CQEVDecoAnalyzer* m_pDeco = nullptr;
};

#endif
