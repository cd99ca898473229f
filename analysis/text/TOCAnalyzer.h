// The table of contents: lines near the front of the document whose text
// reappears inside the type page of another page, turned into entries linked
// to the page and line they name.
#ifndef KOB_ANALYSIS_TEXT_TOCANALYZER_H
#define KOB_ANALYSIS_TEXT_TOCANALYZER_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QEVCore.h"
#include "QEVProgress.h"
#include "analysis/AnalysisParams.h"
#include "analysis/Regex.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVPageModel;

// A line that the matching compares: a contents candidate (its text
// normalised) or a body line (its text lower-cased).
struct CQEVTOCLine {
    int nPage;              // 1-based
    int nHandle;            // the text line on that page
    std::wstring strText;
};

// A body line that a candidate's text resembles.
struct CQEVTOCMatch {
    int nBodyLine;          // index into the body lines
    double dSimilarity;     // LCS / (both lengths - LCS), in (0, 1]
};

// Candidate index -> its matches, in increasing body line index.
typedef std::map<int, std::vector<CQEVTOCMatch> > CQEVTOCMatchMap;
// Candidate index -> the body line index it is linked to.
typedef std::map<int, int> CQEVTOCTargets;

// A contents line without its leader and page number, lower-cased: runs of
// two or more equal punctuation characters go, then a trailing number with
// the punctuation around it. Blanks stay ("Intro ..... 12" -> "intro  ").
std::wstring NormalizeTOCLine(const std::wstring& strText);
// A-Z to a-z; every other unit as it is (the process locale plays no part).
std::wstring LowerCaseText(const std::wstring& strText);
// Two or more of the leader character in a row. The leader stands for
// itself inside the brackets whatever it is ('^', '\', ']').
CQEVRegex BuildLeaderRegex(wchar_t wcLeader);
// The unit with the highest count; the smallest unit among equal counts.
// 0 for no counts.
wchar_t FindMostFrequent(const std::map<uint16_t, int>& counts);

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
    // Weights of the analysis's five sub-steps: candidates, body lines,
    // matching, the run, the targets.
    static const int kSubSteps = 5;
    static const float kSubStepWeights[kSubSteps];
    // Page type of a page that holds entries, item type of a leader item.
    static const int kTOCPageType = 2;
    static const int kLeaderItemType = 1;

    CQEVTOCAnalyzer();
    CQEVTOCAnalyzer(const CQEVTOCAnalyzer&) = delete;
    CQEVTOCAnalyzer& operator=(const CQEVTOCAnalyzer&) = delete;

    void SetParams(const CQEVTOCParams& params) { m_params = params; }
    void SetPageCount(int nPages) { m_nPageCount = nPages; }
    // Not owned. Without a main-font analyzer that step is left out;
    // without a type-page analyzer a page keeps the box it has.
    void SetAnalyzers(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage)
    {
        m_pMainFont = pMainFont;
        m_pTypePage = pTypePage;
    }

    // Document-wide analysis (the progress object may be null). A run that
    // fails may be repeated: each run starts from empty collections, and
    // entries made before a failure stay with their pages.
    int Analyze(IQEVProgress* pProgress);

    CQEVTOCPageEnumerator CreatePageEnumerator() const { return CQEVTOCPageEnumerator(&m_tocPages); }
    // The entry records; no analysis step fills them (null and 0).
    void GetResults(QEVTOCEntryRecord** ppEntries, int* pCount) const
    {
        *ppEntries = m_pResults;
        *pCount = m_nResultCount;
    }

    // What the last run collected, and the leader it settled on (0: none).
    const std::vector<CQEVTOCLine>& GetCandidates() const { return m_candidates; }
    const std::vector<CQEVTOCLine>& GetBodyLines() const { return m_bodyLines; }
    const CQEVTOCMatchMap& GetMatches() const { return m_matches; }
    wchar_t GetLeader() const { return m_wcLeader; }

    // The steps on plain data, for the analysis and its tests.
    //
    // Every candidate against every body line of another page whose length
    // is within the ratio; the matches whose similarity exceeds the
    // threshold. 4 when memory runs out.
    static int MatchLines(const std::vector<CQEVTOCLine>& candidates,
                          const std::vector<CQEVTOCLine>& bodyLines, const CQEVTOCParams& params,
                          CQEVTOCMatchMap* pMatches);
    // The longest run of matched candidates whose targets advance.
    static void SelectRun(const CQEVTOCMatchMap& matches, const CQEVTOCParams& params,
                          CQEVTOCMatchMap* pRun);
    // One target per candidate of the run, by dynamic programming over
    // increasing body line indexes. 4 when memory runs out.
    static int SelectTargets(const CQEVTOCMatchMap& run, const CQEVTOCParams& params,
                             CQEVTOCTargets* pTargets);

private:
    int RunSteps(IQEVProgress* pProgress);
    int CollectTOCCandidates();
    int CollectBodyLines();
    int BuildTOCEntries(const CQEVTOCTargets& targets);
    int DetectLeader(const CQEVTOCTargets& targets);
    int BuildEntry(const CQEVTOCLine& candidate, const CQEVTOCLine& target, const CQEVRegex& leader);
    int SplitEntry(CQEVPageModel* pModel, int nEntry, const CQEVRegex& leader);
    int CandidatePageCount() const;

    int m_nPageCount = 0;
    int m_nResultCount = 0;
    QEVTOCEntryRecord* m_pResults = nullptr;
    std::vector<CQEVTOCLine> m_candidates;      // in page and enumeration order
    std::vector<CQEVTOCLine> m_bodyLines;       // likewise
    CQEVTOCMatchMap m_matches;
    std::set<int> m_tocPages;                   // pages that received entries
    CQEVTOCParams m_params;
    CQEVMainFontAnalyzer* m_pMainFont = nullptr;   // not owned
    CQEVTypePageAnalyzer* m_pTypePage = nullptr;   // not owned
    wchar_t m_wcLeader = 0;
};

#endif
