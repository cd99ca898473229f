#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "algo/RectIndex.h"

namespace {

std::vector<int> Query(const CRectIndex& index, QEVRect q)
{
    std::vector<int> v;
    index.Query(&q, &v);
    std::vector<int> vRef;
    index.QueryExhaustive(&q, &vRef);
    EXPECT_EQ(v, vRef) << "fast and exhaustive paths differ";
    return v;
}

std::vector<int> Query(const CIntervalIndex& index, double lo, double hi)
{
    std::vector<int> v;
    index.Query(lo, hi, &v);
    std::vector<int> vRef;
    index.QueryExhaustive(lo, hi, &vRef);
    EXPECT_EQ(v, vRef) << "fast and exhaustive paths differ";
    return v;
}

typedef std::vector<int> Ids;

}  // namespace

TEST(RectIndexTest, TouchingRectanglesMeet)
{
    CRectIndex index(2);
    QEVRect a(0, 10, 10, 0), b(10, 10, 20, 0);
    index.Insert(&a, 0);
    index.Insert(&b, 1);
    ASSERT_EQ(index.Build(), 0);
    EXPECT_EQ(Query(index, a), (Ids{0, 1}));
    EXPECT_EQ(Query(index, b), (Ids{0, 1}));
    QEVRect far(30, 10, 40, 0);
    EXPECT_EQ(Query(index, far), Ids{});
}

TEST(RectIndexTest, IntervalBasics)
{
    CIntervalIndex index;
    index.Insert(0, 0, 10);
    index.Insert(1, 20, 30);
    ASSERT_EQ(index.Build(), 0);
    EXPECT_EQ(Query(index, 12, 18), Ids{});
    EXPECT_EQ(Query(index, 5, 25), (Ids{0, 1}));
    EXPECT_EQ(Query(index, 25, 5), (Ids{0, 1}));  // bounds in reverse order
    EXPECT_EQ(Query(index, 10, 20), (Ids{0, 1}));  // both touch the range
    // [0, 10] holds the whole range (3, 7) but has no endpoint in it.
    EXPECT_EQ(Query(index, 3, 7), Ids{});
    // An end equal to hi falls after the probe; a start there is in range.
    EXPECT_EQ(Query(index, 5, 10), Ids{});
    EXPECT_EQ(Query(index, 15, 20), Ids{1});
}

TEST(RectIndexTest, ReversedIntervalIsStoredInOrder)
{
    CIntervalIndex index;
    index.Insert(4, 10, 0);
    index.Insert(5, 40, 50);
    ASSERT_EQ(index.Build(), 0);
    EXPECT_EQ(Query(index, -1, 1), Ids{4});   // the start at 0
    EXPECT_EQ(Query(index, 9, 11), Ids{4});   // the end at 10
    EXPECT_EQ(Query(index, 8, 45), (Ids{4, 5}));
}

TEST(RectIndexTest, ToleranceAtTheRangeEnds)
{
    CIntervalIndex index;
    index.Insert(0, 0, 10);
    index.Insert(1, 10 + 0.5e-7, 20);  // touches 0 up to rounding
    index.Insert(2, 10 + 2e-7, 20);    // a real gap, if a tiny one
    ASSERT_EQ(index.Build(), 0);
    EXPECT_EQ(Query(index, 0, 10), (Ids{0, 1}));
    EXPECT_EQ(Query(index, 10 + 0.5e-7, 20), (Ids{0, 1, 2}));
    // 1's start lies in range (within 1e-7 above hi) and 0 spans it; 0's own
    // end, within 1e-7 of hi, does not count.
    EXPECT_EQ(Query(index, 5, 10 - 0.3e-7), (Ids{0, 1}));
    EXPECT_EQ(Query(index, 10 + 0.9e-7, 15), (Ids{0, 1, 2}));
    EXPECT_EQ(Query(index, 10 + 1.8e-7, 15), (Ids{1, 2}));  // 0's end is now below the range
}

TEST(RectIndexTest, ContainingBoxIsReported)
{
    CRectIndex index(2);
    QEVRect a(0, 100, 100, 0), b(40, 60, 60, 40);
    index.Insert(&a, 0);
    index.Insert(&b, 1);
    ASSERT_EQ(index.Build(), 0);
    EXPECT_EQ(Query(index, b), (Ids{0, 1}));
}

