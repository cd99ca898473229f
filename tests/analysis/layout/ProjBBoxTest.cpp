/*
 * Checks how CQEVProjBBox projects rectangles onto one axis of a box divided into bins, and where
 * it cuts behind the covered runs. Hand-computed ranges pin down the rounding for single
 * rectangles, and the cut lists build on those ranges. Random rectangles are then compared with a
 * plain bin array; it takes its ranges from the same GetBinRange, so that comparison tests the
 * joining of runs and not the rounding. The tests call SetAxis before they query a box, since the
 * bins belong to the chosen axis.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "analysis/layout/ProjBBox.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cut list by marking one int per bin, the literal way.
std::vector<int> CutsByBinArray(const CQEVProjBBox& box, const std::vector<QEVRect>& rects)
{
    const int n = box.GetBinCount();
    std::vector<int> bins(static_cast<size_t>(n), 0);
    for (const QEVRect& r : rects) {
        int nFrom, nTo;
        box.GetBinRange(r, nFrom, nTo);
        // An empty or backward range, such as {2, 2} or {0, -13} in BinRanges, marks nothing here.
        for (int i = std::max(nFrom, 0); i < nTo && i < n; ++i)
            bins[static_cast<size_t>(i)] = 1;
    }
    std::vector<int> cuts{0};
    for (int i = 1; i < n; ++i) {
        // A cut falls on the first uncovered bin after a run: with bins 2 to 5 marked, the cut is
        // 6.
        if (!bins[static_cast<size_t>(i)] && bins[static_cast<size_t>(i - 1)])
            cuts.push_back(i);
    }
    // A run that reaches the last bin has no uncovered bin behind it, so its cut is the bin count
    // itself.
    if (n > 0 && bins[static_cast<size_t>(n - 1)])
        cuts.push_back(n);
    return cuts;
}

std::vector<int> Cuts(const CQEVProjBBox& box, const std::vector<QEVRect>& rects)
{
    // The stale -1 proves that GetCutPositions replaces the list instead of appending to it.
    std::vector<int> cuts{-1};
    EXPECT_EQ(box.GetCutPositions(rects, cuts), QEV_OK);
    return cuts;
}

TEST(ProjBBoxTest, BinRanges)
{
    // 100 bins of 0.8 on each axis; coordinates off multiples of 0.8.
    struct Case {
        int nAxis;
        QEVRect rect;
        // The start rounds up and the end rounds down, so a bin counts when it is covered whole:
        // 1.0 / 0.8 = 1.25 gives 2, and 5.0 / 0.8 = 6.25 gives 6. On axis 1 the bins count up from
        // the bottom edge.
        int nFrom, nTo;
    } cases[] = {
        {0, QEVRect(1.0, 50, 5.0, 40), 2, 6},
        {1, QEVRect(30, 5.0, 40, 1.0), 2, 6},
        {0, QEVRect(0.9, 50, 1.7, 40), 2, 2},       // 0.8 wide but over two bins: covers none
        {0, QEVRect(1.0, 50, 1.5, 40), 2, 1},       // narrower than a bin
        {0, QEVRect(5.0, 40, 1.0, 50), 2, 6},       // inverted: normalised
        {0, QEVRect(3.0, 50, 3.0, 40), 0, 0},       // no width: not valid
        {0, QEVRect(kNaN, 50, 5.0, 40), 0, 0},
        {0, QEVRect(70.1, 50, 90, 40), 88, 100},    // cut to the box
        {0, QEVRect(-20, 50, -10, 40), 0, -13},     // beside the box: covers nothing
        {7, QEVRect(1.0, 50, 5.0, 40), 0, 0},       // no such axis
    };
    CQEVProjBBox box(0, 80, 80, 0, 0.8);
    for (const Case& c : cases) {
        box.SetAxis(c.nAxis);
        // No case expects -5, so a range left unwritten fails even where 0, 0 is expected.
        int nFrom = -5, nTo = -5;
        box.GetBinRange(c.rect, nFrom, nTo);
        EXPECT_EQ(nFrom, c.nFrom) << c.rect.left << " axis " << c.nAxis;
        EXPECT_EQ(nTo, c.nTo) << c.rect.left << " axis " << c.nAxis;
    }
}

TEST(ProjBBoxTest, CutLists)
{
    CQEVProjBBox box(0, 80, 80, 0, 0.8);
    box.SetAxis(0);
    const QEVRect a(1.0, 50, 5.0, 40);       // bins [2, 6)
    const QEVRect b(10.1, 50, 20.1, 40);     // bins [13, 25)
    const QEVRect touching(4.8, 50, 7.3, 40);  // bins [6, 9): continues a's run
    const QEVRect thin(30.1, 50, 30.5, 40);  // narrower than a bin
    EXPECT_EQ(Cuts(box, {}), (std::vector<int>{0}));
    EXPECT_EQ(Cuts(box, {thin}), (std::vector<int>{0}));
    EXPECT_EQ(Cuts(box, {a}), (std::vector<int>{0, 6}));
    EXPECT_EQ(Cuts(box, {b, a, thin}), (std::vector<int>{0, 6, 25}));
    EXPECT_EQ(Cuts(box, {touching, a}), (std::vector<int>{0, 9}));
    EXPECT_EQ(Cuts(box, {QEVRect(-5, 50, 85, 40)}), (std::vector<int>{0, 100}));

    // An unknown axis has no bins, yet the list keeps its leading 0.
    box.SetAxis(3);
    EXPECT_EQ(box.GetBinCount(), 0);
    EXPECT_EQ(Cuts(box, {a}), (std::vector<int>{0}));
}

TEST(ProjBBoxTest, APageWideBlockCoversTheLastBin)
{
    CQEVProjBBox page(0, 792, 612, 0, 0.8);
    page.SetAxis(0);
    EXPECT_EQ(page.GetBinCount(), 765);
    // 612 / 0.8 is 765, so a block ending on the page's edge has to reach bin 764; otherwise the
    // closing cut would be missing.
    EXPECT_EQ(Cuts(page, {QEVRect(300.1, 500, 612, 400)}), (std::vector<int>{0, 765}));
    page.SetAxis(1);
    EXPECT_EQ(page.GetBinCount(), 990);
}

TEST(ProjBBoxTest, HugeAndNonFiniteBoxesAreSafe)
{
    CQEVProjBBox huge(0, 1e300, 1e300, 0, 0.8);
    huge.SetAxis(0);
    // 1e300 / 0.8 does not fit an int, so the count stops at the largest one.
    EXPECT_EQ(huge.GetBinCount(), std::numeric_limits<int>::max());
    EXPECT_EQ(Cuts(huge, {QEVRect(1.0, 50, 5.0, 40)}), (std::vector<int>{0, 6}));

    CQEVProjBBox nan(0, kNaN, 612, 0, 0.8);
    nan.SetAxis(1);
    EXPECT_EQ(nan.GetBinCount(), 0);
    EXPECT_EQ(Cuts(nan, {QEVRect(1.0, 50, 5.0, 40)}), (std::vector<int>{0}));
}

TEST(ProjBBoxTest, RunsAgreeWithABinArray)
{
    std::mt19937 rng(20);
    std::uniform_real_distribution<double> coord(-10, 110);
    for (int nRound = 0; nRound < 300; ++nRound) {
        CQEVProjBBox box(0, 100, 100, 0, nRound % 2 ? 0.8 : 3.0);
        box.SetAxis(nRound % 3 ? 0 : 1);
        std::vector<QEVRect> rects(static_cast<size_t>(nRound % 9));
        for (QEVRect& r : rects) {
            const double x = coord(rng), y = coord(rng);
            // The added width and height lie between -1.25 and 13.75, and corners may fall up to
            // 10 outside the box, so clipping is exercised too.
            r = QEVRect(x, y + coord(rng) / 8, x + coord(rng) / 8, y);  // some inverted, some thin
        }
        EXPECT_EQ(Cuts(box, rects), CutsByBinArray(box, rects)) << "round " << nRound;
    }
}

}  // namespace
