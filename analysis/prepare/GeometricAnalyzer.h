// Whitespace cover and connected regions of a page's characters.
//
// The analyzer splits a page's characters into connected text regions in
// three passes, run by Analyze after LoadPage has taken the characters out
// of the page tree:
//
//   1. FindWhitespace (analysis/WhitespaceCover.cpp): covers the empty space
//      between the characters with large obstacle-free rectangles, found by
//      a best-first search.
//   2. BuildGrid (analysis/GridRegions.cpp): the edges of those rectangles
//      cut the glyph bounds into a grid; cells under whitespace are walls,
//      the other cells form 4-connected components, and every character
//      joins the component under its box centre. Each component becomes a
//      CONTENT_CC node under the page root holding its characters.
//   3. PostProcessRects (analysis/GridRegions.cpp): a second whitespace
//      search, with characters and paths as obstacles and fixed minimum
//      sizes, keeps the tall, narrow gaps as the page's region rectangles.
//
// The page store runs it once per page preparation: Reset, LoadPage,
// SetTolerances, Analyze. The regions exist only during preparation: the
// text-line builder builds lines inside them and then dissolves them.
#ifndef KOB_ANALYSIS_PREPARE_GEOMETRICANALYZER_H
#define KOB_ANALYSIS_PREPARE_GEOMETRICANALYZER_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "QEVTypes.h"

class CQEVPageModel;
class CDisjointSet;

// Thresholds of the whitespace searches.
struct CQEVWhitespaceParams {
    // Whitespace cover.
    double m_dTallGapFactor = 1.4;      // a tall gap must be wider than this many widths of its side glyphs
    double m_dWideGapFactor = 1.6;      // a wide gap must be taller than this many widths of its top/bottom glyphs
    double m_dMinUncovered = 0.2;       // share of a candidate's area that earlier rectangles must leave uncovered
    bool m_bDropDuplicates = true;      // skip a candidate whose box and side widths were queued before (same result, less work)
    bool m_bSkipHopeless = true;        // skip a candidate that holds no empty box large enough to pass as a gap (same result, less work)
    // Region rectangles.
    double m_dRegionMinWidth = 8.0;     // page units
    double m_dRegionMinHeight = 0.5;    // fraction of the glyph bounds' height
    double m_dRegionCoverage = 0.4;     // a result may be covered by earlier ones up to this share of its area
    double m_dRegionAspect = 3.0;       // a region rectangle is more than this many times as tall as wide
    // Set by the page store per page.
    double m_dXTolerance = 0.0;         // page units; the page store uses 0.2 x the page width
    double m_dYTolerance = 0.0;         // page units; the page store uses 0.08 x the page height
    // Search budgets. Both searches run until their queue is empty; on real
    // pages that takes a dozen candidates and a few hundred obstacle and
    // cover tests per glyph, and the cover finds a few dozen rectangles. A
    // hostile layout (a staircase of glyphs across a huge page) makes the
    // candidates explode, and hundreds of overlapping rectangles cut the
    // grid into tens of thousands of regions. A search that reaches its
    // budget stops and keeps the rectangles found so far (the largest come
    // first).
    double m_dMaxCandidatesPerObstacle = 64.0;        // cover candidates queued, per (glyph + 64)
    double m_dMaxTestsPerObstacle = 2048.0;           // cover tests, per (glyph + 64)
    size_t m_nMaxWhitespace = 128;                    // rectangles of the cover
    double m_dRegionMaxCandidatesPerObstacle = 16.0;  // region candidates queued, per (obstacle + 64)
    double m_dRegionMaxTestsPerObstacle = 256.0;      // region tests, per (obstacle + 64)
};

// What one whitespace search may spend before it stops.
struct CQEVSearchBudget {
    uint64_t nCandidates;   // candidates queued
    uint64_t nTests;        // obstacles tested against candidates, and rectangles against results
};

// dCandidatesPerObstacle and dTestsPerObstacle times (nObstacles + 64).
CQEVSearchBudget MakeSearchBudget(double dCandidatesPerObstacle, double dTestsPerObstacle,
                                  size_t nObstacles);

// The cell grid of the region pass: cols x rows cells, row by row; -1 marks
// a whitespace cell, other values are component labels.
class CIntGrid {
public:
    void Init(uint32_t nCols, uint32_t nRows);
    void Set(uint32_t x, uint32_t y, int nValue) { m_cells[static_cast<size_t>(m_nCols) * y + x] = nValue; }
    int Get(uint32_t x, uint32_t y) const { return m_cells[static_cast<size_t>(m_nCols) * y + x]; }
    uint32_t GetCols() const { return m_nCols; }
    uint32_t GetRows() const { return m_nRows; }

private:
    uint32_t m_nCols = 0;
    uint32_t m_nRows = 0;
    std::vector<int> m_cells;
};

class CQEVGeometricAnalyzer {
public:
    // One character of the page being prepared; the glyph index is the
    // position in the walk that found it.
    struct Glyph {
        int nHandle;
        const QEVRect* pBox;    // the character's own (effective) box
    };

    // Side obstacles of a cover candidate, in this order.
    enum { SIDE_TOP = 0, SIDE_LEFT = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

    CQEVGeometricAnalyzer();
    virtual ~CQEVGeometricAnalyzer();
    CQEVGeometricAnalyzer(const CQEVGeometricAnalyzer&) = delete;
    CQEVGeometricAnalyzer& operator=(const CQEVGeometricAnalyzer&) = delete;