TEST(RectIndexTest, IdsAscendAndAppend)
{
    CRectIndex index(4);
    // Inserted out of id order; several endpoints in range carry each id.
    QEVRect r9(0, 5, 5, 0), r3(1, 4, 4, 1), r7(2, 3, 3, 2), r1(0, 5, 6, 0);
    index.Insert(&r9, 9);
    index.Insert(&r3, 3);
    index.Insert(&r7, 7);
    index.Insert(&r1, 1);
    ASSERT_EQ(index.Build(), 0);
    std::vector<int> v = {42};
    QEVRect q(0, 5, 6, 0);
    index.Query(&q, &v);
    EXPECT_EQ(v, (Ids{42, 1, 3, 7, 9}));
    index.Query(&q, nullptr);  // nothing happens
}

TEST(RectIndexTest, EmptyAndTinyIndexes)
{
    CIntervalIndex empty;
    ASSERT_EQ(empty.Build(), 0);
    EXPECT_EQ(Query(empty, 0, 10), Ids{});

    CRectIndex none(0);
    ASSERT_EQ(none.Build(), 0);
    QEVRect q(0, 1, 1, 0);
    EXPECT_EQ(Query(none, q), Ids{});

    // A query that finds nothing, into a list that has no storage yet (the
    // sanitizer build sees any step from its null data pointer).
    CRectIndex two(2);
    QEVRect a(0, 1, 1, 0), b(5, 6, 6, 5);
    two.Insert(&a, 0);
    two.Insert(&b, 1);
    ASSERT_EQ(two.Build(), 0);
    std::vector<int> fresh;
    QEVRect miss(2, 3, 3, 2);
    two.Query(&miss, &fresh);
    EXPECT_TRUE(fresh.empty());
}

TEST(RectIndexTest, NaNNeverMatches)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    CRectIndex index(3);
    QEVRect good(0, 10, 10, 0), bad(kNaN, 10, 10, 0), badY(0, kNaN, 10, 0);
    index.Insert(&good, 0);
    index.Insert(&bad, 1);
    index.Insert(&badY, 2);
    ASSERT_EQ(index.Build(), 0);
    EXPECT_EQ(Query(index, good), Ids{0});
    QEVRect q(kNaN, 10, 10, 0);
    EXPECT_EQ(Query(index, q), Ids{});
}

TEST(RectIndexTest, RebuildAfterMoreInserts)
{
    CRectIndex index(1);
    QEVRect a(0, 10, 10, 0), b(5, 10, 15, 0);
    index.Insert(&a, 0);
    ASSERT_EQ(index.Build(), 0);
    EXPECT_EQ(Query(index, b), Ids{0});
    index.Insert(&b, 1);
    ASSERT_EQ(index.Build(), 0);
    EXPECT_EQ(Query(index, b), (Ids{0, 1}));
}

// ---------------------------------------------------------------------------
// Against a brute-force oracle
// ---------------------------------------------------------------------------

namespace {

const double kTol = CIntervalIndex::TOLERANCE;
const double kGrid = 0.5;

// Values on a grid of 0.5, moved by at most 1e-9: edges coincide up to
// rounding. The oracle orders an axis by (grid cell, kind) only, which is
// all that matters for such data.
struct CAxisOracle {
    struct End {
        double v;
        int nKind;
        int nId;
    };
    std::vector<End> vEnds;

