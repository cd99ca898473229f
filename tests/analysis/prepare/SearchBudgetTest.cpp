// The budgets of the two whitespace searches: hostile layouts that the
// source fuzz target found (staircases of glyphs across a page many times
// the size of the page box) made the searches run for minutes and fill the
// memory; ordinary pages never reach the budgets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/prepare/GeometricAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FuzzDocument.h"
#include "support/PreparedPage.h"
#include "support/ScratchFolder.h"

namespace {

// n glyphs of 6 x 10 on a diagonal, each one step to the right of and below
// the one before.
FakePage Staircase(int n, double dStep)
{
    FakePage page;
    for (int i = 0; i < n; ++i) {
        FakeGlyph g;
        const double x = 100 + dStep * i, y = 700 - dStep * i;
        g.box = QEVRect(x, y + 10, x + 6, y);
        g.baseLine = y;
        g.objIndex = i;
        page.glyphs.push_back(g);
    }
    return page;
}

FakePage TwoColumns()
{
    FakePage page;
    page.glyphs = GlyphsFromText({L"alpha one two", L"beta three", L"gamma four five"}, 72, 700);
    Append(&page.glyphs, GlyphsFromText({L"delta six", L"epsilon", L"zeta seven"}, 320, 700));
    return page;
}

bool SameRects(const std::vector<QEVRect>& a, const std::vector<QEVRect>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
            a[i].bottom != b[i].bottom)
            return false;
    }
    return true;
}

class SearchBudgetTest : public CStoreTest {
protected:
    // The cover of page 1 with the page store's tolerances.
    void Cover(CQEVGeometricAnalyzer* pAnalyzer, bool bUnlimited)
    {
        pAnalyzer->Reset();
        ASSERT_EQ(pAnalyzer->LoadPage(1), QEV_OK);
        pAnalyzer->SetTolerances(612 * 0.2, 792 * 0.08);
        if (bUnlimited) {
            pAnalyzer->Params().m_dMaxCandidatesPerObstacle = 1e15;
            pAnalyzer->Params().m_dMaxTestsPerObstacle = 1e15;
            pAnalyzer->Params().m_nMaxWhitespace = SIZE_MAX;
        }
        ASSERT_EQ(pAnalyzer->FindWhitespace(), QEV_OK);
    }
};

}  // namespace

TEST_F(SearchBudgetTest, CoverOfAStaircaseStopsAtItsBudget)
{
    // Unlimited, the candidates grow with the cube of the glyphs: 255,000
    // for 200 glyphs, some two million for these 400.
    CFakeSource source({Staircase(400, 20)});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    Cover(&analyzer, false);
    const CQEVWhitespaceParams& params = analyzer.Params();
    const CQEVSearchBudget budget = MakeSearchBudget(
        params.m_dMaxCandidatesPerObstacle, params.m_dMaxTestsPerObstacle, 400);
    EXPECT_LE(analyzer.GetCandidatesQueued(), budget.nCandidates + 4);
    EXPECT_LT(analyzer.GetCandidatesQueued(), 100000u);
    EXPECT_LE(analyzer.GetWhitespaceRects().size(), params.m_nMaxWhitespace);
    EXPECT_FALSE(analyzer.GetWhitespaceRects().empty());
}

TEST_F(SearchBudgetTest, PreparedStaircaseKeepsEveryCharacter)
{
    CFakeSource source({Staircase(300, 3000)});
    Open(&source);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
    EXPECT_LE(pModel->GetWhiteSpaceRects().size(), CQEVWhitespaceParams().m_nMaxWhitespace);
}

TEST_F(SearchBudgetTest, OverlappingWhitespaceMakesNoFloodOfRegions)
{
    // A page the fuzz target found: a line of text and a staircase of 230
    // large glyphs reaching 500,000 units beyond the page box. The cover
    // found 321 overlapping rectangles, which cut the grid into 96,000
    // cells and 24,000 regions, each a node that stays with the page and
    // goes into its swap file (3 MB). The cover's rectangle limit keeps
    // them few.
    std::string strBytes;
    ASSERT_TRUE(ReadFileBytes(KOB_TEST_DATA_DIR "/../fuzz/regressions/source/staircase-grid-regions",
                              &strBytes));
    const FuzzDocument doc = DecodeFuzzDocument(
        reinterpret_cast<const uint8_t*>(strBytes.data()), strBytes.size());
    CFuzzSource source(doc);
    Open(&source);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
    EXPECT_LE(pModel->GetWhiteSpaceRects().size(), CQEVWhitespaceParams().m_nMaxWhitespace);
    EXPECT_LT(pModel->GetTree()->GetNextHandle(), 2000);
}

