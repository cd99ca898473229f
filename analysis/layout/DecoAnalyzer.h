// Splits a page into body and decoration.
#ifndef KOB_ANALYSIS_LAYOUT_DECOANALYZER_H
#define KOB_ANALYSIS_LAYOUT_DECOANALYZER_H

class CQEVTypePageAnalyzer;

class CQEVDecoAnalyzer {
public:
    CQEVDecoAnalyzer() = default;
    void SetTypePageAnalyzer(CQEVTypePageAnalyzer* pAnalyzer) { m_pTypePage = pAnalyzer; }
    int AnalyzePage(int nPage);

private:
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;
};

#endif