    void Insert(int nId, double lo, double hi)
    {
        if (lo > hi)
            std::swap(lo, hi);
        vEnds.push_back({lo, 0, nId});
        vEnds.push_back({hi, 1, nId});
    }
    static long Cell(double v) { return std::lround(v / kGrid); }
    static bool Before(const End& a, const End& b)
    {
        return std::make_tuple(Cell(a.v), a.nKind) < std::make_tuple(Cell(b.v), b.nKind);
    }
    static bool InRange(const End& e, double lo, double hi)
    {
        bool bBeforeLo = std::fabs(e.v - lo) >= kTol && e.v < lo;
        bool bAfterHi = (std::fabs(hi - e.v) >= kTol && hi < e.v) || (std::fabs(hi - e.v) < kTol && e.nKind == 1);
        return !bBeforeLo && !bAfterHi;
    }
    // Is interval nId reported for [lo, hi]?
    bool Reported(int nId, double lo, double hi) const
    {
        if (lo > hi + kTol)
            std::swap(lo, hi);
        const End* pStart = nullptr;
        const End* pEnd = nullptr;
        for (const End& e : vEnds)
            if (e.nId == nId)
                (e.nKind == 0 ? pStart : pEnd) = &e;
        if (InRange(*pStart, lo, hi) || InRange(*pEnd, lo, hi))
            return true;
        for (const End& e : vEnds)
            if (InRange(e, lo, hi) && Before(*pStart, e) && Before(e, *pEnd))
                return true;
        return false;
    }
};

double GridValue(std::mt19937& rng, int nCells, double dJitter)
{
    std::uniform_real_distribution<double> jitter(-dJitter, dJitter);
    return kGrid * static_cast<int>(rng() % nCells) + jitter(rng);
}

}  // namespace

TEST(RectIndexTest, AgreesWithBruteForceOnNearCoincidentBoxes)
{
    std::mt19937 rng(2024);
    for (int nRound = 0; nRound < 4; ++nRound) {
        const int n = 300;
        CRectIndex index(n);
        CAxisOracle x, y;
        std::vector<QEVRect> vBoxes;
        for (int i = 0; i < n; ++i) {
            double l = GridValue(rng, 40, 1e-9), b = GridValue(rng, 40, 1e-9);
            double w = kGrid * static_cast<int>(rng() % 6), h = kGrid * static_cast<int>(rng() % 6);
            QEVRect r(l, b + h, l + w, b);
            if (rng() % 4 == 0)
                std::swap(r.left, r.right);  // some come unnormalised
            index.Insert(&r, i);
            x.Insert(i, r.left, r.right);
            y.Insert(i, r.top, r.bottom);
            vBoxes.push_back(r);
        }
        ASSERT_EQ(index.Build(), 0);
        for (int k = 0; k < 200; ++k) {
            // Query bounds on the grid (up to rounding) or between grid lines.
            auto bound = [&]() { return GridValue(rng, 44, 1e-9) - 1 + (rng() % 3 == 0 ? 0.25 : 0.0); };
            QEVRect q(bound(), bound(), bound(), bound());
            Ids vExpected;
            for (int i = 0; i < n; ++i)
                if (x.Reported(i, q.left, q.right) && y.Reported(i, q.top, q.bottom))
                    vExpected.push_back(i);
            ASSERT_EQ(Query(index, q), vExpected)
                << "round " << nRound << " query " << q.left << " " << q.top << " " << q.right << " " << q.bottom;
        }
    }
}

TEST(RectIndexTest, ChainsOfNearValuesStayConsistent)
{
    // Values in chains of steps below the tolerance that creep past it: no
    // order is "right" here, but the index must stay in bounds, the fast
    // path must match the exhaustive one, and clear cases must hold.
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> jitter(-6e-7, 6e-7);
    const int n = 400;
    CRectIndex index(n);
    std::vector<QEVRect> vBoxes;
    for (int i = 0; i < n; ++i) {
        double l = 1.0 * static_cast<int>(rng() % 20) + jitter(rng);
        double b = 1.0 * static_cast<int>(rng() % 20) + jitter(rng);
        double r = l + static_cast<int>(rng() % 4) + jitter(rng);
        double t = b + static_cast<int>(rng() % 4) + jitter(rng);
        vBoxes.emplace_back(l, t, r, b);
        index.Insert(&vBoxes.back(), i);
    }
    ASSERT_EQ(index.Build(), 0);
    const double kMargin = 1e-5;
    auto inside = [&](double v, double lo, double hi) { return v > lo + kMargin && v < hi - kMargin; };
    for (int k = 0; k < 400; ++k) {
        double l = static_cast<int>(rng() % 22) - 1 + jitter(rng), b = static_cast<int>(rng() % 22) - 1 + jitter(rng);
        QEVRect q(l, b + 1 + rng() % 5 + jitter(rng), l + 1 + rng() % 5 + jitter(rng), b);
        Ids v = Query(index, q);
        ASSERT_TRUE(std::is_sorted(v.begin(), v.end()));
        ASSERT_TRUE(std::adjacent_find(v.begin(), v.end()) == v.end());
        for (int i = 0; i < n; ++i) {
            const QEVRect& r = vBoxes[i];
            bool bClearlyIn = (inside(r.left, q.left, q.right) || inside(r.right, q.left, q.right)) &&
                              (inside(r.bottom, q.bottom, q.top) || inside(r.top, q.bottom, q.top));
            bool bClearlyOut = r.right < q.left - kMargin || r.left > q.right + kMargin ||
                               r.top < q.bottom - kMargin || r.bottom > q.top + kMargin;
            bool bReported = std::binary_search(v.begin(), v.end(), i);
            if (bClearlyIn) {
                EXPECT_TRUE(bReported) << i;
            }
            if (bClearlyOut) {
                EXPECT_FALSE(bReported) << i;
            }
        }
    }
}

