// Grid regions and region rectangles: the second and third passes of the
// geometric analysis.
//
// Grid regions. The idea: the whitespace cover separates text blocks, so
// the characters that no whitespace rectangle separates belong together.
// The edges of the whitespace rectangles and of the glyph bounds cut the
// page into a grid; cells under whitespace are walls; the remaining cells
// form 4-connected components; every character joins the component under
// its box centre, and each component becomes one CONTENT_CC region.
//
//     xs: | |   |#|    |          . . # . .        two columns and the
//         +-+---+-+----+          . . # . .        gutter between them:
//         |a a a|#|b b |   ->     . . # . .   ->   region 0 = {a}, 1 = {b}
//         |a a a|#|b b |
//
// Steps: the coordinate lists (whitespace edges and the glyph bounds,
// sorted, entries within 1e-6 merged); walls; two-pass labelling with a
// disjoint set, looking left and down; regions numbered by their first
// character in glyph order, empty components after them; one node per
// region under the page root, characters in glyph order.
//
// The grid has (2n + 1) x (2n + 1) cells at most for n whitespace
// rectangles, whatever the page size. Cell lookups clamp to the grid: a
// centre at or past the last edge (a glyph reaching the largest numbers,
// whose centre overflows) belongs to the last cell. A character whose
// centre falls in a wall cell (a clipped glyph whose effective box is
// inverted, so its centre lies outside anything it covers) gets a region of
// its own, after all the others, so that no character stays detached.
//
// Region rectangles. A second whitespace search, with characters and
// vector paths as obstacles, keeps the tall, narrow gaps (height more than
// three times the width) between the page's blocks. It follows the plan of
// the whitespace cover with fixed minimum sizes instead of the glyph-based
// acceptance, a quality that also rewards area, and an obstacle test under
// which a rule drawn as a zero-thickness path inside a gap splits it while
// one lying on the gap's edge does not:
//
//     +------+             +------+
//     |      |             |------|  <- rule inside: an obstacle
//     |      | <- on edge  |      |
//     +------+    no       +------+
//
// Like the cover, the search stops early at its budget
// (m_dRegionMaxCandidatesPerObstacle, m_dRegionMaxTestsPerObstacle).
//
// Parameters (CQEVWhitespaceParams): m_dRegionMinWidth, m_dRegionMinHeight,
// m_dRegionCoverage, m_dRegionAspect.
#include "analysis/prepare/GeometricAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "algo/DisjointSet.h"
#include "algo/Geometry.h"
#include "model/PageModel.h"

namespace {

const double kCoordEps = 1e-6;

// Sorted, with every entry within 1e-6 of the entry kept before it removed;
// at least two entries, so that the grid has at least one cell each way.
void MakeCoordinateList(std::vector<double>* pList)
{
    std::vector<double>& v = *pList;
    v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return std::isnan(d); }), v.end());
    std::sort(v.begin(), v.end());
    size_t nKept = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        if (nKept == 0 || !DoubleEquals(v[k], v[nKept - 1]))
            v[nKept++] = v[k];
    }
    v.resize(nKept);
    if (v.empty())
        v.push_back(0.0);
    if (v.size() == 1)
        v.push_back(v[0]);
}

// The grid line of a coordinate: among the entries within 1e-6 of v, the
// first that equals it (DoubleEquals); where the run is empty, the position
// where v would be inserted.
size_t GridIndex(const std::vector<double>& v, double d)
{
    auto itLo = std::lower_bound(v.begin(), v.end(), d - kCoordEps);
    auto itHi = std::upper_bound(v.begin(), v.end(), d + kCoordEps);
    if (itLo >= itHi)
        return static_cast<size_t>(itLo - v.begin());
    for (auto it = itLo; it != itHi; ++it) {
        if (DoubleEquals(*it, d))
            return static_cast<size_t>(it - v.begin());
    }
    return static_cast<size_t>(itHi - v.begin());
}

// The cell holding a coordinate: the last grid line at or below it,
// clamped to the cells that exist.
uint32_t CellIndex(const std::vector<double>& v, double d, uint32_t nCells)
{
    auto it = std::upper_bound(v.begin(), v.end(), d);
    size_t n = static_cast<size_t>(it - v.begin());
    if (n == 0)
        return 0;
    return static_cast<uint32_t>(std::min<size_t>(n - 1, nCells - 1));
}

