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
// p1 then p2, or by p2 then p1), and with different glyphs of one line
// bounding it. A candidate's future depends only on its box, its obstacles
// and the widths of its side obstacles (the acceptance test reads nothing
// else of them), and its obstacles are exactly the glyphs that overlap its
// box: the first candidate's children take theirs from all glyphs, and
// every later box lies inside its parent's (checked as it is made, since a
// clipped glyph's inverted box could in principle push a side outwards). So
// a second candidate with the same box and side widths repeats the first
// one's work: every obstacle-free box it reaches comes after the same box
// reached by the first, and what was accepted by then covers it (that box
// itself, or all but a fifth of it). (That last step
// needs the mean glyph to be larger than a valid rectangle's least size,
// below which an uncovered sliver may survive; duplicates are kept on such
// pages.) It is dropped before its obstacles are gathered.
//
// Hopeless candidates: every non-first candidate lies inside its parent
// (within finite glyph bounds), and only a box that passed the acceptance
// test can become whitespace. So a candidate that holds no obstacle-free
// box either taller than the y tolerance and wider than the least tall gap,
// or wider than the x tolerance and taller than the least wide gap, can
// give no whitespace, nor can anything split from it (gap windows,
// GapSlices.h, answer that question without a search). Nor can one whose
// such boxes all lie under rectangles already accepted: an accepted box
// leaves a piece larger than a mean glyph uncovered (or is met by no
// rectangle at all), and the cover only grows. Such a candidate is not
// queued, and a queued one is dropped when taken if the cover has grown
// over it meanwhile; the rectangles found are the same, and the budget is
// spent on candidates that can still matter.
//
// Ties in quality leave the queue in the order they entered it.
//
// Speed: the obstacles of an exact candidate are the glyphs overlapping its
// box, so such a candidate keeps no list: a grid of glyph centres
// (GlyphCentreGrid.h) finds its pivot, the nearest overlapping glyph, in a
// few cells around the box's centre. Only the first candidate and those
// that are not exact list their obstacles. Such a list is filtered for the
// four sub-regions in one pass: a sub-region differs from its parent in
// one side only, and every listed obstacle of a (non-first) candidate
// overlaps its box, so an obstacle stays exactly when it reaches past the
// new side. Candidates and their lists are recycled. The queue is a radix
// queue (algo/RadixQueue.h): a sub-region's quality is never above its
// parent's, so every key queued is at least the last one taken, and taking
// the best costs a few moves per candidate instead of a heap's dozen
// unpredictable comparisons.
//
// Budget: the search stops early, keeping what it found, once it has queued
// more candidates or made more obstacle and cover tests than the search
// budget allows (m_dMaxCandidatesPerObstacle, m_dMaxTestsPerObstacle), or
// has found m_nMaxWhitespace rectangles; real pages stay far below all
// three.
//
// Parameters (CQEVWhitespaceParams): m_dTallGapFactor, m_dWideGapFactor,
// m_dMinUncovered, m_dXTolerance, m_dYTolerance.
#include "analysis/prepare/GeometricAnalyzer.h"
#include "analysis/prepare/GapSlices.h"
#include "analysis/prepare/GlyphCentreGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "algo/Geometry.h"
#include "algo/RadixQueue.h"
#include "algo/RadixSort.h"
#include "model/PageModel.h"

