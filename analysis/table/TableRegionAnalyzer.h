// Table regions: the rulings of a page and the text near them made into
// table objects.
//
// The idea: a table almost always comes with rules. Where horizontal and
// vertical rules cross, the rules span the table; where only rules along
// the text direction stand by column-structured text, the text's columns
// span it:
//
//     ===============================      a ruling along the text close to
//     Name     Size    Face                a block (within 2 page main font
//     -------------------------------      sizes) is kept; a vertical ruling
//     Title    12      Bold                crossing a kept one makes a ruled
//     Body     10      Roman               box: the horizontal ruling's width
//     ===============================      and the tallest crossing one's
//                                          height
//     Without a crossing ruling the column chains (LineGrid.h) that overlap
//     across are merged into bands; a band of at least two columns (its
//     projection along the text has two runs) with more than 2.5 lines per
//     row over two rows or more is a table box.
//
// Steps of AnalyzePage, once per page (PAGESTATUS_TABLE):
//   1. A page with five or more table-of-contents entries has no tables:
//      return without the bit (the check repeats on every call).
//   2. The type-page box, the page main font, the prepared text and the
//      path lines (the analyzer's own path analyzer), as needed.
//   3. The candidate blocks: the Body's lines chained into columns
//      (BuildLineGrid). No block: return without the bit.
//   4. Drop blocks that are running text or too large (FilterCandidateBlocks).
//   5. Collect the rulings on the type page and keep those along the text
//      that stand close to a block (CollectRulings); ruled boxes from
//      crossing rulings (FindRuledTables), else boxes of column-structured
//      text (SplitByProjection).
//   6. Merge overlapping boxes and drop those narrower than 0.3 of the page
//      (MergeTableBoxes); make the table objects (TableObjects.h).
// Every vertical page does the same with the axes exchanged, except that
// rulings there must overlap to cross (touching is not enough).
//
// Measures: the page main font's size (its second metric on vertical
// pages) for the bands and the projection bins, the document's main font
// for the gap between bands; a page main font that is not finite and
// positive gives no projection, and without a document main font bands do
// not merge. Parameters: CQEVTableRegionParams (entries 11, 15 and 16).
#ifndef KOB_ANALYSIS_TABLE_TABLEREGIONANALYZER_H
#define KOB_ANALYSIS_TABLE_TABLEREGIONANALYZER_H

#include <vector>

#include "QEVTypes.h"
#include "analysis/AnalysisParams.h"
#include "analysis/table/LineGrid.h"

class CQEVDecoAnalyzer;
class CQEVMainFontAnalyzer;
class CQEVPageModel;
class CQEVPathAnalyzer;
class CQEVProxyPage;
class CQEVTypePageAnalyzer;

class CQEVTableRegionAnalyzer {
public:
    // A ruling: a path line with its normalised box.
    struct Ruling {
        PageObj obj;
        QEVRect box;
    };

    CQEVTableRegionAnalyzer();
    ~CQEVTableRegionAnalyzer();
    CQEVTableRegionAnalyzer(const CQEVTableRegionAnalyzer&) = delete;
    CQEVTableRegionAnalyzer& operator=(const CQEVTableRegionAnalyzer&) = delete;

    void SetMainFontAnalyzer(CQEVMainFontAnalyzer* pAnalyzer) { m_pMainFont = pAnalyzer; }
    // Both are passed on to the own path analyzer.
    void SetTypePageAnalyzer(CQEVTypePageAnalyzer* pAnalyzer);
    void SetDecoAnalyzer(CQEVDecoAnalyzer* pAnalyzer);

    // Finds the table regions of the page (1-based) and makes them table
    // objects: 0; the code of loading the page (QEV_E_NODOCUMENT without
    // one), of its type-page box, its main font or its path analysis (before
    // any table work); 1 when the page has no Body (nothing changes); 4 when
    // memory runs out (before the tables nothing changes and the page keeps
    // no bit; a table being made is undone first, and once the first
    // table was begun the page gets its bit all the same, so that no second
    // pass takes objects out of the tables already made).
    int AnalyzePage(int nPage);

    // The boxes the last AnalyzePage found, after merging: the boxes the
    // table objects were made from.
    const std::vector<QEVRect>& GetTableBoxes() const { return m_tableBoxes; }

    bool IsHorizontal() const { return m_nOrientation == 0 || m_nOrientation == 1; }
    bool IsVertical() const { return m_nOrientation == 2 || m_nOrientation == 3; }

private:
    // The steps before the table objects throw std::bad_alloc, which
    // AnalyzePage answers with 4 while the tree is still as it was.
    int AnalyzeLoadedPage(CQEVPageModel* pModel, int nPage);
    // 0, or 4 with no block when memory runs out.
    int BuildLineGrid(int nBody, std::vector<CandidateBlock>* pBlocks);
    void MeasureBodyLineWidth(const std::vector<GridLine>& lines);
    void FilterCandidateBlocks(std::vector<CandidateBlock>* pBlocks) const;
    void CollectRulings(int nBody, const std::vector<CandidateBlock>& blocks, std::vector<Ruling>* pH,
                        std::vector<Ruling>* pV) const;
    bool IsRulingOnTypePage(const QEVRect& box) const;
    void FindRuledTables(std::vector<Ruling> h, std::vector<Ruling> v);
    void SplitByProjection(std::vector<CandidateBlock>* pBlocks);
    void FilterBlocksByColumns(std::vector<CandidateBlock>* pBlocks, int nAxis) const;
    int CountCuts(const CandidateBlock& block, int nAxis) const;
    void MergeTableBoxes();

    // The font size the page measures with: the size, or on a vertical page
    // the second metric; NaN for no style, so that every comparison fails.
    double SizeOf(const FontStyle* pStyle) const;
    // The extent along the text direction: the width, on a vertical page
    // the height.
    double Along(const QEVRect& r) const;

    CQEVProxyPage* m_pPage;
    CQEVPageModel* m_pModel;            // while a pass runs
    int m_nOrientation;
    CQEVMainFontAnalyzer* m_pMainFont;
    CQEVTypePageAnalyzer* m_pTypePage;
    QEVRect m_typePageBox;
    const FontStyle* m_pPageMainFont;
    QEVRect m_pageBox;
    CQEVTableRegionParams m_params;
    double m_dBodyLineWidth;
    std::vector<QEVRect> m_tableBoxes;
    CQEVPathAnalyzer* m_pPathAnalyzer;  // owned; null when it could not be made
};

#endif