TEST(RectIndexTest, TextColumnMatchesExhaustivePath)
{
    // Glyph boxes of a text column, queried with grown search boxes as the
    // line builder does.
    CRectIndex index(1200);
    std::vector<QEVRect> vBoxes;
    for (int nLine = 0; nLine < 30; ++nLine)
        for (int nCol = 0; nCol < 40; ++nCol) {
            double x = 72 + nCol * 6.0, y = 700 - nLine * 14.0;
            vBoxes.emplace_back(x, y + 10, x + 6, y);
            index.Insert(&vBoxes.back(), static_cast<int>(vBoxes.size()) - 1);
        }
    ASSERT_EQ(index.Build(), 0);
    for (size_t i = 0; i < vBoxes.size(); i += 7) {
        QEVRect q = vBoxes[i];
        q.left -= 14;
        q.right += 14;
        q.top += 2;
        q.bottom -= 2;
        Ids v = Query(index, q);
        // Same line, within 14 units: the box itself and 2 to 3 on each side.
        for (int id : v)
            EXPECT_EQ(id / 40, static_cast<int>(i) / 40);
        EXPECT_GE(v.size(), 3u);
        EXPECT_LE(v.size(), 7u);
    }
}

TEST(RectIndexTest, AgreesWithExhaustivePathOnAwkwardBoxes)
{
    // Many boxes (a grid of many cells), with the values real pages and
    // broken ones bring: edges equal or within the tolerance, chains of
    // near values, unnormalised boxes, points and lines, boxes far larger
    // than the rest, and infinite or NaN edges; queries from tiny to larger
    // than everything, in either order, with infinite or NaN bounds.
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto value = [&]() {
        switch (rng() % 8) {
        case 0: return 2.0 * static_cast<int>(rng() % 200);                         // on a lattice
        case 1: return 2.0 * static_cast<int>(rng() % 200) + (unit(rng) - 0.5) * 3e-7;  // near it
        default: return 400.0 * unit(rng);
        }
    };
    for (int nRound = 0; nRound < 6; ++nRound) {
        const int n = 300 + static_cast<int>(rng() % 500);
        CRectIndex index(n / 2);
        std::vector<QEVRect> vBoxes;
        for (int i = 0; i < n; ++i) {
            double l = value(), b = value();
            double w = unit(rng) * (rng() % 10 == 0 ? 300.0 : 8.0), h = unit(rng) * (rng() % 10 == 0 ? 300.0 : 12.0);
            QEVRect r(l, b + h, l + w, b);
            switch (rng() % 20) {
            case 0: std::swap(r.left, r.right); break;
            case 1: r.right = r.left; break;
            case 2: r.top = r.bottom; break;
            case 3: if (!vBoxes.empty()) r.left = vBoxes.back().right + 0.5e-7; break;  // a chain
            case 4: r.left = -kInf; break;
            case 5: r.top = kInf; break;
            case 6: r.bottom = kNaN; break;
            default: break;
            }
            vBoxes.push_back(r);
        }
        // Ids need not be dense nor inserted in order.
        std::vector<int> vIds(n);
        for (int i = 0; i < n; ++i)
            vIds[i] = 3 * i + static_cast<int>(rng() % 3);
        std::shuffle(vIds.begin(), vIds.end(), rng);
        for (int i = 0; i < n; ++i)
            index.Insert(&vBoxes[i], vIds[i]);
        ASSERT_EQ(index.Build(), 0);
        size_t nReported = 0;
        for (int k = 0; k < 300; ++k) {
            QEVRect q;
            if (k % 3 == 0) {
                // Grown from a box, as the passes query.
                q = vBoxes[rng() % vBoxes.size()];
                q.left -= 14;
                q.right += 14;
                q.top += 2;
                q.bottom -= 2;
            } else {
                double l = value(), b = value();
                q = QEVRect(l, b + unit(rng) * (k % 7 == 0 ? 500.0 : 20.0), l + unit(rng) * (k % 5 == 0 ? 500.0 : 30.0), b);
            }
            switch (rng() % 16) {
            case 0: std::swap(q.left, q.right); break;
            case 1: q.right = kInf; break;
            case 2: q.left = -kInf; q.bottom = -kInf; break;
            case 3: q.top = kNaN; break;
            default: break;
            }
            std::vector<int> v = {-1};
            index.Query(&q, &v);
            std::vector<int> vRef = {-1};
            index.QueryExhaustive(&q, &vRef);
            ASSERT_EQ(v, vRef) << "round " << nRound << " query " << k;
            nReported += v.size() - 1;
        }
        EXPECT_GT(nReported, 300u);
    }
}

