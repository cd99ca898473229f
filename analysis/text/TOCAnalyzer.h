// The table of contents: entries linked to the page and object they name.
#ifndef KOB_ANALYSIS_TEXT_TOCANALYZER_H
#define KOB_ANALYSIS_TEXT_TOCANALYZER_H

#include <set>

#include "QEVCore.h"
#include "QEVProgress.h"
#include "analysis/AnalysisParams.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;

// Walks the table-of-contents pages in increasing order.
class CQEVTOCPageEnumerator {
public:
    explicit CQEVTOCPageEnumerator(const std::set<int>* pPages)
        : m_pPages(pPages), m_it(pPages->begin()) {}
    virtual ~CQEVTOCPageEnumerator() {}
    bool HasNext() const { return m_it != m_pPages->end(); }
    int GetPage() const { return *m_it; }
    void Next() { ++m_it; }

private:
    const std::set<int>* m_pPages;
    std::set<int>::const_iterator m_it;
};

class CQEVTOCAnalyzer {
public:
    CQEVTOCAnalyzer() = default;
    void SetParams(const CQEVTOCParams& params) { m_params = params; }
    void SetPageCount(int nPages) { m_nPageCount = nPages; }
    void SetAnalyzers(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage)
    {
        m_pMainFont = pMainFont;
        m_pTypePage = pTypePage;
    }
    // Document-wide analysis.
    int Analyze(IQEVProgress* pProgress);
    CQEVTOCPageEnumerator CreatePageEnumerator() const { return CQEVTOCPageEnumerator(&m_tocPages); }
    // The entry records; no analysis step fills them.
    void GetResults(QEVTOCEntryRecord** ppEntries, int* pCount) const
    {
        *ppEntries = m_pResults;
        *pCount = m_nResultCount;
    }

private:
    CQEVTOCParams m_params;
    int m_nPageCount = 0;
    CQEVMainFontAnalyzer* m_pMainFont = nullptr;
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;
    std::set<int> m_tocPages;
    int m_nResultCount = 0;
    QEVTOCEntryRecord* m_pResults = nullptr;
};

#endif
