// The whitespace cover: large obstacle-free rectangles between a page's
// characters.
//
// The idea: a best-first search over rectangles. A candidate is a box with
// the glyphs that overlap it. The candidate with the largest quality
// (w + h) x max(w, h) is taken; if no glyph overlaps it, it is whitespace;
// otherwise the glyph nearest its centre (the pivot) splits it into the four
// boxes above, below, left and right of the pivot, and those that are still
// plausible gaps go back into the queue. Big, elongated gaps come out first.
//
//     +---------------------+        above  : bottom = p.top
//     |        above        |        below  : top    = p.bottom
//     |------+-----+--------|        left   : right  = p.left
//     | left |  p  | right  |        right  : left   = p.right
//     |------+-----+--------|
//     |        below        |        (the four overlap; each is searched)
//     +---------------------+
//
// A sub-region is kept only while it can still be a gap between text
// blocks (AcceptRegion): a tall one must be wider than 1.4 times the
// narrower glyph bounding it on the left or right and taller than the y
// tolerance; a wide one must be taller than 1.6 times the narrower glyph
// bounding it above or below and wider than the x tolerance. A side that no
// glyph ever cut (it lies on the glyph bounds) imposes nothing. An
// obstacle-free candidate becomes whitespace unless the rectangles found
// before it already cover all but a fifth of it (IsMostlyCovered; slivers
// no larger than a mean glyph do not count as uncovered).
//
// Duplicates: the same box is reached through many split orders (split by
// p1 then p2, or by p2 then p1). A candidate's future depends only on its
// box, its side obstacles and its obstacles, and its obstacles are exactly
// the glyphs that overlap its box: the first candidate's children take
// theirs from all glyphs, and every later box lies inside its parent's
// (checked as it is made, since a clipped glyph's inverted box could in
// principle push a side outwards). So a second candidate with the same box
// and sides would repeat the first one's work and add nothing; it is
// dropped before its obstacles are gathered.
//
// Ties in quality leave the queue in the order they entered it.
//
// Parameters (CQEVWhitespaceParams): m_dTallGapFactor, m_dWideGapFactor,
// m_dMinUncovered, m_dXTolerance, m_dYTolerance.
#include "analysis/GeometricAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

#include "core/Geometry.h"
#include "core/PageModel.h"

namespace {

struct Candidate {
    QEVRect box;
    std::vector<uint32_t> obstacles;    // glyph indices, ascending
    int nPivot;                         // the obstacle nearest the box's centre; -1 = none
    double dQuality;
    const QEVRect* pSides[4];           // top, left, right, bottom; null = the glyph bounds
    uint64_t nSeq;                      // queue order among equal qualities
    bool bRoot;                         // the first candidate: every glyph is an obstacle
    bool bExact;                        // obstacles = exactly the glyphs overlapping the box
};

typedef std::unique_ptr<Candidate> CandidatePtr;

double CoverQuality(const QEVRect& box)
{
    double w = std::fabs(box.right - box.left);
    double h = std::fabs(box.top - box.bottom);
    double q = (w + h) * std::max(w, h);
    return std::isnan(q) ? -std::numeric_limits<double>::infinity() : q;
}

// A queue entry carries its candidate's order key, so that the heap does
// not chase pointers.
struct QueueEntry {
    double dQuality;
    uint64_t nSeq;
    CandidatePtr pCand;
};

// Heap order: the largest quality on top; among equal ones the first queued.
struct LowerPriority {
    bool operator()(const QueueEntry& a, const QueueEntry& b) const
    {
        if (a.dQuality != b.dQuality)
            return a.dQuality < b.dQuality;
        return a.nSeq > b.nSeq;
    }
};

// A box with its side obstacles, the identity of an exact candidate.
struct CandidateKey {
    double d[4];
    const QEVRect* pSides[4];
    bool operator==(const CandidateKey& o) const
    {
        return d[0] == o.d[0] && d[1] == o.d[1] && d[2] == o.d[2] && d[3] == o.d[3] &&
               std::equal(pSides, pSides + 4, o.pSides);
    }
};

struct CandidateKeyHash {
    size_t operator()(const CandidateKey& k) const
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) {
            h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        };
        for (double v : k.d) {
            double z = v + 0.0;     // -0 and +0 are one key
            uint64_t bits;
            std::memcpy(&bits, &z, sizeof bits);
            mix(bits);
        }
        for (const QEVRect* p : k.pSides)
            mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
        return static_cast<size_t>(h);
    }
};

// The gap measures of the geometry utilities, written out for the hot loops
// (same expressions, same results).
inline double Lo(double a, double b) { return b < a ? b : a; }
inline double Hi(double a, double b) { return b > a ? b : a; }

bool IsInside(const QEVRect& inner, const QEVRect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}

double Width(const QEVRect* r)
{
    return std::fabs(r->right - r->left);
}

double Area(const QEVRect& r)
{
    return std::fabs(r.right - r.left) * std::fabs(r.top - r.bottom);
}

}  // namespace

