#include "analysis/prepare/GlyphCentreGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Assert.h"

namespace {

// Cells per glyph at most (the grid is enlarged past that), and the least
// cell size against the largest coordinate (rounding stays far below a
// cell).
const size_t kCellsPerGlyph = 4;
const double kLeastCellScale = 1e-9;
// A glyph reaching more than this many cells from its centre is kept in
// the list of large glyphs.
const double kLargeReach = 2.0;

double Median(std::vector<double>* pValues)
{
    std::vector<double>& v = *pValues;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

bool CGlyphCentreGrid::Build(const std::vector<CoverGlyph>& glyphs)
{
    m_pGlyphs = &glyphs;
    m_nCols = m_nRows = 0;
    m_xEdges.clear();
    m_yEdges.clear();
    m_cellFirst.clear();
    m_entries.clear();
    m_columnFirst.clear();
    m_columnEntries.clear();
    m_large.clear();
    m_dReachX = m_dReachY = 0.0;
    if (glyphs.size() >= std::numeric_limits<uint32_t>::max())
        return false;

    // The glyphs that can overlap a box at all: an empty or inverted extent
    // on either axis never does.
    std::vector<uint32_t> live;
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    double dScale = 1.0;
    for (size_t g = 0; g < glyphs.size(); ++g) {
        const CoverGlyph& c = glyphs[g];
        if (!std::isfinite(c.cx) || !std::isfinite(c.cy))
            return false;   // (then some coordinate is not finite either)
        const QEVRect& r = c.box;
        if (!(r.left < r.right) || !(r.bottom < r.top))
            continue;
        live.push_back(static_cast<uint32_t>(g));
        x0 = std::min(x0, c.cx);
        x1 = std::max(x1, c.cx);
        y0 = std::min(y0, c.cy);
        y1 = std::max(y1, c.cy);
        dScale = std::max({dScale, std::fabs(r.left), std::fabs(r.right), std::fabs(r.top), std::fabs(r.bottom)});
    }
    if (live.empty())
        return true;    // nothing overlaps anything

    // Cells about a glyph in size (the median glyph), no finer than the
    // coordinates allow and no more than a few per glyph.
    std::vector<double> sizes(live.size());
    for (size_t k = 0; k < live.size(); ++k)
        sizes[k] = glyphs[live[k]].box.right - glyphs[live[k]].box.left;
    double dWidth = Median(&sizes);
    for (size_t k = 0; k < live.size(); ++k)
        sizes[k] = glyphs[live[k]].box.top - glyphs[live[k]].box.bottom;
    double dHeight = Median(&sizes);
    const double dSpanX = x1 - x0, dSpanY = y1 - y0;
    dWidth = std::max({dWidth, dSpanX / 4096, dScale * kLeastCellScale});
    dHeight = std::max({dHeight, dSpanY / 4096, dScale * kLeastCellScale});
    if (!std::isfinite(dSpanX) || !std::isfinite(dSpanY) || !std::isfinite(dWidth) || !std::isfinite(dHeight))
        return false;
    const size_t nMaxCells = kCellsPerGlyph * live.size() + 64;
    for (;;) {
        const double dCols = std::floor(dSpanX / dWidth) + 1, dRows = std::floor(dSpanY / dHeight) + 1;
        if (dCols * dRows <= static_cast<double>(nMaxCells)) {
            m_nCols = static_cast<size_t>(dCols);
            m_nRows = static_cast<size_t>(dRows);
            break;
        }
        const double dGrow = std::sqrt(dCols * dRows / static_cast<double>(nMaxCells)) * 1.01;
        dWidth *= dGrow;
        dHeight *= dGrow;
        if (!std::isfinite(dWidth) || !std::isfinite(dHeight))
            return false;   // cells of near the largest double: no grid can help
    }
    m_dPerWidth = 1.0 / dWidth;     // (a first guess only: the edges decide)
    m_dPerHeight = 1.0 / dHeight;
    m_dLastColumn = static_cast<double>(m_nCols - 1);
    m_dLastRow = static_cast<double>(m_nRows - 1);
    m_xEdges.resize(m_nCols + 1);
    for (size_t i = 0; i <= m_nCols; ++i)
        m_xEdges[i] = x0 + static_cast<double>(i) * dWidth;
    m_yEdges.resize(m_nRows + 1);
    for (size_t j = 0; j <= m_nRows; ++j)
        m_yEdges[j] = y0 + static_cast<double>(j) * dHeight;
    if (!std::isfinite(m_xEdges.back()) || !std::isfinite(m_yEdges.back())) {
        m_nCols = m_nRows = 0;
        return false;
    }

    // Large glyphs aside; the others into their centre's cell, in index
    // order.
    std::vector<uint32_t> cellOf;
    cellOf.reserve(live.size());
    m_cellFirst.assign(m_nCols * m_nRows + 1, 0);
    for (uint32_t g : live) {
        const CoverGlyph& c = glyphs[g];
        const double dReachX = std::max(c.box.right - c.cx, c.cx - c.box.left);
        const double dReachY = std::max(c.box.top - c.cy, c.cy - c.box.bottom);
        if (dReachX > kLargeReach * dWidth || dReachY > kLargeReach * dHeight) {
            m_large.push_back(g);
            cellOf.push_back(UINT32_MAX);
            continue;
        }
        m_dReachX = std::max(m_dReachX, dReachX);
        m_dReachY = std::max(m_dReachY, dReachY);
        const size_t nCell = Row(c.cy) * m_nCols + Column(c.cx);
        cellOf.push_back(static_cast<uint32_t>(nCell));
        ++m_cellFirst[nCell + 1];
    }
    for (size_t k = 1; k < m_cellFirst.size(); ++k)
        m_cellFirst[k] += m_cellFirst[k - 1];
    m_entries.resize(m_cellFirst.back());
    std::vector<uint32_t> fill(m_cellFirst.begin(), m_cellFirst.end() - 1);
    for (size_t k = 0; k < live.size(); ++k) {
        if (cellOf[k] == UINT32_MAX)
            continue;
        Entry& e = m_entries[fill[cellOf[k]]++];
        e.glyph = glyphs[live[k]];
        e.nIndex = live[k];
    }

    // The same entries column by column, so that a run of cells down a
    // column is one stretch of memory as a run along a row is.
    m_columnFirst.assign(m_cellFirst.size(), 0);
    for (size_t j = 0; j < m_nRows; ++j)
        for (size_t i = 0; i < m_nCols; ++i)
            m_columnFirst[i * m_nRows + j + 1] = m_cellFirst[j * m_nCols + i + 1] - m_cellFirst[j * m_nCols + i];
    for (size_t k = 1; k < m_columnFirst.size(); ++k)
        m_columnFirst[k] += m_columnFirst[k - 1];
    m_columnEntries.resize(m_entries.size());
    for (size_t j = 0; j < m_nRows; ++j)
        for (size_t i = 0; i < m_nCols; ++i)
            std::copy(m_entries.begin() + m_cellFirst[j * m_nCols + i], m_entries.begin() + m_cellFirst[j * m_nCols + i + 1],
                      m_columnEntries.begin() + m_columnFirst[i * m_nRows + j]);
    return true;
}

// The cell of a coordinate: the last edge at or below it (the first cell
// for anything below the second edge, the last for anything past the last
// inner edge). Edges ascend, so this never decreases as the coordinate
// grows, and a coordinate in cell k lies in [edge k, edge k + 1) except
// beyond the grid's ends.
size_t CGlyphCentreGrid::Column(double x) const
{
    if (!(x >= m_xEdges[1]))
        return 0;
    // The guess is clamped so that a coordinate past the grid (or one at
    // infinity) starts at the last cell; below the clamp it is positive (the
    // coordinate lies past the second edge), so the signed conversion is
    // exact.
    const double dGuess = (x - m_xEdges[0]) * m_dPerWidth;
    size_t k = dGuess < m_dLastColumn ? static_cast<size_t>(static_cast<int64_t>(dGuess)) : m_nCols - 1;
    while (k > 0 && x < m_xEdges[k])
        --k;
    while (k + 1 < m_nCols && x >= m_xEdges[k + 1])
        ++k;
    return k;
}

size_t CGlyphCentreGrid::Row(double y) const
{
    if (!(y >= m_yEdges[1]))
        return 0;
    // The guess is clamped so that a coordinate past the grid (or one at
    // infinity) starts at the last cell.
    const double dGuess = (y - m_yEdges[0]) * m_dPerHeight;
    size_t k = dGuess < m_dLastRow ? static_cast<size_t>(static_cast<int64_t>(dGuess)) : m_nRows - 1;
    while (k > 0 && y < m_yEdges[k])
        --k;
    while (k + 1 < m_nRows && y >= m_yEdges[k + 1])
        ++k;
    return k;
}

// A glyph overlapping the box has its centre within the largest half
// extent of the box's edges; one more cell each way absorbs rounding.
CGlyphCentreGrid::CellRange CGlyphCentreGrid::Reach(const QEVRect& box) const
{
    CellRange r;
    r.i0 = Column(box.left - m_dReachX);
    r.i1 = Column(box.right + m_dReachX);
    r.j0 = Row(box.bottom - m_dReachY);
    r.j1 = Row(box.top + m_dReachY);
    r.i0 = r.i0 > 0 ? r.i0 - 1 : 0;
    r.j0 = r.j0 > 0 ? r.j0 - 1 : 0;
    r.i1 = std::min(r.i1 + 1, m_nCols - 1);
    r.j1 = std::min(r.j1 + 1, m_nRows - 1);
    return r;
}

int CGlyphCentreGrid::PivotByWalk(const QEVRect& box) const
{
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int nPivot = -1;
    double dBest = 0.0;
    const std::vector<CoverGlyph>& glyphs = *m_pGlyphs;
    for (size_t g = 0; g < glyphs.size(); ++g) {
        if (!OverlapsStrictly(glyphs[g].box, box))
            continue;
        const double dx = cx - glyphs[g].cx, dy = cy - glyphs[g].cy;
        const double d = dx * dx + dy * dy;
        if (nPivot < 0 || d < dBest) {
            nPivot = static_cast<int>(g);
            dBest = d;
        }
    }
    return nPivot;
}

int CGlyphCentreGrid::Pivot(const QEVRect& box, uint64_t* pCost) const
{
    if (m_entries.empty() && m_large.empty())
        return -1;
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy)) {
        if (pCost)
            *pCost += m_pGlyphs->size();
        return PivotByWalk(box);
    }

