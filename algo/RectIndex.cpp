#include "algo/RectIndex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "base/Assert.h"
#include "algo/RadixSort.h"

namespace {

const double kTol = CIntervalIndex::TOLERANCE;

// The first index in [0, n) where pred holds, for a pred that is false and
// then true; n when it never holds. Written out so that it stays in bounds
// whatever pred answers.
// (The probes do not depend on how pred is written, so neither does the
// answer where pred is not monotone; the updates are free of branches.)
template <class Pred>
size_t FirstWhere(size_t n, Pred pred)
{
    size_t nLo = 0, nHi = n;
    while (nLo < nHi) {
        const size_t nMid = nLo + (nHi - nLo) / 2;
        const bool b = pred(nMid);
        nHi = b ? nMid : nHi;
        nLo = b ? nLo : nMid + 1;
    }
    return nLo;
}

}  // namespace

// ---------------------------------------------------------------------------
// CIntervalIndex
// ---------------------------------------------------------------------------

CIntervalIndex::CIntervalIndex() : m_bNarrow(true), m_nLeaves(0), m_nMaxId(0), m_bBuilt(true) {}

CIntervalIndex::~CIntervalIndex() = default;

void CIntervalIndex::Reserve(size_t n)
{
    m_vEndpoints.reserve(n);
}

void CIntervalIndex::Insert(int nId, double dLo, double dHi)
{
    QEV_ASSERT(nId >= 0);
    m_bBuilt = false;
    if (std::isnan(dLo) || std::isnan(dHi))
        return;  // meets nothing
    if (dLo > dHi)
        std::swap(dLo, dHi);
    m_vEndpoints.push_back(Endpoint{dLo, nId, 0});
    m_vEndpoints.push_back(Endpoint{dHi, nId, 1});
    m_nMaxId = std::max(m_nMaxId, nId);
}

