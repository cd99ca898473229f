// Rectangle, point and segment measures shared by every analyzer, with their
// tolerances, plus three character-class tests on UTF-16 code units.
//
// Every comparison here is either strict or inclusive on purpose, and each
// function documents which. Analyzers compare the results against their own
// thresholds, so moving a comparison from < to <= changes layouts.
//
// Rectangles are QEVRect (include/QEVTypes.h): y grows upward, so a
// normalised rectangle has left <= right and bottom <= top.
//
//          left        right
//     top   +-----------+
//           |           |
//  bottom   +-----------+
//
// Out-arguments may alias inputs: every input is read before the result is
// written. Nothing here allocates, keeps state or fails.
#ifndef KOB_ALGO_GEOMETRY_H
#define KOB_ALGO_GEOMETRY_H

#include <map>

#include "QEVTypes.h"

// ---------------------------------------------------------------------------
// Distances and gaps
// ---------------------------------------------------------------------------

// (x2 - x1)^2 + (y2 - y1)^2. (This and the gaps are inline: the grouping
// passes call them in their inner loops.)
inline double DistanceSquared(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return dx * dx + dy * dy;
}
// The Euclidean distance of the two points.
double Distance(double x1, double y1, double x2, double y2);

// max(a.left, b.left) - min(a.right, b.right): positive is the width of the
// gap between the two, negative the width of their overlap, 0 touching.
// (max(p, q) is q > p ? q : p, min(p, q) is q < p ? q : p.)
inline double HorizontalGap(const QEVRect* a, const QEVRect* b)
{
    return (b->left > a->left ? b->left : a->left) - (b->right < a->right ? b->right : a->right);
}
// max(a.bottom, b.bottom) - min(a.top, b.top), read the same way.
inline double VerticalGap(const QEVRect* a, const QEVRect* b)
{
    return (b->bottom > a->bottom ? b->bottom : a->bottom) - (b->top < a->top ? b->top : a->top);
}
// HorizontalGap(a, b) < t (strict).
bool IsHorizontalGapBelow(const QEVRect* a, const QEVRect* b, double t);
// VerticalGap(a, b) < t (strict).
bool IsVerticalGapBelow(const QEVRect* a, const QEVRect* b, double t);

// The overlap area of a and b divided by the area of a (not of the larger
// one): 0 when they are apart on either axis, 0 when they only touch. A
// rectangle a of zero area gives 0 / 0, which is NaN and fails every
// threshold comparison.
double OverlapAreaFraction(QEVRect a, QEVRect b);

// ---------------------------------------------------------------------------
// Tests on rectangles
// ---------------------------------------------------------------------------

// Wider and taller than 1e-6 (strict) and normalised. The empty accumulator
// is not valid.
bool IsValidRect(const QEVRect* r);

// Every edge of inner lies inside outer or less than 1e-5 outside it.
//
//     outer +-----------------+
//           |  inner +-----+  |      inner.left   > outer.left   - 1e-5
//           |        |     |  |      inner.top    < outer.top    + 1e-5
//           |        +-----+  |      inner.right  < outer.right  + 1e-5
//           +-----------------+      inner.bottom > outer.bottom - 1e-5
bool RectContains(const QEVRect* inner, const QEVRect* outer);

// b lies wholly beside, above or below a; rectangles that only touch count
// as disjoint.
inline bool RectsDisjoint(const QEVRect* a, const QEVRect* b)
{
    return b->left >= a->right || b->right <= a->left || b->bottom >= a->top || b->top <= a->bottom;
}

// The intersection of a and b is valid (IsValidRect) and its area divided by
// the LARGER of the two areas is at least t. A box inside a box four times
// its size has ratio 0.25.
bool RectsOverlapByRatio(const QEVRect* a, const QEVRect* b, double t);

// |a - b| <= 1e-6 (inclusive).
bool DoubleEquals(double a, double b);

// ---------------------------------------------------------------------------
// Constructors and transforms
// ---------------------------------------------------------------------------

// Sets the empty accumulator {DBL_MAX, 0, 0, DBL_MAX} (the value of a
// default-constructed QEVRect).
void MakeEmptyRect(QEVRect* r);

