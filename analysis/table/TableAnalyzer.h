// Table grids: the boxes of a page's tables, from its rulings and from
// columns of aligned text cells.
//
// A table shows itself in two ways. Ruled, its horizontal and vertical rules
// cross and frame it; unruled, its text falls into cells (runs of glyphs
// with wide gaps between them) that stand in columns, one cell under the
// other, line after line, in a font that is not the body text's:
//
//     Table 2 Results                  caption line (table caption pattern)
//     +----------+--------+--------+   rulings: a frame is one vertical
//     | Sample   | 12.5   | 0.31   |   ruling with the widest horizontal
//     +----------+--------+--------+   that crosses it
//     | Control  | 11.9   | 0.28   |
//     +----------+--------+--------+
//
//     Sample     12.5     0.31         unruled: cells joined down the
//     Control    11.9     0.28         columns into blocks, the blocks of
//     Mean       12.2     0.30         one band merged into one table
//
// Steps of a page (AnalyzePage):
//   1. Cells: the glyphs inside the type box grouped into lines (baselines
//      within the line factor) and each line into cells (gaps below the
//      piece factor); the cell width that the page main font's cells share
//      most is the main width, the width of a line of body text. Lines
//      that start like a table caption are kept as caption lines.
//   2. Rulings: the page's path segments, collinear ones merged, short ones
//      and ones outside the type box dropped (TableRulings.h); each
//      vertical ruling that horizontal ones cross frames a grid box.
//   3. Blocks: each cell that no block holds yet starts one and draws in
//      the cell below it when exactly one cell of each line overlaps the
//      other across and both are in one font; and so on down the lines.
//   4. Selection: blocks in a font larger than the page main font, and
//      blocks of body text (the main width in the page main font), go;
//      blocks of one band merge. A grid box (widened by half the page main
//      size) that some block touches is a table. Without any, and only on
//      a page with a caption line, blocks of several lines with more cells
//      than lines x the cell ratio are tables, neighbours merged when
//      closer than the block gap. Tables narrower or lower than the
//      minimum width and height go.
//   5. Captions: the caption lines are paired with the tables by the least
//      sum of distances from a caption's centre line to a table's nearer
//      edge, and each table widened by its caption.
//
// Lengths are factors of a font size (the document main font's, or the page
// main font's where said) or page units; the settings block names them.
// Without a document main font, or on a page without characters, there are
// no cells and so no tables.
//
// The core keeps a slot for this analyzer but creates none: it is a
// component, made by whoever wants table boxes, with the main-font and
// type-page analyzers it reads. The page's content tree is not changed.
#ifndef KOB_ANALYSIS_TABLE_TABLEANALYZER_H
#define KOB_ANALYSIS_TABLE_TABLEANALYZER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QEVTypes.h"
#include "algo/AssignmentSolver.h"
#include "analysis/text/ParaAnalyzer.h"
#include "model/PhyComponent.h"
#include "store/PhyPage.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;

struct CQEVTableGridSettings {
    double m_dLineFactor = 0.5;             // glyphs of a line: baselines this close (document main size)
    double m_dPieceFactor = 1.0;            // glyphs of a cell: clip boxes less than this apart (document main size)
    double m_dCrossingTolerance = 2.0;      // a vertical and a horizontal ruling cross within this (page units)
    double m_dRulingOffsetTolerance = 1.0;  // collinear rulings merge when at most this far apart across (page units)
    double m_dRulingGapTolerance = 2.0;     // ... and their spans less than this apart along (page units)
    double m_dMergeWeight = 0.5;            // a merged ruling lies at (a + b) x this: 0.5 is the mean
    double m_dCellRatio = 1.5;              // an unruled table has more cells than lines x this
    double m_dMinWidthFactor = 0.2;         // a table is at least this share of the type box wide
    double m_dMinHeightFactor = 2.0;        // ... and at least this tall (page main size)
    double m_dBlockGapFactor = 2.0;         // neighbouring unruled tables closer than this merge (document main size)
    double m_dWidthTolerance = 1.0;         // a block this close to the main width is body text (page units)
    double m_dMinRulingLength = 10.0;       // shorter rulings are no rulings (page units)
};

// One glyph of a cell.
struct TableGlyphEntry {
    int nObjIndex;              // of the glyph's stored record
    uint16_t nCode;             // the record's wcUnicode
    const FontStyle* pFont;
};

// One run of glyphs of a line.
struct TableCell {
    QEVRect box;
    const FontStyle* pFont = nullptr;       // its most used style
    std::wstring strText;
    bool bTaken = false;                    // a block holds it
    std::vector<TableGlyphEntry> glyphs;    // in grouping order
};

// One text line: its cells left to right as the grouping found them. A line
// owns its cells.
struct TableLine {
    std::vector<std::unique_ptr<TableCell> > cells;
    QEVRect box;
    const FontStyle* pFont = nullptr;
    std::wstring strText;
    bool bCounted = false;      // some block has counted it among its lines
};

// A candidate table: cells of several lines in columns. The cells belong to
// their lines.
struct TableBlock {
    int nLineCount = 0;
    std::vector<TableCell*> cells;
    QEVRect box;
    const FontStyle* pFont = nullptr;       // the most used style of its glyphs
};

