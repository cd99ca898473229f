// Paragraph groups: a page cut into the groups a reader sees (images with
// their captions, headings, paragraphs or pieces of paragraphs) in reading
// order, each as the list of the source objects it holds, and the page's
// footnotes as lists of their own.
//
// Where the paragraph analysis builds structure in the page's content tree,
// this one works on a scratch physical view of the page (store/PhyPage.h)
// and changes nothing in the page: it hands back object ids.
//
//     +--------------------------------------+  type page
//     |  1 Introduction          heading (4) |
//     |  +--------------+   Text beside the  |
//     |  |    image     |   image, one group |  paragraph groups (0, 1, 2)
//     |  |  [label]     |   per paragraph.   |
//     |  +--------------+                    |  image group (3) with the
//     |  图1-1 The setup     caption (6) ----|--  caption it was matched to
//     |  ...                                 |
//     |  ① A footnote in a smaller font.     |  footnote records
//     +--------------------------------------+
//
// The steps of one page (AnalyzePage):
//   1. Image groups: the images lying mostly inside the type page, stacked
//      neighbours that overlap across merged into one group.
//   2. Lines and blocks: the glyphs inside the type page grouped by touch;
//      small groups inside or beside images dropped as labels (only when
//      there are enough of them to be an image's lettering); the rest
//      flattened, grouped into lines (baseline and reading sequence) and
//      the lines into blocks (aligned starts, small gaps); the page's most
//      frequent line height measured. An image group that spans the page
//      goes (a background, a rule).
//   3. Footnotes: the last block, when it sits at the bottom in a smaller
//      font, away from images, is cut into footnotes at the lines that
//      start with a marker (①, *, ※ ...), and leaves the page's groups.
//   4. Paragraph groups: each block cut into groups by a paragraph rule
//      (same font, close, aligned, no short line before); groups typed as
//      caption, heading, opening or closing a paragraph; headings of one
//      style merged; captions paired with images by the least sum of centre
//      distances; image placement codes; everything ordered by XY cuts.
//
// Lengths are factors of font sizes: the page main font's (the page's most
// used style) for the grouping tolerances, the document main font's for the
// paragraph rule and the typing, the line height for vertical gaps. The
// factors are entries of CQEVNewParaParams, named below (Entry). All rules
// read the page as horizontal text.
//
// The core keeps a slot for this analyzer but creates none: it is a
// component, made by whoever wants paragraph groups, with the main-font and
// type-page analyzers it reads.
#ifndef KOB_ANALYSIS_TEXT_PARAANALYZER_H
#define KOB_ANALYSIS_TEXT_PARAANALYZER_H

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QEVProgress.h"
#include "QEVTypes.h"
#include "algo/AssignmentSolver.h"
#include "analysis/AnalysisParams.h"
#include "model/PhyComponent.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;

// One glyph of a line.
struct ParaGlyph {
    int nObjIndex;              // of the glyph's stored record
    wchar_t wcCode;
    const FontStyle* pStyle;
};

// One text line of a block.
struct ParaLine {
    QEVRect box;
    const FontStyle* pChineseFont = nullptr;    // most used style of its non-Latin glyphs
    const FontStyle* pLatinFont = nullptr;      // ... of its Latin glyphs
    wchar_t wcLast = 0;                         // its last glyph that is no white space; 0 for none
    std::wstring strText;                       // its glyphs' codes in grouping order
    std::vector<ParaGlyph> glyphs;              // left to right
};

// A group of the page: an image group or a text group.
struct ParaGroup {
    QEVRect box;
    const FontStyle* pChineseFont = nullptr;
    const FontStyle* pLatinFont = nullptr;
    int nKind = 0;              // one of the PARAGROUP_ kinds
    int nPlacement = 9;         // an image group's placement code; 9 when not set
    std::wstring strText;
    std::vector<int> ids;       // the ObjIndex of an image group's images
    std::list<ParaLine> lines;  // in order
};

// Group kinds.
enum {
    PARAGROUP_WHOLE = 0,        // a paragraph by itself, or neither end known
    PARAGROUP_OPENS = 1,        // opens a paragraph that the next group continues
    PARAGROUP_CONTINUES = 2,    // continues the group before
    PARAGROUP_IMAGE = 3,
    PARAGROUP_HEADING = 4,
    PARAGROUP_CAPTION = 6,
};

// A group as the results hold it, in reading order.
struct ParaGroupResult {
    std::vector<int> ids;       // an image group's images, then each glyph object once
    QEVRect box;
    const FontStyle* pChineseFont = nullptr;
    const FontStyle* pLatinFont = nullptr;
    int nKind = 0;
    int nPlacement = 9;
};

