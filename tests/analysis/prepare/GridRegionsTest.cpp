// Grid regions and region rectangles: characters grouped by the cells that
// no whitespace separates, and the tall gaps between blocks.
#include <gtest/gtest.h>


#include "analysis/prepare/GeometricAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PreparedPage.h"

namespace {

// Builds small synthetic pages, runs the geometric analysis on them and checks the regions it
// hangs under the page root and the tall gaps it records. The fixture's Analyze fills the model of
// page 1, and RegionTexts or the model's rectangle list is read only after it. Where a test goes
// on to full preparation, it unloads the page first, so that Prepare starts from the source and
// not from a model that already holds regions. One table test calls IntersectsObstacle directly,
// without a page.
std::vector<std::wstring> Rows(int nRows, int nLength)
{
    return std::vector<std::wstring>(static_cast<size_t>(nRows), std::wstring(static_cast<size_t>(nLength), L'x'));
}

// Two columns of 10 rows of 20 glyphs, a 40-unit gutter between them.
FakePage TwoColumns(bool bRightFirst = false)
{
    // Twenty glyphs of width 6 run from 72 to 192, and the right column starts at 232, which
    // leaves the 40 units between them.
    std::vector<FakeGlyph> left = GlyphsFromText(Rows(10, 20), 72, 700);
    std::vector<FakeGlyph> right = GlyphsFromText(Rows(10, 20), 232, 700);
    // A different letter per column lets a region's text show which column its characters came
    // from.
    for (FakeGlyph& g : right)
        g.code = L'y';
    FakePage page;
    page.glyphs = bRightFirst ? right : left;
    // Only the order of the glyphs in the source changes with the flag; their positions stay the
    // same.
    Append(&page.glyphs, bRightFirst ? left : right);
    return page;
}

// Drives the analyzer by hand, so a test can look at its grid, glyphs and regions before any text
// lines are made.
class GridRegionsTest : public CStoreTest {
protected:
    // Runs the geometric analysis of page 1 as the page store does.
    void Analyze(CQEVGeometricAnalyzer* pAnalyzer)
    {
        // The order matters: the tolerances are taken from the clip box of the model, which
        // LoadPage has to bring in first. A failing ASSERT leaves only this helper, so the calling
        // test still runs on.
        pAnalyzer->Reset();
        ASSERT_EQ(pAnalyzer->LoadPage(1), QEV_OK);
        pAnalyzer->SetPageTolerances(Model(1)->GetClipBox());
        ASSERT_EQ(pAnalyzer->Analyze(), QEV_OK);
    }
    // The texts of the regions under the root, in order.
    std::vector<std::wstring> RegionTexts()
    {
        CQEVPageModel* pModel = Model(1);
        std::vector<std::wstring> texts;
        for (int h = pModel->GetFirstChild(pModel->GetRootHandle()); h; h = pModel->GetNextSibling(h)) {
            // Images and paths are also children of the root and are passed over here.
            if (pModel->GetContent(h)->GetType() != CONTENT_CC)
                continue;
            std::wstring text;
            for (int c = pModel->GetFirstChild(h); c; c = pModel->GetNextSibling(c))
                text += pModel->GetContent(c)->GetText();
            // A region without characters still adds an empty string, so the size of the result is
            // the number of regions.
            texts.push_back(text);
        }
        return texts;
    }
};

}  // namespace

TEST_F(GridRegionsTest, TwoColumnsAreTwoRegionsAfterImagesAndPaths)
{
    // Both source orders are tried, because the order of regions must follow the characters and
    // not left to right.
    for (bool bRightFirst : {false, true}) {
        FakePage page = TwoColumns(bRightFirst);
        FakeImage image;
        image.box = QEVRect(72, 500, 200, 400);
        page.images.push_back(image);
        FakePath path;
        path.box = QEVRect(72, 390, 300, 389);
        page.paths.push_back(path);
        CFakeSource source({page});
        Open(&source);
        CQEVGeometricAnalyzer analyzer;
        Analyze(&analyzer);
        EXPECT_EQ(RootChildTypes(Model(1)),
                  (std::vector<uint32_t>{CONTENT_IMAGE, CONTENT_PATH, CONTENT_CC, CONTENT_CC}));
        // The region whose first character comes first is made first.
        std::vector<std::wstring> texts = RegionTexts();
        ASSERT_EQ(texts.size(), 2u);
        // Ten rows of 20 glyphs make 200 equal letters; a single stray glyph from the other column
        // would break the comparison.
        EXPECT_EQ(texts[0], std::wstring(200, bRightFirst ? L'y' : L'x'));
        EXPECT_EQ(texts[1], std::wstring(200, bRightFirst ? L'x' : L'y'));
    }
}