namespace {

// A least width and height of a valid rectangle (IsValidRect).
const double kValidSize = 1e-6;

struct Candidate {
    QEVRect box;
    std::vector<uint32_t> obstacles;    // glyph indices, ascending (when listed)
    const QEVRect* pSides[4];           // top, left, right, bottom; null = the glyph bounds
    bool bRoot;                         // the first candidate: every glyph is an obstacle
    bool bExact;                        // obstacles = exactly the glyphs overlapping the box
    bool bListed;                       // the obstacles are listed (else: the glyphs overlapping the box)
    size_t nCoverSeen;                  // rectangles accepted when it was last found not hopeless
};

double CoverQuality(const QEVRect& box)
{
    double w = std::fabs(box.right - box.left);
    double h = std::fabs(box.top - box.bottom);
    double q = (w + h) * std::max(w, h);
    return std::isnan(q) ? -std::numeric_limits<double>::infinity() : q;
}

// The queue's key: the larger the quality, the smaller the key (-0 and +0
// are one key). A sub-region lies inside its parent's box, so its quality is
// at most its parent's: the keys never fall below the last one popped, which
// is what the radix queue is quick at. Equal keys leave in the order they
// were queued.
uint64_t QueueKey(const QEVRect& box)
{
    return ~OrderedBits(CoverQuality(box));
}

// What decides an exact candidate's future: its box and, per side, the
// width of the side obstacle (as bits; a side without one has a pattern no
// width has).
struct CandidateKey {
    double d[4];
    uint64_t w[4];
};

const uint64_t kNoSide = ~uint64_t(0);

uint64_t SideBits(const QEVRect* p)
{
    if (!p)
        return kNoSide;
    const double w = std::fabs(p->right - p->left);  // as AcceptRegion reads it
    uint64_t n;
    std::memcpy(&n, &w, sizeof n);
    return n;
}

// The keys seen: open addressing over a table of key positions, grown at
// half load. A slot also holds the upper bits of its key's hash, so that a
// probe rarely reads a key it does not match.
class CKeySet {
public:
    explicit CKeySet(size_t nExpected)
    {
        size_t nSlots = 64;
        while (nSlots < 2 * nExpected)
            nSlots <<= 1;
        m_slots.assign(nSlots, 0);
        m_keys.reserve(nExpected);
    }
    // True when the key is new (and is now in the set).
    bool Insert(const CandidateKey& k)
    {
        if (2 * (m_keys.size() + 1) > m_slots.size())
            Grow();
        const size_t nMask = m_slots.size() - 1;
        const uint64_t nHash = Hash(k);
        const uint64_t nTag = nHash & 0xffffffff00000000ull;
        for (size_t i = static_cast<size_t>(nHash) & nMask;; i = (i + 1) & nMask) {
            const uint64_t nSlot = m_slots[i];
            if (nSlot == 0) {
                m_keys.push_back(k);
                m_slots[i] = nTag | m_keys.size();
                return true;
            }
            if ((nSlot & 0xffffffff00000000ull) == nTag && Equal(m_keys[(nSlot & 0xffffffffu) - 1], k))
                return false;
        }
    }

private:
    static bool Equal(const CandidateKey& a, const CandidateKey& b)
    {
        return a.d[0] == b.d[0] && a.d[1] == b.d[1] && a.d[2] == b.d[2] && a.d[3] == b.d[3] &&
               a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2] && a.w[3] == b.w[3];
    }
    static uint64_t Hash(const CandidateKey& k)
    {
        uint64_t h = 0;
        for (int i = 0; i < 4; ++i) {
            const double z = k.d[i] + 0.0;  // -0 and +0 are one key
            uint64_t n;
            std::memcpy(&n, &z, sizeof n);
            h = (h ^ n) * 0x9e3779b97f4a7c15ull;
            h = (h ^ k.w[i]) * 0xff51afd7ed558ccdull;
        }
        return h ^ (h >> 29);
    }
    void Grow()
    {
        if (m_keys.size() >= 0xffffffffu)
            throw std::bad_alloc();     // positions are 32 bits
        std::vector<uint64_t> slots(2 * m_slots.size(), 0);
        const size_t nMask = slots.size() - 1;
        for (size_t nAt = 0; nAt < m_keys.size(); ++nAt) {
            const uint64_t nHash = Hash(m_keys[nAt]);
            size_t i = static_cast<size_t>(nHash) & nMask;
            while (slots[i] != 0)
                i = (i + 1) & nMask;
            slots[i] = (nHash & 0xffffffff00000000ull) | (nAt + 1);
        }
        m_slots.swap(slots);
    }

    std::vector<uint64_t> m_slots;      // 0 = empty, else hash tag | (position + 1 in m_keys)
    std::vector<CandidateKey> m_keys;
};