// A footnote: its glyph objects, each once, and its box.
struct FootnoteRecord {
    std::vector<int> ids;
    QEVRect box;
};

// The pair weights of the caption matching: rows are the image groups,
// columns the caption groups (neither owned).
class CImageCaptionMatcher : public CWeightCalculator {
public:
    CImageCaptionMatcher(const std::vector<ParaGroup*>* pItems, const std::vector<ParaGroup*>* pCaptions)
        : m_pItems(pItems), m_pCaptions(pCaptions) {}

    // The distance between the centres of image group i and caption j,
    // truncated; 2147483647 for a pair outside the two lists.
    int GetWeight(int i, int j) override;

private:
    const std::vector<ParaGroup*>* m_pItems;
    const std::vector<ParaGroup*>* m_pCaptions;
};

class CQEVParaAnalyzer {
public:
    // Filters of the physical view, over a region.
    class CQEVRegionStrategy : public IQEVContentUnaryStrategy {
    public:
        void SetRegionRect(const QEVRect& region) { m_region = region; }

    protected:
        QEVRect m_region;
    };
    // A component whose box lies inside the region (1e-5 slack per edge).
    class CQEVGlyphContentUnaryStrategy : public CQEVRegionStrategy {
    public:
        bool Accept(IQEVPhyComponent* pComponent) override;
    };
    // A component more than half of whose area lies inside the region.
    class CQEVImageContentUnaryStrategy : public CQEVRegionStrategy {
    public:
        bool Accept(IQEVPhyComponent* pComponent) override;
    };

    // Relations of the physical view, with a tolerance on each axis.
    class CQEVToleranceStrategy : public IQEVContentBinaryStrategy {
    public:
        void SetYTolerance(double d) { m_dYTolerance = d; }
        void SetXTolerance(double d) { m_dXTolerance = d; }

    protected:
        double m_dYTolerance = 0.0;
        double m_dXTolerance = 0.0;
    };
    // Glyphs that touch: overlapping across and close along (clip boxes),
    // on either axis.
    class CQevGroupContentBinaryStragegy : public CQEVToleranceStrategy {
    public:
        bool Join(IQEVPhyComponent* a, IQEVPhyComponent* b) override;
    };
    // Glyphs of one line: a candidate at most two glyphs later in the
    // reading sequence than a member (any earlier one passes), on its
    // baseline or touching it across (OnOneLine, analysis/LineRelation.h),
    // close along.
    class CQEVLineContentBinaryStrategy : public CQEVToleranceStrategy {
    public:
        bool Join(IQEVPhyComponent* a, IQEVPhyComponent* b) override;
    };
    // Lines of one block: starts aligned, close across.
    class CQEVBlockContentBinaryStrategy : public CQEVToleranceStrategy {
    public:
        bool Join(IQEVPhyComponent* a, IQEVPhyComponent* b) override;
    };
    // Glyphs of one footnote line: touching or overlapping across.
    class CQEVFootNoteLineContentBinaryStrategy : public IQEVContentBinaryStrategy {
    public:
        bool Join(IQEVPhyComponent* a, IQEVPhyComponent* b) override;
    };

    // Neither analyzer is owned; both must outlive this one.
    CQEVParaAnalyzer(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage,
                     const CQEVNewParaParams& params = CQEVNewParaParams());
    CQEVParaAnalyzer(const CQEVParaAnalyzer&) = delete;
    CQEVParaAnalyzer& operator=(const CQEVParaAnalyzer&) = delete;

    // Analyses one page (1-based) and keeps its results: 0, also when the
    // page has results already; 1 when the page yields no group (its
    // footnotes, if any, are kept); 4 when memory runs out, the results then
    // unchanged; or the code of the type-page or main-font analysis, or of
    // loading the page.
    int AnalyzePage(int nPage, IQEVProgress* pProgress);

    // The page's groups (footnotes) in reading order; false when it has
    // none. The records stay valid until Clear.
    bool GetGroupIds(int nPage, std::vector<const ParaGroupResult*>* pResults) const;
    bool GetGroupIds2(int nPage, std::vector<const FootnoteRecord*>* pRecords) const;

