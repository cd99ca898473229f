// Rulings of a table grid: the page's straight path segments as table rules,
// and the frames they make.
//
// A ruling is a segment {x1, y1, x2, y2} (QEVSegment) that is vertical
// (x1 = x2 exactly) or horizontal (y1 = y2 exactly); any other segment is
// slanted and takes no part. Once oriented, a vertical ruling runs from its
// top (y1) down to y2 and a horizontal one from its left end (x1) to x2.
//
// Producers draw one rule as several pieces (a rule per cell, a thick rule
// as two strokes), so collinear pieces that meet or nearly meet merge:
//
//     -------- ------   ------         same y, gaps below the gap
//     ======================           tolerance: one ruling
//
// A frame is read from a vertical ruling and the horizontal ones that cross
// it: the widest of them sets the frame's left and right, the vertical its
// top and bottom. Of two verticals over one span of y only the longer is
// used, so a table's left and right edges give one frame, not two:
//
//     +-------------------+   top: crosses the kept vertical
//     |                   |   the right edge spans the same y as the
//     +-------------------+   left: dropped; bottom: crosses too
//
// Settings (CQEVTableGridSettings): the ruling offset and gap tolerances,
// the merge weight and the minimum ruling length for the rulings; the
// crossing tolerance for the frames.
#ifndef KOB_ANALYSIS_TABLE_TABLERULINGS_H
#define KOB_ANALYSIS_TABLE_TABLERULINGS_H

#include <vector>

#include "QEVTypes.h"

struct CQEVTableGridSettings;

bool IsVerticalRuling(const QEVSegment& s);
// Horizontal and not vertical (a point counts as vertical).
bool IsHorizontalRuling(const QEVSegment& s);

// Both vertical: at most the offset tolerance apart in x and their y spans
// less than the gap tolerance apart (a negative gap is an overlap); both
// horizontal: the same with the axes exchanged. Any other pair: false.
bool CanMergeRulings(const QEVSegment& a, const QEVSegment& b, const CQEVTableGridSettings& settings);
// The ruling that covers both spans, at (a + b) x the merge weight across.
// Both must be vertical or both horizontal, as CanMergeRulings checked.
QEVSegment MergeTwoRulings(const QEVSegment& a, const QEVSegment& b, double dMergeWeight);
// A vertical ruling left or right of the type box, a horizontal one above
// or below it; a slanted segment is never outside.
bool IsRulingOutsideTypeBox(const QEVSegment& s, const QEVRect& typeBox);
// A vertical and a horizontal ruling (either order) that cross within the
// tolerance t, ends included:
//     h.x1 - t <= v.x1 <= h.x2 + t  and  v.y2 - t <= h.y1 <= v.y1 + t.
bool RulingsCross(const QEVSegment& a, const QEVSegment& b, double t);
// a before b when a is narrower (x2 - x1).
bool CompareRulingWidth(const QEVSegment& a, const QEVSegment& b);

// Orients every ruling, merges collinear ones (MergeRulings) and drops the
// ones shorter than the minimum ruling length or outside the type box.
void NormalizeRulings(std::vector<QEVSegment>* pRulings, const CQEVTableGridSettings& settings,
                      const QEVRect& typeBox);
// Replaces the rulings by the merged ones: the first ruling left gathers
// every later one that CanMergeRulings with one of those gathered so far,
// in passes over the rest until a pass adds none, and the merge of all of
// them (in the order gathered) is one output, in the order of first rulings.
void MergeRulings(std::vector<QEVSegment>* pRulings, const CQEVTableGridSettings& settings);
// Appends the frame of each kept vertical ruling that horizontal ones cross
// (within the crossing tolerance), in ruling order; a horizontal ruling
// serves the first vertical it crosses only.
void BuildGridBoxes(const std::vector<QEVSegment>& rulings, double dCrossingTolerance,
                    std::vector<QEVRect>* pGridBoxes);

#endif
