/*
 * Computes the shared measures in layers, so a change low down moves several results. The gap
 * functions from the header feed the gap tests and OverlapAreaFraction; RectIntersection and
 * IsValidRect feed RectsOverlapByRatio; the two axis tests choose the case in SegmentCrossesRect.
 * The character tests reduce their text to one 16-bit unit before comparing it with ranges.
 */
#include "algo/Geometry.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "base/Assert.h"

namespace {

// The tolerances of the shared measures.
const double kValidTolerance = 1e-6;      // least width and height of a valid rectangle
const double kContainSlack = 1e-5;        // how far an edge may lie outside in RectContains
const double kEqualTolerance = 1e-6;      // DoubleEquals, inclusive
const double kAxisTolerance = 1e-6;       // horizontal/vertical segments, strict
const double kNearDistance = 1.0;         // PointsNear, per axis, strict
const double kJustAboveDistance = 2.0;    // IsSegmentJustAboveRect, strict
const double kParallelTolerance = 1e-6;   // ClipSegmentToRect: |p| below this is parallel

// With a NaN on either side the comparison is false, so Min and Max return their first argument.
inline double Min(double a, double b) { return b < a ? b : a; }
inline double Max(double a, double b) { return b > a ? b : a; }

// The absolute values give a rectangle with swapped edges the same area as its normalised form.
inline double Area(const QEVRect& r)
{
    return std::fabs(r.right - r.left) * std::fabs(r.top - r.bottom);
}

inline bool StrictlyInside(double x, double y, const QEVRect& r)
{
    return r.left < x && x < r.right && r.bottom < y && y < r.top;
}

// Where wchar_t is wider than 16 bits, the cast keeps the low 16 bits: 0x1F600 is classed as
// 0xF600.
inline uint16_t FirstUnit(const wchar_t* pText)
{
    QEV_ASSERT(pText != nullptr);
    return static_cast<uint16_t>(pText[0]);
}

inline bool InRange(uint16_t c, uint16_t lo, uint16_t hi) { return lo <= c && c <= hi; }

}  // namespace

double Distance(double x1, double y1, double x2, double y2)
{
    return std::sqrt(DistanceSquared(x1, y1, x2, y2));
}

// Overlapping boxes have a negative gap, so they pass for every t of zero or more.
bool IsHorizontalGapBelow(const QEVRect* a, const QEVRect* b, double t)
{
    return HorizontalGap(a, b) < t;
}

bool IsVerticalGapBelow(const QEVRect* a, const QEVRect* b, double t)
{
    return VerticalGap(a, b) < t;
}

double OverlapAreaFraction(QEVRect a, QEVRect b)
{
    double dH = HorizontalGap(&a, &b);
    double dV = VerticalGap(&a, &b);
    if (dH > 0.0 || dV > 0.0)
        return 0.0;
    // Neither gap is positive here, so the product is the overlap area: gaps of -2 and -3 with an
    // area of 24 for a give 6 / 24 = 0.25.
    return dH * dV / Area(a);
}

bool IsValidRect(const QEVRect* r)
{
    return std::fabs(r->right - r->left) > kValidTolerance &&
           std::fabs(r->top - r->bottom) > kValidTolerance &&
           r->left <= r->right && r->bottom <= r->top;
}

bool RectContains(const QEVRect* inner, const QEVRect* outer)
{
    return inner->left > outer->left - kContainSlack &&
           inner->top < outer->top + kContainSlack &&
           inner->right < outer->right + kContainSlack &&
           inner->bottom > outer->bottom - kContainSlack;
}

bool RectsOverlapByRatio(const QEVRect* a, const QEVRect* b, double t)
{
    QEVRect rcInter;
    RectIntersection(b, a, &rcInter);
    // Boxes that lie apart intersect in crossed edges, for which Area would still give a positive
    // number, so they must be turned away before the division.
    if (!IsValidRect(&rcInter))
        return false;
    return Area(rcInter) / Max(Area(*a), Area(*b)) >= t;
}

bool DoubleEquals(double a, double b)
{
    return std::fabs(a - b) <= kEqualTolerance;
}

void MakeEmptyRect(QEVRect* r)
{
    *r = QEVRect();
}

bool IsEmptyAccumulator(const QEVRect* r)
{
    return r->left == DBL_MAX && r->top == 0.0 && r->right == 0.0 && r->bottom == DBL_MAX;
}