// The gap measures of the geometry utilities, written out for the hot loops
// (same expressions, same results).
inline double Lo(double a, double b) { return b < a ? b : a; }
inline double Hi(double a, double b) { return b > a ? b : a; }

inline bool IsValidBox(const QEVRect& r)    // IsValidRect
{
    return std::fabs(r.right - r.left) > kValidSize && std::fabs(r.top - r.bottom) > kValidSize &&
           r.left <= r.right && r.bottom <= r.top;
}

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

// AcceptRegion's test, inline for the search loop. dMeanWidth, dMeanHeight:
// the mean glyph's size.
inline bool AcceptsGap(const CQEVWhitespaceParams& params, double dMeanWidth, double dMeanHeight,
                       const QEVRect& box, const QEVRect* const pSides[4])
{
    const double w = std::fabs(box.right - box.left);
    const double h = std::fabs(box.top - box.bottom);
    if (std::isnan(w) || std::isnan(h))
        return false;
    if (w < h) {
        // Tall: a gap between columns, bounded by glyphs on the left/right.
        const QEVRect* pLeft = pSides[CQEVGeometricAnalyzer::SIDE_LEFT];
        const QEVRect* pRight = pSides[CQEVGeometricAnalyzer::SIDE_RIGHT];
        if (!pLeft && !pRight)
            return true;
        double k = pLeft && pRight ? std::min(Width(pLeft), Width(pRight)) : Width(pLeft ? pLeft : pRight);
        if (k < dMeanWidth)
            k = dMeanWidth;
        return w > params.m_dTallGapFactor * k && h > params.m_dYTolerance;
    }
    // Wide: a gap between blocks above and below. The glyphs' widths (not
    // heights) are compared with the gap's height, raised to the mean glyph
    // height.
    const QEVRect* pTop = pSides[CQEVGeometricAnalyzer::SIDE_TOP];
    const QEVRect* pBottom = pSides[CQEVGeometricAnalyzer::SIDE_BOTTOM];
    if (!pTop && !pBottom)
        return true;
    double k = pTop && pBottom ? std::min(Width(pTop), Width(pBottom)) : Width(pTop ? pTop : pBottom);
    if (k < dMeanHeight)
        k = dMeanHeight;
    return h > params.m_dWideGapFactor * k && w > params.m_dXTolerance;
}

// The test for hopeless candidates (see above). Column windows answer for
// tall gaps (longer than the y tolerance, wider than the least tall gap),
// row windows for wide ones. Slices are fine enough that a gap, and a piece
// of one left uncovered (larger than a mean glyph), holds a whole one;
// windows are as many slices as every gap holds.
class CHopelessTest {
public:
    void Build(const std::vector<CoverGlyph>& glyphs, const QEVRect& bounds, const CQEVWhitespaceParams& params,
               double dMeanWidth, double dMeanHeight)
    {
        // Only within finite bounds does every candidate past the first
        // lie inside its parent: what a candidate cannot hold, nothing split
        // from it can.
        if (!std::isfinite(bounds.left) || !std::isfinite(bounds.right) || !std::isfinite(bounds.top) ||
            !std::isfinite(bounds.bottom))
            return;
        m_bounds = bounds;
        m_dTallWidth = params.m_dTallGapFactor * dMeanWidth;
        m_dWideHeight = params.m_dWideGapFactor * dMeanHeight;
        m_dXTolerance = params.m_dXTolerance;
        m_dYTolerance = params.m_dYTolerance;
        // What the cover leaves of an accepted gap: a piece larger than a
        // mean glyph, or the whole gap. Marks keep clear of the slivers (up
        // to a valid rectangle's least size) that the cover test lets a
        // rectangle share with a piece.
        const double dScale = std::max({1.0, std::fabs(bounds.left), std::fabs(bounds.right), std::fabs(bounds.top),
                                        std::fabs(bounds.bottom)});
        m_dMargin = 2 * kValidSize + dScale * 1e-12;
        m_dLeastUncoveredX = kUncoveredShare * std::min(dMeanWidth, m_dXTolerance);
        m_dLeastUncoveredY = kUncoveredShare * std::min(dMeanHeight, m_dYTolerance);
        m_bMarks = params.m_dMinUncovered > 0 && m_dLeastUncoveredX > 8 * m_dMargin &&
                   m_dLeastUncoveredY > 8 * m_dMargin;
        if (!m_bMarks)
            m_dLeastUncoveredX = m_dLeastUncoveredY = -1;
        const size_t nMaxWindows = kWindowsPerGlyph * (glyphs.size() + 64);
        const size_t nMaxEntries = kSliceEntriesPerGlyph * (glyphs.size() + 64);
        m_nMarksLeft = kMarksPerGlyph * (glyphs.size() + 64);
        const double dColumn = (m_bMarks ? std::min(m_dTallWidth, dMeanWidth) : m_dTallWidth) / kSlicesPerGap;
        const double dRow = (m_bMarks ? std::min(m_dWideHeight, dMeanHeight) : m_dWideHeight) / kSlicesPerGap;
        m_columns.Build(glyphs, bounds, CGapSlices::COLUMNS, dColumn, CGapSlices::WholeSlicesIn(m_dTallWidth, dColumn),
                        m_dYTolerance, nMaxWindows, nMaxEntries);
        m_rows.Build(glyphs, bounds, CGapSlices::ROWS, dRow, CGapSlices::WholeSlicesIn(m_dWideHeight, dRow),
                     m_dXTolerance, nMaxWindows, nMaxEntries);
        m_bOn = true;
    }

