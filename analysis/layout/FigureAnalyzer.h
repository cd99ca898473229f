// Figures formed from images and paths, matched with their captions.
#ifndef KOB_ANALYSIS_LAYOUT_FIGUREANALYZER_H
#define KOB_ANALYSIS_LAYOUT_FIGUREANALYZER_H

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVDecoAnalyzer;
class CQEVTableRegionAnalyzer;

class CQEVFigureAnalyzer {
public:
    CQEVFigureAnalyzer() = default;
    void SetAnalyzers(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage,
                      CQEVDecoAnalyzer* pDeco, CQEVTableRegionAnalyzer* pTableRegion)
    {
        m_pMainFont = pMainFont;
        m_pTypePage = pTypePage;
        m_pDeco = pDeco;
        m_pTableRegion = pTableRegion;
    }
    int AnalyzePage(int nPage);

private:
    CQEVMainFontAnalyzer* m_pMainFont = nullptr;
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;
    CQEVDecoAnalyzer* m_pDeco = nullptr;
    CQEVTableRegionAnalyzer* m_pTableRegion = nullptr;
};

#endif
