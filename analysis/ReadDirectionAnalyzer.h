// Decides, once per page, whether its text lines run horizontally or
// vertically.
#ifndef KOB_ANALYSIS_READDIRECTIONANALYZER_H
#define KOB_ANALYSIS_READDIRECTIONANALYZER_H

class CQEVProxyPage;

class CQEVReadDirectionAnalyzer {
public:
    CQEVReadDirectionAnalyzer() = default;
    void SetPageCount(int nPages) { m_nPageCount = nPages; }
    // The fallback direction; with bForce every page gets it unmeasured.
    void SetDefault(int nDirection, bool bForce)
    {
        m_nDefault = nDirection;
        m_bInitialised = true;
        m_bDetect = !bForce;
    }
    int AnalyzePage(CQEVProxyPage* pPage);

private:
    int m_nPageCount = 0;
    int m_nDefault = 0;
    bool m_bInitialised = false;
    bool m_bDetect = true;
};

#endif