    // Every glyph's distance is a number here, so the walk's answer is the
    // least (distance, index).
    int nPivot = -1;
    double dBest = 0.0;
    auto consider = [&](const CoverGlyph& g, uint32_t nIndex) {
        if (!OverlapsStrictly(g.box, box))
            return;
        const double dx = cx - g.cx, dy = cy - g.cy;
        const double d = dx * dx + dy * dy;
        if (nPivot < 0 || d < dBest || (d == dBest && static_cast<int>(nIndex) < nPivot)) {
            nPivot = static_cast<int>(nIndex);
            dBest = d;
        }
    };
    uint64_t nCost = m_large.size();
    for (uint32_t g : m_large)
        consider((*m_pGlyphs)[g], g);
    if (m_entries.empty()) {
        if (pCost)
            *pCost += nCost;
        return nPivot;
    }

    // The rings are clipped to the reach. The reach holds the centre's
    // cell and one more each way (where the grid goes on): rings 0 and 1
    // are the same clipped to the grid, so the reach is looked up only
    // when the search goes past ring 1.
    const size_t ic = Column(cx), jc = Row(cy);
    CellRange reach{0, m_nCols - 1, 0, m_nRows - 1};
    // A ring's side is a run of cells along a row or down a column: one
    // stretch of entries. Its cost is what walking it cell by cell costs.
    auto scanRow = [&](size_t j, size_t i0, size_t i1) {
        const uint32_t a = m_cellFirst[j * m_nCols + i0], b = m_cellFirst[j * m_nCols + i1 + 1];
        nCost += (i1 - i0 + 1) + (b - a);
        for (const Entry* p = m_entries.data() + a, *pEnd = m_entries.data() + b; p < pEnd; ++p)
            consider(p->glyph, p->nIndex);
    };
    auto scanColumn = [&](size_t i, size_t j0, size_t j1) {
        const uint32_t a = m_columnFirst[i * m_nRows + j0], b = m_columnFirst[i * m_nRows + j1 + 1];
        nCost += (j1 - j0 + 1) + (b - a);
        for (const Entry* p = m_columnEntries.data() + a, *pEnd = m_columnEntries.data() + b; p < pEnd; ++p)
            consider(p->glyph, p->nIndex);
    };
    for (size_t r = 0;; ++r) {
        // The ring of cells r steps from the centre's cell, clipped to the
        // reach: its bottom and top rows, then its left and right columns
        // between them (for r = 0 the one cell).
        const bool bRowDown = jc >= reach.j0 + r, bRowUp = r > 0 && jc + r <= reach.j1;
        const bool bColLeft = r > 0 && ic >= reach.i0 + r, bColRight = r > 0 && ic + r <= reach.i1;
        const size_t i0 = ic >= reach.i0 + r ? ic - r : reach.i0, i1 = std::min(ic + r, reach.i1);
        if (bRowDown)
            scanRow(jc - r, i0, i1);
        if (bRowUp)
            scanRow(jc + r, i0, i1);
        if (bColLeft || bColRight) {
            const size_t jFrom = bRowDown ? jc - r + 1 : reach.j0;
            const size_t jTo = jc + r <= reach.j1 ? jc + r - 1 : reach.j1;
            if (jFrom <= jTo) {
                if (bColLeft)
                    scanColumn(ic - r, jFrom, jTo);
                if (bColRight)
                    scanColumn(ic + r, jFrom, jTo);
            }
        }

        // Every centre not yet seen lies beyond an edge of the square that
        // the clip still goes past.
        auto done = [&](const CellRange& clip) {
            const bool bMoreLeft = ic > clip.i0 + r, bMoreRight = ic + r < clip.i1;
            const bool bMoreDown = jc > clip.j0 + r, bMoreUp = jc + r < clip.j1;
            if (!bMoreLeft && !bMoreRight && !bMoreDown && !bMoreUp)
                return true;
            if (nPivot < 0)
                return false;
            double dBound = std::numeric_limits<double>::infinity();
            if (bMoreLeft)
                dBound = std::min(dBound, cx - m_xEdges[ic - r]);
            if (bMoreRight)
                dBound = std::min(dBound, m_xEdges[ic + r + 1] - cx);
            if (bMoreDown)
                dBound = std::min(dBound, cy - m_yEdges[jc - r]);
            if (bMoreUp)
                dBound = std::min(dBound, m_yEdges[jc + r + 1] - cy);
            return dBest < dBound * dBound;
        };
        if (done(reach))
            break;
        if (r == 1) {
            // The grid goes past at least the sides that the reach does, so
            // what ends the search on the grid ends it on the reach; past
            // here the reach decides.
            reach = Reach(box);
            QEV_ASSERT(ic >= reach.i0 + (ic > 0) && ic + (ic + 1 < m_nCols) <= reach.i1 &&
                       jc >= reach.j0 + (jc > 0) && jc + (jc + 1 < m_nRows) <= reach.j1);
            if (done(reach))
                break;
        }
    }
    if (pCost)
        *pCost += nCost;
    return nPivot;
}

