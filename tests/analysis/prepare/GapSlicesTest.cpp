// Gap windows: never ruling out a box the cover could still accept, and
// ruling out text and covered space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "analysis/prepare/GapSlices.h"

namespace {

CoverGlyph Glyph(double l, double t, double r, double b)
{
    return CoverGlyph{QEVRect(l, t, r, b), (l + r) / 2, (t + b) / 2};
}

QEVRect Bounds(const std::vector<CoverGlyph>& glyphs)
{
    QEVRect u = glyphs.front().box;
    for (const CoverGlyph& g : glyphs) {
        u.left = std::min(u.left, std::min(g.box.left, g.box.right));
        u.right = std::max(u.right, std::max(g.box.left, g.box.right));
        u.bottom = std::min(u.bottom, std::min(g.box.bottom, g.box.top));
        u.top = std::max(u.top, std::max(g.box.bottom, g.box.top));
    }
    return u;
}

bool ObstacleFree(const std::vector<CoverGlyph>& glyphs, const QEVRect& box)
{
    return std::none_of(glyphs.begin(), glyphs.end(),
                        [&](const CoverGlyph& g) { return OverlapsStrictly(g.box, box); });
}

// The cover's test that a rectangle and a piece of a box share at most a
// sliver: their intersection is no valid rectangle.
bool SharesAtMostASliver(const QEVRect& a, const QEVRect& b)
{
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double h = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
    return !(w > 1e-6 && h > 1e-6);
}

// Ragged lines of glyphs 6 wide and 9.6 tall on a 12 pitch, words apart by
// one to four glyphs, paragraphs apart by up to five lines, with now and
// then a glyph clipped away (inverted), flat or overlapping its neighbour.
std::vector<CoverGlyph> RaggedText(std::mt19937& rng)
{
    std::vector<CoverGlyph> glyphs;
    double y = 700;
    for (int nLine = 0; nLine < 30; ++nLine) {
        double x = 40 + 6.0 * (rng() % 3);
        const double dEnd = 200 + 6.0 * (rng() % 40);
        while (x < dEnd) {
            for (int k = 0; k < 2 + static_cast<int>(rng() % 8); ++k, x += 6) {
                CoverGlyph g = Glyph(x, y + 9.6, x + 6, y);
                switch (rng() % 40) {
                case 0: std::swap(g.box.left, g.box.right); break;
                case 1: g.box.top = g.box.bottom; break;
                case 2: g.box.right += 4; break;
                default: break;
                }
                glyphs.push_back(g);
            }
            x += 6.0 * (1 + rng() % 4);
        }
        y -= rng() % 6 == 0 ? 12.0 * (2 + rng() % 4) : 12.0;
    }
    return glyphs;
}

// A random box inside the outer one, at least dMinAcross by dMinAlong.
QEVRect Inside(std::mt19937& rng, const QEVRect& outer, bool bColumns, double dMinAcross, double dMinAlong)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double dMinW = bColumns ? dMinAcross : dMinAlong, dMinH = bColumns ? dMinAlong : dMinAcross;
    const double w = dMinW + u(rng) * std::max(0.0, (outer.right - outer.left - dMinW) * 0.5);
    const double h = dMinH + u(rng) * std::max(0.0, (outer.top - outer.bottom - dMinH) * 0.5);
    const double l = outer.left + u(rng) * std::max(0.0, outer.right - outer.left - w);
    const double b = outer.bottom + u(rng) * std::max(0.0, outer.top - outer.bottom - h);
    return QEVRect(l, std::min(b + h, outer.top), std::min(l + w, outer.right), b);
}

// Whether the box is wider than dAcross across the slices and longer than
// dAlong along them.
bool Spans(const QEVRect& r, bool bColumns, double dAcross, double dAlong)
{
    const double w = r.right - r.left, h = r.top - r.bottom;
    return bColumns ? w > dAcross && h > dAlong : h > dAcross && w > dAlong;
}

}  // namespace

TEST(GapSlicesTest, WholeSlicesIn)
{
    struct Case {
        double dLength, dSlice;
        size_t nWhole;
    };
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{8.4, 6.0 / 2.6, 2}, Case{1.0, 1.0 / 2.6, 1}, Case{4.0, 1.0, 2},
                          Case{4.0001, 1.0, 3}, Case{2.0, 1.0, 0}, Case{1.0, 1.0, 0}, Case{kNaN, 1.0, 0},
                          Case{1.0, 0.0, 0}}) {
        EXPECT_EQ(CGapSlices::WholeSlicesIn(c.dLength, c.dSlice), c.nWhole) << c.dLength << " / " << c.dSlice;
    }
}

