// Glyph centres in a uniform grid, for the whitespace cover's two
// questions about a box: which glyphs overlap it, and which of them has its
// centre nearest the box's centre?
//
// The idea: every glyph that can overlap anything (left < right and
// bottom < top) is put in the cell under its centre; cells are about a
// glyph in size. A glyph overlapping a box has its centre within the box
// grown by the largest half extent of the glyphs, so only those cells can
// hold one. The nearest centre is searched in rings of cells around the
// box's centre, and the search stops once everything outside the rings is
// farther away than the best glyph found:
//
//     +---+---+---+---+---+
//     |   | 2 | 2 | 2 |   |      ring 0: the centre's cell; ring 1 around
//     +---+---+---+---+---+      it, and so on, clipped to the cells that
//     |   | 2 | 1 | 2 |   |      can hold an overlapping glyph. After a
//     +---+---+-c-+---+---+      ring, every centre not yet seen lies
//     |   | 2 | 1 | 2 |   |      beyond its outer edges: when the nearest
//     +---+---+---+---+---+      of those edges is farther than the best
//                                glyph, the best glyph is the answer.
//
// Glyphs much larger than a cell stay in a short list that every question
// reads in full, so that one huge box does not widen every search.
//
// The entries are stored twice, row by row and column by column, so that
// each side of a ring (a run of cells along a row or down a column) is one
// stretch of memory read in one loop rather than cell by cell. The cost a
// question reports is still one per cell and one per glyph looked at.
//
// Exactness: the answers are those of a walk over all glyphs in index order
// with the cover's own tests (the same overlap expressions and the same
// squared distance), ties going to the lowest index. The grid is refused
// (Build returns false) where it cannot promise that: a glyph whose centre
// is not a finite number, or coordinates so large against the cells that
// rounding would blur their edges.
#ifndef KOB_ANALYSIS_PREPARE_GLYPHCENTREGRID_H
#define KOB_ANALYSIS_PREPARE_GLYPHCENTREGRID_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QEVTypes.h"

// A glyph box with its centre ((left + right) / 2, (top + bottom) / 2).
struct CoverGlyph {
    QEVRect box;
    double cx;
    double cy;
};

// The obstacle test of the cover: the glyph overlaps the box strictly on
// both axes (HorizontalGap < 0 and VerticalGap < 0).
inline bool OverlapsStrictly(const QEVRect& r, const QEVRect& box)
{
    const double dLeft = box.left > r.left ? box.left : r.left;
    const double dRight = box.right < r.right ? box.right : r.right;
    const double dBottom = box.bottom > r.bottom ? box.bottom : r.bottom;
    const double dTop = box.top < r.top ? box.top : r.top;
    return (dLeft - dRight < 0) & (dBottom - dTop < 0);
}

class CGlyphCentreGrid {
public:
    // Sorts the glyphs into cells. False when the grid cannot answer
    // exactly for these glyphs (see above); it then answers nothing. The
    // glyphs must stay in place while the grid is used.
    bool Build(const std::vector<CoverGlyph>& glyphs);

    // Among the glyphs overlapping the box strictly, the one whose centre
    // is nearest the box's centre (squared distance), the lowest index on
    // equal distances; -1 when none overlaps. Both questions add the cells
    // and glyphs they looked at to *pCost, when given, so that a search
    // can keep to its budget.
    int Pivot(const QEVRect& box, uint64_t* pCost = nullptr) const;

    // Appends, ascending, the glyphs that overlap both boxes strictly.
    void AppendOverlapping(const QEVRect& box, const QEVRect& other, std::vector<uint32_t>* pOut,
                           uint64_t* pCost = nullptr) const;

private:
    struct Entry {
        CoverGlyph glyph;
        uint32_t nIndex;
    };
    struct CellRange {
        size_t i0, i1, j0, j1;  // columns and rows, inclusive
    };

    size_t Column(double x) const;
    size_t Row(double y) const;
    // The cells that can hold the centre of a glyph overlapping the box.
    CellRange Reach(const QEVRect& box) const;
    // The pivot by a walk over every glyph (a box whose centre is not
    // finite).
    int PivotByWalk(const QEVRect& box) const;

    const std::vector<CoverGlyph>* m_pGlyphs = nullptr;
    size_t m_nCols = 0;
    size_t m_nRows = 0;
    std::vector<double> m_xEdges;       // m_nCols + 1 column edges, ascending
    std::vector<double> m_yEdges;       // m_nRows + 1 row edges, ascending
    double m_dPerWidth = 0.0;           // cells per unit across
    double m_dPerHeight = 0.0;          // cells per unit up
    double m_dLastColumn = 0.0;         // m_nCols - 1 and m_nRows - 1, as doubles
    double m_dLastRow = 0.0;
    double m_dReachX = 0.0;             // the largest half width of a glyph in the cells
    double m_dReachY = 0.0;             // the largest half height
    std::vector<uint32_t> m_cellFirst;  // by cell (row-major), entries [first, next first)
    std::vector<Entry> m_entries;       // by cell, ascending index within a cell
    std::vector<uint32_t> m_columnFirst;    // as m_cellFirst, cells column-major (i * m_nRows + j)
    std::vector<Entry> m_columnEntries;     // as m_entries, cells column-major
    std::vector<uint32_t> m_large;      // glyphs kept outside the cells, ascending
};

#endif