    // Forgets the last page: empty bounds, no glyphs, no rectangles.
    void Reset();
    // Takes the page's characters: remembers the page, collects every
    // character under the root and detaches it from the tree. The load code
    // when the page cannot be loaded, 2 for a page outside the document, 4
    // when memory runs out.
    int LoadPage(int nPage);
    // Takes glyph boxes that belong to no page (for tests): bounds and means
    // as LoadPage makes them, handles 0. The boxes must outlive the analysis;
    // FindWhitespace then stores nothing in a page.
    void LoadBoxes(const QEVRect* pBoxes, size_t nBoxes);
    void SetTolerances(double dXTolerance, double dYTolerance)
    {
        m_params.m_dXTolerance = dXTolerance;
        m_params.m_dYTolerance = dYTolerance;
    }
    // The tolerances the page store prepares a page with: a fifth of the
    // page box's width across and 8 % of its height up.
    void SetPageTolerances(const QEVRect& pageBox)
    {
        SetTolerances(std::fabs(pageBox.right - pageBox.left) * 0.2, std::fabs(pageBox.top - pageBox.bottom) * 0.08);
    }
    // FindWhitespace, BuildGrid, PostProcessRects; the first non-zero code
    // stops the sequence.
    int Analyze();

    // The passes (public for tests).
    int FindWhitespace();
    int BuildGrid();
    int PostProcessRects();

    // Is the box of a cover sub-region with these side obstacles a
    // whitespace candidate? (See WhitespaceCover.cpp.)
    bool AcceptRegion(const QEVRect& box, const QEVRect* const pSides[4]) const;
    // Does the whitespace found so far leave less than a fifth of the box
    // uncovered? The tests it makes are added to *pTests, when given, and it
    // stops (answering false) once they pass nMaxTests.
    bool IsMostlyCovered(const QEVRect& box, uint64_t* pTests = nullptr,
                         uint64_t nMaxTests = UINT64_MAX) const;

    // Results and state, for the page store and tests.
    const QEVRect& GetGlyphBounds() const { return m_glyphBounds; }
    double GetMeanGlyphWidth() const { return m_dMeanGlyphWidth; }
    double GetMeanGlyphHeight() const { return m_dMeanGlyphHeight; }
    const std::vector<Glyph>& GetGlyphs() const { return m_glyphs; }
    const std::vector<QEVRect>& GetWhitespaceRects() const { return m_whitespace; }
    const std::vector<std::vector<uint32_t>>& GetRegions() const { return m_regions; }
    const CIntGrid* GetGrid() const { return m_pGrid.get(); }
    CQEVWhitespaceParams& Params() { return m_params; }
    // Cover candidates made (queued), dropped as duplicates and skipped as
    // hopeless by the last FindWhitespace.
    size_t GetCandidatesQueued() const { return m_nCandidatesQueued; }
    size_t GetDuplicatesDropped() const { return m_nDuplicatesDropped; }
    size_t GetHopelessSkipped() const { return m_nHopelessSkipped; }

private:
    // Glyph bounds and mean glyph size from the glyphs taken.
    void MeasureGlyphs();
    // Labels the non-wall cells of the grid with 4-connected component
    // labels; *pLabels receives the number of labels handed out.
    void LabelCells(CDisjointSet* pSet, int* pLabels);

    QEVRect m_glyphBounds;
    double m_dMeanGlyphWidth;
    double m_dMeanGlyphHeight;
    std::vector<Glyph> m_glyphs;
    std::vector<QEVRect> m_whitespace;              // in the order they were accepted
    std::vector<std::vector<uint32_t>> m_regions;   // glyph indices per region
    std::unique_ptr<CIntGrid> m_pGrid;
    CQEVPageModel* m_pPage;                         // not owned
    CQEVWhitespaceParams m_params;
    size_t m_nCandidatesQueued;
    size_t m_nDuplicatesDropped;
    size_t m_nHopelessSkipped;
};

// The area of the box that the covering rectangles leave uncovered, cutting
// it piece by piece and ignoring parts not wider than dMinPartWidth or not
// taller than dMinPartHeight (both strict). Each piece met by a rectangle
// and each rectangle counts one test in *pTests, when given; once they pass
// nMaxTests the cutting stops and the pieces left count as uncovered (an
// upper bound).
double UncoveredArea(const QEVRect& box, const std::vector<QEVRect>& cover, double dMinPartWidth,
                     double dMinPartHeight, uint64_t* pTests = nullptr,
                     uint64_t nMaxTests = UINT64_MAX);

// The whitespace search of the region-rectangle pass: obstacle-free
// rectangles inside the bounds, at least dMinWidth wide and dMinHeight
// tall, each covered by the earlier ones for at most dCoverage of its area,
// in the order found. Obstacles are boxes (left <= right, bottom <= top).
// False when the search stopped at its budget.
bool FindWhitespaceRects(const QEVRect& bounds, const std::vector<const QEVRect*>& obstacles,
                         double dMinWidth, double dMinHeight, double dCoverage,
                         const CQEVSearchBudget& budget, std::vector<QEVRect>* pResults);

// The obstacle test of that search: the obstacle overlaps the region on
// both axes, or lies inside it as a zero-thickness rule (not on its edge).
bool IntersectsObstacle(const QEVRect* pObstacle, const QEVRect* pRegion);

#endif
