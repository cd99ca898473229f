// Projection profiles for XY cuts.
//
// A projection box divides one axis of a rectangle into bins of a fixed
// size, counted from its left edge (x) or its bottom edge (y); bin k covers
// [k * size, (k + 1) * size). Projecting a set of rectangles marks the bins
// that lie wholly inside one of them, and the cut list names the runs of
// marked bins:
//
//     bins      0  1  2  3  4  5  6  7  8  9
//     rects       [==========]      [=====]
//     covered   .  #  #  #  .  .  .  #  #  .
//     cuts      [0, 4, 9]: two runs, ending before bins 4 and 9
//
// A cut list always starts with 0 and holds, after it, the exclusive end of
// every maximal run of covered bins in increasing order: n entries describe
// n - 1 strips, strip k between entries k and k + 1. [0, n] is one run
// (nothing to cut), [0] means nothing is covered.
//
// A partly covered bin never counts, so a rectangle narrower than a bin
// covers none; it still has a bin range (from >= to), by which a caller can
// place it among the strips. The last bin may stick out of the box.
#ifndef KOB_ANALYSIS_LAYOUT_PROJBBOX_H
#define KOB_ANALYSIS_LAYOUT_PROJBBOX_H

#include <vector>

#include "QEVTypes.h"

class CQEVProjBBox {
public:
    enum { AXIS_X = 0, AXIS_Y = 1 };

    CQEVProjBBox(double dLeft, double dTop, double dRight, double dBottom, double dBinSize);
    virtual ~CQEVProjBBox() {}

    // Must be called before the other operations; an axis other than 0 and
    // 1 has no bins.
    void SetAxis(int nAxis) { m_nAxis = nAxis; }
    int GetAxis() const { return m_nAxis; }

    // ceil(|extent| / bin size) on the axis, held inside int (0 for a
    // non-finite extent).
    int GetBinCount() const;

    // The bins that lie wholly inside rect (normalised first, then cut to
    // the box), as the half-open range [from, to); 0, 0 for a rect that is
    // not valid.
    void GetBinRange(const QEVRect& rect, int& nFrom, int& nTo) const;

    // Replaces cuts by the cut list of the rects on the axis; 4 when memory
    // runs out, the list then unchanged.
    int GetCutPositions(const std::vector<QEVRect>& rects, std::vector<int>& cuts) const;

private:
    double m_dLeft, m_dTop, m_dRight, m_dBottom;
    double m_dBinSize;
    int m_nAxis;
};

#endif
