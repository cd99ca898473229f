#include "analysis/prepare/GapSlices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/RadixSort.h"

namespace {

// The least slice width against the largest coordinate: rounding of the
// edges stays far below a slice (their spacing is within a millionth of a
// slice).
const double kLeastSliceScale = 1e-9;

}  // namespace

size_t CGapSlices::WholeSlicesIn(double dLength, double dSlice)
{
    // An interval of length L holds at least floor(L / s) edges, so
    // floor(L / s) - 1 whole slices; the spacing of the edges may exceed s
    // by rounding.
    const double dEdges = std::floor(dLength / (dSlice * (1 + 1e-6)));
    if (!(dEdges >= 2) || !(dEdges < 1e9))
        return 0;
    return static_cast<size_t>(dEdges) - 1;
}

// Edges ascend, so one guess and a few steps find it.
inline size_t CGapSlices::FirstEdge(double d, bool bAbove) const
{
    const size_t nLast = m_edges.size() - 1;
    auto reached = [&](size_t j) { return bAbove ? m_edges[j] > d : m_edges[j] >= d; };
    if (reached(0))
        return 0;
    if (!reached(nLast))
        return nLast + 1;
    // d lies between the first and last edge here, so the guess is a
    // finite number, at least 0.
    const double dGuess = (d - m_edges[0]) * m_dPerSlice;
    size_t j = dGuess < static_cast<double>(nLast) ? static_cast<size_t>(dGuess) : nLast;
    j = std::max<size_t>(j, 1);
    while (j > 1 && reached(j - 1))
        --j;
    while (!reached(j))
        ++j;
    return j;
}

bool CGapSlices::SlicesReached(double dNear, double dFar, size_t* pFirst, size_t* pLast) const
{
    const size_t jNear = FirstEdge(dNear, true), jFar = FirstEdge(dFar, false);
    if (jNear == m_edges.size() || jFar == 0)
        return false;   // wholly past the slices
    *pFirst = jNear > 0 ? jNear - 1 : 0;
    *pLast = std::min(jFar - 1, m_edges.size() - 2);
    return *pFirst <= *pLast;
}

bool CGapSlices::Build(const std::vector<CoverGlyph>& glyphs, const QEVRect& bounds, Axis axis, double dSlice,
                       size_t nWindow, double dLeast, size_t nMaxWindows, size_t nMaxEntries)
{
    m_bBuilt = false;
    m_nWindows = 0;
    m_edges.clear();
    m_windows.clear();
    m_inner.clear();
    m_marks.clear();
    const bool bColumns = axis == COLUMNS;
    const double a0 = bColumns ? bounds.left : bounds.bottom, a1 = bColumns ? bounds.right : bounds.top;
    if (!(dSlice > 0) || !std::isfinite(dSlice) || !(dLeast > 0) || !std::isfinite(dLeast) || nWindow == 0 ||
        !std::isfinite(a0) || !std::isfinite(a1) || !(a0 <= a1))
        return false;
    if (dSlice < std::max({1.0, std::fabs(a0), std::fabs(a1)}) * kLeastSliceScale)
        return false;
    const double dSlices = std::floor((a1 - a0) / dSlice) + 1;
    if (!(dSlices <= static_cast<double>(nMaxWindows)) ||
        !(dSlices + static_cast<double>(nWindow) <= static_cast<double>(nMaxEntries)))
        return false;
    m_nWindows = static_cast<size_t>(dSlices);
    m_nWindow = nWindow;
    m_dLeast = dLeast;
    m_dPerSlice = 1.0 / dSlice;
    // Edges up to the far end of the last window; the slices reach past
    // the bounds.
    for (size_t k = 0; k < m_nWindows + m_nWindow || m_edges.back() < a1; ++k)
        m_edges.push_back(a0 + static_cast<double>(k) * dSlice);
    m_nWindows = m_edges.size() - m_nWindow;

    // The windows each glyph reaches into strictly: window k spans slices k
    // to k + nWindow - 1, and it is reached when the glyph reaches one of
    // them. Only glyphs that can be an obstacle at all (left < right,
    // bottom < top) count.
    struct Reach {
        uint32_t nFirst, nLast;
        double dLow, dHigh;     // the glyph's extent along
    };
    std::vector<Reach> reach;
    reach.reserve(glyphs.size());
    size_t nEntries = 0;
    for (size_t g = 0; g < glyphs.size(); ++g) {
        const QEVRect& r = glyphs[g].box;
        if (!(r.left < r.right) || !(r.bottom < r.top))
            continue;
        size_t i0, i1;
        if (!SlicesReached(bColumns ? r.left : r.bottom, bColumns ? r.right : r.top, &i0, &i1))
            continue;
        // The windows holding one of those slices.
        const size_t k0 = i0 + 1 > m_nWindow ? i0 + 1 - m_nWindow : 0, k1 = std::min(i1, m_nWindows - 1);
        nEntries += k1 - k0 + 1;
        if (nEntries > nMaxEntries) {
            m_nWindows = 0;
            m_edges.clear();
            return false;
        }
        reach.push_back(Reach{static_cast<uint32_t>(k0), static_cast<uint32_t>(k1), bColumns ? r.bottom : r.left,
                              bColumns ? r.top : r.right});
    }

    // The glyphs in ascending order of their low ends along, each window
    // sweeping those that reach into it: its free runs are the stretches
    // between the union of their (open) extents, kept when longer than the
    // least length. A window's first glyph ends its low run (the union's
    // reach starts at minus infinity, so the first gap is always "long").
    StableSortByValue(&reach, [](const Reach& a) { return a.dLow; });
    const double kInf = std::numeric_limits<double>::infinity();
    m_windows.assign(m_nWindows + 1, Window{kInf, -kInf, 0});
    struct InnerRun {
        uint32_t nWindow;
        Run run;
    };
    std::vector<InnerRun> inner;
    for (const Reach& a : reach) {
        for (size_t k = a.nFirst; k <= a.nLast; ++k) {
            Window& w = m_windows[k];
            const double dGap = a.dLow - w.dHighEnd;
            if (!(dGap <= dLeast)) {    // (rare: a long gap, a window's first glyph, or no number)
                if (w.dHighEnd == -kInf)
                    w.dLowEnd = a.dLow;
                else if (dGap > dLeast)
                    inner.push_back(InnerRun{static_cast<uint32_t>(k), Run{w.dHighEnd, a.dLow}});
            }
            w.dHighEnd = std::max(w.dHighEnd, a.dHigh);
        }
    }
    // The long inner runs by window, each window's in the order found
    // (ascending along).
    m_inner.resize(inner.size());
    for (const InnerRun& r : inner)
        ++m_windows[r.nWindow + 1].nInner;
    for (size_t k = 1; k <= m_nWindows; ++k)
        m_windows[k].nInner += m_windows[k - 1].nInner;
    std::vector<uint32_t> fill(m_nWindows);
    for (size_t k = 0; k < m_nWindows; ++k)
        fill[k] = m_windows[k].nInner;
    for (const InnerRun& r : inner)
        m_inner[fill[r.nWindow]++] = r.run;
    m_marks.resize(m_nWindows);
    m_bBuilt = true;
    return true;
}