void CGlyphCentreGrid::AppendOverlapping(const QEVRect& box, const QEVRect& other, std::vector<uint32_t>* pOut,
                                         uint64_t* pCost) const
{
    const size_t nOld = pOut->size();
    uint64_t nCost = m_large.size();
    for (uint32_t g : m_large) {
        const QEVRect& r = (*m_pGlyphs)[g].box;
        if (OverlapsStrictly(r, box) && OverlapsStrictly(r, other))
            pOut->push_back(g);
    }
    if (!m_entries.empty()) {
        const CellRange reach = Reach(box);
        for (size_t j = reach.j0; j <= reach.j1; ++j) {
            // The row's cells in the reach: one stretch of entries.
            const uint32_t a = m_cellFirst[j * m_nCols + reach.i0], b = m_cellFirst[j * m_nCols + reach.i1 + 1];
            nCost += (reach.i1 - reach.i0 + 1) + (b - a);
            for (uint32_t k = a; k < b; ++k) {
                const QEVRect& r = m_entries[k].glyph.box;
                if (OverlapsStrictly(r, box) && OverlapsStrictly(r, other))
                    pOut->push_back(m_entries[k].nIndex);
            }
        }
    }
    std::sort(pOut->begin() + static_cast<std::ptrdiff_t>(nOld), pOut->end());
    if (pCost)
        *pCost += nCost;
}