struct RegionCandidate {
    double dQuality;
    uint64_t nSeq;
    QEVRect box;
    std::vector<const QEVRect*> obstacles;
};

typedef std::unique_ptr<RegionCandidate> RegionCandidatePtr;

double RegionQuality(const QEVRect& box)
{
    double w = std::fabs(box.right - box.left);
    double h = std::fabs(box.top - box.bottom);
    double q = (w + h) * std::max(w, h) + w * h;
    return std::isnan(q) ? -std::numeric_limits<double>::infinity() : q;
}

struct RegionLowerPriority {
    bool operator()(const RegionCandidatePtr& a, const RegionCandidatePtr& b) const
    {
        if (a->dQuality != b->dQuality)
            return a->dQuality < b->dQuality;
        return a->nSeq > b->nSeq;
    }
};

}  // namespace

void CQEVGeometricAnalyzer::LabelCells(CDisjointSet* pSet, int* pLabels)
{
    CIntGrid& grid = *m_pGrid;
    const uint32_t nCols = grid.GetCols(), nRows = grid.GetRows();
    int nNext = 0;
    auto newLabel = [&]() {
        int nLabel = nNext++;
        pSet->Resize(static_cast<unsigned>(nNext));
        return nLabel;
    };
    *pLabels = 0;
    if (nCols == 0 || nRows == 0)
        return;
    if (grid.Get(0, 0) != -1)
        grid.Set(0, 0, newLabel());
    for (uint32_t x = 1; x < nCols; ++x) {
        if (grid.Get(x, 0) == -1)
            continue;
        int nLeft = grid.Get(x - 1, 0);
        grid.Set(x, 0, nLeft != -1 ? nLeft : newLabel());
    }
    for (uint32_t y = 1; y < nRows; ++y) {
        if (grid.Get(0, y) == -1)
            continue;
        int nBelow = grid.Get(0, y - 1);
        grid.Set(0, y, nBelow != -1 ? nBelow : newLabel());
    }
    for (uint32_t y = 1; y < nRows; ++y) {
        for (uint32_t x = 1; x < nCols; ++x) {
            if (grid.Get(x, y) == -1)
                continue;
            int nLeft = grid.Get(x - 1, y), nBelow = grid.Get(x, y - 1);
            if (nLeft != -1 && nBelow != -1) {
                pSet->Union(nLeft, nBelow);
                grid.Set(x, y, nLeft);
            } else if (nLeft == -1 && nBelow == -1) {
                grid.Set(x, y, newLabel());
            } else {
                grid.Set(x, y, nLeft != -1 ? nLeft : nBelow);
            }
        }
    }
    *pLabels = nNext;
}