size_t CGapSlices::AddCover(double dFrom, double dTo, double dLow, double dHigh, double dMargin)
{
    const Run mark{dLow + dMargin, dHigh - dMargin};
    if (!m_bBuilt || !(dFrom <= dTo) || !(mark.dLow < mark.dHigh) || !(m_edges[1] - m_edges[0] > 4 * dMargin))
        return 0;
    // The slices the rectangle overlaps across by more than the margin: a
    // run of those it reaches, checked at both ends.
    auto overlaps = [&](size_t i) {
        return std::min(dTo, m_edges[i + 1]) - std::max(dFrom, m_edges[i]) > dMargin;
    };
    size_t i0, i1;
    if (!SlicesReached(dFrom, dTo, &i0, &i1))
        return 0;
    while (i0 <= i1 && !overlaps(i0))
        ++i0;
    while (i1 > i0 && !overlaps(i1))
        --i1;
    if (i0 > i1 || !overlaps(i1) || i1 - i0 + 1 < m_nWindow)
        return 0;
    // The windows wholly among those slices (the last slice is at most
    // m_edges.size() - 2, so the last window is a window).
    const size_t k1 = i1 + 1 - m_nWindow;
    for (size_t k = i0; k <= k1; ++k) {
        // Into the window's marks, merged with those it meets.
        std::vector<Run>& marks = m_marks[k];
        auto pFrom = std::partition_point(marks.begin(), marks.end(), [&](const Run& r) { return r.dHigh < mark.dLow; });
        auto pTo = std::partition_point(pFrom, marks.end(), [&](const Run& r) { return r.dLow <= mark.dHigh; });
        Run merged = mark;
        if (pFrom != pTo) {
            merged.dLow = std::min(merged.dLow, pFrom->dLow);
            merged.dHigh = std::max(merged.dHigh, (pTo - 1)->dHigh);
            pFrom = marks.erase(pFrom, pTo);
        }
        marks.insert(pFrom, merged);
    }
    return k1 - i0 + 1;
}

bool CGapSlices::HasUncovered(size_t nWindow, double dLow, double dHigh, double dLeast) const
{
    const std::vector<Run>& marks = m_marks[nWindow];
    double dAt = dLow;  // [dLow, dAt] is covered
    for (auto p = std::partition_point(marks.begin(), marks.end(), [&](const Run& r) { return r.dHigh <= dLow; });
         p != marks.end() && p->dLow < dHigh; ++p) {
        if (p->dLow - dAt > dLeast)
            return true;
        dAt = std::max(dAt, p->dHigh);
    }
    return dHigh - dAt > dLeast;
}

bool CGapSlices::MayHoldRun(double dFrom, double dTo, double dLow, double dHigh, double dLeastUncovered,
                            size_t nMaxWindows) const
{
    if (!m_bBuilt || !(dFrom <= dTo) || !(dLow <= dHigh))
        return true;
    // The whole windows: the first edge at or above dFrom starts the first,
    // the last edge at or below dTo ends the last.
    // (jAbove is at most the edge count, so k1 is a window.)
    const size_t k0 = FirstEdge(dFrom, false), jAbove = FirstEdge(dTo, true);
    if (jAbove < k0 + m_nWindow + 1)
        return false;
    const size_t k1 = jAbove - 1 - m_nWindow;
    if (k1 - k0 + 1 > nMaxWindows)
        return true;
    for (size_t k = k0; k <= k1; ++k) {
        const Window& w = m_windows[k];
        if (Holds(k, dLow, std::min(w.dLowEnd, dHigh), dLeastUncovered) ||
            Holds(k, std::max(w.dHighEnd, dLow), dHigh, dLeastUncovered))
            return true;
        for (const Run* p = m_inner.data() + w.nInner, *pEnd = m_inner.data() + m_windows[k + 1].nInner;
             p < pEnd && p->dLow < dHigh; ++p) {
            if (p->dHigh > dLow && Holds(k, std::max(p->dLow, dLow), std::min(p->dHigh, dHigh), dLeastUncovered))
                return true;
        }
    }
    return false;
}
