// Whitespace cover and connected regions of a page's glyphs.
#ifndef KOB_ANALYSIS_GEOMETRICANALYZER_H
#define KOB_ANALYSIS_GEOMETRICANALYZER_H

// Holds a page number and two tolerances. Reset sets the page back to 0 but leaves the tolerances,
// so they carry over from page to page until SetTolerances replaces them.
class CQEVGeometricAnalyzer {
public:
    CQEVGeometricAnalyzer() = default;
    void Reset() { m_nPage = 0; }
    int LoadPage(int nPage)
    {
        m_nPage = nPage;
        return 0;
    }
    void SetTolerances(double dHorizontal, double dVertical)
    {
        m_dHorizontalTolerance = dHorizontal;
        m_dVerticalTolerance = dVertical;
    }
    int Analyze() { return 0; }

private:
    int m_nPage = 0;
    double m_dHorizontalTolerance = 0.0;
    double m_dVerticalTolerance = 0.0;
};

#endif