TEST_F(SearchBudgetTest, BudgetsLeaveOrdinaryPagesAlone)
{
    for (const FakePage& page : {TwoColumns(), Staircase(30, 20)}) {
        CFakeSource source({page});
        Open(&source);
        CQEVGeometricAnalyzer limited, unlimited;
        Cover(&limited, false);
        m_pStore->UnloadPage(1);    // the cover took the characters out of the tree
        Cover(&unlimited, true);
        ASSERT_FALSE(unlimited.GetWhitespaceRects().empty());
        EXPECT_TRUE(SameRects(limited.GetWhitespaceRects(), unlimited.GetWhitespaceRects()));
        TearDown();
    }
}

TEST(SearchBudgetRegionTest, RegionSearchOfOverlappingWideGlyphsStopsAtItsBudget)
{
    // 200 wide glyphs, each overlapping the next, climbing slowly across a
    // page a hundred times wider than it is tall.
    std::vector<QEVRect> boxes;
    QEVRect bounds;
    for (int i = 0; i < 200; ++i) {
        boxes.push_back(QEVRect(1876.0 * i, 323 + 215.0 * i, 1876.0 * i + 3292, 215.0 * i));
        bounds.left = i == 0 ? boxes.back().left : bounds.left;
        bounds.bottom = i == 0 ? boxes.back().bottom : bounds.bottom;
        bounds.right = boxes.back().right;
        bounds.top = boxes.back().top;
    }
    std::vector<const QEVRect*> obstacles;
    for (const QEVRect& box : boxes)
        obstacles.push_back(&box);
    const CQEVWhitespaceParams params;
    const CQEVSearchBudget budget =
        MakeSearchBudget(params.m_dRegionMaxCandidatesPerObstacle,
                         params.m_dRegionMaxTestsPerObstacle, obstacles.size());
    std::vector<QEVRect> results;
    EXPECT_FALSE(FindWhitespaceRects(bounds, obstacles, 8.0, 0.5 * (bounds.top - bounds.bottom),
                                     0.4, budget, &results));

    // A few of them finish well within it, with the unlimited search's results.
    obstacles.resize(5);
    bounds.right = boxes[4].right;
    bounds.top = boxes[4].top;
    std::vector<QEVRect> unlimited;
    EXPECT_TRUE(FindWhitespaceRects(bounds, obstacles, 8.0, 0.5 * (bounds.top - bounds.bottom),
                                    0.4, budget, &results));
    EXPECT_TRUE(FindWhitespaceRects(bounds, obstacles, 8.0, 0.5 * (bounds.top - bounds.bottom),
                                    0.4, CQEVSearchBudget{UINT64_MAX, UINT64_MAX}, &unlimited));
    EXPECT_TRUE(SameRects(results, unlimited));
}

TEST(SearchBudgetRegionTest, UncoveredAreaStopsAtItsTestLimit)
{
    // 100 tall and 100 wide strips across a square cut it into 10,000
    // pieces, and every strip meets every piece made so far.
    const QEVRect box(0, 1000, 1000, 0);
    std::vector<QEVRect> cover;
    for (int i = 0; i < 100; ++i) {
        cover.push_back(QEVRect(10.0 * i + 4, 1000, 10.0 * i + 5, 0));
        cover.push_back(QEVRect(0, 10.0 * i + 5, 1000, 10.0 * i + 4));
    }
    uint64_t nAll = 0;
    const double dExact = UncoveredArea(box, cover, 0.0, 0.0, &nAll);
    EXPECT_NEAR(dExact, 1000.0 * 1000.0 - 2 * 100 * 1000.0 + 100 * 100, 1e-6);
    EXPECT_GT(nAll, 500000u);

    uint64_t nTests = 0;
    const double dBound = UncoveredArea(box, cover, 0.0, 0.0, &nTests, 10000);
    EXPECT_GT(nTests, 10000u);
    EXPECT_LT(nTests, 20000u);
    EXPECT_GE(dBound, dExact);
}