bool CQEVGeometricAnalyzer::AcceptRegion(const QEVRect& box, const QEVRect* const pSides[4]) const
{
    const double w = std::fabs(box.right - box.left);
    const double h = std::fabs(box.top - box.bottom);
    if (std::isnan(w) || std::isnan(h))
        return false;
    if (w < h) {
        // Tall: a gap between columns, bounded by glyphs on the left/right.
        const QEVRect* pLeft = pSides[SIDE_LEFT];
        const QEVRect* pRight = pSides[SIDE_RIGHT];
        if (!pLeft && !pRight)
            return true;
        double k = pLeft && pRight ? std::min(Width(pLeft), Width(pRight)) : Width(pLeft ? pLeft : pRight);
        if (k < m_dMeanGlyphWidth)
            k = m_dMeanGlyphWidth;
        return w > m_params.m_dTallGapFactor * k && h > m_params.m_dYTolerance;
    }
    // Wide: a gap between blocks above and below. The glyphs' widths (not
    // heights) are compared with the gap's height, raised to the mean glyph
    // height.
    const QEVRect* pTop = pSides[SIDE_TOP];
    const QEVRect* pBottom = pSides[SIDE_BOTTOM];
    if (!pTop && !pBottom)
        return true;
    double k = pTop && pBottom ? std::min(Width(pTop), Width(pBottom)) : Width(pTop ? pTop : pBottom);
    if (k < m_dMeanGlyphHeight)
        k = m_dMeanGlyphHeight;
    return h > m_params.m_dWideGapFactor * k && w > m_params.m_dXTolerance;
}

// The box is cut by each covering rectangle in turn, piece by piece: a piece
// that a rectangle W meets is replaced by the parts of it outside W that
// are larger than the minimum part size in both directions:
//
//     +----+------+----+
//     |    | above|    |
//     |left+------+right
//     |    |  W   |    |
//     |    +------+    |
//     |    | below|    |
//     +----+------+----+
//
// New parts go to the front of the list and are not cut by the same W
// again; what is left is summed in list order.
double UncoveredArea(const QEVRect& box, const std::vector<QEVRect>& cover, double dMinPartWidth,
                     double dMinPartHeight)
{
    std::vector<QEVRect> pieces(1, box);
    std::vector<QEVRect> fronts, backs;
    auto keep = [&](double l, double t, double r, double b) {
        if (r - l > dMinPartWidth && t - b > dMinPartHeight)
            fronts.push_back(QEVRect(l, t, r, b));
    };
    for (const QEVRect& w : cover) {
        QEVRect whole;
        RectIntersection(&w, &box, &whole);
        if (!IsValidRect(&whole))
            continue;   // misses every piece (they all lie inside the box)
        fronts.clear();
        backs.clear();
        for (const QEVRect& p : pieces) {
            QEVRect i;
            RectIntersection(&w, &p, &i);
            if (!IsValidRect(&i)) {
                backs.push_back(p);
                continue;
            }
            keep(p.left, p.top, i.left, p.bottom);      // left part
            keep(i.left, p.top, i.right, i.top);        // part above
            keep(i.left, i.bottom, i.right, p.bottom);  // part below
            keep(i.right, p.top, p.right, p.bottom);    // right part
        }
        pieces.clear();
        pieces.insert(pieces.end(), fronts.rbegin(), fronts.rend());
        pieces.insert(pieces.end(), backs.begin(), backs.end());
    }
    double dRemaining = 0.0;
    for (const QEVRect& p : pieces)
        dRemaining += Area(p);
    return dRemaining;
}

// Slivers no larger than a mean glyph do not count as uncovered.
bool CQEVGeometricAnalyzer::IsMostlyCovered(const QEVRect& box) const
{
    double dUncovered = UncoveredArea(box, m_whitespace, m_dMeanGlyphWidth, m_dMeanGlyphHeight);
    return m_params.m_dMinUncovered * Area(box) > dUncovered;
}

