/*
 * Checks the numeric edge behaviour of the rectangle, segment, character-class and integer-key
 * helpers: how wide each tolerance is, whether a bound is strict or inclusive, and what empty, NaN
 * or out-of-range input gives. Coordinates have y growing upward, so a well-formed rectangle has
 * left below right and bottom below top, and QEVRect is built as left, top, right, bottom. Many
 * tests are tables walked by one loop, with the input streamed into the failure message because
 * the source line alone would not tell the rows apart. The tests share just a rectangle comparison
 * and a NaN constant, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <map>

#include "algo/Geometry.h"

namespace {

// Compares edges exactly, without a tolerance, so expected values must be ones the arithmetic
// reaches without rounding. A failure is reported at the lines in here; the test's name tells
// which caller it came from.
void ExpectRect(const QEVRect& r, double l, double t, double rt, double b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

// Ordered comparisons with NaN are false, and it does not even equal itself, so a check written as
// "reject if outside" lets it through where "accept if inside" does not.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// The empty state is a specific bit of data, not a flag: left and bottom at DBL_MAX, top and right
// at 0. Default construction and MakeEmptyRect must agree on it.
TEST(GeometryTest, EmptyAccumulator)
{
    QEVRect aRects[3];
    for (const QEVRect& r : aRects)
        ExpectRect(r, DBL_MAX, 0.0, 0.0, DBL_MAX);
    QEVRect r(1, 2, 3, 4);
    MakeEmptyRect(&r);
    ExpectRect(r, DBL_MAX, 0.0, 0.0, DBL_MAX);
    // Left DBL_MAX lies beyond right 0, so an accumulator that took in nothing also fails the
    // validity test.
    EXPECT_FALSE(IsValidRect(&r));
}

TEST(GeometryTest, UnionFromEmptyYieldsTheOtherRectangle)
{
    QEVRect acc;
    QEVRect r(10, 20, 30, 5);
    RectUnion(&acc, &r, &acc);  // out aliases the first input
    ExpectRect(acc, 10, 20, 30, 5);

    QEVRect acc2;
    RectUnion(&r, &acc2, &acc2);  // out aliases the second input
    ExpectRect(acc2, 10, 20, 30, 5);

    // Wherever the rectangle lies: a page box need not start at the origin.
    QEVRect acc3;
    // Negative coordinates show why the empty state needs its own handling: a plain maximum of
    // right 0 and right -10 would leave 0 and stretch the box to the origin.
    QEVRect neg(-30, -5, -10, -20);
    RectUnion(&acc3, &neg, &acc3);
    ExpectRect(acc3, -30, -5, -10, -20);
    // Once filled, the accumulator grows edge by edge: left goes from -30 to -40, while top -5,
    // right -10 and bottom -20 already lie further out.
    QEVRect more(-40, -8, -35, -9);
    RectUnion(&acc3, &more, &acc3);
    ExpectRect(acc3, -40, -5, -10, -20);
    QEVRect acc4;
    RectUnion(&neg, &acc4, &acc4);
    ExpectRect(acc4, -30, -5, -10, -20);

    // Two empty rectangles give the empty one.
    QEVRect e1, e2, e3(1, 2, 3, 4);
    // e3 starts with real edges, so the check below passes only if the union overwrites its output
    // even when both inputs are empty.
    RectUnion(&e1, &e2, &e3);
    EXPECT_TRUE(IsEmptyAccumulator(&e3));
}

TEST(GeometryTest, UnionAndIntersection)
{
    QEVRect a(0, 10, 10, 0);
    QEVRect b(5, 20, 15, 5);
    QEVRect u, x;
    // The union takes the outer edges: smaller left 0, larger top 20, larger right 15, smaller
    // bottom 0.
    RectUnion(&a, &b, &u);
    ExpectRect(u, 0, 20, 15, 0);
    // The intersection takes the inner edges: larger left 5, smaller top 10, smaller right 10,
    // larger bottom 5.
    RectIntersection(&a, &b, &x);
    ExpectRect(x, 5, 10, 10, 5);
    EXPECT_TRUE(IsValidRect(&x));

    QEVRect far(20, 10, 30, 0);
    // The inner edges here would be left 20 and right 10. Callers learn that nothing overlaps by
    // running IsValidRect on the output, so that check has to follow the call.
    RectIntersection(&a, &far, &x);
    EXPECT_FALSE(IsValidRect(&x));

    // Intersection in place.
    RectIntersection(&a, &b, &a);
    // a has now lost its first value; a check that needs the 10 by 10 square must go before the
    // in-place call.
    ExpectRect(a, 5, 10, 10, 5);
}

// A gap is the larger near edge minus the smaller far edge: 13 - 10 = 3 across and 12 - 10 = 2
// upward for the separate pair. The sign carries meaning, since a negative gap is the depth of the
// overlap.
TEST(GeometryTest, Gaps)
{
    QEVRect a(0, 10, 10, 0);
    QEVRect touching(10, 10, 20, 0);
    QEVRect apart(13, 30, 20, 12);
    QEVRect overlapping(8, 9, 20, 1);
    EXPECT_EQ(HorizontalGap(&a, &touching), 0.0);
    EXPECT_EQ(HorizontalGap(&a, &apart), 3.0);
    EXPECT_EQ(VerticalGap(&a, &apart), 2.0);
    EXPECT_EQ(HorizontalGap(&a, &overlapping), -2.0);
    // The larger bottom is 1 and the smaller top is 9, giving -8; the full height of a does not
    // enter into it.
    EXPECT_EQ(VerticalGap(&a, &overlapping), -8.0);
    // A shared edge, gap 0, counts as disjoint.
    EXPECT_TRUE(RectsDisjoint(&a, &touching));
    EXPECT_TRUE(RectsDisjoint(&a, &apart));
    EXPECT_FALSE(RectsDisjoint(&a, &overlapping));

    // The gap tests are strict.
    EXPECT_FALSE(IsHorizontalGapBelow(&a, &apart, 3.0));
    EXPECT_TRUE(IsHorizontalGapBelow(&a, &apart, 3.0000001));
    EXPECT_FALSE(IsVerticalGapBelow(&a, &apart, 2.0));
    EXPECT_TRUE(IsVerticalGapBelow(&a, &apart, 2.5));
}

// The inner rectangle is the first argument and the outer the second. Each edge may stick out by
// less than 1e-5, and every side is tried alone so that a slack missing on one of them shows.
TEST(GeometryTest, RectContainsSlack)
{
    QEVRect outer(10, 20, 30, 5);
    EXPECT_TRUE(RectContains(&outer, &outer));

    struct Case {
        double dLeft, dTop, dRight, dBottom;  // how far each inner edge lies outside
        bool bExpected;
    } aCases[] = {
        {0.9e-5, 0, 0, 0, true},  {1e-5, 0, 0, 0, false},
        {0, 0.9e-5, 0, 0, true},  {0, 1e-5, 0, 0, false},
        {0, 0, 0.9e-5, 0, true},  {0, 0, 1e-5, 0, false},
        {0, 0, 0, 0.9e-5, true},  {0, 0, 0, 1e-5, false},
        {-1, -1, -1, -1, true},
    };
    for (const Case& c : aCases) {
        // The signs push each edge outward for a positive amount, with top going up and bottom
        // down. The row of -1 values gives (11, 19, 29, 6), well inside.
        QEVRect inner(outer.left - c.dLeft, outer.top + c.dTop, outer.right + c.dRight,
                      outer.bottom - c.dBottom);
        EXPECT_EQ(RectContains(&inner, &outer), c.bExpected)
            << c.dLeft << " " << c.dTop << " " << c.dRight << " " << c.dBottom;
    }
    // The other three edges lie inside outer, so the NaN on the left is the sole reason for the
    // refusal.
    QEVRect nan(kNaN, 10, 20, 6);
    EXPECT_FALSE(RectContains(&nan, &outer));
}

// Width and height must each exceed 1e-6. The limit rows start at 0 so that the subtraction gives
// exactly 1e-6 and no rounding decides the result.
TEST(GeometryTest, IsValidRect)
{
    struct Case {
        QEVRect r;
        bool bExpected;
    } aCases[] = {
        {{0, 1, 1, 0}, true},
        {{0, 1, 1e-6, 0}, false},       // exactly 1e-6 wide
        {{0, 1e-6, 1, 0}, false},       // exactly 1e-6 high
        {{0, 1, 1.1e-6, 0}, true},
        {{1, 1, 0, 0}, false},          // left > right
        {{0, 0, 1, 1}, false},          // bottom > top
        {{kNaN, 1, 1, 0}, false},
        {QEVRect(), false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(IsValidRect(&c.r), c.bExpected) << c.r.left << " " << c.r.top << " " << c.r.right;
}

TEST(GeometryTest, OverlapRatios)
{
    QEVRect big(0, 20, 20, 0);
    QEVRect small(5, 15, 15, 5);  // a quarter of big's area
    // The shared area is 10 by 10 = 100 against 400 for big, so the ratio is 0.25 in either
    // argument order, and a ratio equal to the threshold passes.
    EXPECT_TRUE(RectsOverlapByRatio(&small, &big, 0.25));
    EXPECT_TRUE(RectsOverlapByRatio(&big, &small, 0.25));
    EXPECT_FALSE(RectsOverlapByRatio(&small, &big, 0.2500001));

    // Intersection thinner than 1e-6: false whatever the threshold.
    QEVRect sliver(20 - 0.5e-6, 20, 40, 0);
    // The shared strip is about 0.5e-6 wide. Any ratio would satisfy a threshold of -1, so the
    // thinness check has to decide before the ratio is compared.
    EXPECT_FALSE(RectsOverlapByRatio(&big, &sliver, 0.0));
    EXPECT_FALSE(RectsOverlapByRatio(&big, &sliver, -1.0));

    // OverlapAreaFraction divides by the first rectangle's area.
    EXPECT_DOUBLE_EQ(OverlapAreaFraction(small, big), 1.0);
    EXPECT_DOUBLE_EQ(OverlapAreaFraction(big, small), 0.25);
    QEVRect touching(20, 20, 30, 0);
    EXPECT_EQ(OverlapAreaFraction(big, touching), 0.0);
    QEVRect apart(21, 20, 30, 0);
    // The inner edges give a width of 20 - 21 = -1; the fraction must come out as 0 and not as a
    // negative area over 400.
    EXPECT_EQ(OverlapAreaFraction(big, apart), 0.0);
    QEVRect half(10, 20, 30, 0);
    // The overlap runs from x = 10 to 20 over the full height, 200 of 400.
    EXPECT_DOUBLE_EQ(OverlapAreaFraction(big, half), 0.5);
}

// DoubleEquals accepts a difference of exactly 1e-6, but the segment tests refuse it. Swapping one
// check for the other would change results at that limit.
TEST(GeometryTest, DoubleEqualsAndAxisSegments)
{
    EXPECT_TRUE(DoubleEquals(0, 1e-6));
    EXPECT_TRUE(DoubleEquals(1e-6, 0));
    EXPECT_FALSE(DoubleEquals(0, 1.0001e-6));
    EXPECT_FALSE(DoubleEquals(kNaN, kNaN));

    EXPECT_FALSE(IsHorizontalSegment(0, 0, 5, 1e-6));
    EXPECT_TRUE(IsHorizontalSegment(0, 0, 5, 0.9e-6));
    EXPECT_FALSE(IsVerticalSegment(0, 0, 1e-6, 5));
    EXPECT_TRUE(IsVerticalSegment(0, 0, 0.9e-6, 5));
}

TEST(GeometryTest, TransformsAndDistances)
{
    // Both pairs of edges are reversed, left 30 with right 10 and top 5 with bottom 20, so
    // normalising has to swap each axis.
    QEVRect r(30, 5, 10, 20);
    NormalizeRect(&r);
    ExpectRect(r, 10, 20, 30, 5);
    // A positive amount moves all four edges outward, a negative one inward, so -2 undoes this
    // step.
    InflateRect(&r, 2);
    ExpectRect(r, 8, 22, 32, 3);
    InflateRect(&r, -2);
    ExpectRect(r, 10, 20, 30, 5);

    QEVRect out;
    // The return value is the output pointer itself, which lets a call stand directly as an
    // argument.
    EXPECT_EQ(MakeRectFromCorners(&out, 30, 5, 10, 20), &out);
    ExpectRect(out, 10, 20, 30, 5);

    EXPECT_EQ(DistanceSquared(1, 2, 4, 6), 25.0);
    EXPECT_EQ(Distance(1, 2, 4, 6), 5.0);
}

TEST(GeometryTest, PointsAndCorners)
{
    // Nearness is judged per axis, strictly below 1. This point is about 1.4 away in a straight
    // line and still counts.
    EXPECT_TRUE(PointsNear(0, 0, 0.99, -0.99));
    EXPECT_FALSE(PointsNear(0, 0, 1.0, 0));
    EXPECT_FALSE(PointsNear(0, 0, 0, -1.0));

    QEVRect r(10, 20, 30, 5);
    EXPECT_TRUE(AnyCornerNear(10.5, 19.5, 100, 100, r));   // first end at (left, top)
    EXPECT_TRUE(AnyCornerNear(100, 100, 29.5, 5.5, r));    // second end at (right, bottom)
    EXPECT_FALSE(AnyCornerNear(20, 20, 20, 5, r));         // mid-edges only

    // The tested point takes its x from the middle of box and its y from the first argument, so y
    // = 20 passes although box ends at 10.
    QEVRect box(0, 10, 10, 0);  // centre x = 5
    QEVRect area(5, 20, 8, 4);
    EXPECT_TRUE(IsSegmentCentreInRect(4, box, area));    // edges included
    EXPECT_TRUE(IsSegmentCentreInRect(20, box, area));
    EXPECT_FALSE(IsSegmentCentreInRect(3.9, box, area));
    // The left edge at 5.1 is just past the centre x of 5, and y = 10 is well in range, so x alone
    // decides.
    QEVRect right(5.1, 20, 8, 4);
    EXPECT_FALSE(IsSegmentCentreInRect(10, box, right));
}

// This is a cheap test, not a true intersection: a slanted segment from (0, 0) to (40, 25) is
// refused although it runs through the middle. ClipSegmentToRect accepts that same segment for the
// same rectangle.
TEST(GeometryTest, SegmentCrossesRect)
{
    QEVRect r(10, 20, 30, 5);
    struct Case {
        double x1, y1, x2, y2;
        bool bExpected;
    } aCases[] = {
        // Horizontal: x spans meet (touching counts), y strictly inside.
        {0, 10, 10, 10, true},
        {30, 10, 40, 10, true},
        {0, 10, 9.9, 10, false},
        {0, 20, 40, 20, false},   // on the top edge
        {0, 5, 40, 5, false},     // on the bottom edge
        // Vertical: the same with the axes exchanged.
        {20, 0, 20, 5, true},
        {20, 20, 20, 25, true},
        {10, 0, 10, 25, false},   // on the left edge
        // Slanted: only an end strictly inside counts.
        {15, 10, 50, 50, true},
        {50, 50, 15, 10, true},
        {0, 0, 40, 25, false},    // passes through with both ends outside
        {10, 10, 50, 50, false},  // end on the edge
    };
    for (const Case& c : aCases)
        EXPECT_EQ(SegmentCrossesRect(c.x1, c.y1, c.x2, c.y2, r), c.bExpected)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
}

// Two conditions must hold: the segment's lower y is above the top edge by more than 0 and less
// than 2, and more than half of its width lies over the rectangle. From x = 0 to 20.5 the shared
// part is 10.5, just over half; from 0 to 20 it is 10, exactly half, and fails.
TEST(GeometryTest, SegmentJustAboveRect)
{
    QEVRect r(10, 20, 30, 5);
    struct Case {
        double x1, y1, x2, y2;
        bool bExpected;
    } aCases[] = {
        {10, 21, 30, 21, true},
        {10, 22, 30, 22, false},       // exactly 2.0 above
        {10, 21.999, 30, 21.999, true},
        {10, 20, 30, 20, false},       // touching r.top
        {0, 21, 20, 21, false},        // overlap exactly half the segment's width
        {0, 21, 20.5, 21, true},       // a little more than half
        {30, 21, 40, 21, false},       // no overlap
        {12, 23, 18, 21, true},        // slanted: its lower y counts
    };
    for (const Case& c : aCases)
        EXPECT_EQ(IsSegmentJustAboveRect(c.x1, c.y1, c.x2, c.y2, r), c.bExpected)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
}

// True means the segment enters and leaves with both ends outside. From (0, 0) to (40, 25) it
// enters at (10, 6.25), a quarter of the way, and leaves at (30, 18.75), three quarters of the
// way. An end on the border does not count as outside.
TEST(GeometryTest, ClipSegmentToRect)
{
    // Rectangle x in [10, 30], y in [5, 20], passed as (xmin, xmax, ymin, ymax).
    struct Case {
        double x1, y1, x2, y2;
        bool bExpected;
    } aCases[] = {
        {0, 10, 40, 12, true},    // passes through, both ends outside
        {0, 0, 40, 25, true},     // slanted through
        {20, 10, 40, 10, false},  // starts inside
        {0, 10, 20, 10, false},   // ends inside
        {10, 10, 40, 10, false},  // starts exactly on the left edge
        {0, 25, 40, 25, false},   // parallel, above
        {0, 0, 5, 30, false},     // misses to the left
        {20, 0, 20, 30, true},    // vertical through
        {20, 30, 20, 0, true},    // and reversed
        {10, 0, 10, 30, true},    // along the left edge, ends outside: counts as passing
    };
    for (const Case& c : aCases)
        EXPECT_EQ(ClipSegmentToRect(10, 30, 5, 20, c.x1, c.y1, c.x2, c.y2), c.bExpected)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
}

// Rows sit on both sides of the range limits, so a limit moved by one code unit fails. Digits
// belong to neither class, while 0x0040 already counts as Latin.
TEST(GeometryTest, CharacterClassesAtRangeEdges)
{
    struct Case {
        uint16_t c;
        bool bLatin;
        bool bCJK;
    } aCases[] = {
        {0x003F, false, false}, {0x0030, false, false}, {0x0039, false, false},
        {0x0040, true, false},  {0x0041, true, false},  {0x02AF, true, false},
        {0x02B0, false, false}, {0x1CFF, false, false}, {0x1D00, true, false},
        {0x1DBF, true, false},  {0x1DC0, false, false}, {0x1E00, true, false},
        {0x1EFF, true, false},  {0x1F00, false, false}, {0x1FFF, false, false},
        {0x2000, false, true},  {0x2014, false, true},  {0x206F, false, true},
        {0x2070, false, false}, {0x20FF, false, false}, {0x2100, true, false},
        {0x214F, true, false},  {0x2150, false, false}, {0x248F, false, false},
        {0x2490, true, false},  {0x24EF, true, false},  {0x24F0, false, false},
        {0x2C5F, false, false}, {0x2C60, true, false},  {0x2C7F, true, false},
        {0x2C80, false, false}, {0x2FFF, false, false}, {0x3000, false, true},
        {0x303F, false, true},  {0x3040, false, false}, {0x3400, false, false},
        {0x3CFF, false, false}, {0x3D00, false, true},  {0x4DBF, false, true},
        {0x4DC0, false, false}, {0x4DFF, false, false}, {0x4E00, false, true},
        {0x9FFF, false, true},  {0xA000, false, false}, {0xA71F, false, false},
        {0xA720, true, false},  {0xA7FF, true, false},  {0xA800, false, false},
        {0xF8FF, false, false}, {0xF900, false, true},  {0xFAFF, false, true},
        {0xFB00, true, false},  {0xFB0F, true, false},  {0xFB10, false, false},
        {0xFE2F, false, false}, {0xFE30, false, true},  {0xFE4F, false, true},
        {0xFE50, false, false}, {0xFF1F, false, false}, {0xFF20, true, false},
        {0xFF5F, true, false},  {0xFF60, false, false}, {0xFF61, false, true},
        {0xFF65, false, true},  {0xFF66, false, false}, {0xFFFF, false, false},
    };
    for (const Case& c : aCases) {
        // The helpers take a pointer to text, not a character, so each code unit is wrapped in a
        // terminated string.
        const wchar_t sz[2] = {static_cast<wchar_t>(c.c), 0};
        EXPECT_EQ(IsLatinChar(sz), c.bLatin) << std::hex << c.c;
        // Non-Latin is the plain complement of Latin, so it holds for digits and unassigned ranges
        // as well as for CJK.
        EXPECT_EQ(IsNonLatinChar(sz), !c.bLatin) << std::hex << c.c;
        EXPECT_EQ(IsCJKChar(sz), c.bCJK) << std::hex << c.c;
    }
    // Only the first unit is read.
    const wchar_t szText[] = {0x0041, 0x4E2D, 0};
    EXPECT_TRUE(IsLatinChar(szText));
    EXPECT_FALSE(IsCJKChar(szText));
}

// Converting a double outside the int range is undefined in C++, so the limits must be applied
// before the cast. NaN fails every range comparison and needs its own answer, 0.
TEST(GeometryTest, SaturatingTruncateTable)
{
    struct Case {
        double v;
        int nExpected;
    } aCases[] = {
        {764.9, 764},  {-2.5, -2},   {2147483646.9, 2147483646}, {2147483647.0, INT_MAX},
        {1e300, INT_MAX}, {std::numeric_limits<double>::infinity(), INT_MAX},
        {-2147483648.0, INT_MIN}, {-1e300, INT_MIN}, {kNaN, 0},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(SaturatingTruncate(c.v), c.nExpected) << c.v;
}

// Ties go to the smallest key, which a scan in std::map's ascending order yields if it replaces
// its best only on a strictly larger count. An empty map gives 0, which a caller cannot tell from
// a winning key of 0.
TEST(GeometryTest, ModalKeyTakesTheSmallestOfTheMostCounted)
{
    struct Case {
        std::map<int, int> counts;
        int nExpected;
    } aCases[] = {
        {{}, 0},
        {{{7, 1}}, 7},
        {{{-3, 2}, {5, 2}, {9, 1}}, -3},     // a tie: the smallest key
        {{{2, 1}, {40, 3}, {41, 3}}, 40},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(ModalKey(c.counts), c.nExpected) << c.counts.size();
}

// The key is the value times 10000, cut toward zero: 9.99995 becomes 99999.5 and then 99999.
// Unlike SaturatingTruncate, a product too large for int gives INT_MIN, not INT_MAX, so key order
// does not follow value order beyond the range, and all such values share one key with NaN.
TEST(GeometryTest, ScaledKeySaturates)
{
    struct Case {
        double v;
        int nExpected;
    } aCases[] = {
        {12.0, 120000},
        {9.99995, 99999},             // truncated, not rounded
        {-1.23456, -12345},           // toward zero
        {0.0, 0},
        {214748.3647, 2147483647},
        {214748.3648, INT_MIN},       // product 2147483648 does not fit
        {-214748.3648, INT_MIN},      // exactly INT_MIN itself
        {-214748.3649, INT_MIN},      // below the int range
        {1e300, INT_MIN},
        {-std::numeric_limits<double>::infinity(), INT_MIN},
        {kNaN, INT_MIN},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(ScaledKey(c.v), c.nExpected) << c.v;
}
