// List items: paragraphs with their nesting levels.
#ifndef KOB_ANALYSIS_TEXT_LISTITEMANALYZER_H
#define KOB_ANALYSIS_TEXT_LISTITEMANALYZER_H

class CQEVDecoAnalyzer;

class CQEVListItemAnalyzer {
public:
    CQEVListItemAnalyzer() = default;
    void SetDecoAnalyzer(CQEVDecoAnalyzer* pDeco) { m_pDeco = pDeco; }
    int AnalyzePage(int nPage);

private:
    CQEVDecoAnalyzer* m_pDeco = nullptr;
};

#endif
