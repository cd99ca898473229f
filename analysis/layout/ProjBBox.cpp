#include "analysis/layout/ProjBBox.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "algo/Geometry.h"

CQEVProjBBox::CQEVProjBBox(double dLeft, double dTop, double dRight, double dBottom, double dBinSize)
    : m_dLeft(dLeft), m_dTop(dTop), m_dRight(dRight), m_dBottom(dBottom), m_dBinSize(dBinSize), m_nAxis(-1)
{
}

int CQEVProjBBox::GetBinCount() const
{
    double dExtent;
    if (m_nAxis == AXIS_X)
        dExtent = m_dRight - m_dLeft;
    else if (m_nAxis == AXIS_Y)
        dExtent = m_dTop - m_dBottom;
    else
        return 0;
    return std::max(0, SaturatingTruncate(std::ceil(std::fabs(dExtent) / m_dBinSize)));
}

void CQEVProjBBox::GetBinRange(const QEVRect& rect, int& nFrom, int& nTo) const
{
    nFrom = nTo = 0;
    QEVRect r = rect;
    NormalizeRect(&r);
    if (!IsValidRect(&r))
        return;
    const QEVRect box(m_dLeft, m_dTop, m_dRight, m_dBottom);
    RectIntersection(&r, &box, &r);
    if (m_nAxis == AXIS_X) {
        nFrom = SaturatingTruncate(std::ceil((r.left - m_dLeft) / m_dBinSize));
        nTo = SaturatingTruncate(std::floor((r.right - m_dLeft) / m_dBinSize));
    } else if (m_nAxis == AXIS_Y) {
        nFrom = SaturatingTruncate(std::ceil((r.bottom - m_dBottom) / m_dBinSize));
        nTo = SaturatingTruncate(std::floor((r.top - m_dBottom) / m_dBinSize));
    }
}

int CQEVProjBBox::GetCutPositions(const std::vector<QEVRect>& rects, std::vector<int>& cuts) const
{
    // The covered bins are the union of the rects' bin ranges, kept to the
    // box's bins. Merging the sorted ranges finds the same runs as marking a
    // bin array would, without one int per bin: a region is as wide as its
    // host says, and 1e9 units would be over a billion bins.
    const int nBins = GetBinCount();
    try {
        std::vector<std::pair<int, int>> ranges;
        ranges.reserve(rects.size());
        for (const QEVRect& rect : rects) {
            int nFrom, nTo;
            GetBinRange(rect, nFrom, nTo);
            nFrom = std::max(nFrom, 0);
            nTo = std::min(nTo, nBins);
            if (nFrom < nTo)
                ranges.emplace_back(nFrom, nTo);
        }
        std::sort(ranges.begin(), ranges.end());
        std::vector<int> result;
        result.reserve(ranges.size() + 1);
        result.push_back(0);
        for (size_t i = 0; i < ranges.size();) {
            // One run: every range that starts inside it or right at its end.
            int nEnd = ranges[i].second;
            for (++i; i < ranges.size() && ranges[i].first <= nEnd; ++i)
                nEnd = std::max(nEnd, ranges[i].second);
            result.push_back(nEnd);
        }
        cuts.swap(result);
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}
