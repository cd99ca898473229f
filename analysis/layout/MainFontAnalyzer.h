// The document's main fonts: the character styles that most characters use,
// over all characters, over the Latin ones and over the others, counted on
// the pages in the middle of the document; and, for any one page, the style
// most of its characters use.
//
// The idea: body text outweighs headings, captions and notes on every page
// but a few, so a plain count of styles over a run of ordinary pages finds
// it. The run is the sample size of pages around the document's centre
// (front and back matter lie at the ends):
//
//     pages  1 2 [3 4 ... 21 22] 23 24 25      25 pages, sample size 20
//
// Two styles count as one font when they point to the same font and their
// sizes and second size metrics, times 10000 and truncated, are equal: the
// font table interns styles by exactly that key, so the counts are per
// style. A tie goes to the font met first: pages in ascending order,
// characters in tree order.
//
// Parameters: the sample size (CQEVAnalysisParams, 20 pages).
#ifndef KOB_ANALYSIS_LAYOUT_MAINFONTANALYZER_H
#define KOB_ANALYSIS_LAYOUT_MAINFONTANALYZER_H

#include <cstdint>
#include <set>

#include "QEVProgress.h"
#include "QEVTypes.h"

class CQEVStyleTally;

class CQEVMainFontAnalyzer {
public:
    // Which characters a count takes, by the first UTF-16 unit of their
    // text.
    class CQEVCodeConstraint {
    public:
        virtual bool Accept(uint16_t nCode) const;
    };
    class CQEVLatinCodeConstraint : public CQEVCodeConstraint {
    public:
        bool Accept(uint16_t nCode) const override;
    };
    class CQEVNonLatinCodeConstraint : public CQEVCodeConstraint {
    public:
        bool Accept(uint16_t nCode) const override;
    };

    CQEVMainFontAnalyzer();

    void SetPageCount(int nPages) { m_nPageCount = nPages; }
    void SetSampleSize(int nPages) { m_nSampleSize = nPages; }

    // The document-wide analysis: the three main fonts, on the first call
    // that succeeds; later calls do no work. 1 when a sampled page cannot be
    // loaded (the results of the passes done so far stay), 4 when memory
    // runs out.
    int Analyze(IQEVProgress* pProgress);

    // The style most of one page's characters use (null when it has none);
    // 1 when the page cannot be loaded. The page is loaded, not prepared.
    int GetPageMainFont(int nPage, const FontStyle** ppFont);

    const FontStyle* GetMainFont() const { return m_pMainFont; }
    const FontStyle* GetMainNonLatinFont() const { return m_pNonLatinFont; }
    const FontStyle* GetMainLatinFont() const { return m_pLatinFont; }
    bool IsAnalysed() const { return m_bAnalysed; }
    const std::set<int>& GetSampledPages() const { return m_sampledPages; }

private:
    void SelectPages();
    int AnalyzeAll(IQEVProgress* pProgress);
    int FindMainFont(const CQEVCodeConstraint& constraint, IQEVProgress* pProgress,
                     const FontStyle** ppFont);
    int CollectPageFonts(int nPage, const CQEVCodeConstraint& constraint, CQEVStyleTally* pCounts);

    const FontStyle* m_pMainFont;
    const FontStyle* m_pNonLatinFont;
    const FontStyle* m_pLatinFont;
    bool m_bAnalysed;
    std::set<int> m_sampledPages;
    int m_nPageCount;
    int m_nSampleSize;
};

#endif
