#include "analysis/table/LineGrid.h"

#include <algorithm>
#include <cstddef>

#include "algo/Geometry.h"
#include "analysis/layout/LineFont.h"
#include "model/PageModel.h"

namespace {

// Centres less than this apart count as equal.
const double kCentreTolerance = 1e-6;

double CentreX(const QEVRect& r)
{
    return (r.left + r.right) / 2;
}

double CentreY(const QEVRect& r)
{
    return (r.top + r.bottom) / 2;
}

// The overlap of two lines across the text direction decides rows, along
// it columns.
double GapAcross(const QEVRect& a, const QEVRect& b, bool bVertical)
{
    return bVertical ? HorizontalGap(&a, &b) : VerticalGap(&a, &b);
}

double GapAlong(const QEVRect& a, const QEVRect& b, bool bVertical)
{
    return bVertical ? VerticalGap(&a, &b) : HorizontalGap(&a, &b);
}

// How the lines of two neighbouring rows overlap along the text direction.
struct RowLinks {
    std::vector<int> downCount;     // per line of the upper row: overlapping lines below
    std::vector<int> downPartner;   // the first of them (index in the lower row)
    std::vector<int> upCount;       // per line of the lower row: overlapping lines above
};

void MeasureLinks(const std::vector<GridLine>& lines, const std::vector<size_t>& upper,
                  const std::vector<size_t>& lower, bool bVertical, RowLinks* pLinks)
{
    pLinks->downCount.assign(upper.size(), 0);
    pLinks->downPartner.assign(upper.size(), -1);
    pLinks->upCount.assign(lower.size(), 0);
    for (size_t a = 0; a < upper.size(); ++a) {
        const QEVRect& boxA = lines[upper[a]].box;
        for (size_t b = 0; b < lower.size(); ++b) {
            if (!(GapAlong(boxA, lines[lower[b]].box, bVertical) < 0))
                continue;
            if (pLinks->downCount[a]++ == 0)
                pLinks->downPartner[a] = static_cast<int>(b);
            ++pLinks->upCount[b];
        }
    }
}

}  // namespace

std::vector<GridLine> CollectGridLines(const CQEVPageModel* pModel, int nStart)
{
    std::vector<GridLine> lines;
    CQEVPageObjEnumerator found = pModel->CreateObjEnumerator(nStart, CONTENT_TEXTLINE);
    while (found.MoveNext()) {
        GridLine line;
        found.Current(&line.obj);
        line.box = *line.obj.pContent->GetBox();
        line.pStyle = GetLineFont(pModel, line.obj.nHandle);
        lines.push_back(line);
    }
    return lines;
}

void OrderGridLines(std::vector<GridLine>* pLines, bool bVertical)
{
    auto leftFirst = [](const GridLine& a, const GridLine& b) {
        return CentreX(b.box) - CentreX(a.box) >= kCentreTolerance;
    };
    auto topFirst = [](const GridLine& a, const GridLine& b) {
        return CentreY(a.box) - CentreY(b.box) >= kCentreTolerance;
    };
    // A merge sort stays in bounds with these tolerant comparators, and
    // lines that tie keep their order.
    if (bVertical) {
        std::stable_sort(pLines->begin(), pLines->end(), topFirst);
        std::stable_sort(pLines->begin(), pLines->end(), leftFirst);
    } else {
        std::stable_sort(pLines->begin(), pLines->end(), leftFirst);
        std::stable_sort(pLines->begin(), pLines->end(), topFirst);
    }
}

std::vector<CandidateBlock> ChainColumns(const std::vector<GridLine>& lines, bool bVertical)
{
    // Rows: each line compared with the one before it.
    std::vector<std::vector<size_t>> rows;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || !(GapAcross(lines[i - 1].box, lines[i].box, bVertical) < 0))
            rows.emplace_back();
        rows.back().push_back(i);
    }

    // The links between each row and the next.
    std::vector<RowLinks> links(rows.empty() ? 0 : rows.size() - 1);
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        MeasureLinks(lines, rows[r], rows[r + 1], bVertical, &links[r]);

    std::vector<char> taken(lines.size(), 0);
    std::vector<CandidateBlock> blocks;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const size_t nFirst = rows[r][c];
            if (taken[nFirst])
                continue;
            taken[nFirst] = 1;
            CandidateBlock block;
            block.lines.push_back(lines[nFirst].obj);
            block.box = lines[nFirst].box;
            block.nRows = 1;
            block.pStyle = lines[nFirst].pStyle;
            // Down the rows while the line has exactly one partner below,
            // which has exactly one above, is free and has the same style.
            size_t nRow = r, nCell = c;
            while (nRow + 1 < rows.size()) {
                const RowLinks& link = links[nRow];
                if (link.downCount[nCell] != 1)
                    break;
                const size_t nNext = static_cast<size_t>(link.downPartner[nCell]);
                const GridLine& above = lines[rows[nRow][nCell]];
                const GridLine& below = lines[rows[nRow + 1][nNext]];
                if (link.upCount[nNext] != 1 || taken[rows[nRow + 1][nNext]] || !above.pStyle ||
                    above.pStyle != below.pStyle)
                    break;
                taken[rows[nRow + 1][nNext]] = 1;
                block.lines.push_back(below.obj);
                RectUnion(&block.box, &below.box, &block.box);
                ++block.nRows;
                ++nRow;
                nCell = nNext;
            }
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}