void RectUnion(const QEVRect* a, const QEVRect* b, QEVRect* out)
{
    // When both are empty, the copy of b is the empty accumulator again, so a running union can
    // start from nothing.
    if (IsEmptyAccumulator(a)) {
        *out = *b;
        return;
    }
    if (IsEmptyAccumulator(b)) {
        *out = *a;
        return;
    }
    QEVRect rc(Min(a->left, b->left), Max(a->top, b->top),
               Max(a->right, b->right), Min(a->bottom, b->bottom));
    *out = rc;
}

void RectIntersection(const QEVRect* a, const QEVRect* b, QEVRect* out)
{
    // The x spans 0 to 2 and 5 to 7 give left 5 and right 2, which IsValidRect rejects. The empty
    // accumulator has no special case here, unlike in RectUnion.
    QEVRect rc(Max(a->left, b->left), Min(a->top, b->top),
               Min(a->right, b->right), Max(a->bottom, b->bottom));
    *out = rc;
}

// A non-zero d changes the empty accumulator's top and right from 0 to d, after which
// IsEmptyAccumulator no longer recognises it.
void InflateRect(QEVRect* r, double d)
{
    r->left -= d;
    r->top += d;
    r->right += d;
    r->bottom -= d;
}

// The empty accumulator does not survive this: both swaps run and leave a box from 0 to DBL_MAX on
// each axis.
void NormalizeRect(QEVRect* r)
{
    if (r->bottom > r->top) {
        double t = r->top;
        r->top = r->bottom;
        r->bottom = t;
    }
    if (r->left > r->right) {
        double t = r->left;
        r->left = r->right;
        r->right = t;
    }
}

QEVRect* MakeRectFromCorners(QEVRect* out, double x1, double y1, double x2, double y2)
{
    QEVRect rc(Min(x1, x2), Max(y1, y2), Max(x1, x2), Min(y1, y2));
    *out = rc;
    return out;
}

bool IsHorizontalSegment(double, double y1, double, double y2)
{
    return std::fabs(y1 - y2) < kAxisTolerance;
}

bool IsVerticalSegment(double x1, double, double x2, double)
{
    return std::fabs(x1 - x2) < kAxisTolerance;
}

bool PointsNear(double x1, double y1, double x2, double y2)
{
    // The near zone is a square, not a circle: points 0.9 apart on both axes are near, though
    // about 1.27 apart in a straight line.
    return std::fabs(x1 - x2) < kNearDistance && std::fabs(y1 - y2) < kNearDistance;
}

bool AnyCornerNear(double x1, double y1, double x2, double y2, QEVRect r)
{
    const double aEnds[2][2] = {{x1, y1}, {x2, y2}};
    for (const auto& pt : aEnds) {
        if (PointsNear(pt[0], pt[1], r.left, r.top) || PointsNear(pt[0], pt[1], r.left, r.bottom) ||
            PointsNear(pt[0], pt[1], r.right, r.top) || PointsNear(pt[0], pt[1], r.right, r.bottom))
            return true;
    }
    return false;
}

bool SegmentCrossesRect(double x1, double y1, double x2, double y2, QEVRect r)
{
    // A segment so short that it passes both axis tests is treated as horizontal, and y1 stands
    // for the whole segment.
    if (IsHorizontalSegment(x1, y1, x2, y2))
        return r.left <= Max(x1, x2) && Min(x1, x2) <= r.right && r.bottom < y1 && y1 < r.top;
    if (IsVerticalSegment(x1, y1, x2, y2))
        return r.bottom <= Max(y1, y2) && Min(y1, y2) <= r.top && r.left < x1 && x1 < r.right;
    return StrictlyInside(x1, y1, r) || StrictlyInside(x2, y2, r);
}

bool IsSegmentJustAboveRect(double x1, double y1, double x2, double y2, QEVRect r)
{
    QEVRect s;
    MakeRectFromCorners(&s, x1, y1, x2, y2);
    double dOverlap = Min(s.right, r.right) - Max(s.left, r.left);
    // A vertical segment has an overlap of at most 0 and stops here; the negated form rejects a
    // NaN overlap too.
    if (!(dOverlap > 0.0))
        return false;
    if (!(dOverlap > 0.5 * std::fabs(s.right - s.left)))
        return false;
    double d = s.bottom - r.top;
    return 0.0 < d && d < kJustAboveDistance;
}

