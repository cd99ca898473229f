// Sections: numbered heading paragraphs with levels from the document's font
// sizes, each running to the next heading of the same or a higher level.
#ifndef KOB_ANALYSIS_TEXT_SECTIONANALYZER_H
#define KOB_ANALYSIS_TEXT_SECTIONANALYZER_H

#include <map>
#include <string>
#include <vector>

#include "QEVSection.h"

class IQEVCore;
class IQEVStrategy;
class CQEVPageModel;

class CQEVSection : public IQEVSection {
public:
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
    // Paragraph type of a one-line numbered heading, as the paragraph
    // analysis marks it.
    static const int kHeadingParaType = 4;
    // Sizes closer than this to the first size of a level share the level
    // (font-size units).
    static constexpr double kLevelThreshold = 0.9;
    // More levels than this and the sizes are clustered again into at most
    // this many bands of equal width.
    static const int kMaxLevels = 9;

    CQEVSectionAnalyzer() = default;
    ~CQEVSectionAnalyzer();
    CQEVSectionAnalyzer(const CQEVSectionAnalyzer&) = delete;
    CQEVSectionAnalyzer& operator=(const CQEVSectionAnalyzer&) = delete;

    // The core that runs the pages, and the switches it is initialised with
    // for the analysis (paragraphs only); neither is owned.
    void SetCore(IQEVCore* pCore, IQEVStrategy* pParagraphsOnly)
    {
        m_pCore = pCore;
        m_pStrategy = pParagraphsOnly;
    }
    int Analyze();
    void CopySections(std::vector<CQEVSection*>* pOut) const { *pOut = m_sections; }

    // The levels of font sizes, from distinct sizes in descending order
    // (exposed for tests with the size maps they check).
    int ClusterSizes(const std::vector<double>& sizes);
    const std::map<int, int>& GetSizeLevels() const { return m_sizeLevels; }
    int GetLevelCount() const { return m_nLevelCount; }

private:
    int SizeLevels();
    int CollectSizes(std::vector<double>* pSizes);
    int Cluster(const std::vector<double>& sizes, double dThreshold);
    int RunPages();
    int InitCore();
    void AnalysePage(int nPage, CQEVPageModel* pModel);
    int BuildSections();
    void FillSections();
    void ClearSections();
    bool IsFirstOnPage(CQEVSection* pSection);
    int ParaBefore(int nPage, int nObject);
    std::wstring EndText(int nPage, int nObject);

    int m_nPageCount = 0;
    int m_nLevelCount = 0;
    std::map<int, int> m_sizeLevels;            // truncated size -> level (1 = largest)
    IQEVCore* m_pCore = nullptr;                // not owned
    IQEVStrategy* m_pStrategy = nullptr;        // not owned
    std::map<int, std::vector<int> > m_headings;   // page -> heading paragraph handles
    std::vector<CQEVSection*> m_sections;       // owned, in heading order
};

// Walks a copy of the analyzer's section list; the sections stay the
// analyzer's, so the iterator is valid until they are analysed again.
class CQEVSectionIterator : public IQEVSectionIterator {
public:
    explicit CQEVSectionIterator(const CQEVSectionAnalyzer* pAnalyzer);
    bool HasNext() override { return m_nPos < m_sections.size(); }
    // 4 and null past the end.
    int Next(IQEVSection** ppSection) override;

private:
    std::vector<CQEVSection*> m_sections;
    size_t m_nPos = 0;
};

#endif