// out = {min left, max top, max right, min bottom}; on equal values a's is
// taken. The empty accumulator holds nothing: a union with it is the other
// rectangle, wherever that lies (its top and right of 0 would otherwise
// stretch a box below or left of the origin up to the axes).
void RectUnion(const QEVRect* a, const QEVRect* b, QEVRect* out);
// Exactly the empty accumulator {DBL_MAX, 0, 0, DBL_MAX}.
bool IsEmptyAccumulator(const QEVRect* r);
// out = {max left, min top, min right, max bottom}; may be invalid.
void RectIntersection(const QEVRect* a, const QEVRect* b, QEVRect* out);
// Grows r by d on every side (a negative d shrinks it).
void InflateRect(QEVRect* r, double d);
// Swaps top and bottom when bottom > top, then left and right when
// left > right.
void NormalizeRect(QEVRect* r);
// out = the normalised rectangle with the two points as corners; returns out.
QEVRect* MakeRectFromCorners(QEVRect* out, double x1, double y1, double x2, double y2);

// ---------------------------------------------------------------------------
// Segments and points
// ---------------------------------------------------------------------------

// |y1 - y2| < 1e-6 (strict).
bool IsHorizontalSegment(double x1, double y1, double x2, double y2);
// |x1 - x2| < 1e-6 (strict).
bool IsVerticalSegment(double x1, double y1, double x2, double y2);
// |x1 - x2| < 1.0 and |y1 - y2| < 1.0.
bool PointsNear(double x1, double y1, double x2, double y2);
// One of the segment's ends is near (PointsNear) one of r's corners.
bool AnyCornerNear(double x1, double y1, double x2, double y2, QEVRect r);

// Does the segment cross the rectangle? A horizontal segment crosses when
// its x span meets r's (touching counts) and its y lies strictly between
// r.bottom and r.top; a vertical one likewise with the axes exchanged. A
// slanted segment counts only when one of its ends lies strictly inside r:
// one that passes through r with both ends outside does not.
bool SegmentCrossesRect(double x1, double y1, double x2, double y2, QEVRect r);

// Does the segment lie just above r? Its x span overlaps r's by strictly
// more than half the segment's width, and its lower y lies strictly between
// 0 and 2.0 above r.top:
//
//        ==========            segment, 0 < gap < 2.0
//     +-------------+ top
//     |      r      |
bool IsSegmentJustAboveRect(double x1, double y1, double x2, double y2, QEVRect r);

// The point (horizontal centre of box, y) lies in r, edges included.
bool IsSegmentCentreInRect(double y, QEVRect box, QEVRect r);

// Liang-Barsky: true exactly when the segment passes through the rectangle
// [xmin, xmax] x [ymin, ymax] with both ends outside it (an end on the
// boundary gives false). Note the argument order: the rectangle first, as
// its two x bounds and then its two y bounds.
bool ClipSegmentToRect(double xmin, double xmax, double ymin, double ymax,
                       double x1, double y1, double x2, double y2);

// ---------------------------------------------------------------------------
// Character classes: each reads the first UTF-16 unit of the text (which
// must not be null) as an unsigned 16-bit value.
// ---------------------------------------------------------------------------

// Latin letters and their variants: 0x0040-0x02AF (so '@' but no digits and
// no '?'), 0x1D00-0x1DBF, 0x1E00-0x1EFF, 0x2100-0x214F, 0x2490-0x24EF,
// 0x2C60-0x2C7F, 0xA720-0xA7FF, 0xFB00-0xFB0F, 0xFF20-0xFF5F.
bool IsLatinChar(const wchar_t* pText);
// The negation of IsLatinChar.
bool IsNonLatinChar(const wchar_t* pText);
// CJK text: 0x3000-0x303F, 0x3D00-0x4DBF (from 0x3D00, not 0x3400),
// 0x4E00-0x9FFF, 0xF900-0xFAFF, 0xFE30-0xFE4F, 0xFF61-0xFF65, and the
// general punctuation block 0x2000-0x206F (dashes and quotes in CJK text).
bool IsCJKChar(const wchar_t* pText);

// ---------------------------------------------------------------------------
// Style keys
// ---------------------------------------------------------------------------

// v x 10000 truncated toward zero, as an int; NaN and values whose product
// does not fit an int give INT_MIN. Two font sizes with equal keys count as
// the same size.
int ScaledKey(double v);

// v truncated toward zero and held to [INT_MIN, INT_MAX]; NaN gives 0. For
// keys made of measures that a hostile box can make huge.
int SaturatingTruncate(double v);

// The key counted most often, the smallest of them on a tie; 0 without
// counts. For the modal widths, heights and gaps measured in whole units.
int ModalKey(const std::map<int, int>& counts);

#endif