int CQEVGeometricAnalyzer::FindWhitespace()
{
    m_whitespace.clear();
    m_nCandidatesQueued = 0;
    m_nDuplicatesDropped = 0;
    const uint32_t nGlyphs = static_cast<uint32_t>(m_glyphs.size());
    try {
        // The search reads every box many times: copies side by side, with
        // their centres, instead of one pointer per character object. Side
        // obstacles point into this copy.
        std::vector<QEVRect> boxes(nGlyphs);
        std::vector<double> centres(2 * static_cast<size_t>(nGlyphs));
        for (uint32_t g = 0; g < nGlyphs; ++g) {
            const QEVRect& r = *m_glyphs[g].pBox;
            boxes[g] = r;
            centres[2 * g] = (r.left + r.right) / 2;
            centres[2 * g + 1] = (r.top + r.bottom) / 2;
        }
        const QEVRect* pBoxes = boxes.data();
        const double* pCentres = centres.data();

        // The pivot: the obstacle whose centre is nearest the box's centre;
        // the earlier one on equal distances.
        auto findPivot = [&](const QEVRect& box, const std::vector<uint32_t>& obstacles) {
            const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            int nPivot = -1;
            double dBest = 0.0;
            for (uint32_t g : obstacles) {
                const double dx = cx - pCentres[2 * g], dy = cy - pCentres[2 * g + 1];
                const double d = dx * dx + dy * dy;
                if (nPivot < 0 || d < dBest) {
                    nPivot = static_cast<int>(g);
                    dBest = d;
                }
            }
            return nPivot;
        };

        std::vector<QueueEntry> heap;
        std::unordered_set<CandidateKey, CandidateKeyHash> seen;
        seen.reserve(4 * static_cast<size_t>(nGlyphs) + 16);
        uint64_t nSeq = 0;
        LowerPriority order;

        CandidatePtr pFirst(new Candidate());
        pFirst->box = m_glyphBounds;
        pFirst->obstacles.resize(nGlyphs);
        for (uint32_t g = 0; g < nGlyphs; ++g)
            pFirst->obstacles[g] = g;
        std::fill(pFirst->pSides, pFirst->pSides + 4, nullptr);
        pFirst->nPivot = findPivot(pFirst->box, pFirst->obstacles);
        pFirst->dQuality = CoverQuality(pFirst->box);
        pFirst->nSeq = nSeq++;
        pFirst->bRoot = true;
        pFirst->bExact = false;
        heap.push_back(QueueEntry{pFirst->dQuality, pFirst->nSeq, std::move(pFirst)});
        ++m_nCandidatesQueued;

        // A sub-region of the parent: dropped unless valid, plausible and
        // new; otherwise queued with the parent's obstacles that overlap it
        // strictly on both axes (touching glyphs are no obstacles).
        std::vector<uint32_t> scratch(nGlyphs);
        auto addRegion = [&](const Candidate& parent, const QEVRect& box, const QEVRect* const pSides[4]) {
            if (!IsValidRect(&box) || !AcceptRegion(box, pSides))
                return;
            const bool bExact = parent.bRoot || (parent.bExact && IsInside(box, parent.box));
            if (bExact && m_params.m_bDropDuplicates) {
                CandidateKey key{{box.left, box.top, box.right, box.bottom},
                                 {pSides[0], pSides[1], pSides[2], pSides[3]}};
                if (!seen.insert(key).second) {
                    ++m_nDuplicatesDropped;
                    return;
                }
            }
            // HorizontalGap (glyph, box) < 0 and VerticalGap (glyph, box) < 0.
            uint32_t* pOut = scratch.data();
            size_t n = 0;
            for (uint32_t g : parent.obstacles) {
                const QEVRect& r = pBoxes[g];
                const double hg = Hi(r.left, box.left) - Lo(r.right, box.right);
                const double vg = Hi(r.bottom, box.bottom) - Lo(r.top, box.top);
                pOut[n] = g;
                n += (hg < 0) & (vg < 0);
            }
            CandidatePtr pSub(new Candidate());
            pSub->box = box;
            std::copy(pSides, pSides + 4, pSub->pSides);
            pSub->obstacles.assign(pOut, pOut + n);
            pSub->nPivot = findPivot(box, pSub->obstacles);    // while the list is at hand
            pSub->dQuality = CoverQuality(box);
            pSub->nSeq = nSeq++;
            pSub->bRoot = false;
            pSub->bExact = bExact;
            heap.push_back(QueueEntry{pSub->dQuality, pSub->nSeq, std::move(pSub)});
            std::push_heap(heap.begin(), heap.end(), order);
            ++m_nCandidatesQueued;
        };

        // The four sub-regions around the pivot, in this order.
        auto split = [&](const Candidate& parent, const QEVRect* pPivot) {
            const QEVRect* pSides[4];
            QEVRect sub;
            std::copy(parent.pSides, parent.pSides + 4, pSides);
            sub = parent.box;
            sub.bottom = pPivot->top;
            pSides[SIDE_BOTTOM] = pPivot;
            addRegion(parent, sub, pSides);     // above
            std::copy(parent.pSides, parent.pSides + 4, pSides);
            sub = parent.box;
            sub.top = pPivot->bottom;
            pSides[SIDE_TOP] = pPivot;
            addRegion(parent, sub, pSides);     // below
            std::copy(parent.pSides, parent.pSides + 4, pSides);
            sub = parent.box;
            sub.right = pPivot->left;
            pSides[SIDE_RIGHT] = pPivot;
            addRegion(parent, sub, pSides);     // left
            std::copy(parent.pSides, parent.pSides + 4, pSides);
            sub = parent.box;
            sub.left = pPivot->right;
            pSides[SIDE_LEFT] = pPivot;
            addRegion(parent, sub, pSides);     // right
        };

        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), order);
            CandidatePtr pCand = std::move(heap.back().pCand);
            heap.pop_back();
            if (pCand->nPivot < 0) {
                if (!IsMostlyCovered(pCand->box))
                    m_whitespace.push_back(pCand->box);
                continue;
            }
            split(*pCand, &pBoxes[pCand->nPivot]);
        }
        if (m_pPage)
            m_pPage->SetWhiteSpaceRects(m_whitespace.data(), m_whitespace.data() + m_whitespace.size());
    } catch (const std::bad_alloc&) {
        m_whitespace.clear();
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}