TEST_F(GridRegionsTest, PageWithoutWhitespaceIsOneRegion)
{
    FakePage page;
    page.glyphs = GlyphsFromText(Rows(5, 30), 72, 700);
    CFakeSource source({page});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    Analyze(&analyzer);
    // With no whitespace there is nothing to cut the page, so the grid stays a single cell that
    // takes all 150 characters.
    EXPECT_TRUE(analyzer.GetWhitespaceRects().empty());
    EXPECT_EQ(analyzer.GetGrid()->GetCols(), 1u);
    EXPECT_EQ(analyzer.GetGrid()->GetRows(), 1u);
    EXPECT_EQ(RegionTexts(), (std::vector<std::wstring>{std::wstring(150, L'x')}));
}

TEST_F(GridRegionsTest, PageWithoutCharactersHasOneEmptyRegion)
{
    CFakeSource source({FakePage()});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    Analyze(&analyzer);
    EXPECT_EQ(analyzer.GetGrid()->GetCols(), 1u);
    EXPECT_EQ(analyzer.GetGrid()->GetRows(), 1u);
    EXPECT_EQ(analyzer.GetGrid()->Get(0, 0), 0);   // no wall
    EXPECT_EQ(RegionTexts(), (std::vector<std::wstring>{L""}));
    EXPECT_TRUE(Model(1)->GetRegionRects().empty());

    // Prepared, the empty region goes and leaves no line.
    m_pStore->UnloadPage(1);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_TRUE(RootChildTypes(pModel).empty());
}

TEST_F(GridRegionsTest, GlyphCentredOnAWallGetsARegionOfItsOwn)
{
    // A glyph of the left column whose leaf clip lies in the gutter: its
    // effective box is inverted and its centre falls in the gutter's wall.
    FakePage page = TwoColumns();
    FakeGlyph clipped;
    clipped.code = L'c';
    clipped.box = QEVRect(180, 697.6, 186, 688);
    // The box ends at 186 and the clip starts at 200, so the effective box runs from 200 back to
    // 186. Its centre is 193, just inside the gutter of 192 to 232.
    clipped.leafClip = QEVRect(200, 698.6, 220, 687);
    page.glyphs.push_back(clipped);
    CFakeSource source({page});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    Analyze(&analyzer);
    const QEVRect& eff = *analyzer.GetGlyphs().back().pBox;
    // Confirms the premise: without an inverted box the test would not reach the case it is meant
    // for.
    ASSERT_GT(eff.left, eff.right);
    ASSERT_EQ(analyzer.GetRegions().size(), 3u);
    // The two columns hold glyphs 0 to 399, so the clipped one, added last, has index 400 and its
    // region comes last.
    EXPECT_EQ(analyzer.GetRegions().back(), std::vector<uint32_t>{400});
    EXPECT_EQ(RegionTexts(), (std::vector<std::wstring>{std::wstring(200, L'x'), std::wstring(200, L'y'), L"c"}));

    m_pStore->UnloadPage(1);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
}

TEST_F(GridRegionsTest, CentresBeyondTheGridEdgesAreClamped)
{
    // Glyphs at the ends of the number range: their centres overflow to
    // infinity, past the first and last grid lines.
    FakePage page;
    page.glyphs = GlyphsFromText(Rows(3, 10), 72, 700);
    FakeGlyph far;
    far.code = L'f';
    // The sum of left and right is 2.7e308, above the largest double of about 1.8e308, so halving
    // it afterwards still gives infinity. The other glyph does the same towards minus infinity.
    far.box = QEVRect(1e308, 700, 1.7e308, 690);
    FakeGlyph near;
    near.code = L'n';
    near.box = QEVRect(-1.7e308, 700, -1e308, 690);
    page.glyphs.push_back(far);
    page.glyphs.push_back(near);
    CFakeSource source({page});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    Analyze(&analyzer);
    size_t nInRegions = 0;
    for (const std::vector<uint32_t>& region : analyzer.GetRegions())
        nInRegions += region.size();
    // Three rows of 10 plus the two far glyphs: none may be dropped for lying outside the grid.
    EXPECT_EQ(nInRegions, 32u);

    m_pStore->UnloadPage(1);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
}