// Only the x extent of box is used; its top and bottom are not read, since the height comes from
// y.
bool IsSegmentCentreInRect(double y, QEVRect box, QEVRect r)
{
    double c = (box.left + box.right) * 0.5;
    return r.bottom <= y && y <= r.top && r.left <= c && c <= r.right;
}

bool ClipSegmentToRect(double xmin, double xmax, double ymin, double ymax,
                       double x1, double y1, double x2, double y2)
{
    double t0 = 0.0;
    double t1 = 1.0;
    double dx = x2 - x1;
    double dy = y2 - y1;
    const double aP[4] = {-dx, dx, -dy, dy};
    const double aQ[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    // The boundaries are taken in the order left, right, bottom, top, and t0 to t1 is the part of
    // the segment inside those done so far. For the square 0 to 10 and the segment (-5, 5) to (15,
    // 5), left raises t0 to 0.25, right lowers t1 to 0.75, and the other two change nothing.
    for (int k = 0; k < 4; ++k) {
        double p = aP[k];
        double q = aQ[k];
        if (std::fabs(p) < kParallelTolerance && q < 0.0)
            return false;  // parallel to this boundary and outside it
        // A negative p means the segment enters across this boundary, a positive one that it
        // leaves. Only an exact zero skips both branches, so the division never has a zero
        // divisor.
        if (p < 0.0) {
            double r = q / p;
            if (r > t1)
                return false;
            if (r > t0)
                t0 = r;
        } else if (p > 0.0) {
            double r = q / p;
            if (r < t0)
                return false;
            if (r < t1)
                t1 = r;
        }
    }
    // An end inside the rectangle leaves t0 at 0 or t1 at 1 and fails. A segment that merely
    // touches a corner passes, because t0 equal to t1 is not rejected in the loop.
    return t0 > 0.0 && t1 < 1.0;
}

bool IsLatinChar(const wchar_t* pText)
{
    uint16_t c = FirstUnit(pText);
    return InRange(c, 0x0040, 0x02AF) || InRange(c, 0x1D00, 0x1DBF) || InRange(c, 0x1E00, 0x1EFF) ||
           InRange(c, 0x2100, 0x214F) || InRange(c, 0x2490, 0x24EF) || InRange(c, 0x2C60, 0x2C7F) ||
           InRange(c, 0xA720, 0xA7FF) || InRange(c, 0xFB00, 0xFB0F) || InRange(c, 0xFF20, 0xFF5F);
}

bool IsNonLatinChar(const wchar_t* pText)
{
    // An empty text has a first unit of 0, which is in no Latin range, so it counts as non-Latin.
    return !IsLatinChar(pText);
}

// This is not the complement of IsLatinChar: the digit 5, 0x0035, is in neither class.
bool IsCJKChar(const wchar_t* pText)
{
    uint16_t c = FirstUnit(pText);
    return InRange(c, 0x3000, 0x303F) || InRange(c, 0x3D00, 0x4DBF) || InRange(c, 0x4E00, 0x9FFF) ||
           InRange(c, 0xF900, 0xFAFF) || InRange(c, 0xFE30, 0xFE4F) || InRange(c, 0xFF61, 0xFF65) ||
           InRange(c, 0x2000, 0x206F);
}

int ScaledKey(double v)
{
    double d = v * 10000.0;
    // The range test also rejects NaN: every comparison with it is false.
    // Values in (INT_MIN - 1, INT_MAX + 1) truncate to an int.
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT_MIN;
    // Sizes 12.5 and 12.50004 both give 125000 and so share a key.
    return static_cast<int>(d);
}

int ModalKey(const std::map<int, int>& counts)
{
    int nKey = 0, nBest = 0;
    for (const auto& entry : counts) {
        // The map runs in ascending key order, so the strict comparison keeps the smallest key on
        // a tie: counts of 3, 5 and 5 for keys 10, 12 and 14 give 12.
        if (entry.second > nBest) {
            nBest = entry.second;
            nKey = entry.first;
        }
    }
    return nKey;
}

int SaturatingTruncate(double v)
{
    // Only NaN differs from itself. It has to be caught here because it would pass both range
    // tests below and reach the cast, which is undefined for values an int cannot hold.
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}