// Filters and relations of the physical view. The glyphs inside the type
// box:
typedef CQEVInBoxContentUnaryStrategy CQEVTableGlyphContentUnaryStrategy;
// Every path.
class CQEVTablePathContentUnaryStrategy : public IQEVContentUnaryStrategy {
public:
    bool Accept(IQEVPhyComponent*) override { return true; }
};
// Glyphs of one line (OnOneLine, analysis/LineRelation.h).
class CQEVTableLineContentBinaryStrategy : public IQEVContentBinaryStrategy {
public:
    explicit CQEVTableLineContentBinaryStrategy(double dTolerance) : m_dTolerance(dTolerance) {}
    bool Join(IQEVPhyComponent* pCandidate, IQEVPhyComponent* pMember) override;

private:
    double m_dTolerance;
};
// Glyphs of one cell: of one line and less than the x tolerance apart along
// it (clip boxes), the relation that cuts the paragraph groups' lines.
class CQEVTablePieceContentBinaryStrategy : public CQEVParaAnalyzer::CQEVLineContentBinaryStrategy {
public:
    CQEVTablePieceContentBinaryStrategy(double dYTolerance, double dXTolerance)
    {
        SetYTolerance(dYTolerance);
        SetXTolerance(dXTolerance);
    }
};

// The pair weights of the caption matching: rows are the caption lines,
// columns the table boxes (neither owned).
class CTableCaptionMatcher : public CWeightCalculator {
public:
    CTableCaptionMatcher(const std::vector<TableLine*>* pCaptions, const std::vector<QEVRect>* pTables)
        : m_pCaptions(pCaptions), m_pTables(pTables) {}

    // The distance from the vertical centre of caption i's box to the
    // nearer of table j's top and bottom (the top on a tie), truncated;
    // 2147483647 for a pair outside the two lists.
    int GetWeight(int i, int j) override;

private:
    const std::vector<TableLine*>* m_pCaptions;
    const std::vector<QEVRect>* m_pTables;
};

class CQEVTableAnalyzer {
public:
    // Neither analyzer is owned; both must outlive this one.
    CQEVTableAnalyzer(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage,
                      const CQEVTableGridSettings& settings = CQEVTableGridSettings());
    CQEVTableAnalyzer(const CQEVTableAnalyzer&) = delete;
    CQEVTableAnalyzer& operator=(const CQEVTableAnalyzer&) = delete;

    // Finds the tables of one page (1-based), replacing the results of the
    // page analysed before: 0, also for a page without tables; the code of
    // the type-page or main-font analysis, or of loading the page; 4 when
    // memory runs out; 1 without analyzers. On failure there are no results.
    int AnalyzePage(int nPage);

    // The table boxes of the page analysed last; false when that is
    // another page or it has none.
    bool GetPageResult(int nPage, std::vector<QEVRect>* pOut) const;
    // Drops the results, rulings and grid boxes.
    void Clear();

    // What the last AnalyzePage worked with: the page's rulings after
    // merging and its grid boxes, widened when tables were selected.
    const std::vector<QEVSegment>& GetRulings() const { return m_rulings; }
    const std::vector<QEVRect>& GetGridBoxes() const { return m_gridBoxes; }
    const CQEVTableGridSettings& GetSettings() const { return m_settings; }

private:
    using Lines = std::vector<std::unique_ptr<TableLine> >;
    using Blocks = std::vector<std::unique_ptr<TableBlock> >;

    int RunSteps(int nPage, Lines* pLines, Blocks* pBlocks);

    // Cells and rulings.
    int CollectCells(int nPage, Lines* pLines);
    std::unique_ptr<TableCell> MakeCell(CQEVPhyComposite* pPiece) const;
    int CollectRulings(int nPage, std::vector<QEVSegment>* pRulings);

    // Blocks.
    static void BuildBlocks(const Lines& lines, Blocks* pBlocks);
    static void ExtendBlock(const Lines& lines, size_t nLine, TableCell* pCell, TableBlock* pBlock);
    static bool CanJoinCells(const TableCell& a, const TableLine& lineA, const TableCell& b, const TableLine& lineB);
    static const FontStyle* GetBlockFont(const TableBlock& block);
    static void MergeBlockInto(TableBlock* pInto, const TableBlock& from);

    // Selection and captions.
    void SelectTables(Blocks* pBlocks);
    bool IsBodyTextBlock(const TableBlock& block) const;
    void SelectGridTables(const Blocks& blocks);
    void MergeNeighbourBlocks(Blocks* pBlocks) const;
    static int MatchCaptions(const std::vector<TableLine*>& captions, std::vector<QEVRect>* pResults);

    double DocSize() const;
    double PageSize() const;

    CQEVMainFontAnalyzer* m_pMainFont;
    CQEVTypePageAnalyzer* m_pTypePage;
    QEVRect m_typeBox;
    CQEVTableGridSettings m_settings;
    std::vector<QEVRect> m_results;
    std::vector<QEVSegment> m_rulings;
    std::vector<QEVRect> m_gridBoxes;

    // The page in work.
    const FontStyle* m_pPageMainFont;   // its most used style; null without cells
    double m_dMainWidth;                // the cell width of its body text
    int m_nPage;                        // 0 before the first page
    std::vector<TableLine*> m_captionLines;     // lines that start like a table caption
};

#endif