TEST(IntersectsObstacleTest, Cases)
{
    // Left 60, top 120, right 100, bottom 0. Touching an edge does not count as meeting the
    // region, while a rule without height or width does count once it runs strictly inside.
    const QEVRect region(60, 120, 100, 0);
    struct Case {
        const char* szName;
        QEVRect obstacle;
        bool bObstacle;
    };
    const Case cases[] = {
        {"overlapping box", QEVRect(90, 50, 110, 40), true},
        {"box touching the side", QEVRect(100, 50, 110, 40), false},
        {"box touching the top", QEVRect(70, 130, 80, 120), false},
        {"flat rule across the inside", QEVRect(50, 50, 110, 50), true},
        {"flat rule on the top edge", QEVRect(50, 120, 110, 120), false},
        {"flat rule on the bottom edge", QEVRect(50, 0, 110, 0), false},
        {"flat rule above", QEVRect(50, 125, 110, 125), false},
        {"upright rule inside", QEVRect(80, 130, 80, -10), true},
        {"upright rule on the left edge", QEVRect(60, 130, 60, -10), false},
        {"apart", QEVRect(200, 50, 210, 40), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectsObstacle(&c.obstacle, &region), c.bObstacle) << c.szName;
}

namespace {

// Two columns of 11 rows of 10 glyphs (6 wide, 10 tall, 11 apart) filling
// heights 0 to 120, a 40-unit gutter; the last row reaches down to
// dBottom.
FakePage GutterPage(double dBottom)
{
    FakePage page;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r <= 10; ++r)
            for (int k = 0; k < 10; ++k) {
                FakeGlyph g;
                double x = c * 100 + k * 6, top = 120 - 11 * r;
                // The columns span 0 to 60 and 100 to 160. The last row has its top at 120 - 110 =
                // 10, and only its bottom moves with the argument, which sets the height of the
                // gap without changing its width of 40.
                g.box = QEVRect(x, top, x + 6, r == 10 ? dBottom : top - 10);
                page.glyphs.push_back(g);
            }
    return page;
}

}  // namespace

TEST_F(GridRegionsTest, RegionRectanglesKeepGapsMoreThanThreeTimesAsTallAsWide)
{
    struct Case {
        const char* szName;
        double dBottom;
        bool bRule;
        double dRuleY;
        size_t nRects;
    };
    // The limit is 3 * 40 = 120. A bottom of 0 gives a height of exactly 120, which is not more;
    // -1 gives 121, which is. A rule at 50 leaves pieces of 70 and 51, both too short.
    const Case cases[] = {
        {"exactly three times", 0, false, 0, 0},
        {"a little taller", -1, false, 0, 1},
        {"rule across the gap splits it", -1, true, 50, 0},
        {"rule on the gap's top edge does not", -1, true, 120, 1},
    };
    for (const Case& c : cases) {
        FakePage page = GutterPage(c.dBottom);
        if (c.bRule) {
            FakePath rule;
            // A flat rule as wide as the gap, with equal top and bottom, so it has no area.
            rule.box = QEVRect(60, c.dRuleY, 100, c.dRuleY);
            page.paths.push_back(rule);
        }
        CFakeSource source({page});
        Open(&source);
        CQEVGeometricAnalyzer analyzer;
        Analyze(&analyzer);
        const std::vector<QEVRect>& rects = Model(1)->GetRegionRects();
        ASSERT_EQ(rects.size(), c.nRects) << c.szName;
        if (c.nRects == 1) {
            EXPECT_DOUBLE_EQ(rects[0].left, 60.0) << c.szName;
            EXPECT_DOUBLE_EQ(rects[0].right, 100.0) << c.szName;
            EXPECT_DOUBLE_EQ(rects[0].top, 120.0) << c.szName;
            // The kept rectangle must reach the lower edge of the last row, not stop at 0.
            EXPECT_DOUBLE_EQ(rects[0].bottom, -1.0) << c.szName;
        }
    }
}
