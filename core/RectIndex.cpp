#include "core/RectIndex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "base/Assert.h"

namespace {

const double kTol = CIntervalIndex::TOLERANCE;

// The first index in [0, n) where pred holds, for a pred that is false and
// then true; n when it never holds. Written out so that it stays in bounds
// whatever pred answers.
template <class Pred>
size_t FirstWhere(size_t n, Pred pred)
{
    size_t nLo = 0, nHi = n;
    while (nLo < nHi) {
        size_t nMid = nLo + (nHi - nLo) / 2;
        if (pred(nMid))
            nHi = nMid;
        else
            nLo = nMid + 1;
    }
    return nLo;
}

}  // namespace

// ---------------------------------------------------------------------------
// CIntervalIndex
// ---------------------------------------------------------------------------

CIntervalIndex::CIntervalIndex() : m_nLeaves(0), m_nMaxId(0), m_bBuilt(true) {}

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

int CIntervalIndex::Build()
{
    try {
        // Exact order first, then the tolerant groups of consecutive values.
        std::sort(m_vEndpoints.begin(), m_vEndpoints.end(), [](const Endpoint& a, const Endpoint& b) {
            if (a.dValue != b.dValue)
                return a.dValue < b.dValue;
            if (a.nKind != b.nKind)
                return a.nKind < b.nKind;
            return a.nId < b.nId;
        });
        const size_t n = m_vEndpoints.size();
        std::vector<size_t> vGroup(n, 0);
        for (size_t k = 1; k < n; ++k)
            vGroup[k] = vGroup[k - 1] + (m_vEndpoints[k].dValue - m_vEndpoints[k - 1].dValue < kTol ? 0 : 1);
        // Within a group, starts before ends; the exact order stays otherwise.
        std::vector<size_t> vOrder(n);
        for (size_t k = 0; k < n; ++k)
            vOrder[k] = k;
        std::stable_sort(vOrder.begin(), vOrder.end(), [&](size_t a, size_t b) {
            if (vGroup[a] != vGroup[b])
                return vGroup[a] < vGroup[b];
            return m_vEndpoints[a].nKind < m_vEndpoints[b].nKind;
        });
        std::vector<Endpoint> vSorted;
        vSorted.reserve(m_vEndpoints.capacity());
        for (size_t k : vOrder)
            vSorted.push_back(m_vEndpoints[k]);
        m_vEndpoints.swap(vSorted);

        // Where each interval's endpoints ended up.
        const size_t nIds = static_cast<size_t>(m_nMaxId) + 1;
        m_vStartPos.assign(nIds, -1);
        m_vEndPos.assign(nIds, -1);
        for (size_t k = 0; k < n; ++k) {
            const Endpoint& e = m_vEndpoints[k];
            std::vector<int>& vPos = e.nKind == 0 ? m_vStartPos : m_vEndPos;
            QEV_ASSERT(vPos[e.nId] < 0);  // ids are distinct
            vPos[e.nId] = static_cast<int>(k);
        }

        // The stabbing tree: interval X covers the positions after its start
        // up to its end, held on the canonical nodes of that range. Two
        // passes: count per node, then fill.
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
        return QEV_E_OUTOFMEMORY;
    }
    m_bBuilt = true;
    return QEV_OK;
}

void CIntervalIndex::Stab(size_t k, std::vector<int>* pOut) const
{
    for (size_t v = k + m_nLeaves; v >= 1; v >>= 1)
        pOut->insert(pOut->end(), m_vNodeIds.begin() + m_vNodeFirst[v], m_vNodeIds.begin() + m_vNodeFirst[v + 1]);
}

