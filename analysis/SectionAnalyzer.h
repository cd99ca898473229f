// Sections: numbered heading paragraphs with levels from the document's font
// sizes, each running to the next heading of the same or a higher level.
#ifndef KOB_ANALYSIS_SECTIONANALYZER_H
#define KOB_ANALYSIS_SECTIONANALYZER_H

#include <string>
#include <vector>

#include "QEVSection.h"

// Keeps a list of heap-allocated sections that the analyzer owns, and lets callers walk it through
// an iterator. The iterator takes a copy of the pointer list when it is built, so its order and
// length stay fixed afterwards, but the section objects themselves are shared. The analyzer must
// therefore outlive its iterators and the section pointers they hand out.
class CQEVCore;

class CQEVSection : public IQEVSection {
public:
    // The pointer goes into the section's own string, so it holds only until the next SetName or
    // the section's destruction.
    const wchar_t* GetName() override { return m_strName.c_str(); }
    int GetLevel() override { return m_nLevel; }
    int GetStartPage() override { return m_nStartPage; }
    int GetEndPage() override { return m_nEndPage; }
    const wchar_t* GetEndText() override { return m_strEndText.c_str(); }

    int GetHeadingId() const { return m_nHeadingId; }
    void SetLevel(int n) { m_nLevel = n; }
    void SetStartPage(int n) { m_nStartPage = n; }
    void SetEndPage(int n) { m_nEndPage = n; }
    void SetHeadingId(int n) { m_nHeadingId = n; }
    void SetName(const std::wstring& str) { m_strName = str; }
    void SetEndText(const std::wstring& str) { m_strEndText = str; }

private:
    std::wstring m_strName;
    std::wstring m_strEndText;
    int m_nLevel = 0;
    int m_nStartPage = 0;
    int m_nEndPage = 0;
    int m_nHeadingId = 0;
};

class CQEVSectionAnalyzer {
public:
    CQEVSectionAnalyzer() = default;
    ~CQEVSectionAnalyzer();
    // Copying is off because two analyzers with the same raw pointers would both delete them.
    CQEVSectionAnalyzer(const CQEVSectionAnalyzer&) = delete;
    CQEVSectionAnalyzer& operator=(const CQEVSectionAnalyzer&) = delete;

    void SetCore(CQEVCore* pCore) { m_pCore = pCore; }
    int Analyze();
    // Replaces whatever pOut held; pOut must not be null.
    void CopySections(std::vector<CQEVSection*>* pOut) const { *pOut = m_sections; }

private:
    void ClearSections();

    CQEVCore* m_pCore = nullptr;
    std::vector<CQEVSection*> m_sections;
};

// Walks a copy of the analyzer's section list; the sections stay the
// analyzer's.
class CQEVSectionIterator : public IQEVSectionIterator {
public:
    explicit CQEVSectionIterator(const CQEVSectionAnalyzer* pAnalyzer);
    bool HasNext() override { return m_nPos < m_sections.size(); }
    int Next(IQEVSection** ppSection) override;

private:
    std::vector<CQEVSection*> m_sections;
    // Index of the section that Next returns next; it stops at the list's size.
    size_t m_nPos = 0;
};

#endif