int CQEVGeometricAnalyzer::BuildGrid()
{
    // Coordinates.
    std::vector<double> xs, ys;
    xs.reserve(2 * m_whitespace.size() + 2);
    ys.reserve(2 * m_whitespace.size() + 2);
    for (const QEVRect& w : m_whitespace) {
        xs.push_back(w.left);
        xs.push_back(w.right);
        ys.push_back(w.top);
        ys.push_back(w.bottom);
    }
    xs.push_back(m_glyphBounds.left);
    xs.push_back(m_glyphBounds.right);
    ys.push_back(m_glyphBounds.top);
    ys.push_back(m_glyphBounds.bottom);
    MakeCoordinateList(&xs);
    MakeCoordinateList(&ys);

    // Grid and walls.
    const uint32_t nCols = static_cast<uint32_t>(xs.size() - 1);
    const uint32_t nRows = static_cast<uint32_t>(ys.size() - 1);
    CIntGrid& grid = *m_pGrid;
    grid.Init(nCols, nRows);
    for (const QEVRect& w : m_whitespace) {
        size_t x0 = GridIndex(xs, w.left), x1 = std::min<size_t>(GridIndex(xs, w.right), nCols);
        size_t y0 = GridIndex(ys, w.bottom), y1 = std::min<size_t>(GridIndex(ys, w.top), nRows);
        for (size_t y = y0; y < y1; ++y)
            for (size_t x = x0; x < x1; ++x)
                grid.Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), -1);
    }

    // Components.
    CDisjointSet labels;
    int nLabels = 0;
    LabelCells(&labels, &nLabels);
    const size_t nComponents = labels.CountSets();

    // Regions: numbered by their first character, then the empty
    // components, then one region per character stranded on a wall.
    m_regions.assign(nComponents, std::vector<uint32_t>());
    std::vector<int> regionOfRoot(static_cast<size_t>(nLabels), -1);
    std::vector<uint32_t> stranded;
    int nNextRegion = 0;
    for (uint32_t g = 0; g < m_glyphs.size(); ++g) {
        const QEVRect* r = m_glyphs[g].pBox;
        uint32_t i = CellIndex(xs, (r->left + r->right) / 2, nCols);
        uint32_t j = CellIndex(ys, (r->top + r->bottom) / 2, nRows);
        int nLabel = grid.Get(i, j);
        if (nLabel < 0) {
            stranded.push_back(g);
            continue;
        }
        int nRoot = labels.Find(nLabel);
        if (regionOfRoot[static_cast<size_t>(nRoot)] < 0)
            regionOfRoot[static_cast<size_t>(nRoot)] = nNextRegion++;
        m_regions[static_cast<size_t>(regionOfRoot[static_cast<size_t>(nRoot)])].push_back(g);
    }
    for (int nLabel = 0; nLabel < nLabels; ++nLabel) {
        int nRoot = labels.Find(nLabel);
        if (regionOfRoot[static_cast<size_t>(nRoot)] < 0)
            regionOfRoot[static_cast<size_t>(nRoot)] = nNextRegion++;
    }
    for (uint32_t g : stranded)
        m_regions.push_back(std::vector<uint32_t>(1, g));

    // Nodes.
    const int nRootHandle = m_pPage->GetRootHandle();
    for (const std::vector<uint32_t>& region : m_regions) {
        int nRegion = 0;
        int nCode = m_pPage->CreateNode(&nRegion, CONTENT_CC);
        if (nCode != QEV_OK)
            return nCode;
        for (uint32_t g : region) {
            nCode = m_pPage->AddChild(nRegion, m_glyphs[g].nHandle);
            if (nCode != QEV_OK)
                return nCode;
        }
        nCode = m_pPage->AddChild(nRootHandle, nRegion);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

int CQEVGeometricAnalyzer::PostProcessRects()
{
    std::vector<const QEVRect*> obstacles;
    CQEVPageObjEnumerator objects =
        m_pPage->CreateObjEnumerator(m_pPage->GetRootHandle(), CONTENT_CHAR | CONTENT_PATH);
    while (objects.MoveNext()) {
        PageObj obj;
        objects.Current(&obj);
        const QEVRect* r = obj.pContent->GetBox();
        if (r->left <= r->right && r->bottom <= r->top)
            obstacles.push_back(r);
    }
    std::vector<QEVRect> results;
    FindWhitespaceRects(m_glyphBounds, obstacles, m_params.m_dRegionMinWidth,
                        m_params.m_dRegionMinHeight * std::fabs(m_glyphBounds.top - m_glyphBounds.bottom),
                        m_params.m_dRegionCoverage,
                        MakeSearchBudget(m_params.m_dRegionMaxCandidatesPerObstacle,
                                         m_params.m_dRegionMaxTestsPerObstacle, obstacles.size()),
                        &results);
    std::vector<QEVRect> kept;
    for (const QEVRect& r : results) {
        double w = std::fabs(r.right - r.left), h = std::fabs(r.top - r.bottom);
        if (h / w > m_params.m_dRegionAspect)
            kept.push_back(r);
    }
    m_pPage->SetRegionRects(kept.data(), kept.data() + kept.size());
    return QEV_OK;
}

bool IntersectsObstacle(const QEVRect* a, const QEVRect* b)
{
    const double hg = HorizontalGap(a, b);
    const double vg = VerticalGap(a, b);
    if (hg < 0 && vg < 0)
        return true;
    if (hg < 0 && vg >= 0 && vg < kCoordEps) {
        // They meet along a horizontal line: a zero-height rule counts when
        // it is not on the region's top or bottom edge.
        bool bFlat = DoubleEquals(std::fabs(a->top - a->bottom), 0.0) || DoubleEquals(std::fabs(b->top - b->bottom), 0.0);
        return bFlat && !DoubleEquals(a->top, b->top) && !DoubleEquals(a->bottom, b->bottom);
    }
    if (hg >= 0 && hg < kCoordEps && vg < 0) {
        bool bThin = DoubleEquals(std::fabs(a->right - a->left), 0.0) || DoubleEquals(std::fabs(b->right - b->left), 0.0);
        return bThin && !DoubleEquals(a->left, b->left) && !DoubleEquals(a->right, b->right);
    }
    return false;
}

bool FindWhitespaceRects(const QEVRect& bounds, const std::vector<const QEVRect*>& obstacles,
                         double dMinWidth, double dMinHeight, double dCoverage,
                         const CQEVSearchBudget& budget, std::vector<QEVRect>* pResults)
{
    pResults->clear();
    std::vector<RegionCandidatePtr> heap;
    RegionLowerPriority order;
    uint64_t nSeq = 0;
    uint64_t nTests = 0;

    // The obstacles are read many times: copies side by side instead of the
    // boxes of objects spread over the page model.
    std::vector<QEVRect> copies(obstacles.size());
    for (size_t k = 0; k < obstacles.size(); ++k)
        copies[k] = *obstacles[k];
    RegionCandidatePtr pFirst(new RegionCandidate());
    pFirst->box = bounds;
    pFirst->obstacles.resize(copies.size());
    for (size_t k = 0; k < copies.size(); ++k)
        pFirst->obstacles[k] = &copies[k];
    pFirst->dQuality = RegionQuality(bounds);
    pFirst->nSeq = nSeq++;
    heap.push_back(std::move(pFirst));

    auto addRegion = [&](const RegionCandidate& parent, const QEVRect& box) {
        if (!IsValidRect(&box) || !(std::fabs(box.right - box.left) >= dMinWidth) ||
            !(std::fabs(box.top - box.bottom) >= dMinHeight))
            return;
        RegionCandidatePtr pSub(new RegionCandidate());
        pSub->box = box;
        nTests += parent.obstacles.size();
        for (const QEVRect* o : parent.obstacles) {
            if (IntersectsObstacle(o, &box))
                pSub->obstacles.push_back(o);
        }
        pSub->dQuality = RegionQuality(box);
        pSub->nSeq = nSeq++;
        heap.push_back(std::move(pSub));
        std::push_heap(heap.begin(), heap.end(), order);
    };

    // nSeq counts the candidates queued.
    while (!heap.empty() && nSeq <= budget.nCandidates && nTests <= budget.nTests) {
        std::pop_heap(heap.begin(), heap.end(), order);
        RegionCandidatePtr pCand = std::move(heap.back());
        heap.pop_back();
        const QEVRect& box = pCand->box;
        const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        const QEVRect* pPivot = nullptr;
        double dBest = 0.0;
        for (const QEVRect* o : pCand->obstacles) {
            double d = DistanceSquared((o->left + o->right) / 2, (o->top + o->bottom) / 2, cx, cy);
            if (!pPivot || d < dBest) {
                pPivot = o;
                dBest = d;
            }
        }
        if (!pPivot) {
            double dArea = std::fabs(box.right - box.left) * std::fabs(box.top - box.bottom);
            const double dUncovered =
                UncoveredArea(box, *pResults, kCoordEps, kCoordEps, &nTests, budget.nTests);
            if (nTests > budget.nTests)
                return false;   // the test did not finish: the candidate is left out
            if (dUncovered > (1.0 - dCoverage) * dArea)
                pResults->push_back(box);
            continue;
        }
        const QEVRect& p = *pPivot;
        addRegion(*pCand, QEVRect(p.right, box.top, box.right, box.bottom));  // right
        addRegion(*pCand, QEVRect(box.left, box.top, p.left, box.bottom));    // left
        addRegion(*pCand, QEVRect(box.left, box.top, box.right, p.top));      // above
        addRegion(*pCand, QEVRect(box.left, p.bottom, box.right, box.bottom)); // below
    }
    return heap.empty();
}