TEST(RectIndexTest, SeparatedValuesAgreeAtTheToleranceEdges)
{
    // Values on a lattice, some moved off it by 1.2 tolerances (groups of
    // one value, a few of them within one bound's tolerance window, so the
    // index tests values away from the bounds and positions near them),
    // with query bounds on the lattice or moved off it by fractions and
    // multiples of the tolerance, and big boxes that hold many queries
    // without an endpoint inside them.
    const double kInf = std::numeric_limits<double>::infinity();
    std::mt19937 rng(4242);
    const double kOffsets[] = {0, 0.3e-7, -0.3e-7, 0.7e-7, -0.7e-7, 1e-7, -1e-7, 1.3e-7, -1.3e-7, 2e-7, -2e-7, 0.25};
    auto lattice = [&](int nCells) { return 0.5 * static_cast<int>(rng() % nCells); };
    for (int nRound = 0; nRound < 8; ++nRound) {
        const int n = 50 + static_cast<int>(rng() % 400);
        CRectIndex index(n);
        std::vector<QEVRect> vBoxes;
        auto near = [&]() { return 1.2e-7 * (static_cast<int>(rng() % 3) - 1); };
        for (int i = 0; i < n; ++i) {
            double l = lattice(80) + near(), b = lattice(80) + near();
            double w = 0.5 * (rng() % 6) + near(), h = 0.5 * (rng() % 6) + near();
            if (rng() % 12 == 0) {
                w += 20;
                h += 20;
            }
            QEVRect r(l, b + h, l + w, b);
            if (rng() % 30 == 0)
                r.right = kInf;
            if (rng() % 30 == 0)
                r.bottom = -kInf;
            vBoxes.push_back(r);
            index.Insert(&vBoxes.back(), i);
        }
        ASSERT_EQ(index.Build(), 0);
        ASSERT_TRUE(index.GetXIndex().IsNarrow() && index.GetYIndex().IsNarrow());
        size_t nReported = 0, nEmpty = 0;
        for (int k = 0; k < 400; ++k) {
            auto bound = [&]() { return lattice(84) - 1 + kOffsets[rng() % 12]; };
            double l = bound(), b = bound();
            QEVRect q(l, b + 0.5 * (rng() % 5) + kOffsets[rng() % 12], l + 0.5 * (rng() % 5) + kOffsets[rng() % 12], b);
            if (rng() % 10 == 0)
                std::swap(q.left, q.right);
            Ids v = Query(index, q);
            nReported += v.size();
            nEmpty += v.empty();
        }
        EXPECT_GT(nReported, 200u);
        EXPECT_GT(nEmpty, 10u);
    }
}
