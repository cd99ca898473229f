// Long empty stretches between a page's glyphs, window by window, so that
// the whitespace cover can tell a candidate that may still hold a gap from
// one that cannot.
//
// The idea: the glyph bounds are cut into thin slices across one axis
// (columns across x, or rows across y), and a window is a run of a few
// consecutive slices. Each window holds the glyphs that reach into it
// strictly; its free runs are the stretches along the window that none of
// them covers, and only those longer than a least length are kept:
//
//         window k                 an obstacle-free box wide enough holds
//        |<---->|                  a whole window, and none of that
//     +--|------|--+               window's glyphs meets the box, so the
//     |  |      |  |               box's extent along lies inside one free
//     |  | box  |  |               run of the window. If no whole window
//     |  |      |  |               inside a candidate has a run longer
//     +--|------|--+               than L within the candidate, no
//        |      |                  obstacle-free box inside it is that
//                                  wide and longer than L.
//
// Marks record the rectangles the cover has accepted: a rectangle that
// overlaps every slice of a window (by more than a margin) marks its
// stretch along there. A box that shares at most a thin sliver with each
// accepted rectangle, and holds a whole slice of that window, overlaps
// each such rectangle across by more than the sliver, so along it lies
// outside every mark: a candidate whose long runs are all marked holds no
// such box.
//
// Exactness: the free runs are those of the cover's own obstacle test (a
// glyph is an obstacle of a box when it overlaps it strictly on both axes),
// and lengths are compared as the cover compares them (the difference of
// the two ends against the least length). The index is refused (Build
// returns false, and every question is answered "may") where it cannot
// promise that: bounds that are not finite, slices so thin against the
// coordinates that rounding would blur their edges, or more entries than
// the caller allows.
#ifndef KOB_ANALYSIS_PREPARE_GAPSLICES_H
#define KOB_ANALYSIS_PREPARE_GAPSLICES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QEVTypes.h"
#include "analysis/prepare/GlyphCentreGrid.h"

class CGapSlices {
public:
    enum Axis { COLUMNS, ROWS };

    // Slices of dSlice across the axis over the bounds, windows of nWindow
    // slices, free runs longer than dLeast (> 0). The glyphs reaching into
    // each window are entered once per window: more than nMaxWindows
    // windows, or more than nMaxEntries entries in all, refuse the index.
    bool Build(const std::vector<CoverGlyph>& glyphs, const QEVRect& bounds, Axis axis, double dSlice,
               size_t nWindow, double dLeast, size_t nMaxWindows, size_t nMaxEntries);

    // The most consecutive whole slices that every interval longer than
    // dLength holds, with room for rounding (0 when the slice is no number
    // or the count would not fit).
    static size_t WholeSlicesIn(double dLength, double dSlice);

    // Marks an accepted rectangle, [dFrom, dTo] across and [dLow, dHigh]
    // along: every window whose slices it overlaps across by more than
    // dMargin is covered over [dLow + dMargin, dHigh - dMargin]. Returns
    // the number of windows marked (a caller's measure of the work).
    size_t AddCover(double dFrom, double dTo, double dLow, double dHigh, double dMargin);

    // Whether some window lying wholly within [dFrom, dTo] across has a
    // free run that is longer than the least length within [dLow, dHigh]
    // along and, there, a stretch longer than dLeastUncovered that no mark
    // covers (any negative number: marks are not asked about). True where
    // the index was refused, and where more than nMaxWindows windows would
    // have to be read (a caller's bound on the work).
    bool MayHoldRun(double dFrom, double dTo, double dLow, double dHigh, double dLeastUncovered,
                    size_t nMaxWindows) const;

private:
    struct Run {
        double dLow;
        double dHigh;
    };
    // A window's free runs: one below its lowest glyph, one above its
    // highest (an empty window: the low end at infinity, the high end at
    // minus infinity, so that both are the whole line), and the long ones
    // between, [first, next first) of m_inner.
    struct Window {
        double dLowEnd;
        double dHighEnd;
        uint32_t nInner;
    };

    // The first edge above the coordinate (bAbove) or at or above it; the
    // edge count when there is none.
    size_t FirstEdge(double d, bool bAbove) const;
    // The slices that an extent from dNear to dFar across reaches into
    // strictly (edge k + 1 above dNear, edge k below dFar): [*pFirst,
    // *pLast], false when there are none.
    bool SlicesReached(double dNear, double dFar, size_t* pFirst, size_t* pLast) const;
    // Whether the free run [a, b] (clipped to the question) is long enough
    // and, when asked, not all covered.
    bool Holds(size_t nWindow, double a, double b, double dLeastUncovered) const
    {
        return b - a > m_dLeast && (dLeastUncovered < 0 || HasUncovered(nWindow, a, b, dLeastUncovered));
    }
    // Whether [dLow, dHigh] holds a stretch longer than dLeast that the
    // window's marks leave uncovered.
    bool HasUncovered(size_t nWindow, double dLow, double dHigh, double dLeast) const;

    bool m_bBuilt = false;
    double m_dLeast = 0.0;
    double m_dPerSlice = 0.0;           // slices per unit (a first guess only: the edges decide)
    size_t m_nWindows = 0;              // one per slice over the bounds, by its first slice
    size_t m_nWindow = 1;               // slices per window
    std::vector<double> m_edges;        // m_nWindows + m_nWindow slice edges, ascending
    std::vector<Window> m_windows;      // m_nWindows + 1 (the last: where the inner runs end)
    std::vector<Run> m_inner;           // by window, ascending along
    std::vector<std::vector<Run>> m_marks;  // per window, covered stretches: ascending, apart
};

#endif