// The exact order (value, kind, id) by radix sorts, then the tolerant
// groups.
int CIntervalIndex::BuildOrder()
{
    m_memo = Memo();
    m_bBuilt = false;
    try {
        const size_t n = m_vEndpoints.size();
        const size_t nIds = static_cast<size_t>(m_nMaxId) + 1;
        // (kind, id) first: starts by id, then ends by id (ids are distinct
        // per kind).
        m_vStartPos.assign(nIds, -1);
        m_vEndPos.assign(nIds, -1);
        for (size_t k = 0; k < n; ++k) {
            const Endpoint& e = m_vEndpoints[k];
            std::vector<int>& vPos = e.nKind == 0 ? m_vStartPos : m_vEndPos;
            QEV_ASSERT(vPos[e.nId] < 0);  // ids are distinct
            vPos[e.nId] = static_cast<int>(k);
        }
        std::vector<Endpoint> vSorted;
        vSorted.reserve(std::max(n, m_vEndpoints.capacity()));
        for (const std::vector<int>* pPos : {&m_vStartPos, &m_vEndPos})
            for (int nAt : *pPos)
                if (nAt >= 0)
                    vSorted.push_back(m_vEndpoints[static_cast<size_t>(nAt)]);
        // Then by value, stably.
        StableSortByValue(&vSorted, [](const Endpoint& e) { return e.dValue; });

        // Groups: consecutive values (in exact order) closer than the
        // tolerance. Within a group, starts before ends; the exact order
        // stays otherwise. Each endpoint learns its group's value bounds.
        m_vEndpoints.clear();
        m_vGroupLo.resize(n);
        m_vGroupHi.resize(n);
        m_bNarrow = true;
        // Each endpoint in its final place, and where it ended up.
        auto place = [&](const Endpoint& e) {
            (e.nKind == 0 ? m_vStartPos : m_vEndPos)[e.nId] = static_cast<int>(m_vEndpoints.size());
            m_vEndpoints.push_back(e);
        };
        for (size_t nFrom = 0; nFrom < n;) {
            size_t nTo = nFrom + 1;
            double dLo = vSorted[nFrom].dValue, dHi = dLo;
            while (nTo < n && vSorted[nTo].dValue - vSorted[nTo - 1].dValue < kTol) {
                dLo = std::min(dLo, vSorted[nTo].dValue);
                dHi = std::max(dHi, vSorted[nTo].dValue);
                ++nTo;
            }
            if (nTo == nFrom + 1) {
                place(vSorted[nFrom]);
            } else {
                for (int nKind = 0; nKind < 2; ++nKind)
                    for (size_t k = nFrom; k < nTo; ++k)
                        if (vSorted[k].nKind == nKind)
                            place(vSorted[k]);
            }
            for (size_t k = nFrom; k < nTo; ++k) {
                m_vGroupLo[k] = dLo;
                m_vGroupHi[k] = dHi;
            }
            if (!(dHi == dLo || dHi - dLo <= kTol))
                m_bNarrow = false;
            nFrom = nTo;
        }
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
    m_bBuilt = true;
    return QEV_OK;
}

int CIntervalIndex::Build()
{
    int nCode = BuildOrder();
    if (nCode == QEV_OK)
        nCode = BuildTree();
    return nCode;
}

int CIntervalIndex::BuildTree()
{
    try {
        // The stabbing tree: interval X covers the positions after its start
        // up to its end, held on the canonical nodes of that range. Two
        // passes: count per node, then fill.
        const size_t n = m_vEndpoints.size();
        const size_t nIds = m_vStartPos.size();
        m_nLeaves = 1;
        while (m_nLeaves < n)
            m_nLeaves <<= 1;
        m_vNodeFirst.assign(2 * m_nLeaves + 1, 0);
        auto forEachNode = [&](size_t nLo, size_t nHi, auto&& visit) {
            // Canonical nodes of the leaf range [nLo, nHi).
            for (size_t l = nLo + m_nLeaves, r = nHi + m_nLeaves; l < r; l >>= 1, r >>= 1) {
                if (l & 1)
                    visit(l++);
                if (r & 1)
                    visit(--r);
            }
        };
        for (size_t nId = 0; nId < nIds; ++nId) {
            if (m_vStartPos[nId] >= 0)
                forEachNode(static_cast<size_t>(m_vStartPos[nId]) + 1, static_cast<size_t>(m_vEndPos[nId]) + 1,
                            [&](size_t v) { ++m_vNodeFirst[v + 1]; });
        }
        for (size_t v = 1; v < m_vNodeFirst.size(); ++v)
            m_vNodeFirst[v] += m_vNodeFirst[v - 1];
        m_vNodeIds.assign(static_cast<size_t>(m_vNodeFirst.back()), 0);
        std::vector<int> vFill(m_vNodeFirst.begin(), m_vNodeFirst.end() - 1);
        for (size_t nId = 0; nId < nIds; ++nId) {
            if (m_vStartPos[nId] >= 0)
                forEachNode(static_cast<size_t>(m_vStartPos[nId]) + 1, static_cast<size_t>(m_vEndPos[nId]) + 1,
                            [&](size_t v) { m_vNodeIds[static_cast<size_t>(vFill[v]++)] = static_cast<int>(nId); });
        }
    } catch (const std::bad_alloc&) {
        m_bBuilt = false;
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

void CIntervalIndex::Stab(size_t k, std::vector<int>* pOut) const
{
    for (size_t v = k + m_nLeaves; v >= 1; v >>= 1)
        pOut->insert(pOut->end(), m_vNodeIds.begin() + m_vNodeFirst[v], m_vNodeIds.begin() + m_vNodeFirst[v + 1]);
}

bool CIntervalIndex::OrderBounds(double* pLo, double* pHi)
{
    if (std::isnan(*pLo) || std::isnan(*pHi))
        return false;
    if (*pLo > *pHi + kTol)
        std::swap(*pLo, *pHi);
    return true;
}

// Every value at least lo, within the tolerance.
bool CIntervalIndex::NotBeforeLo(double d, double dLo)
{
    return !((std::fabs(d - dLo) >= kTol) & (d < dLo));
}

// Values past hi beyond the tolerance, and ends equal to hi, which sort
// after a start there.
bool CIntervalIndex::AfterHi(double d, int nKind, double dHi)
{
    const double dDiff = std::fabs(dHi - d);
    return ((dDiff >= kTol) & (dHi < d)) | ((dDiff < kTol) & (nKind > 0));
}

bool CIntervalIndex::FindRange(double dLo, double dHi, size_t* pFirst, size_t* pEnd) const
{
    QEV_ASSERT(m_bBuilt);
    if (!OrderBounds(&dLo, &dHi))
        return false;
    const std::vector<Endpoint>& v = m_vEndpoints;
    // The first endpoint that does not come before the probe (lo, start),
    // and past the last one that does not come after the probe (hi, start).
    // Glyphs of one line ask with the same bounds across it, so the last
    // answer for each bound is kept.
    if (!(m_memo.bLo && m_memo.dLo == dLo)) {
        m_memo.nFirst = FirstWhere(v.size(), [&](size_t k) { return NotBeforeLo(v[k].dValue, dLo); });
        m_memo.dLo = dLo;
        m_memo.bLo = true;
    }
    if (!(m_memo.bHi && m_memo.dHi == dHi)) {
        m_memo.nEnd = FirstWhere(v.size(), [&](size_t k) { return AfterHi(v[k].dValue, v[k].nKind, dHi); });
        m_memo.dHi = dHi;
        m_memo.bHi = true;
    }
    *pFirst = m_memo.nFirst;
    *pEnd = m_memo.nEnd;
    return *pFirst < *pEnd;
}

void CIntervalIndex::CollectRange(size_t nFirst, size_t nEnd, std::vector<int>* pOut) const
{
    // A start in the range, or a start before it with the end at or after
    // the first endpoint: each reported interval exactly once.
    for (size_t k = nFirst; k < nEnd; ++k) {
        if (m_vEndpoints[k].nKind == 0)
            pOut->push_back(m_vEndpoints[k].nId);
    }
    Stab(nFirst, pOut);
}

bool CIntervalIndex::MarkExhaustive(double dLo, double dHi, std::vector<uint64_t>* pBits) const
{
    size_t nFirst = 0, nEnd = 0;
    if (m_vEndpoints.size() < 2 || !FindRange(dLo, dHi, &nFirst, &nEnd))
        return false;
    pBits->assign(GetBitWords(), 0);
    uint64_t* pWords = pBits->data();
    auto mark = [pWords](int nId) { pWords[static_cast<unsigned>(nId) >> 6] |= uint64_t(1) << (nId & 63); };
    std::vector<int> vSpanning;
    for (size_t k = nFirst; k < nEnd; ++k) {
        mark(m_vEndpoints[k].nId);
        vSpanning.clear();
        Stab(k, &vSpanning);
        for (int nId : vSpanning)
            mark(nId);
    }
    return true;
}

void CIntervalIndex::AppendMarked(const std::vector<uint64_t>& vBits, std::vector<int>* pOut)
{
    for (size_t w = 0; w < vBits.size(); ++w) {
        for (uint64_t nWord = vBits[w]; nWord != 0; nWord &= nWord - 1)
            pOut->push_back(static_cast<int>(w * 64 + static_cast<size_t>(__builtin_ctzll(nWord))));
    }
}

void CIntervalIndex::Query(double dLo, double dHi, std::vector<int>* pOut) const
{
    size_t nFirst = 0, nEnd = 0;
    if (pOut == nullptr || m_vEndpoints.size() < 2 || !FindRange(dLo, dHi, &nFirst, &nEnd))
        return;
    const size_t nOld = pOut->size();
    CollectRange(nFirst, nEnd, pOut);
    std::sort(pOut->begin() + static_cast<std::ptrdiff_t>(nOld), pOut->end());
}

void CIntervalIndex::QueryExhaustive(double dLo, double dHi, std::vector<int>* pOut) const
{
    std::vector<uint64_t> vBits;
    if (pOut != nullptr && MarkExhaustive(dLo, dHi, &vBits))
        AppendMarked(vBits, pOut);
}

// ---------------------------------------------------------------------------
// CRectIndex
// ---------------------------------------------------------------------------

CRectIndex::CRectIndex(int nCapacity)
{
    size_t n = nCapacity > 0 ? 2 * static_cast<size_t>(nCapacity) : 0;
    m_xIndex.Reserve(n);
    m_yIndex.Reserve(n);
}

CRectIndex::~CRectIndex() = default;

void CRectIndex::Insert(const QEVRect* pRect, int nId)
{
    m_xIndex.Insert(nId, pRect->left, pRect->right);
    m_yIndex.Insert(nId, pRect->top, pRect->bottom);
}

int CRectIndex::Build()
{
    int nCode = m_xIndex.BuildOrder();
    if (nCode == QEV_OK)
        nCode = m_yIndex.BuildOrder();
    if (nCode == QEV_OK)
        nCode = BuildGrid();
    return nCode;
}

namespace {

// Rectangles covering more cells than this go to the list of large ones.
const size_t kMaxCellsPerRect = 16;
// Cells per rectangle at most, and their size against the median
// rectangle.
const size_t kCellsPerRect = 4;
const double kCellToMedian = 2.0;

double MedianOf(std::vector<double>* pValues)
{
    std::vector<double>& v = *pValues;
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

uint32_t CellOf(double d, double d0, double dScale, uint32_t nCells)
{
    if (nCells <= 1)
        return 0;
    // floor (t) is the cell; truncation equals it from 1 on, and the two
    // bounds are whole numbers, so no floor is needed.
    const double t = (d - d0) * dScale;
    if (!(t >= 1))
        return 0;
    if (t >= static_cast<double>(nCells - 1))
        return nCells - 1;
    return static_cast<uint32_t>(t);
}

}  // namespace

uint32_t CRectIndex::CellX(double d) const
{
    return CellOf(d, m_dX0, m_dScaleX, m_nCols);
}

uint32_t CRectIndex::CellY(double d) const
{
    return CellOf(d, m_dY0, m_dScaleY, m_nRows);
}

// Cells about twice the median rectangle, over the finite values; values
// beyond (infinite ones too) fall in the edge cells. A query is exact
// whatever the cells are: they only choose which rectangles are tested.
int CRectIndex::BuildGrid()
{
    m_nCols = m_nRows = 0;
    m_vCellFirst.clear();
    m_vCells.clear();
    m_vLarge.clear();
    try {
        const CIntervalIndex& x = m_xIndex;
        const CIntervalIndex& y = m_yIndex;
        auto value = [](const CIntervalIndex& axis, int nPos) {
            return axis.m_vEndpoints[static_cast<size_t>(nPos)].dValue;
        };
        std::vector<GridEntry> vRects;
        const size_t nIds = std::min(x.m_vStartPos.size(), y.m_vStartPos.size());
        vRects.reserve(std::min(nIds, x.m_vEndpoints.size() / 2));
        for (size_t nId = 0; nId < nIds; ++nId) {
            if (x.m_vStartPos[nId] < 0 || y.m_vStartPos[nId] < 0)
                continue;   // missing on an axis: never reported
            vRects.push_back(GridEntry{value(x, x.m_vStartPos[nId]), value(x, x.m_vEndPos[nId]),
                                       value(y, y.m_vStartPos[nId]), value(y, y.m_vEndPos[nId]),
                                       static_cast<int>(nId), 0, 0});
        }
        if (vRects.empty())
            return QEV_OK;

        const double dInf = std::numeric_limits<double>::infinity();
        double x0 = dInf, x1 = -dInf, y0 = dInf, y1 = -dInf;
        std::vector<double> vWidths, vHeights;
        vWidths.reserve(vRects.size());
        vHeights.reserve(vRects.size());
        for (const GridEntry& e : vRects) {
            for (double d : {e.dLeft, e.dRight})
                if (std::isfinite(d)) {
                    x0 = std::min(x0, d);
                    x1 = std::max(x1, d);
                }
            for (double d : {e.dBottom, e.dTop})
                if (std::isfinite(d)) {
                    y0 = std::min(y0, d);
                    y1 = std::max(y1, d);
                }
            if (std::isfinite(e.dRight - e.dLeft))
                vWidths.push_back(e.dRight - e.dLeft);
            if (std::isfinite(e.dTop - e.dBottom))
                vHeights.push_back(e.dTop - e.dBottom);
        }
        auto cells = [&](double dLo, double dHi, double dMedian, double* pScale) -> double {
            const double dSpan = dHi - dLo;
            if (!(dSpan > 0) || !std::isfinite(dSpan)) {
                *pScale = 0.0;
                return 1.0;
            }
            double dCell = kCellToMedian * dMedian;
            if (!(dCell > 0))
                dCell = dSpan / std::sqrt(static_cast<double>(vRects.size()));
            *pScale = 1.0 / dCell;
            return std::floor(dSpan * *pScale) + 1;
        };
        double dCols = cells(x0, x1, MedianOf(&vWidths), &m_dScaleX);
        double dRows = cells(y0, y1, MedianOf(&vHeights), &m_dScaleY);
        // No more cells than a few per rectangle: larger cells until they
        // fit.
        const double dMaxCells = static_cast<double>(kCellsPerRect * vRects.size() + 64);
        while (dCols * dRows > dMaxCells) {
            m_dScaleX /= 2;
            m_dScaleY /= 2;
            dCols = m_dScaleX > 0 ? std::floor((x1 - x0) * m_dScaleX) + 1 : 1.0;
            dRows = m_dScaleY > 0 ? std::floor((y1 - y0) * m_dScaleY) + 1 : 1.0;
        }
        m_nCols = static_cast<uint32_t>(dCols);
        m_nRows = static_cast<uint32_t>(dRows);
        m_dX0 = std::isfinite(x0) ? x0 : 0.0;
        m_dY0 = std::isfinite(y0) ? y0 : 0.0;

        // Each rectangle into the cells it reaches, in id order.
        m_vCellFirst.assign(static_cast<size_t>(m_nCols) * m_nRows + 1, 0);
        std::vector<char> vLarge(vRects.size(), 0);
        for (size_t k = 0; k < vRects.size(); ++k) {
            GridEntry& e = vRects[k];
            const uint32_t i0 = CellX(e.dLeft), i1 = CellX(e.dRight);
            const uint32_t j0 = CellY(e.dBottom), j1 = CellY(e.dTop);
            e.nCellX = i0;
            e.nCellTop = j1;
            if (static_cast<size_t>(i1 - i0 + 1) * (j1 - j0 + 1) > kMaxCellsPerRect) {
                vLarge[k] = 1;
                m_vLarge.push_back(e);
                continue;
            }
            for (uint32_t j = j0; j <= j1; ++j)
                for (uint32_t i = i0; i <= i1; ++i)
                    ++m_vCellFirst[static_cast<size_t>(j) * m_nCols + i + 1];
        }
        for (size_t c = 1; c < m_vCellFirst.size(); ++c)
            m_vCellFirst[c] += m_vCellFirst[c - 1];
        m_vCells.resize(m_vCellFirst.back());
        std::vector<uint32_t> vFill(m_vCellFirst.begin(), m_vCellFirst.end() - 1);
        for (size_t k = 0; k < vRects.size(); ++k) {
            if (vLarge[k])
                continue;
            const GridEntry& e = vRects[k];
            const uint32_t i1 = CellX(e.dRight), j0 = CellY(e.dBottom);
            for (uint32_t j = j0; j <= e.nCellTop; ++j)
                for (uint32_t i = e.nCellX; i <= i1; ++i)
                    m_vCells[vFill[static_cast<size_t>(j) * m_nCols + i]++] = e;
        }
    } catch (const std::bad_alloc&) {
        m_nCols = m_nRows = 0;
        m_vCellFirst.clear();
        m_vCells.clear();
        m_vLarge.clear();
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

template <class Pass>
void CRectIndex::Collect(uint32_t i0, uint32_t i1, uint32_t j0, uint32_t j1, Pass pass, std::vector<int>* pIds) const
{
    for (const GridEntry& e : m_vLarge)
        if (pass(e))
            pIds->push_back(e.nId);
    if (m_nCols == 0)
        return;
    // Rows from the top, each rectangle taken in the first cell visited
    // that it reaches (its top row, its left column): on a page read
    // downwards the ids then come nearly in order.
    for (uint32_t j = j1 + 1; j-- > j0;) {
        const size_t nRow = static_cast<size_t>(j) * m_nCols;
        for (uint32_t i = i0; i <= i1; ++i) {
            const GridEntry* p = m_vCells.data() + m_vCellFirst[nRow + i];
            const GridEntry* pEnd = m_vCells.data() + m_vCellFirst[nRow + i + 1];
            for (; p != pEnd; ++p) {
                if (std::max(p->nCellX, i0) == i && std::min(p->nCellTop, j1) == j && pass(*p))
                    pIds->push_back(p->nId);
            }
        }
    }
}

// A rectangle is reported when both axes report its interval: its start
// lies before the end of the endpoints in range and its end not before the
// first of them (in sorted positions). Such a rectangle's values reach into
// the values of the endpoints in range, widened to their groups, so it sits
// in a cell of that value box; it is taken in the first cell that both
// share, so once.
void CRectIndex::QueryByPositions(double dLeft, double dRight, double dBottom, double dTop,
                                  std::vector<int>* pIds) const
{
    size_t nFirstX = 0, nEndX = 0, nFirstY = 0, nEndY = 0;
    if (!m_xIndex.FindRange(dLeft, dRight, &nFirstX, &nEndX) || !m_yIndex.FindRange(dBottom, dTop, &nFirstY, &nEndY))
        return;
    const int* pStartX = m_xIndex.m_vStartPos.data();
    const int* pEndX = m_xIndex.m_vEndPos.data();
    const int* pStartY = m_yIndex.m_vStartPos.data();
    const int* pEndY = m_yIndex.m_vEndPos.data();
    auto pass = [&](const GridEntry& e) {
        return static_cast<size_t>(pStartX[e.nId]) < nEndX && static_cast<size_t>(pEndX[e.nId]) >= nFirstX &&
               static_cast<size_t>(pStartY[e.nId]) < nEndY && static_cast<size_t>(pEndY[e.nId]) >= nFirstY;
    };
    Collect(CellX(m_xIndex.m_vGroupLo[nFirstX]), CellX(m_xIndex.m_vGroupHi[nEndX - 1]),
            CellY(m_yIndex.m_vGroupLo[nFirstY]), CellY(m_yIndex.m_vGroupHi[nEndY - 1]), pass, pIds);
}

namespace {

// A bound moved out past every value whose group can meet the bound's
// tolerance window (groups are at most the tolerance wide), whatever its
// size.
double Below(double d)
{
    return std::isinf(d) ? d : d - (4 * kTol + std::fabs(d) * 1e-15);
}

double Above(double d)
{
    return std::isinf(d) ? d : d + (4 * kTol + std::fabs(d) * 1e-15);
}

// Values farther than this from a bound lie, with their whole group, clear
// of the bound's tolerance window and of the groups that meet it; for such
// a value the probe's answer is that of its side of the bound.
double SafeDistance(double d)
{
    return 6 * kTol + std::fabs(d) * 4e-15;
}

}  // namespace

// Along the sorted order each probe holds for a run of endpoints, fails for
// a run, and is mixed only among the groups within the tolerance of its
// bound (where the order within a group, starts first, differs from the
// values' order). So for a value clear of the bound the probe on the value
// says where the endpoint lies against the range; only values near a bound
// need the positions, and the binary searches run only then. Whether the
// range holds any endpoint (else nothing is reported) is seen on a clear
// endpoint of a rectangle found, or searched.
void CRectIndex::QueryByValues(double dLeft, double dRight, double dBottom, double dTop,
                               std::vector<int>* pIds) const
{
    const size_t nOld = pIds->size();
    // Per axis: the bounds and where values are clear of them, and the
    // endpoints in range once they are needed.
    struct Axis {
        const CIntervalIndex* pIndex;
        double dLo, dHi;
        double dBelowLo, dAboveLo, dBelowHi, dAboveHi;
        bool bFound, bEmpty, bIn;
        size_t nFirst, nEnd;
        void Set(const CIntervalIndex* p, double lo, double hi)
        {
            pIndex = p;
            dLo = lo;
            dHi = hi;
            dBelowLo = lo - SafeDistance(lo);
            dAboveLo = lo + SafeDistance(lo);
            dBelowHi = hi - SafeDistance(hi);
            dAboveHi = hi + SafeDistance(hi);
            bFound = bEmpty = bIn = false;
            nFirst = nEnd = 0;
        }
        bool Find()
        {
            if (!bFound) {
                bFound = true;
                bEmpty = !pIndex->FindRange(dLo, dHi, &nFirst, &nEnd);
            }
            return !bEmpty;
        }
        // The interval [dStart, dEnd] of nId is reported on this axis.
        bool Reports(double dStart, double dEnd, int nId)
        {
            bool bStart, bEnd;
            if (dStart < dBelowHi)
                bStart = true;      // clear below hi: before the range's end
            else if (dStart > dAboveHi)
                bStart = false;     // clear above hi
            else
                bStart = Find() && static_cast<size_t>(pIndex->m_vStartPos[nId]) < nEnd;
            if (!bStart)
                return false;
            if (dEnd > dAboveLo)
                bEnd = true;        // clear above lo: not before the first endpoint
            else if (dEnd < dBelowLo)
                bEnd = false;
            else
                bEnd = Find() && static_cast<size_t>(pIndex->m_vEndPos[nId]) >= nFirst;
            return bEnd;
        }
        // An endpoint clear of both bounds and between them lies in range.
        void See(double dStart, double dEnd)
        {
            bIn = bIn || (dStart > dAboveLo && dStart < dBelowHi) || (dEnd > dAboveLo && dEnd < dBelowHi);
        }
    } x, y;
    x.Set(&m_xIndex, dLeft, dRight);
    y.Set(&m_yIndex, dBottom, dTop);
    // y first: on a page of horizontal lines the rectangles of the
    // neighbouring lines, which share the cells, fail there.
    auto pass = [&](const GridEntry& e) {
        if (!y.Reports(e.dBottom, e.dTop, e.nId) || !x.Reports(e.dLeft, e.dRight, e.nId))
            return false;
        x.See(e.dLeft, e.dRight);
        y.See(e.dBottom, e.dTop);
        return true;
    };
    Collect(CellX(Below(dLeft)), CellX(Above(dRight)), CellY(Below(dBottom)), CellY(Above(dTop)), pass, pIds);
    if (pIds->size() == nOld)
        return;
    // An axis found empty reports nothing; one whose range was not seen to
    // hold an endpoint is searched.
    if ((x.bFound && x.bEmpty) || (y.bFound && y.bEmpty) || (!x.bIn && !x.Find()) || (!y.bIn && !y.Find()))
        pIds->resize(nOld);
}

void CRectIndex::Query(const QEVRect* pQuery, std::vector<int>* pIds) const
{
    if (pIds == nullptr || m_xIndex.GetEndpointCount() < 2 || m_yIndex.GetEndpointCount() < 2)
        return;
    double dLeft = pQuery->left, dRight = pQuery->right, dBottom = pQuery->top, dTop = pQuery->bottom;
    if (!CIntervalIndex::OrderBounds(&dLeft, &dRight) || !CIntervalIndex::OrderBounds(&dBottom, &dTop))
        return;
    const size_t nOld = pIds->size();
    if (m_xIndex.m_bNarrow && m_yIndex.m_bNarrow)
        QueryByValues(dLeft, dRight, dBottom, dTop, pIds);
    else
        QueryByPositions(dLeft, dRight, dBottom, dTop, pIds);
    // Usually a few ids, nearly in order: insertion sort.
    int* pBegin = pIds->data() + nOld;
    int* pEnd = pIds->data() + pIds->size();
    if (pEnd - pBegin < 2)
        return;     // (an empty list may have no storage to step into)
    if (pEnd - pBegin > 32) {
        std::sort(pBegin, pEnd);
        return;
    }
    for (int* p = pBegin + 1; p < pEnd; ++p) {
        const int nId = *p;
        int* q = p;
        for (; q > pBegin && q[-1] > nId; --q)
            *q = q[-1];
        *q = nId;
    }
}

void CRectIndex::QueryExhaustive(const QEVRect* pQuery, std::vector<int>* pIds) const
{
    if (pIds == nullptr)
        return;
    // The reference walks the spanning relation, which the fast path does
    // not keep: each axis is copied and given its stabbing tree.
    CIntervalIndex x(m_xIndex), y(m_yIndex);
    if (x.BuildTree() != QEV_OK || y.BuildTree() != QEV_OK)
        return;
    std::vector<uint64_t> vX, vY;
    if (!x.MarkExhaustive(pQuery->left, pQuery->right, &vX) || !y.MarkExhaustive(pQuery->top, pQuery->bottom, &vY))
        return;
    vX.resize(std::min(vX.size(), vY.size()));
    for (size_t w = 0; w < vX.size(); ++w)
        vX[w] &= vY[w];
    CIntervalIndex::AppendMarked(vX, pIds);
}
