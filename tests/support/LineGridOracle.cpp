/*
 * Groups text lines into rows and links lines of neighbouring rows into column blocks. The sort
 * has to come first, because the row pass compares only neighbours in the sorted list; the filled
 * cell table then feeds the chain pass, which starts a block at each cell no earlier chain has
 * taken. With bVertical set the two axes swap roles throughout. An empty list gives no blocks.
 */
#include "support/LineGridOracle.h"

#include <algorithm>
#include <cmath>

namespace {

// Spans 0 to 10 and 8 to 20 give 8 - 10 = -2. Spans that only touch, 0 to 10 and 10 to 20, give 0,
// which the callers' test for below 0 counts as apart.
double Overlap(double aLow, double aHigh, double bLow, double bHigh)
{
    // max of the lows less min of the highs: below 0 when the spans overlap.
    return std::max(aLow, bLow) - std::min(aHigh, bHigh);
}

class LiteralGrid {
public:
    LiteralGrid(const std::vector<GridLine>& lines, bool bVertical, const LineStyleOf& styleOf)
        : m_lines(lines), m_bVertical(bVertical), m_n(lines.size()), m_styleOf(styleOf)
    {
    }

    std::vector<CandidateBlock> Run()
    {
        Sort();
        // Row r starts at r * m_n. One row may hold all the lines, or each line may have its own
        // row, so both dimensions need m_n; -1 fills the cells past a row's end.
        m_cells.assign(m_n * m_n, -1);
        m_taken.assign(m_n * m_n, 0);
        m_rowLength.assign(m_n, 0);
        // Rows.
        size_t nRows = 0;
        for (size_t i = 0; i < m_n; ++i) {
            // The test looks at the predecessor alone, so a row can drift: heights 16 to 26, 8 to
            // 18 and 0 to 10 share one row although the first and last do not overlap.
            if (i == 0 || !(Across(m_lines[i - 1], m_lines[i]) < 0))
                ++nRows;
            const size_t r = nRows - 1;
            m_cells[r * m_n + static_cast<size_t>(m_rowLength[r]++)] = static_cast<int>(i);
        }
        m_nRows = nRows;
        // Chains.
        std::vector<CandidateBlock> blocks;
        for (size_t r = 0; r < m_nRows; ++r) {
            for (int c = 0; c < m_rowLength[r]; ++c) {
                // A taken cell was reached by a chain begun in a higher row; starting here too
                // would put its line in two blocks.
                if (m_taken[r * m_n + static_cast<size_t>(c)])
                    continue;
                m_taken[r * m_n + static_cast<size_t>(c)] = 1;
                const GridLine& line = Cell(r, c);
                CandidateBlock block;
                block.lines.push_back(line.obj);
                block.box = line.box;
                block.nRows = 1;
                block.pStyle = line.pStyle;
                ChainNextRow(r, c, &block);
                blocks.push_back(block);
            }
        }
        return blocks;
    }

private:
    double Across(const GridLine& a, const GridLine& b) const
    {
        return m_bVertical ? Overlap(a.box.left, a.box.right, b.box.left, b.box.right)
                           : Overlap(a.box.bottom, a.box.top, b.box.bottom, b.box.top);
    }
    double Along(const GridLine& a, const GridLine& b) const
    {
        return m_bVertical ? Overlap(a.box.bottom, a.box.top, b.box.bottom, b.box.top)
                           : Overlap(a.box.left, a.box.right, b.box.left, b.box.right);
    }
    const GridLine& Cell(size_t r, int c) const { return m_lines[static_cast<size_t>(m_cells[r * m_n + static_cast<size_t>(c)])]; }

    void Sort()
    {
        // The second pass sets the main order, and its stability keeps the first pass's order
        // among ties. Horizontal lines thus run from the highest centre down, and from left to
        // right where the centres lie within 1e-6 of each other.
        auto x = [](const GridLine& l) { return (l.box.left + l.box.right) / 2; };
        auto y = [](const GridLine& l) { return (l.box.top + l.box.bottom) / 2; };
        auto byX = [&](const GridLine& a, const GridLine& b) { return x(a) < x(b) && !(x(b) - x(a) < 1e-6); };
        auto byY = [&](const GridLine& a, const GridLine& b) { return y(a) > y(b) && !(y(a) - y(b) < 1e-6); };
        if (m_bVertical) {
            std::stable_sort(m_lines.begin(), m_lines.end(), byY);
            std::stable_sort(m_lines.begin(), m_lines.end(), byX);
        } else {
            std::stable_sort(m_lines.begin(), m_lines.end(), byX);
            std::stable_sort(m_lines.begin(), m_lines.end(), byY);
        }
    }

    // The next row's free cells in order; each linked one continues the
    // chain.
    void ChainNextRow(size_t r, int c, CandidateBlock* pBlock)
    {
        if (r + 1 >= m_nRows)
            return;
        // IsColumnLink accepts only a sole overlapping line below, so at most one d links: the
        // chain never forks, and nRows equals the number of rows it spans.
        for (int d = 0; d < m_rowLength[r + 1]; ++d) {
            if (m_taken[(r + 1) * m_n + static_cast<size_t>(d)] || !IsColumnLink(r, c, d))
                continue;
            m_taken[(r + 1) * m_n + static_cast<size_t>(d)] = 1;
            const GridLine& line = Cell(r + 1, d);
            pBlock->box = QEVRect(std::min(pBlock->box.left, line.box.left), std::max(pBlock->box.top, line.box.top),
                                  std::max(pBlock->box.right, line.box.right),
                                  std::min(pBlock->box.bottom, line.box.bottom));
            pBlock->lines.push_back(line.obj);
            ++pBlock->nRows;
            ChainNextRow(r + 1, d, pBlock);
        }
    }

    bool IsColumnLink(size_t r, int c, int d) const
    {
        const GridLine& a = Cell(r, c);
        const GridLine& b = Cell(r + 1, d);
        if (!(Along(a, b) < 0))
            return false;
        // Styles match by pointer, and a line without a style links to nothing.
        const FontStyle* pStyleA = m_styleOf ? m_styleOf(a) : a.pStyle;
        if (!pStyleA || pStyleA != (m_styleOf ? m_styleOf(b) : b.pStyle))
            return false;
        // The link must be exclusive both ways. A heading over 0 to 100 with cells 0 to 40 and 60
        // to 100 below it has nBelow = 2 and links to neither.
        int nBelow = 0, nAbove = 0;
        for (int k = 0; k < m_rowLength[r + 1]; ++k)
            nBelow += Along(a, Cell(r + 1, k)) < 0;
        for (int k = 0; k < m_rowLength[r]; ++k)
            nAbove += Along(Cell(r, k), b) < 0;
        return nBelow == 1 && nAbove == 1;
    }

    std::vector<GridLine> m_lines;
    bool m_bVertical;
    size_t m_n;
    size_t m_nRows = 0;
    std::vector<int> m_cells;       // n x n: line indexes by row and cell
    std::vector<char> m_taken;      // n x n
    std::vector<int> m_rowLength;
    LineStyleOf m_styleOf;
};

}  // namespace

std::vector<CandidateBlock> LiteralLineGrid(const std::vector<GridLine>& lines, bool bVertical,
                                            const LineStyleOf& styleOf)
{
    return LiteralGrid(lines, bVertical, styleOf).Run();
}