bool CIntervalIndex::FindRange(double dLo, double dHi, size_t* pFirst, size_t* pEnd) const
{
    QEV_ASSERT(m_bBuilt);
    if (std::isnan(dLo) || std::isnan(dHi))
        return false;
    if (dLo > dHi + kTol)
        std::swap(dLo, dHi);
    const std::vector<Endpoint>& v = m_vEndpoints;
    // The first endpoint that does not come before the probe (lo, start):
    // every value at least lo, within the tolerance.
    *pFirst = FirstWhere(v.size(), [&](size_t k) {
        double d = v[k].dValue;
        return !(std::fabs(d - dLo) >= kTol && d < dLo);
    });
    // Past the last endpoint that does not come after the probe (hi, start):
    // values up to hi within the tolerance, except ends equal to hi, which
    // sort after a start there.
    *pEnd = FirstWhere(v.size(), [&](size_t k) {
        double d = v[k].dValue;
        double dDiff = std::fabs(dHi - d);
        return (dDiff >= kTol && dHi < d) || (dDiff < kTol && v[k].nKind > 0);
    });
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
    int nCode = m_xIndex.Build();
    if (nCode == QEV_OK)
        nCode = m_yIndex.Build();
    if (nCode != QEV_OK)
        return nCode;
    try {
        MakeWalk(m_xIndex, m_yIndex, &m_vWalkX);
        MakeWalk(m_yIndex, m_xIndex, &m_vWalkY);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

void CRectIndex::MakeWalk(const CIntervalIndex& walk, const CIntervalIndex& other, std::vector<WalkEntry>* pOut)
{
    pOut->resize(walk.m_vEndpoints.size());
    for (size_t k = 0; k < walk.m_vEndpoints.size(); ++k) {
        const CIntervalIndex::Endpoint& e = walk.m_vEndpoints[k];
        WalkEntry& w = (*pOut)[k];
        w.nId = e.nId;
        w.nOtherStart = INT_MAX;
        w.nOtherEnd = -1;
        if (e.nKind == 0 && static_cast<size_t>(e.nId) < other.m_vStartPos.size() && other.m_vStartPos[e.nId] >= 0) {
            w.nOtherStart = other.m_vStartPos[e.nId];
            w.nOtherEnd = other.m_vEndPos[e.nId];
        }
    }
}

void CRectIndex::Query(const QEVRect* pQuery, std::vector<int>* pIds) const
{
    if (pIds == nullptr || m_xIndex.GetEndpointCount() < 2 || m_yIndex.GetEndpointCount() < 2)
        return;
    size_t nFirstX = 0, nEndX = 0, nFirstY = 0, nEndY = 0;
    if (!m_xIndex.FindRange(pQuery->left, pQuery->right, &nFirstX, &nEndX) ||
        !m_yIndex.FindRange(pQuery->top, pQuery->bottom, &nFirstY, &nEndY))
        return;
    // Walk the axis with fewer endpoints in range, test the other.
    const bool bAlongX = nEndX - nFirstX <= nEndY - nFirstY;
    const CIntervalIndex& walk = bAlongX ? m_xIndex : m_yIndex;
    const CIntervalIndex& test = bAlongX ? m_yIndex : m_xIndex;
    const std::vector<WalkEntry>& entries = bAlongX ? m_vWalkX : m_vWalkY;
    const size_t nFirst = bAlongX ? nFirstX : nFirstY, nEnd = bAlongX ? nEndX : nEndY;
    const size_t nTestFirst = bAlongX ? nFirstY : nFirstX, nTestEnd = bAlongX ? nEndY : nEndX;
    const int nLimitStart = static_cast<int>(nTestEnd), nLimitEnd = static_cast<int>(nTestFirst);

    // The starts in range (an end, or an interval missing on the other
    // axis, never passes).
    const size_t nOld = pIds->size();
    pIds->resize(nOld + (nEnd - nFirst));
    int* pOut = pIds->data() + nOld;
    size_t n = 0;
    for (size_t k = nFirst; k < nEnd; ++k) {
        const WalkEntry& e = entries[k];
        pOut[n] = e.nId;
        n += (e.nOtherStart < nLimitStart) & (e.nOtherEnd >= nLimitEnd);
    }
    pIds->resize(nOld + n);
    // The intervals spanning or ending at the first endpoint in range.
    const size_t nStab = pIds->size();
    walk.Stab(nFirst, pIds);
    auto itKept = std::remove_if(pIds->begin() + static_cast<std::ptrdiff_t>(nStab), pIds->end(),
                                 [&](int nId) { return !test.Reports(nId, nTestFirst, nTestEnd); });
    pIds->erase(itKept, pIds->end());
    std::sort(pIds->begin() + static_cast<std::ptrdiff_t>(nOld), pIds->end());
}

void CRectIndex::QueryExhaustive(const QEVRect* pQuery, std::vector<int>* pIds) const
{
    if (pIds == nullptr)
        return;
    std::vector<uint64_t> vX, vY;
    if (!m_xIndex.MarkExhaustive(pQuery->left, pQuery->right, &vX) ||
        !m_yIndex.MarkExhaustive(pQuery->top, pQuery->bottom, &vY))
        return;
    vX.resize(std::min(vX.size(), vY.size()));
    for (size_t w = 0; w < vX.size(); ++w)
        vX[w] &= vY[w];
    CIntervalIndex::AppendMarked(vX, pIds);
}