TEST(GapSlicesTest, NeverRulesOutABoxTheCoverCouldAccept)
{
    // Random ragged pages and random accepted rectangles: wherever an
    // obstacle-free box wider than the least gap and longer than the least
    // run lies inside a candidate, the candidate may hold a run; and where
    // a piece of that box larger than a mean glyph shares at most a sliver
    // with every accepted rectangle, it may hold one left uncovered.
    std::mt19937 rng(7);
    size_t nFree = 0, nUncovered = 0;
    for (int nRound = 0; nRound < 40; ++nRound) {
        const std::vector<CoverGlyph> glyphs = RaggedText(rng);
        const QEVRect bounds = Bounds(glyphs);
        for (const CGapSlices::Axis axis : {CGapSlices::COLUMNS, CGapSlices::ROWS}) {
            const bool bColumns = axis == CGapSlices::COLUMNS;
            const double dPiece = bColumns ? 6.0 : 9.6;     // a mean glyph across
            const double dPieceAlong = bColumns ? 9.6 : 6.0;
            const double dGap = (bColumns ? 1.4 : 1.6) * dPiece;
            const double dLeast = bColumns ? 20.0 + rng() % 60 : 60.0 + rng() % 80;
            const double dSlice = std::min(dGap, dPiece) / 2.6;
            CGapSlices slices;
            ASSERT_TRUE(slices.Build(glyphs, bounds, axis, dSlice, CGapSlices::WholeSlicesIn(dGap, dSlice), dLeast,
                                     1u << 20, 1u << 20));
            std::vector<QEVRect> cover;
            for (int w = 0; w < 6; ++w) {
                cover.push_back(Inside(rng, bounds, bColumns, 10, 10));
                const QEVRect& c = cover.back();
                if (bColumns)
                    slices.AddCover(c.left, c.right, c.bottom, c.top, 2e-6);
                else
                    slices.AddCover(c.bottom, c.top, c.left, c.right, 2e-6);
            }
            for (int nTry = 0; nTry < 3000; ++nTry) {
                const QEVRect d = Inside(rng, bounds, bColumns, dGap * 1.0001, dLeast * 1.0001);
                if (!Spans(d, bColumns, dGap, dLeast) || !ObstacleFree(glyphs, d))
                    continue;
                ++nFree;
                // A candidate around it, within the bounds.
                QEVRect c = d;
                c.left -= (d.left - bounds.left) * (rng() % 3) / 4;
                c.right += (bounds.right - d.right) * (rng() % 3) / 4;
                c.bottom -= (d.bottom - bounds.bottom) * (rng() % 3) / 4;
                c.top += (bounds.top - d.top) * (rng() % 3) / 4;
                const double a0 = bColumns ? c.left : c.bottom, a1 = bColumns ? c.right : c.top;
                const double b0 = bColumns ? c.bottom : c.left, b1 = bColumns ? c.top : c.right;
                ASSERT_TRUE(slices.MayHoldRun(a0, a1, b0, b1, -1, SIZE_MAX)) << "round " << nRound;
                const QEVRect p = Inside(rng, d, bColumns, dPiece * 1.0001, dPieceAlong * 1.0001);
                if (Spans(p, bColumns, dPiece, dPieceAlong) &&
                    std::all_of(cover.begin(), cover.end(), [&](const QEVRect& w) { return SharesAtMostASliver(w, p); })) {
                    ++nUncovered;
                    ASSERT_TRUE(slices.MayHoldRun(a0, a1, b0, b1, dPieceAlong * (1 - 1e-9), SIZE_MAX)) << "round " << nRound;
                }
            }
        }
    }
    EXPECT_GT(nFree, 2000u);
    EXPECT_GT(nUncovered, 200u);
}

