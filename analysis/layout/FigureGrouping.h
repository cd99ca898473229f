// The first step of the figure analysis: a page's images, path lines and
// path curves (the candidates) grouped into drawings by single-link growth
// that text may interrupt.
//
// A group starts with the first candidate left and grows pass by pass over
// the candidates left, in their order. A candidate joins when its box,
// grown by the touch margin, overlaps the group box or the grown box of a
// member, and the union of the group box with its grown box holds no line
// of text (a blocker: a long line in the main font size; labels and axis
// numbers never block). Passes repeat until one adds nothing:
//
//     +----+ +----+          the two bars touch once grown: one group
//     |    | |    |
//     |    | |    |   +--+   the third bar touches, but the union would
//     |    | |    |   |  |   take in the line of body text below it:
//     +----+ +----+   +--+   it starts a group of its own
//     Body text running across the column ......
//
// A group box grows by the grown box of each candidate that joins, so later
// tests see the margin. At the end a group whose box contains another's, or
// lies in it, takes that group in (the later one takes the earlier).
//
// The joining order decides the group boxes, and those decide the text
// tests, so the passes are kept as they are. What makes them fast is that
// the outcome for a candidate does not depend on the member it is tried
// with: the union it is tested with is the group box's, so once one member
// touches the answer is known. A candidate therefore touches when its grown
// box overlaps the group box or any member's grown box, found through an
// index of the candidates' grown boxes, and a candidate far from the group
// box (missing it grown by the margin twice) cannot touch at all: each pass
// visits, in list order, only the candidates that an index query found near
// the group box as it grew. The text test asks an index of the blockers for
// the lines that meet the union, and is not needed at all when the union is
// the group box itself, which passed it when it was made.
//
// Parameters: the touch margin (CQEVFigureParams::m_dTouchMargin).
#ifndef KOB_ANALYSIS_LAYOUT_FIGUREGROUPING_H
#define KOB_ANALYSIS_LAYOUT_FIGUREGROUPING_H

#include <vector>

#include "QEVTypes.h"
#include "algo/Geometry.h"

struct CQEVFigureGroup {
    std::vector<int> members;   // candidate indexes in joining order
    QEVRect box;                // the group box
};

// The groups of the candidates (their boxes in list order, images already
// normalised), the groups that contain others merged. blockers: the boxes
// of the lines that keep candidates apart. Throws std::bad_alloc.
std::vector<CQEVFigureGroup> GroupFigureCandidates(const std::vector<QEVRect>& candidates,
                                                   const std::vector<QEVRect>& blockers, double dMargin);

// Whether two boxes overlap on both axes (touching is not overlapping).
inline bool BoxesOverlap(const QEVRect& a, const QEVRect& b)
{
    return VerticalGap(&a, &b) < 0 && HorizontalGap(&a, &b) < 0;
}

#endif
