// The document's main fonts: the most frequent styles of its Latin and of its
// non-Latin characters, learnt from a sample of pages.
#ifndef KOB_ANALYSIS_LAYOUT_MAINFONTANALYZER_H
#define KOB_ANALYSIS_LAYOUT_MAINFONTANALYZER_H

#include "QEVProgress.h"
#include "QEVTypes.h"

class CQEVMainFontAnalyzer {
public:
    CQEVMainFontAnalyzer() = default;
    void SetPageCount(int nPages) { m_nPageCount = nPages; }
    void SetSampleSize(int nPages) { m_nSampleSize = nPages; }
    // Document-wide analysis; a second run is cheap.
    int Analyze(IQEVProgress* pProgress);
    const FontStyle* GetMainLatinFont() const { return m_pLatinFont; }
    const FontStyle* GetMainNonLatinFont() const { return m_pNonLatinFont; }

private:
    int m_nPageCount = 0;
    int m_nSampleSize = 0;
    const FontStyle* m_pLatinFont = nullptr;
    const FontStyle* m_pNonLatinFont = nullptr;
};

#endif