    // True when no obstacle-free box inside this candidate (the first
    // excepted) can pass as a gap and be left uncovered.
    bool IsHopeless(const QEVRect& box, const QEVRect* const pSides[4]) const
    {
        using Side = CQEVGeometricAnalyzer;
        if (!m_bOn || !IsInside(box, m_bounds))
            return false;   // (only a child of the first candidate can lie outside)
        if ((!pSides[Side::SIDE_LEFT] && !pSides[Side::SIDE_RIGHT]) ||
            (!pSides[Side::SIDE_TOP] && !pSides[Side::SIDE_BOTTOM]))
            return false;   // a gap that no glyph bounds across one axis passes on its shape
        // (Each size test is written so that a number that is no number
        // keeps the candidate.)
        const double w = box.right - box.left, h = box.top - box.bottom;
        const bool bMayBeTall = !(h <= m_dYTolerance) && !(w <= m_dTallWidth) &&
                                m_columns.MayHoldRun(box.left, box.right, box.bottom, box.top, m_dLeastUncoveredY,
                                                     kMaxWindowsPerQuestion);
        if (bMayBeTall)
            return false;
        const bool bMayBeWide = !(w <= m_dXTolerance) && !(h <= m_dWideHeight) &&
                                m_rows.MayHoldRun(box.bottom, box.top, box.left, box.right, m_dLeastUncoveredX,
                                                  kMaxWindowsPerQuestion);
        return !bMayBeWide;
    }

    // Marks an accepted rectangle, while the marks' budget lasts (fewer
    // marks only rule out less).
    void Accepted(const QEVRect& box)
    {
        if (!m_bOn || !m_bMarks || m_nMarksLeft == 0)
            return;
        const size_t nMarked = m_columns.AddCover(box.left, box.right, box.bottom, box.top, m_dMargin) +
                               m_rows.AddCover(box.bottom, box.top, box.left, box.right, m_dMargin);
        m_nMarksLeft -= std::min(nMarked, m_nMarksLeft);
    }

private:
    // Slices are the least gap (or piece) over this, so that it holds a
    // whole one with room for rounding. Per glyph (+ 64), the index may
    // have this many windows and entries, and the rectangles may mark this
    // many windows in all: a page of few glyphs on huge bounds gets no
    // index, or fewer marks, rather than unbounded work. A question reads
    // at most this many windows (a wider candidate is kept unasked).
    static constexpr double kSlicesPerGap = 2.6;
    static constexpr size_t kWindowsPerGlyph = 16;
    static constexpr size_t kSliceEntriesPerGlyph = 32;
    static constexpr size_t kMarksPerGlyph = 64;
    static constexpr size_t kMaxWindowsPerQuestion = 64;
    // What is left uncovered of an accepted gap is longer than a mean
    // glyph (or than the tolerance, for a gap met by no rectangle); the
    // marks are asked for this share of that, a hair less for rounding.
    static constexpr double kUncoveredShare = 1 - 1e-9;

