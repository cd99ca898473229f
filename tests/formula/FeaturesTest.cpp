/*
 * Checks the numbers in the line and word feature vectors against values worked out by hand, and
 * then the steps behind them: the neighbour graph, the removal of crossed edges, the grouping of
 * edges and the comparison of font styles. Test glyphs with chosen boxes go through the record
 * builder, the resulting record through Calculate, and the tests read the vector by position. The
 * edge filter and the grouping are also run on random input with fixed seeds and compared with
 * slower, more direct computations of the same result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "algo/Geometry.h"
#include "formula/Features.h"
#include "formula/FormulaRecords.h"
#include "support/FormulaRecordBuilder.h"

namespace {

// The order is left, top, right, bottom with y growing upward, so the top is the larger number.
// The baseline is put on the bottom edge, which means that moving a box up also moves its
// baseline.
TestGlyph Glyph(wchar_t code, double l, double t, double r, double b, const FontStyle* pStyle)
{
    TestGlyph g;
    g.code = code;
    g.box = QEVRect(l, t, r, b);
    g.style = pStyle;
    g.baseLine = b;
    return g;
}

// Rows of words: each word's chars 5 wide and 10 high, side by side, words
// 10 apart, all on one bottom line at y 100.
std::vector<TestGlyph> Words(const std::vector<std::wstring>& words, const FontStyle* pStyle)
{
    std::vector<TestGlyph> glyphs;
    double x = 0;
    for (const std::wstring& w : words) {
        for (const TestGlyph& g : GlyphRow(w, x, 100, 5, 10, pStyle))
            glyphs.push_back(g);
        // "abc" at x 0 ends at 15, and the next word starts at 25.
        x += 5.0 * static_cast<double>(w.size()) + 10;
    }
    return glyphs;
}

std::vector<double> LineFeatures(const FormulaLineRecord& line, const FormulaPageMetrics& page)
{
    CQEVLineFeatures f;
    f.Calculate(CQEVFeaturesCalculator(page), line);
    return f.GetVector();
}

// Uses default page metrics, so the expected values rest on the word record alone.
std::vector<double> WordFeatures(const FormulaWordRecord& word)
{
    CQEVWordFeatures f;
    f.Calculate(CQEVFeaturesCalculator(FormulaPageMetrics()), word);
    return f.GetVector();
}

class FeaturesTest : public ::testing::Test {
protected:
    FontInfo m_times{1, L"Times", L"Times", 7, 0};
    FontInfo m_bold{2, L"Times-Bold", L"Times-Bold", 7, 0};
    // After the font come the size, a second metric and the number that settles ties between
    // styles. m_big has size 20 but second metric 12, so a feature that read the wrong one of the
    // two would show a different number.
    FontStyle m_text{&m_times, 10.0, 10.0, 1};
    FontStyle m_big{&m_times, 20.0, 12.0, 2};
    FontStyle m_boldText{&m_bold, 10.0, 10.0, 3};
    CFormulaRecordBuilder m_builder;
};

}  // namespace

TEST_F(FeaturesTest, LineFeaturesOfAHandBuiltLine)
{
    // x = y and a raised 2 of twice the size:
    //
    //   y 115                      +----+
    //   y 110  +----+      +----+  | 2  |
    //   y 108  | x  |+----+| y  |  |    |
    //          |    || =  ||    |  +----+ y 105
    //   y 102  |    |+----+|    |
    //   y 100  +----+      +----+
    //          100  110  120  130  136
    FormulaLineRecord line = m_builder.Record({{Glyph(L'x', 100, 110, 110, 100, &m_text),
                                                 Glyph(L'=', 110, 108, 120, 102, &m_text),
                                                 Glyph(L'y', 120, 110, 130, 100, &m_text),
                                                 Glyph(L'2', 130, 115, 136, 105, &m_big)}});
    // Against the modal gap of 12 set below, these give the ratios 6 / 12 = 0.5 and 18 / 12 = 1.5.
    line.dGapToPrev = 6;
    line.dGapToNext = 18;
    FormulaPageMetrics page;
    page.typePageBox = QEVRect(0, 800, 400, 0);
    page.pMainFont = &m_text;
    page.dModalLineGap = 12;
    const std::vector<double> f = LineFeatures(line, page);
    ASSERT_EQ(f.size(), 13u);
    EXPECT_DOUBLE_EQ(f[0], 82.0 / 400);         // centre 118 against 200
    // The line runs from 100 to 136 on a page 400 wide, so 100 are free on the left and 264 on the
    // right.
    EXPECT_DOUBLE_EQ(f[1], 100.0 / 400);
    EXPECT_DOUBLE_EQ(f[2], 264.0 / 400);
    EXPECT_DOUBLE_EQ(f[3], 0.5);
    EXPECT_DOUBLE_EQ(f[4], 1.5);
    EXPECT_DOUBLE_EQ(f[5], 1.5);                // 15 high, main size 10
    EXPECT_DOUBLE_EQ(f[6], 320.0 / 540);        // ink 100 + 60 + 100 + 60 in 36 x 15
    // 700 is the sum of the squared sizes 10, 10, 10 and 20, and 50 their plain sum; 300 over the
    // squared dominant size, 100, is 3.
    EXPECT_DOUBLE_EQ(f[7], 3.0);                // 4 x 700 - 50^2 = 300, dominant size 10
    EXPECT_EQ(f[8], 0.0);
    // The mean centre is 106.25; the squared distances add up to 18.75, a quarter of that is
    // 4.6875, and it is divided by the line height.
    EXPECT_DOUBLE_EQ(f[9], 4.6875 / 15);        // centres 105, 105, 105, 110
    // Of the five Delaunay edges, x-2 and =-2 pass through y's box; left
    // are x-=, =-y (flat) and y-2.
    EXPECT_NEAR(f[10], std::atan2(5.0, 8.0) * 180 / 3.1415926536 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(f[11], 25.0);
    EXPECT_EQ(f[12], 0.0);                      // "=" and the size change split every pair

    // Without a modal gap or a main font the ratios are 1.
    page.dModalLineGap = 0;
    page.pMainFont = nullptr;
    const std::vector<double> g = LineFeatures(line, page);
    EXPECT_EQ(g[3], 1.0);
    EXPECT_EQ(g[4], 1.0);
    EXPECT_EQ(g[5], 1.0);
}

TEST_F(FeaturesTest, EquationNumbers)
{
    const struct {
        std::wstring text;
        double feature;
    } kCases[] = {
        {L"x=1(12)", 1.0}, {L"y(2.1)", 1.0}, {L"z\uFF084a\uFF09", 1.0}, {L"()", 1.0},
        {L"x(12)x", 0.0},  {L"(ab)", 0.0},   {L"(12", 0.0},           {L"\uFF14\uFF10", 0.0},
    };
    for (const auto& c : kCases) {
        const FormulaLineRecord line = m_builder.Record({GlyphRow(c.text, 0, 100, 5, 10, &m_text)});
        FormulaPageMetrics page;
        page.typePageBox = QEVRect(0, 800, 400, 0);
        EXPECT_EQ(LineFeatures(line, page)[8], c.feature) << std::string(c.text.begin(), c.text.end());
    }
}

TEST_F(FeaturesTest, EdgeAngles)
{
    FormulaPageMetrics page;
    page.typePageBox = QEVRect(0, 800, 400, 0);
    // In a row: the chain between neighbours, all flat.
    EXPECT_EQ(LineFeatures(m_builder.Record({GlyphRow(L"abcd", 0, 100, 5, 10, &m_text)}), page)[10], 0.0);
    // Stacked: all steep (90 up to the rounding of the angle's factor).
    const FormulaLineRecord stacked = m_builder.Record({{Glyph(L'a', 0, 10, 5, 0, &m_text),
                                                         Glyph(L'b', 0, 30, 5, 20, &m_text),
                                                         Glyph(L'c', 0, 50, 5, 40, &m_text)}});
    // With pi rounded to 3.1415926536, as in the expected angle of the first test, a right angle
    // comes out about 3e-10 short of 90, inside the 1e-9 allowed.
    EXPECT_NEAR(LineFeatures(stacked, page)[10], 90.0, 1e-9);
    // Two kept chars (the comma is punctuation) give no graph and no word.
    const std::vector<double> two = LineFeatures(m_builder.Record({GlyphRow(L"ab,", 0, 100, 5, 10, &m_text)}), page);
    EXPECT_EQ(two[10], 0.0);
    EXPECT_EQ(two[12], 0.0);
}

TEST_F(FeaturesTest, OrdinaryWords)
{
    // The style changes at the d. Both halves keep three letters because two are too few for a
    // word; a split thus shows as 2 words where the same text in one style gives 1.
    std::vector<TestGlyph> twoStyles = Words({L"abcdef"}, &m_text);
    for (size_t k = 3; k < 6; ++k)
        twoStyles[k].style = &m_boldText;
    const struct {
        const char* name;
        std::vector<TestGlyph> glyphs;
        double words;
    } kCases[] = {
        {"a repeated word counts once", Words({L"abc", L"def", L"abc"}, &m_text), 2},
        {"names and numbers are dropped", Words({L"sin", L"123", L"xyz"}, &m_text), 1},
        {"two letters are no word", Words({L"ab", L"cd", L"abcd"}, &m_text), 1},
        {"one style", Words({L"abcdef"}, &m_text), 1},
        {"two styles split a word", twoStyles, 2},
        {"an operator splits a word", Words({L"abc+def"}, &m_text), 2},
        {"a bracket splits a word", Words({L"abc(def"}, &m_text), 2},
        // The point is no kept char: c and d are then too far apart.
        {"punctuation is left out", Words({L"abc.def"}, &m_text), 2},
    };
    FormulaPageMetrics page;
    page.typePageBox = QEVRect(0, 800, 400, 0);
    for (const auto& c : kCases)
        EXPECT_EQ(LineFeatures(m_builder.Record({c.glyphs}), page)[12], c.words) << c.name;
}

TEST_F(FeaturesTest, WordFeatures)
{
    const std::vector<double> one = WordFeatures(m_builder.Word({Glyph(L'x', 0, 10, 5, 0, &m_text)}));
    ASSERT_EQ(one.size(), 12u);
    // The first five features are variances, and a single char has no spread and no gaps.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(one[k], 0.0) << k;
    EXPECT_EQ(one[5], 1.0);
    EXPECT_EQ(one[8], one[9]);

    const struct {
        std::wstring text;
        double p, entropy;
    } kLetters[] = {
        {L"abcd", 1.0, 1.0}, {L"ab12", 0.5, 1.0}, {L"a123", 0.25, 0.8112781244591328}, {L"1234", 0.0, 1.0},
    };
    // The entropy is that of the share of letters p: for "a123", 0.25 * 2 + 0.75 * 0.415 = 0.811.
    // When all chars are of one sort the feature is 1, the same as for an even mix, and not the 0
    // that the formula would approach.
    for (const auto& c : kLetters) {
        const std::vector<double> f = WordFeatures(m_builder.Word(GlyphRow(c.text, 0, 0, 5, 10, &m_text)));
        EXPECT_DOUBLE_EQ(f[6], c.p) << std::string(c.text.begin(), c.text.end());
        EXPECT_NEAR(f[5], c.entropy, 1e-12) << std::string(c.text.begin(), c.text.end());
    }

    // Widths 2, 4, 6, gaps 1 and 2, baselines 0, 0, 3, second metrics 10,
    // 10, 12, heights all 10; a digit ends it; an operator precedes it.
    FormulaWordRecord word = m_builder.Word({Glyph(L'a', 0, 10, 2, 0, &m_text), Glyph(L'b', 3, 10, 7, 0, &m_text),
                                             Glyph(L'2', 9, 13, 15, 3, &m_big)});
    word.dPrevClass = 3.0;
    word.dNextClass = -1.0;
    const std::vector<double> f = WordFeatures(word);
    // The variances divide by the number of values. Second metrics 10, 10, 12 give 8/9, baselines
    // 0, 0, 3 give 2, widths 2, 4, 6 give 24/9, equal heights 0, and gaps 1 and 2 give 0.25. Two
    // letters of three make p = 2/3, hence the entropy 0.918. The last two values are the
    // neighbour classes set above, passed on unchanged.
    const std::vector<double> expected{8.0 / 9, 2.0, 24.0 / 9, 0.0, 0.25, 0.9182958340544896,
                                       2.0 / 3, 1.0, 0.0, 1.0, 3.0, -1.0};
    ASSERT_EQ(f.size(), expected.size());
    for (size_t k = 0; k < f.size(); ++k)
        EXPECT_NEAR(f[k], expected[k], 1e-12) << "feature " << k + 1;
}

TEST_F(FeaturesTest, FewerThanThreeCharsHaveNoGraph)
{
    // Filled beforehand, so that the empty result proves the list is cleared even when no graph is
    // built.
    std::vector<DelaunayEdge> edges{{0, 1}};
    BuildDelaunayEdges(m_builder.Chars(GlyphRow(L"ab", 0, 0, 5, 10)), &edges);
    EXPECT_TRUE(edges.empty());
    BuildDelaunayEdges(m_builder.Chars(GlyphRow(L"abc", 0, 0, 5, 10)), &edges);
    EXPECT_EQ(edges, (std::vector<DelaunayEdge>{{0, 1}, {1, 2}}));
}

TEST_F(FeaturesTest, CrossedEdges)
{
    // 0 and 2 at one height with 1 between them; 3 far off.
    const std::vector<PageObj> chars = m_builder.Chars({Glyph(L'a', 0, 10, 10, 0, nullptr),
                                                        Glyph(L'b', 20, 10, 30, 0, nullptr),
                                                        Glyph(L'c', 40, 10, 50, 0, nullptr),
                                                        Glyph(L'd', 20, 60, 30, 50, nullptr)});
    // The segment from 0 to 2 runs at y 5 straight through the box of 1 and is removed. The one
    // from 0 to 3 is already at y 42.5 when it reaches x 20, well above that box.
    std::vector<DelaunayEdge> edges{{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};
    FilterCrossedEdges(chars, &edges);
    EXPECT_EQ(edges, (std::vector<DelaunayEdge>{{0, 1}, {1, 2}, {0, 3}, {1, 3}}));
}

TEST_F(FeaturesTest, CrossedEdgesMatchEveryBoxTested)
{
    std::mt19937 rng(7);
    auto uniform = [&rng](double lo, double hi) {
        // 4294967296 is 2^32, one more than the largest draw, so the result starts at lo and stays
        // below hi; a draw of 2^31 for 0 to 200 gives 100.
        return lo + (hi - lo) * static_cast<double>(rng()) / 4294967296.0;
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<TestGlyph> glyphs;
        for (int k = 0; k < 40; ++k) {
            const double x = uniform(0, 200), y = uniform(0, 60);
            glyphs.push_back(Glyph(L'a', x, y + uniform(1, 20), x + uniform(1, 30), y, nullptr));
        }
        const std::vector<PageObj> chars = m_builder.Chars(glyphs);
        std::vector<DelaunayEdge> edges;
        // All 780 pairs are tried, not only Delaunay edges, so long segments across many boxes
        // occur too.
        for (int32_t i = 0; i < 40; ++i)
            for (int32_t j = i + 1; j < 40; ++j)
                edges.push_back(DelaunayEdge{i, j});
        std::vector<DelaunayEdge> expected;
        for (const DelaunayEdge& e : edges) {
            const QEVRect& a = glyphs[e.nFirst].box;
            const QEVRect& b = glyphs[e.nSecond].box;
            bool bCrossed = false;
            for (int32_t k = 0; k < 40 && !bCrossed; ++k) {
                const QEVRect& r = glyphs[k].box;
                // The boxes at both ends are left out, since the segment starts and ends at their
                // centres and would hit them every time.
                bCrossed = k != e.nFirst && k != e.nSecond &&
                           ClipSegmentToRect(r.left, r.right, r.bottom, r.top, (a.left + a.right) / 2,
                                             (a.top + a.bottom) / 2, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
            }
            if (!bCrossed)
                expected.push_back(e);
        }
        // Filters in place, so the expected list had to be built first. Comparing vectors also
        // requires the kept edges to stay in their order.
        FilterCrossedEdges(chars, &edges);
        EXPECT_EQ(edges, expected) << "round " << round;
    }
}

TEST_F(FeaturesTest, ComponentsMatchTheGroupingPasses)
{
    // The grouping as passes over the edge list: take the last edge, then
    // move every edge touching the group into it until a pass moves none.
    auto passes = [](std::vector<DelaunayEdge> edges) {
        std::set<std::set<int32_t> > groups;
        while (!edges.empty()) {
            // For the edges 0-1, 1-2 and 5-6 the first group starts from 5-6 and stays alone; the
            // next starts from 1-2 and pulls in 0-1, which leaves the point sets {5, 6} and {0, 1,
            // 2}.
            std::vector<DelaunayEdge> group{edges.back()};
            edges.pop_back();
            for (bool bMoved = true; bMoved;) {
                bMoved = false;
                for (size_t i = 0; i < edges.size();) {
                    const DelaunayEdge e = edges[i];
                    const bool bTouches = std::any_of(group.begin(), group.end(), [&](const DelaunayEdge& g) {
                        return g.nFirst == e.nFirst || g.nFirst == e.nSecond || g.nSecond == e.nFirst ||
                               g.nSecond == e.nSecond;
                    });
                    if (bTouches) {
                        group.push_back(e);
                        // The next edge moves into slot i, so i advances only when nothing was
                        // erased. For the same reason e is a copy and not a reference into the
                        // vector.
                        edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
                        bMoved = true;
                    } else {
                        ++i;
                    }
                }
            }
            std::set<int32_t> points;
            for (const DelaunayEdge& e : group) {
                points.insert(e.nFirst);
                points.insert(e.nSecond);
            }
            groups.insert(points);
        }
        return groups;
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        std::vector<DelaunayEdge> edges;
        const int32_t nPoints = 2 + static_cast<int32_t>(rng() % 30);
        // The count may be 0, which covers empty input. Pairs of a point with itself are skipped,
        // but the same edge may be drawn twice.
        for (uint32_t k = rng() % 40; k > 0; --k) {
            const int32_t a = static_cast<int32_t>(rng() % nPoints), b = static_cast<int32_t>(rng() % nPoints);
            if (a != b)
                edges.push_back(DelaunayEdge{std::min(a, b), std::max(a, b)});
        }
        const std::set<std::set<int32_t> > expected = passes(edges);
        // The grouping empties the list it is given, so it works on a copy and the original stays
        // for the count below.
        std::vector<DelaunayEdge> work = edges;
        std::vector<std::vector<DelaunayEdge> > groups;
        GroupEdgesIntoComponents(&work, &groups);
        EXPECT_TRUE(work.empty());
        std::set<std::set<int32_t> > found;
        size_t nEdges = 0;
        for (const auto& group : groups) {
            std::set<int32_t> points;
            for (const DelaunayEdge& e : group) {
                points.insert(e.nFirst);
                points.insert(e.nSecond);
            }
            found.insert(points);
            nEdges += group.size();
        }
        EXPECT_EQ(found, expected) << "round " << round;
        // Repeated edges have to survive the grouping, so the totals must agree. The set drops
        // groups with equal points; comparing the number of groups as well catches a component
        // that was returned in two parts.
        EXPECT_EQ(nEdges, edges.size());
        EXPECT_EQ(groups.size(), expected.size());
    }
}

TEST_F(FeaturesTest, DominantStyleAndStyleEquality)
{
    FontStyle second{&m_times, 10.0, 10.0, 2};
    FontStyle third{&m_times, 10.0, 10.0, 3};
    // Two each of styles 3 and 2: the earlier interned wins.
    FormulaLineRecord tie = m_builder.Record({{Glyph(L'a', 0, 10, 5, 0, &third), Glyph(L'b', 5, 10, 10, 0, &second),
                                               Glyph(L'c', 10, 10, 15, 0, &third), Glyph(L'd', 15, 10, 20, 0, &second)}});
    // Style 3 comes first in the line, so the tie is settled by the lower number and not by
    // position. The result is the very pointer stored in the glyphs.
    EXPECT_EQ(GetDominantFontStyle(tie), &second);
    // Chars without a style leave nothing to choose from.
    EXPECT_EQ(GetDominantFontStyle(m_builder.Record({GlyphRow(L"ab", 0, 0, 5, 5)})), nullptr);

    FontInfo otherId = m_times;
    otherId.FontID = 9;
    otherId.Word2 = 1;
    FontInfo otherWord = m_times;
    otherWord.Word1 = 8;
    FontInfo otherName2 = m_times;
    otherName2.Name2 = L"Roman";
    FontInfo noNames{1, nullptr, nullptr, 7, 0};
    const FontStyle a{&m_times, 10.0, 10.0, 1};
    const struct {
        const char* name;
        FontStyle b;
        bool same;
    } kCases[] = {
        {"an equal record", {&m_times, 10.0, 10.0, 5}, true},
        {"sizes within 1e-6", {&m_times, 10.0 + 0.9e-6, 10.0 - 0.9e-6, 5}, true},
        {"another size", {&m_times, 10.0 + 2e-6, 10.0, 5}, false},
        {"another second metric", {&m_times, 10.0, 10.5, 5}, false},
        {"another id and second word", {&otherId, 10.0, 10.0, 5}, true},
        {"another first word", {&otherWord, 10.0, 10.0, 5}, false},
        {"another name", {&m_bold, 10.0, 10.0, 5}, false},
        {"another second name", {&otherName2, 10.0, 10.0, 5}, false},
        {"no names", {&noNames, 10.0, 10.0, 5}, false},
    };
    // Each b carries the number 5 and a the number 1, so the equal record shows that this number
    // is ignored, as are the font id and the second word. Size and second metric may differ by
    // 1e-6: 0.9e-6 passes, 2e-6 does not.
    for (const auto& c : kCases)
        EXPECT_EQ(SameFontStyle(&a, &c.b), c.same) << c.name;
    EXPECT_FALSE(SameFontStyle(nullptr, &a));
    const FontStyle unnamed{&noNames, 10.0, 10.0, 1};
    // A style whose font has no names does not even equal itself, so a shortcut on equal pointers
    // would change the answer.
    EXPECT_FALSE(SameFontStyle(&unnamed, &unnamed));
}