TEST(GapSlicesTest, RulesOutTextAndCoveredSpace)
{
    // Ten lines of words whose spaces (one glyph) never line up, the last
    // line full, with 60 units of empty page below them.
    std::vector<CoverGlyph> glyphs;
    for (int nLine = 0; nLine < 10; ++nLine) {
        const double y = 700 - 12.0 * nLine;
        for (int k = 0; k < 40; ++k) {
            if (nLine == 9 || (k + 3 * nLine) % 7 != 6)
                glyphs.push_back(Glyph(40 + 6.0 * k, y + 9.6, 46 + 6.0 * k, y));
        }
    }
    glyphs.push_back(Glyph(40, 592 - 60, 46, 582.4 - 60));   // the bounds' bottom
    const QEVRect bounds = Bounds(glyphs);
    const double dSlice = 6.0 / 2.6;
    CGapSlices slices;
    ASSERT_TRUE(slices.Build(glyphs, bounds, CGapSlices::COLUMNS, dSlice, CGapSlices::WholeSlicesIn(8.4, dSlice),
                             40.0, 1u << 20, 1u << 20));
    EXPECT_FALSE(slices.MayHoldRun(40, 280, 592, 709.6, -1, SIZE_MAX));    // the text
    EXPECT_TRUE(slices.MayHoldRun(60, 280, 522.4, 709.6, -1, SIZE_MAX));   // and the space below
    EXPECT_TRUE(slices.MayHoldRun(40, 280, 592, 709.6, -1, 4));            // too wide to ask: "may"
    EXPECT_FALSE(slices.MayHoldRun(60, 64, 522.4, 709.6, -1, SIZE_MAX));   // narrower than a window
    // The space below covered: nothing is left uncovered there, but it
    // still holds a run when marks are not asked about.
    slices.AddCover(46, 280, 522.4, 592, 2e-6);
    EXPECT_FALSE(slices.MayHoldRun(60, 280, 522.4, 709.6, 9.6, SIZE_MAX));
    EXPECT_TRUE(slices.MayHoldRun(60, 280, 522.4, 709.6, -1, SIZE_MAX));
    // A run must be longer than the least length: against a least length
    // of exactly the space's height, it holds none.
    CGapSlices exact;
    ASSERT_TRUE(exact.Build(glyphs, bounds, CGapSlices::COLUMNS, dSlice, CGapSlices::WholeSlicesIn(8.4, dSlice),
                            592.0 - 522.4, 1u << 20, 1u << 20));
    EXPECT_FALSE(exact.MayHoldRun(60, 280, 522.4, 592, -1, SIZE_MAX));
    EXPECT_TRUE(slices.MayHoldRun(60, 280, 522.4, 592, -1, SIZE_MAX));
}

TEST(GapSlicesTest, RefusesWhatItCannotPromiseAndThenAnswersMay)
{
    const double kInf = std::numeric_limits<double>::infinity();
    std::vector<CoverGlyph> glyphs;
    for (int k = 0; k < 50; ++k)
        glyphs.push_back(Glyph(6.0 * k, 10, 6.0 * k + 5, 0));
    const QEVRect bounds = Bounds(glyphs);
    struct Case {
        QEVRect bounds;
        double dSlice;
        size_t nWindow;
        double dLeast;
        size_t nMaxWindows, nMaxEntries;
    };
    const size_t kMany = 1u << 20;
    for (const Case& c : {Case{QEVRect(-kInf, 10, 300, 0), 2.0, 1, 5.0, kMany, kMany},   // bounds not finite
                          Case{bounds, 1e-12, 1, 5.0, kMany, kMany},                      // slices below rounding
                          Case{bounds, 0.0, 1, 5.0, kMany, kMany},
                          Case{bounds, 2.0, 0, 5.0, kMany, kMany},
                          Case{bounds, 2.0, 1, 0.0, kMany, kMany},
                          Case{bounds, 2.0, 1, 5.0, 100, kMany},                          // more windows than allowed
                          Case{bounds, 2.0, 3, 5.0, kMany, 200}}) {                       // more entries than allowed
        CGapSlices slices;
        EXPECT_FALSE(slices.Build(glyphs, c.bounds, CGapSlices::COLUMNS, c.dSlice, c.nWindow, c.dLeast, c.nMaxWindows,
                                  c.nMaxEntries));
        EXPECT_TRUE(slices.MayHoldRun(0, 300, 0, 10, -1, SIZE_MAX));
        slices.AddCover(0, 300, 0, 10, 2e-6);
        EXPECT_TRUE(slices.MayHoldRun(0, 300, 0, 10, 1.0, SIZE_MAX));
    }
    CGapSlices slices;
    ASSERT_TRUE(slices.Build(glyphs, bounds, CGapSlices::COLUMNS, 2.0, 1, 5.0, kMany, kMany));
    EXPECT_FALSE(slices.MayHoldRun(0, 300, 0, 10, -1, SIZE_MAX));
    // Questions that are no boxes are answered "may".
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(slices.MayHoldRun(kNaN, 300, 0, 10, -1, SIZE_MAX));
    EXPECT_TRUE(slices.MayHoldRun(0, 300, 10, 0, -1, SIZE_MAX));
}
