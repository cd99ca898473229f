// The grid of glyph centres against a walk over every glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "analysis/prepare/GlyphCentreGrid.h"

namespace {

CoverGlyph Glyph(const QEVRect& r)
{
    return CoverGlyph{r, (r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The pivot as the cover's lists find it: the first overlapping glyph in
// index order, replaced by a later one only when strictly nearer.
int WalkPivot(const std::vector<CoverGlyph>& glyphs, const QEVRect& box)
{
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int nPivot = -1;
    double dBest = 0.0;
    for (size_t g = 0; g < glyphs.size(); ++g) {
        if (!OverlapsStrictly(glyphs[g].box, box))
            continue;
        const double dx = cx - glyphs[g].cx, dy = cy - glyphs[g].cy;
        const double d = dx * dx + dy * dy;
        if (nPivot < 0 || d < dBest) {
            nPivot = static_cast<int>(g);
            dBest = d;
        }
    }
    return nPivot;
}

}  // namespace

TEST(GlyphCentreGridTest, AgreesWithAWalkOverEveryGlyph)
{
    // Lines of glyphs on a lattice (equal distances, so ties), some large,
    // inverted, thin or repeated; boxes from slivers to the whole page.
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int nRound = 0; nRound < 6; ++nRound) {
        std::vector<CoverGlyph> glyphs;
        const int nLines = 10 + static_cast<int>(rng() % 40);
        for (int l = 0; l < nLines; ++l) {
            for (double x = 50; x < 500; x += 6) {
                if (rng() % 6 == 0)
                    continue;
                QEVRect r(x, 700 - 12.0 * l + 9.6, x + (rng() % 3 == 0 ? 6 : 3 + 6 * unit(rng)), 700 - 12.0 * l);
                switch (rng() % 40) {
                case 0: r.right += 200; r.bottom -= 150; break;     // large
                case 1: std::swap(r.left, r.right); break;
                case 2: r.right = r.left; break;
                case 3: if (!glyphs.empty()) r = glyphs.back().box; break;
                default: break;
                }
                glyphs.push_back(Glyph(r));
            }
        }
        CGlyphCentreGrid grid;
        ASSERT_TRUE(grid.Build(glyphs));
        for (int k = 0; k < 2000; ++k) {
            const double l = 40 + 480 * unit(rng), b = 700 - 12.0 * nLines * unit(rng);
            const double w = k % 5 == 0 ? 400 * unit(rng) : 30 * unit(rng), h = k % 7 == 0 ? 500 * unit(rng) : 40 * unit(rng);
            QEVRect box(l, b + h, l + w, b);
            if (k % 3 == 0) {
                // On glyph edges, as the cover's boxes are.
                const QEVRect& r = glyphs[rng() % glyphs.size()].box;
                box = QEVRect(r.right, r.bottom + h, r.right + w, r.bottom);
            } else if (k % 3 == 1 && k % 2 == 0) {
                // Centred between lattice glyphs (lines above and below,
                // neighbours left and right): equal distances.
                const double x = 50 + 6.0 * (rng() % 70), y = 700 - 12.0 * (rng() % nLines);
                box = QEVRect(x - 6 * (rng() % 3), y + 9.6 + 12 * (rng() % 2), x + 6 + 6 * (rng() % 3), y - 12 * (rng() % 2));
                const double dShift = 6 * (rng() % 2 ? 1 : -1) * 0.5;
                box.left += dShift;
                box.right += dShift;
            }
            ASSERT_EQ(grid.Pivot(box), WalkPivot(glyphs, box)) << "round " << nRound << " box " << k;
            const QEVRect other(box.left - 5, box.top + 5, box.right + 5, box.bottom);
            std::vector<uint32_t> found, expected;
            grid.AppendOverlapping(box, other, &found);
            for (size_t g = 0; g < glyphs.size(); ++g)
                if (OverlapsStrictly(glyphs[g].box, box) && OverlapsStrictly(glyphs[g].box, other))
                    expected.push_back(static_cast<uint32_t>(g));
            ASSERT_EQ(found, expected) << "round " << nRound << " box " << k;
        }
    }
}

TEST(GlyphCentreGridTest, RefusesCentresThatAreNotNumbers)
{
    const double kInf = std::numeric_limits<double>::infinity();
    CGlyphCentreGrid grid;
    EXPECT_TRUE(grid.Build({Glyph(QEVRect(0, 10, 10, 0))}));
    EXPECT_FALSE(grid.Build({Glyph(QEVRect(0, 10, 10, 0)), Glyph(QEVRect(-kInf, 10, 10, 0))}));
    EXPECT_FALSE(grid.Build({Glyph(QEVRect(0, std::nan(""), 10, 0))}));
    // Nothing that can overlap: every question has no answer.
    ASSERT_TRUE(grid.Build({Glyph(QEVRect(10, 10, 0, 0))}));
    EXPECT_EQ(grid.Pivot(QEVRect(-100, 100, 100, -100)), -1);
}

// Glyphs near the largest double, spread far apart: growing the cells to
// keep their number down would make them infinite, which no grid survives.
TEST(GlyphCentreGridTest, RefusesCellsThatWouldGrowPastTheLargestDouble)
{
    std::vector<CoverGlyph> glyphs;
    for (int k = 0; k < 3; ++k) {
        const double y = k * 5e301;
        glyphs.push_back(Glyph(QEVRect(-8e307, y + 1e290, 8e307, y)));
    }
    CGlyphCentreGrid grid;
    EXPECT_FALSE(grid.Build(glyphs));
}

TEST(GlyphCentreGridTest, BoxesReachingInfinityFindEveryOverlappingGlyph)
{
    const double kInf = std::numeric_limits<double>::infinity();
    std::vector<CoverGlyph> glyphs;
    for (int k = 0; k < 50; ++k)
        glyphs.push_back(Glyph(QEVRect(k * 12.0, 20.0 + k, k * 12.0 + 10, 10.0 + k)));
    CGlyphCentreGrid grid;
    ASSERT_TRUE(grid.Build(glyphs));
    const QEVRect box(100, kInf, kInf, 15);
    std::vector<uint32_t> found, expected;
    grid.AppendOverlapping(box, box, &found);
    for (size_t g = 0; g < glyphs.size(); ++g)
        if (OverlapsStrictly(glyphs[g].box, box))
            expected.push_back(static_cast<uint32_t>(g));
    EXPECT_EQ(found, expected);
    EXPECT_EQ(grid.Pivot(box), WalkPivot(glyphs, box));
}

// The cover's budget sees the cells a question walks: a strip between two
// rows of a lattice whose only overlapping glyph sits at its far end makes
// the pivot search ring out across the whole row of cells.
TEST(GlyphCentreGridTest, QuestionsCountTheCellsTheyWalk)
{
    std::vector<CoverGlyph> glyphs;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            glyphs.push_back(Glyph(QEVRect(i * 20.0, j * 20.0 + 10, i * 20.0 + 10, j * 20.0)));
    glyphs.push_back(Glyph(QEVRect(800, 400, 810, 390)));
    CGlyphCentreGrid grid;
    ASSERT_TRUE(grid.Build(glyphs));
    const QEVRect strip(-5, 396, 805, 394);
    uint64_t nCost = 0;
    EXPECT_EQ(grid.Pivot(strip, &nCost), static_cast<int>(glyphs.size() - 1));
    EXPECT_GE(nCost, 40u);

    const QEVRect all(-5, 805, 815, -5);
    std::vector<uint32_t> found;
    uint64_t nListCost = 0;
    grid.AppendOverlapping(all, all, &found, &nListCost);
    EXPECT_EQ(found.size(), glyphs.size());
    EXPECT_GE(nListCost, glyphs.size());
}

// What the questions cost decides where a budgeted search stops, so it must
// not move when the walk is made faster: one per cell and one per glyph
// looked at, summed here over boxes of every shape on a text-like page
// (lines of glyphs of two widths, a wide gap between paragraphs, a
// gutter).
TEST(GlyphCentreGridTest, QuestionsCostOnePerCellAndGlyphLookedAt)
{
    std::vector<CoverGlyph> glyphs;
    for (int l = 0; l < 30; ++l) {
        if (l == 12)
            continue;
        for (int k = 0; k < 70; ++k) {
            const double x = 50 + 6.5 * k + (k >= 35 ? 20 : 0), y = 700 - 12.0 * l;
            glyphs.push_back(Glyph(QEVRect(x, y + 9, x + (k % 4 == 0 ? 3 : 5.5), y)));
        }
    }
    CGlyphCentreGrid grid;
    ASSERT_TRUE(grid.Build(glyphs));
    std::mt19937 rng(18);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    uint64_t nPivotCost = 0, nListCost = 0;
    for (int k = 0; k < 400; ++k) {
        const double l = 40 + 480 * unit(rng), b = 340 + 370 * unit(rng);
        const double w = k % 3 == 0 ? 300 * unit(rng) : 25 * unit(rng), h = k % 4 == 0 ? 300 * unit(rng) : 30 * unit(rng);
        const QEVRect box(l, b + h, l + w, b);
        grid.Pivot(box, &nPivotCost);
        std::vector<uint32_t> found;
        grid.AppendOverlapping(box, box, &found, &nListCost);
    }
    EXPECT_EQ(nPivotCost, 8884u);
    EXPECT_EQ(nListCost, 59893u);
}

// Boxes whose centre lies in white space, as most of the cover's questions
// are on real pages: strips between lines and between paragraphs, strips
// down the gutter, and boxes that reach a lone glyph far from their centre.
// The answers are the walk's, and the costs are those of the ring walk,
// which a budgeted search must keep however a question is answered.
TEST(GlyphCentreGridTest, QuestionsFromWhiteSpaceCostWhatTheRingWalkCosts)
{
    std::vector<CoverGlyph> glyphs;
    for (int l = 0; l < 40; ++l) {
        if (l == 15 || l == 16)
            continue;   // a wide gap between paragraphs
        for (int k = 0; k < 60; ++k) {
            const double x = 50 + 6.5 * k + (k >= 30 ? 30 : 0), y = 700 - 12.0 * l;
            // Ascenders and descenders now and then, so that a strip
            // between lines meets a few glyphs.
            const double dUp = k % 7 == 3 ? 2.5 : 0, dDown = k % 11 == 5 ? 2.0 : 0;
            glyphs.push_back(Glyph(QEVRect(x, y + 8 + dUp, x + (k % 4 == 0 ? 3 : 5.5), y - dDown)));
        }
    }
    glyphs.push_back(Glyph(QEVRect(610, 420, 616, 412)));   // a lone glyph in the margin
    CGlyphCentreGrid grid;
    ASSERT_TRUE(grid.Build(glyphs));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    uint64_t nCost = 0, nWeighted = 0;  // the costs, and weighted by the question's place
    int nFound = 0, nNone = 0;
    for (int k = 0; k < 600; ++k) {
        QEVRect box;
        const int nKind = k % 4;
        if (nKind == 0) {           // between two lines, across part of the column
            const double y = 700 - 12.0 * (1 + static_cast<int>(unit(rng) * 38)) + 8;
            const double l = 40 + 200 * unit(rng);
            box = QEVRect(l, y + 4 - 1.5 * unit(rng), l + 30 + 400 * unit(rng), y + 0.5 * unit(rng));
        } else if (nKind == 1) {    // down the gutter, reaching into the columns now and then
            const double l = 244 + 8 * unit(rng), b = 230 + 300 * unit(rng);
            box = QEVRect(l, b + 20 + 400 * unit(rng), l + 26 + 12 * unit(rng), b);
        } else if (nKind == 2) {    // in the gap between paragraphs
            const double l = 30 + 300 * unit(rng);
            box = QEVRect(l, 520 - 6 * unit(rng), l + 20 + 300 * unit(rng), 508 + 5 * unit(rng));
        } else {                    // out into the margin, towards the lone glyph
            const double b = 380 + 40 * unit(rng);
            box = QEVRect(455 + 20 * unit(rng), b + 10 + 30 * unit(rng), 560 + 60 * unit(rng), b);
        }
        uint64_t nOne = 0;
        const int nPivot = grid.Pivot(box, &nOne);
        ASSERT_EQ(nPivot, WalkPivot(glyphs, box)) << k;
        nCost += nOne;
        nWeighted += static_cast<uint64_t>(k + 1) * nOne;
        (nPivot < 0 ? nNone : nFound) += 1;
    }
    EXPECT_GT(nFound, 100);
    EXPECT_GT(nNone, 100);
    EXPECT_EQ(nCost, 82183u);
    EXPECT_EQ(nWeighted, 25053991u);
}
