// Each page's type page: the box of its body text, without running headers,
// running feet, page numbers and side notes.
//
// The idea: what repeats at the same place on page after page is not body
// text. From a sample of pages in the middle of the document, separately for
// even and odd pages, we take the union U of the pages' text, look at four
// bands along U's edges, and find there the text that recurs on (nearly)
// every sampled page with (nearly) the same words, digits counted alike. The
// type box of that parity ends short of it:
//
//     +--------------------------------+ U
//     | Chapter One                    |  top band: "Chapter One" on every
//     |- - - - - - - - - - - - - - - - |  page -> the box's top is its bottom
//     | Body text, different on every  |
//     | page, the type box ...         |
//     |- - - - - - - - - - - - - - - - |
//     |               @@               |  bottom band: "12", "13", ... all
//     +--------------------------------+  read "@@" -> the box ends above
//
// Each page then gets its parity's type box when its page box matches that
// parity's mean page box, and otherwise (a landscape insert, a fold-out) the
// box of its own characters.
//
// Steps, once per document (Compute):
//   1. Sample pages: the centre window of the document, narrowed.
//   2. A sample per page with text: its page box and the box of its text.
//   3. Per parity, the four bands (band depth main-font units deep inside U)
//      and their items: the band's characters split into runs (split gap,
//      split cross), each run's text with its digits as '@'.
//   4. Mode: whether one parity has too few samples to speak for itself
//      (parity factor), so that the other's boxes serve every page.
//   5. Per parity used, for each band: clusters of items at the same
//      height (or x, for the side bands: cluster alignment), and in each
//      cluster the groups of overlapping items with similar texts (text
//      similarity). A group found on every sampled page (or all but one)
//      marks repeated text; a cluster whose groups are few against its
//      items (repetition ratio) counts as repeated, and the repeated text
//      bounds the type box on that side.
//
// Lengths are main-font units: the main font's size across columns, its
// second size metric across lines. Parameters: CQEVTypePageParams.
#ifndef KOB_ANALYSIS_LAYOUT_TYPEPAGEANALYZER_H
#define KOB_ANALYSIS_LAYOUT_TYPEPAGEANALYZER_H

#include <set>
#include <string>
#include <vector>

#include "QEVProgress.h"
#include "QEVTypes.h"
#include "analysis/AnalysisParams.h"

class CQEVMainFontAnalyzer;
class CQEVPageModel;

class CQEVTypePageAnalyzer {
public:
    // How GetPageBox picks the boxes for a page.
    enum Mode {
        MODE_EVEN = 0,          // the even boxes for every page
        MODE_ODD = 1,           // the odd boxes for every page
        MODE_PARITY = 2,        // the boxes of the page's own parity
        MODE_NOTEXT = 3,        // no sampled page had text: the page box
        MODE_UNDECIDED = 4,
    };

    // Text of one band of one sampled page: a run of characters.
    struct BandItem {
        std::wstring strText;   // digits read as '@'
        QEVRect box;
    };
    enum Band { BAND_TOP, BAND_BOTTOM, BAND_LEFT, BAND_RIGHT, BAND_COUNT };

    CQEVTypePageAnalyzer();

    void SetPageCount(int nPages) { m_nPageCount = nPages; }
    void SetParams(const CQEVTypePageParams& params) { m_params = params; }
    void SetMainFontAnalyzer(CQEVMainFontAnalyzer* pAnalyzer) { m_pMainFont = pAnalyzer; }

    // The document-wide learning, once; 0 at once after it succeeded. The
    // main-font analysis's code, 1 without a main-font analyzer, 4 when a
    // sampled page cannot be loaded or memory runs out (the next call tries
    // again).
    int Analyze(IQEVProgress* pProgress);
    // Analyze, then gives the page its type-page box and status bit unless
    // it has them. The load code when the page cannot be loaded.
    int AnalyzePage(int nPage, IQEVProgress* pProgress);
    // The type box of one page by the mode, without touching the page; the
    // empty rectangle when the page cannot be loaded. Throws std::bad_alloc.
    void GetPageBox(int nPage, QEVRect* pBox);

    int GetMode() const { return m_nMode; }
    const std::set<int>& GetSampledPages() const { return m_sampledPages; }
    const QEVRect& GetTypeBox(bool bEven) const { return bEven ? m_evenTypeBox : m_oddTypeBox; }

    // The edge of a band that its repeated text sets, 0 for none: items of
    // the band from n sampled pages, in page order.
    double FindBandEdge(const std::vector<BandItem>& items, Band nBand, int nSamples) const;

private:
    struct PageSample {
        int nPage;
        QEVRect pageBox;
        QEVRect contentBox;     // the union of the page's characters
        std::vector<BandItem> bands[BAND_COUNT];
    };
    typedef std::vector<PageSample> Samples;

    int Compute(IQEVProgress* pProgress);
    void SelectPages();
    int CollectPageSamples(Samples* pSamples);
    int CollectBands(Samples* pSamples);
    void CollectBandItems(const QEVRect& band, const CQEVPageModel* pModel, bool bHorizontal,
                          std::vector<BandItem>* pItems) const;
    void ComputeParityBoxes(const Samples& samples, bool bEven);
    bool IsRepeatedCluster(const std::vector<const BandItem*>& cluster, int nSamples, QEVRect* pAccumulator) const;

    // The main font's size (across columns) and second size metric (across
    // lines); 0 without a main font.
    double HorizontalUnit() const;
    double VerticalUnit() const;

    std::set<int> m_sampledPages;
    int m_nPageCount;
    QEVRect m_evenPageBox;
    QEVRect m_oddPageBox;
    QEVRect m_evenTypeBox;
    QEVRect m_oddTypeBox;
    int m_nMode;
    CQEVTypePageParams m_params;
    CQEVMainFontAnalyzer* m_pMainFont;
};

#endif
