#include "core/RectIndex.h"

#include <algorithm>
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

CIntervalIndex::CIntervalIndex() : m_nMaxId(0), m_bBuilt(true) {}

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
    m_vEndpoints.push_back(Endpoint{dLo, nId, 0, {}});
    m_vEndpoints.push_back(Endpoint{dHi, nId, 1, {}});
    m_nMaxId = std::max(m_nMaxId, nId);
}

int CIntervalIndex::Build()
{
    try {
        for (Endpoint& e : m_vEndpoints)
            e.vSpanning.clear();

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
            vSorted.push_back(std::move(m_vEndpoints[k]));
        m_vEndpoints.swap(vSorted);

        // Every endpoint between an interval's start and its end lists it.
        for (size_t i = 0; i < n; ++i) {
            if (m_vEndpoints[i].nKind != 0)
                continue;
            const int nId = m_vEndpoints[i].nId;
            for (size_t k = i + 1; k < n && m_vEndpoints[k].nId != nId; ++k)
                m_vEndpoints[k].vSpanning.push_back(nId);
        }
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
    m_bBuilt = true;
    return QEV_OK;
}

size_t CIntervalIndex::GetSpanningTotal() const
{
    size_t nTotal = 0;
    for (const Endpoint& e : m_vEndpoints)
        nTotal += e.vSpanning.size();
    return nTotal;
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

bool CIntervalIndex::Mark(double dLo, double dHi, bool bAllSpanning, std::vector<uint64_t>* pBits) const
{
    size_t nFirst = 0, nEnd = 0;
    if (m_vEndpoints.size() < 2 || !FindRange(dLo, dHi, &nFirst, &nEnd))
        return false;
    pBits->assign(GetBitWords(), 0);
    uint64_t* pWords = pBits->data();
    auto mark = [pWords](int nId) { pWords[static_cast<unsigned>(nId) >> 6] |= uint64_t(1) << (nId & 63); };
    for (size_t k = nFirst; k < nEnd; ++k) {
        mark(m_vEndpoints[k].nId);
        if (bAllSpanning || k == nFirst)
            for (int nId : m_vEndpoints[k].vSpanning)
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
    std::vector<uint64_t> vBits;
    if (pOut != nullptr && Mark(dLo, dHi, false, &vBits))
        AppendMarked(vBits, pOut);
}

void CIntervalIndex::QueryExhaustive(double dLo, double dHi, std::vector<int>* pOut) const
{
    std::vector<uint64_t> vBits;
    if (pOut != nullptr && Mark(dLo, dHi, true, &vBits))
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
    return nCode != QEV_OK ? nCode : m_yIndex.Build();
}

void CRectIndex::QueryAxes(const QEVRect* pQuery, bool bExhaustive, std::vector<int>* pIds) const
{
    if (pIds == nullptr)
        return;
    std::vector<uint64_t> vX, vY;
    if (!m_xIndex.Mark(pQuery->left, pQuery->right, bExhaustive, &vX) ||
        !m_yIndex.Mark(pQuery->top, pQuery->bottom, bExhaustive, &vY))
        return;
    vX.resize(std::min(vX.size(), vY.size()));
    for (size_t w = 0; w < vX.size(); ++w)
        vX[w] &= vY[w];
    CIntervalIndex::AppendMarked(vX, pIds);
}

void CRectIndex::Query(const QEVRect* pQuery, std::vector<int>* pIds) const
{
    QueryAxes(pQuery, false, pIds);
}

void CRectIndex::QueryExhaustive(const QEVRect* pQuery, std::vector<int>* pIds) const
{
    QueryAxes(pQuery, true, pIds);
}