    bool m_bOn = false;
    bool m_bMarks = false;
    QEVRect m_bounds;
    double m_dTallWidth = 0.0;      // the least width of a tall gap with a side glyph
    double m_dWideHeight = 0.0;     // the least height of a wide gap with a side glyph
    double m_dXTolerance = 0.0;
    double m_dYTolerance = 0.0;
    double m_dMargin = 0.0;
    double m_dLeastUncoveredX = -1;
    double m_dLeastUncoveredY = -1;
    size_t m_nMarksLeft = 0;
    CGapSlices m_columns;
    CGapSlices m_rows;
};

}  // namespace

bool CQEVGeometricAnalyzer::AcceptRegion(const QEVRect& box, const QEVRect* const pSides[4]) const
{
    return AcceptsGap(m_params, m_dMeanGlyphWidth, m_dMeanGlyphHeight, box, pSides);
}

// Whether the two boxes' intersection, *pInter, is a valid rectangle. Boxes
// that lie apart, or only touch, on one axis are settled without it.
inline bool Meets(const QEVRect& a, const QEVRect& b, QEVRect* pInter)
{
    if (RectsDisjoint(&a, &b))
        return false;
    RectIntersection(&a, &b, pInter);
    return IsValidRect(pInter);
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
// again; what is left is summed in list order. Most boxes meet no covering
// rectangle at all, so the list is made only once one does.
double UncoveredArea(const QEVRect& box, const std::vector<QEVRect>& cover, double dMinPartWidth,
                     double dMinPartHeight, uint64_t* pTests, uint64_t nMaxTests)
{
    uint64_t nTests = pTests ? *pTests : 0;
    bool bCut = false;  // a rectangle met the box: pieces holds what is left of it
    std::vector<QEVRect> pieces, fronts, backs;
    auto keep = [&](double l, double t, double r, double b) {
        if (r - l > dMinPartWidth && t - b > dMinPartHeight)
            fronts.push_back(QEVRect(l, t, r, b));
    };
    for (const QEVRect& w : cover) {
        if (++nTests > nMaxTests)
            break;
        QEVRect whole;
        if (!Meets(w, box, &whole))
            continue;   // misses every piece (they all lie inside the box)
        if (!bCut) {
            pieces.assign(1, box);
            bCut = true;
        }
        nTests += pieces.size();
        fronts.clear();
        backs.clear();
        for (const QEVRect& p : pieces) {
            QEVRect i;
            if (!Meets(w, p, &i)) {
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
    if (pTests)
        *pTests = nTests;
    if (!bCut)
        return Area(box);
    double dRemaining = 0.0;
    for (const QEVRect& p : pieces)
        dRemaining += Area(p);
    return dRemaining;
}

// Slivers no larger than a mean glyph do not count as uncovered.
bool CQEVGeometricAnalyzer::IsMostlyCovered(const QEVRect& box, uint64_t* pTests,
                                            uint64_t nMaxTests) const
{
    double dUncovered = UncoveredArea(box, m_whitespace, m_dMeanGlyphWidth, m_dMeanGlyphHeight,
                                      pTests, nMaxTests);
    return m_params.m_dMinUncovered * Area(box) > dUncovered;
}

int CQEVGeometricAnalyzer::FindWhitespace()
{
    m_whitespace.clear();
    m_nCandidatesQueued = 0;
    m_nDuplicatesDropped = 0;
    m_nHopelessSkipped = 0;
    const uint32_t nGlyphs = static_cast<uint32_t>(m_glyphs.size());
    try {
        // The search reads every box many times: copies side by side, with
        // their centres, instead of one pointer per character object. Side
        // obstacles point into this copy.
        std::vector<CoverGlyph> glyphs(nGlyphs);
        for (uint32_t g = 0; g < nGlyphs; ++g) {
            const QEVRect& r = *m_glyphs[g].pBox;
            glyphs[g].box = r;
            glyphs[g].cx = (r.left + r.right) / 2;
            glyphs[g].cy = (r.top + r.bottom) / 2;
        }
        const CoverGlyph* pGlyphs = glyphs.data();

        // The pivot: the obstacle whose centre is nearest the box's centre;
        // the earlier one on equal distances.
        auto findPivot = [pGlyphs](const QEVRect& box, const uint32_t* pObstacles, size_t n) {
            if (n == 0)
                return -1;
            const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            uint32_t nPivot = pObstacles[0];
            double dx = cx - pGlyphs[nPivot].cx, dy = cy - pGlyphs[nPivot].cy;
            double dBest = dx * dx + dy * dy;
            for (size_t k = 1; k < n; ++k) {
                const CoverGlyph& g = pGlyphs[pObstacles[k]];
                dx = cx - g.cx;
                dy = cy - g.cy;
                const double d = dx * dx + dy * dy;
                if (d < dBest) {
                    nPivot = pObstacles[k];
                    dBest = d;
                }
            }
            return static_cast<int>(nPivot);
        };

        // Candidates are recycled with their obstacle lists; all of them are
        // owned here, in blocks that never move, so that a failure part way
        // frees everything.
        const size_t kBlock = 256;
        std::vector<std::unique_ptr<Candidate[]>> owned;
        size_t nFree = 0;   // unused candidates in the last block
        std::vector<Candidate*> spare;
        auto newCandidate = [&]() {
            if (!spare.empty()) {
                Candidate* p = spare.back();
                spare.pop_back();
                return p;
            }
            if (nFree == 0) {
                std::unique_ptr<Candidate[]> pBlock(new Candidate[kBlock]());  // freed if the list cannot grow
                owned.push_back(std::move(pBlock));
                nFree = kBlock;
            }
            return &owned.back()[kBlock - nFree--];
        };
        auto recycle = [&](Candidate* p) {
            // A list far larger than the ones that follow it is let go.
            if (p->obstacles.capacity() > 4096)
                std::vector<uint32_t>().swap(p->obstacles);
            spare.push_back(p);
        };

        const CQEVSearchBudget budget = MakeSearchBudget(
            m_params.m_dMaxCandidatesPerObstacle, m_params.m_dMaxTestsPerObstacle, nGlyphs);
        uint64_t nTests = 0;
        CRadixQueue<Candidate*> candidates;
        auto queue = [&](Candidate* p) {
            candidates.Push(QueueKey(p->box), p);
            ++m_nCandidatesQueued;
        };

        CKeySet seen(4 * static_cast<size_t>(nGlyphs));
        // Dropping repeats is safe only where no uncovered sliver can
        // survive a rectangle equal to the box (see above).
        const bool bDropDuplicates = m_params.m_bDropDuplicates && !(m_dMeanGlyphWidth < kValidSize) &&
                                     !(m_dMeanGlyphHeight < kValidSize);
        // The obstacles of an exact candidate are the glyphs overlapping its
        // box: the grid answers for them without a list, where it can.
        CGlyphCentreGrid grid;
        const bool bGrid = grid.Build(glyphs);

        // Hopeless candidates are not queued, and are dropped when taken if
        // the cover has grown since (over what they could hold).
        CHopelessTest hopeless;
        if (m_params.m_bSkipHopeless)
            hopeless.Build(glyphs, m_glyphBounds, m_params, m_dMeanGlyphWidth, m_dMeanGlyphHeight);

        Candidate* pFirst = newCandidate();
        pFirst->box = m_glyphBounds;
        pFirst->obstacles.resize(nGlyphs);
        for (uint32_t g = 0; g < nGlyphs; ++g)
            pFirst->obstacles[g] = g;
        std::fill(pFirst->pSides, pFirst->pSides + 4, nullptr);
        pFirst->bRoot = true;
        pFirst->bExact = false;
        pFirst->bListed = true;
        pFirst->nCoverSeen = 0;
        queue(pFirst);

        // Per sub-region (above, below, left, right): its box and sides,
        // whether it is kept and listed, and a buffer for its obstacles.
        QEVRect subBox[4];
        const QEVRect* subSides[4][4];
        bool bKept[4], bSubExact[4], bSubListed[4];
        std::vector<uint32_t> scratch(4 * static_cast<size_t>(nGlyphs) + 4);
        uint32_t* pOut[4];
        for (int c = 0; c < 4; ++c)
            pOut[c] = scratch.data() + static_cast<size_t>(c) * (nGlyphs + 1);
        std::vector<uint32_t> found;

        while (!candidates.Empty() && m_nCandidatesQueued <= budget.nCandidates && nTests <= budget.nTests) {
            Candidate* pCand = candidates.Pop();
            if (Candidate* const* ppNext = candidates.NextIfKnown())
                __builtin_prefetch(*ppNext);    // the next one, while this one is split
            const Candidate& parent = *pCand;
            if (!parent.bRoot && parent.nCoverSeen != m_whitespace.size() &&
                hopeless.IsHopeless(parent.box, parent.pSides)) {
                ++m_nHopelessSkipped;
                recycle(pCand);
                continue;
            }
            const int nPivot = parent.bListed ? findPivot(parent.box, parent.obstacles.data(), parent.obstacles.size())
                                              : grid.Pivot(parent.box, &nTests);
            if (nPivot < 0) {
                const bool bCovered = IsMostlyCovered(parent.box, &nTests, budget.nTests);
                if (nTests > budget.nTests)
                    break;  // the test did not finish: the candidate is left out
                if (!bCovered) {
                    m_whitespace.push_back(parent.box);
                    hopeless.Accepted(parent.box);
                    if (m_whitespace.size() >= m_params.m_nMaxWhitespace)
                        break;
                }
                recycle(pCand);
                continue;
            }

            // The four sub-regions around the pivot, in this order; each is
            // dropped unless valid, plausible and new.
            const QEVRect* pPivot = &pGlyphs[nPivot].box;
            const QEVRect& pb = parent.box;
            for (int c = 0; c < 4; ++c) {
                subBox[c] = pb;
                for (int nSide = 0; nSide < 4; ++nSide)    // (four pointers: no call to copy them)
                    subSides[c][nSide] = parent.pSides[nSide];
            }
            subBox[0].bottom = pPivot->top;         // above
            subSides[0][SIDE_BOTTOM] = pPivot;
            subBox[1].top = pPivot->bottom;         // below
            subSides[1][SIDE_TOP] = pPivot;
            subBox[2].right = pPivot->left;         // left
            subSides[2][SIDE_RIGHT] = pPivot;
            subBox[3].left = pPivot->right;         // right
            subSides[3][SIDE_LEFT] = pPivot;
            bool bAnyListed = false;
            for (int c = 0; c < 4; ++c) {
                const QEVRect& box = subBox[c];
                bKept[c] = IsValidBox(box) &&
                           AcceptsGap(m_params, m_dMeanGlyphWidth, m_dMeanGlyphHeight, box, subSides[c]);
                if (!bKept[c])
                    continue;
                if (hopeless.IsHopeless(box, subSides[c])) {
                    ++m_nHopelessSkipped;
                    bKept[c] = false;
                    continue;
                }
                bSubExact[c] = parent.bRoot || (parent.bExact && IsInside(box, pb));
                if (bSubExact[c] && bDropDuplicates) {
                    CandidateKey key{{box.left, box.top, box.right, box.bottom},
                                     {SideBits(subSides[c][0]), SideBits(subSides[c][1]), SideBits(subSides[c][2]),
                                      SideBits(subSides[c][3])}};
                    if (!seen.Insert(key)) {
                        ++m_nDuplicatesDropped;
                        bKept[c] = false;
                        continue;
                    }
                }
                bSubListed[c] = !(bGrid && bSubExact[c]);
                bAnyListed = bAnyListed || bSubListed[c];
            }

            // Listed sub-regions: the parent's obstacles that overlap them
            // strictly on both axes (HorizontalGap (glyph, box) < 0 and
            // VerticalGap (glyph, box) < 0; touching glyphs are no
            // obstacles).
            size_t nCount[4] = {0, 0, 0, 0};
            if (bAnyListed && !parent.bListed) {
                // An exact parent: its obstacles are the glyphs overlapping
                // its box.
                for (int c = 0; c < 4; ++c) {
                    if (!bKept[c] || !bSubListed[c])
                        continue;
                    found.clear();
                    grid.AppendOverlapping(subBox[c], pb, &found, &nTests);
                    std::copy(found.begin(), found.end(), pOut[c]);
                    nCount[c] = found.size();
                }
            } else if (bAnyListed && parent.bRoot) {
                for (int c = 0; c < 4; ++c) {
                    if (!bKept[c] || !bSubListed[c])
                        continue;
                    const QEVRect& box = subBox[c];
                    const uint32_t* pList = parent.obstacles.data();
                    size_t n = 0;
                    for (size_t k = 0; k < parent.obstacles.size(); ++k) {
                        pOut[c][n] = pList[k];
                        n += OverlapsStrictly(pGlyphs[pList[k]].box, box);
                    }
                    nCount[c] = n;
                    nTests += parent.obstacles.size();
                }
            } else if (bAnyListed) {
                // Past the first candidate, every listed obstacle overlaps
                // the parent's box, so only the axis of the new side needs a
                // test. Sub-regions not listed write into their buffers but
                // never advance.
                const size_t k0 = bKept[0] && bSubListed[0], k1 = bKept[1] && bSubListed[1];
                const size_t k2 = bKept[2] && bSubListed[2], k3 = bKept[3] && bSubListed[3];
                const double dAbove = subBox[0].bottom, dBelow = subBox[1].top;
                const double dLeft = subBox[2].right, dRight = subBox[3].left;
                uint32_t* p0 = pOut[0];
                uint32_t* p1 = pOut[1];
                uint32_t* p2 = pOut[2];
                uint32_t* p3 = pOut[3];
                size_t n0 = 0, n1 = 0, n2 = 0, n3 = 0;
                const uint32_t* pList = parent.obstacles.data();
                for (size_t k = 0; k < parent.obstacles.size(); ++k) {
                    const uint32_t g = pList[k];
                    const QEVRect& r = pGlyphs[g].box;
                    const double dTop = Lo(r.top, pb.top), dBottom = Hi(r.bottom, pb.bottom);
                    const double dL = Hi(r.left, pb.left), dR = Lo(r.right, pb.right);
                    p0[n0] = g;
                    n0 += k0 & static_cast<size_t>(Hi(r.bottom, dAbove) - dTop < 0);
                    p1[n1] = g;
                    n1 += k1 & static_cast<size_t>(dBottom - Lo(r.top, dBelow) < 0);
                    p2[n2] = g;
                    n2 += k2 & static_cast<size_t>(dL - Lo(r.right, dLeft) < 0);
                    p3[n3] = g;
                    n3 += k3 & static_cast<size_t>(Hi(r.left, dRight) - dR < 0);
                }
                nCount[0] = n0;
                nCount[1] = n1;
                nCount[2] = n2;
                nCount[3] = n3;
                nTests += parent.obstacles.size();
            }

            for (int c = 0; c < 4; ++c) {
                if (!bKept[c])
                    continue;
                Candidate* pSub = newCandidate();
                pSub->box = subBox[c];
                for (int nSide = 0; nSide < 4; ++nSide)
                    pSub->pSides[nSide] = subSides[c][nSide];
                if (bSubListed[c])
                    pSub->obstacles.assign(pOut[c], pOut[c] + nCount[c]);
                else
                    pSub->obstacles.clear();
                pSub->bRoot = false;
                pSub->bExact = bSubExact[c];
                pSub->bListed = bSubListed[c];
                pSub->nCoverSeen = m_whitespace.size();
                queue(pSub);
            }
            recycle(pCand);
        }
        if (m_pPage)
            m_pPage->SetWhiteSpaceRects(m_whitespace.data(), m_whitespace.data() + m_whitespace.size());
    } catch (const std::bad_alloc&) {
        m_whitespace.clear();
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}