    // Drops every page's results.
    void Clear();

private:
    // The entries of CQEVNewParaParams this analyzer reads, by index. Page
    // size is the page main font's size (second: its second metric), doc
    // size the document main font's.
    enum Entry {
        kLineYTolerance = 0,        // glyphs of a line: baselines this far apart (page second)
        kLineXTolerance = 1,        // ... and gaps along below this (page size)
        kBlockXTolerance = 3,       // lines of a block: starts this far apart (page size)
        kFootnoteDepth = 4,         // a footnote block ends this close to the type page's bottom (doc second)
        kOverrun = 6,               // a line starting this far into the block ... (doc size)
        kSizeTolerance = 7,         // same font: sizes this close (page units)
        kGroupEndOverrun = 9,       // a line reaching this far past the group's end starts a new one (doc size)
        kShortLine = 10,            // a last line ending this far before the group's end is short (doc size)
        kOutdent = 11,              // a line may start this far before the group's start (doc size)
        kIndent = 12,               // ... or this far after it (doc size)
        kFirstLineIndent = 14,      // a first line starting this far in is indented (doc size)
        kBlockYTolerance = 15,      // lines of a block: gaps across below this (line height)
        kImageShrink = 16,          // image boxes scaled about their centres before ordering
        kImageGrow = 17,            // ... and after it
        kCaptionArea = 18,          // a caption is smaller than this (squared page size)
        kHeadingSize = 19,          // a heading's style is larger than this (doc size)
        kParagraphGap = 20,         // lines of a paragraph: gaps across below this (line height)
        kFootnoteImageGap = 21,     // no footnote this close to an image (doc size)
        kTouchTolerance = 22,       // glyphs touch across gaps below this (page size)
        kLabelGlyphs = 23,          // a label has fewer glyphs than this
        kLabelCount = 25,           // labels go only when at least this many were found
        kLabelGap = 27,             // a label lies this close to an image (page size)
        kImageMergeGap = 28,        // stacked images this close merge (page units)
        kImageRoom = 29,            // free room below this is "close" for placement (page size)
        kOrderBinSize = 30,         // bin of the reading-order projection (page units)
    };

    using Groups = std::vector<ParaGroup*>;
    using Root = std::unique_ptr<CQEVPhyComposite>;

    int AnalyzeNewPage(int nPage, IQEVProgress* pProgress);
    ParaGroup* NewGroup();
    double Entry(int nIndex) const { return m_params.m_dValues[nIndex]; }
    double PageSize() const;
    double DocSize() const;
    double DocSecond() const;

    // Lines and blocks (ParaAnalyzer.cpp).
    int GroupImages(int nPage, Groups* pImages);
    int BuildLinesAndBlocks(int nPage, Root* pRoot, Groups* pImages);
    void GroupComponents(CQEVPhyComposite* pRoot, const Groups& images);
    bool SpansPage(const ParaGroup& group) const;
    void MeasureLineHeight(CQEVPhyComposite* pRoot);

    // Footnotes, paragraph groups, captions and order (ParaGroups.cpp).
    void FindFootnote(CQEVPhyComposite* pRoot, std::vector<FootnoteRecord>* pRecords, const Groups& images);
    bool IsFootnoteBlock(CQEVPhyComposite* pBlock, const Groups& images);
    void BuildFootnoteRecords(CQEVPhyComposite* pBlock, std::vector<FootnoteRecord>* pRecords);
    void BuildParagraphGroups(CQEVPhyComposite* pRoot, Groups* pGroups);
    void BuildLineRecords(CQEVPhyComposite* pBlock, std::list<ParaLine>* pLines);
    void GroupLineRecords(const QEVRect& blockBox, std::list<ParaLine>* pLines, Groups* pGroups);
    bool ContinuesParagraph(const QEVRect& blockBox, const ParaLine& line, const ParaGroup& group) const;
    void ClassifyGroups(Groups* pGroups, const Groups& images) const;
    bool IsCaptionGroup(const ParaGroup& group, const Groups& images) const;
    bool IsHeadingGroup(const ParaGroup& group) const;
    void SetImagePlacement(const Groups& groups, const Groups& images) const;
    int MatchImageCaptions(const Groups& images, Groups* pGroups);
    void ScaleImageBoxes(const Groups& groups, int nMode) const;
    void OrderGroups(Groups* pGroups, int nAxis) const;
    static void BuildGroupResults(const Groups& ordered, std::vector<ParaGroupResult>* pResults);

    CQEVMainFontAnalyzer* m_pMainFont;
    CQEVTypePageAnalyzer* m_pTypePage;
    CQEVNewParaParams m_params;
    std::map<int, std::vector<ParaGroupResult>> m_groupResults;
    std::map<int, std::vector<FootnoteRecord>> m_footnoteResults;

    // The page in work.
    double m_dLineHeight;               // its most frequent line height
    QEVRect m_region;                   // its type-page box
    QEVRect m_pageBox;
    const FontStyle* m_pPageMainFont;   // its most used style
    std::deque<ParaGroup> m_groups;     // every group made for it; the step lists point here
};

// The most used style of the group's non-Latin (nMode 0) or Latin (1)
// glyphs, the lowest style id on equal counts; null when there is none, and
// for any other mode.
const FontStyle* GetGroupFont(const ParaGroup& group, int nMode);

#endif
