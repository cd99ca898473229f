/*
 * Runs CQEVDecoAnalyzer on small made-up pages and checks how it divides the root's children
 * between a Body node and a Deco node. An item whose centre lies strictly inside the region goes
 * to the Body, the others to the Deco. The region is the page's own type-page box, else one
 * obtained through the type-page analyzer, else the page box. The tests build pages, open them
 * through the fixture, call AnalyzePage and read the model back. Page numbers start at 1 but
 * m_handles at 0, so page 2 is m_handles[1].
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/AllocFailure.h"
#include "support/PageFixture.h"

namespace {

// Ordered comparisons with NaN are false, so a centre with such a coordinate is never strictly
// inside and its image belongs in the Deco.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class DecoAnalyzerTest : public CFixtureTest {
protected:
    // The page's root after a split: {Body, Deco}; the two child lists.
    void ExpectSplit(int nPage, const std::vector<int>& body, const std::vector<int>& deco)
    {
        CQEVPageModel* pModel = Model(nPage);
        ASSERT_NE(pModel, nullptr);
        const std::vector<int> root = Children(pModel, pModel->GetRootHandle());
        // This must hold before root[0] and root[1] are read. A failed ASSERT leaves only this
        // helper; the calling test runs on.
        ASSERT_EQ(root.size(), 2u);
        EXPECT_EQ(pModel->GetContent(root[0])->GetType(), CONTENT_BODY);
        EXPECT_EQ(pModel->GetContent(root[1])->GetType(), CONTENT_DECO);
        // Comparing vectors checks the order of the children as well as which ones they are.
        EXPECT_EQ(Children(pModel, root[0]), body);
        EXPECT_EQ(Children(pModel, root[1]), deco);
        EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_DECORATION);
    }
};

TEST_F(DecoAnalyzerTest, CentresStrictlyInsideGoToTheBody)
{
    // The type page {100, 700, 500, 100}; each image is a 2 x 2 box around
    // the centre it names.
    struct Case {
        double x, y;
        bool bBody;
    } cases[] = {
        {300, 400, true},   {100, 400, false}, {500, 400, false}, {300, 700, false},
        {300, 100, false},  {100.001, 699.999, true}, {50, 400, false}, {300, 750, false},
        {kNaN, 400, false}, {300, kNaN, false},
    };
    CPageFixture page;
    page.SetTypePageBox(QEVRect(100, 700, 500, 100));
    // The bits present the earlier passes as done, so the images are split just as they were
    // placed.
    page.SetStatus(PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE | PAGESTATUS_TYPEPAGEBOX);
    for (const Case& c : cases)
        page.Image(QEVRect(c.x - 1, c.y + 1, c.x + 1, c.y - 1), FixturePlace::Root);
    OpenFixture({page});

    CQEVDecoAnalyzer deco;
    ASSERT_EQ(deco.AnalyzePage(1), QEV_OK);
    // Both lists are filled in the order the images were added, so the split must also keep that
    // order within each node.
    std::vector<int> body, decoration;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        (cases[i].bBody ? body : decoration).push_back(m_handles[0].Element(static_cast<int>(i)));
    ExpectSplit(1, body, decoration);
}

TEST_F(DecoAnalyzerTest, TheRegionIsTheHostsBoxElseThePageBox)
{
    // A line near the top edge of the page, a line in the middle.
    CPageFixture page(QEVRect(0, 800, 600, 0));
    page.SetStatus(PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE);
    page.TextLine(L"header", 100, 799, FixturePlace::Root);
    page.TextLine(L"body", 100, 400, FixturePlace::Root);
    // The copy carries both lines, so only the box and its status bit can make the two pages split
    // differently.
    CPageFixture hostBox = page;
    hostBox.SetTypePageBox(QEVRect(50, 700, 550, 50));
    hostBox.SetStatus(PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE | PAGESTATUS_TYPEPAGEBOX);
    OpenFixture({page, hostBox});

    // Without a type-page analyzer or a box of its own, the page box: both
    // lines lie inside the page.
    CQEVDecoAnalyzer deco;
    EXPECT_EQ(deco.SetTypePageAnalyzer(nullptr), QEV_E_INVALIDARG);
    ASSERT_EQ(deco.AnalyzePage(1), QEV_OK);
    ExpectSplit(1, {m_handles[0].Element(0), m_handles[0].Element(1)}, {});
    // The host's box holds only the middle line.
    ASSERT_EQ(deco.AnalyzePage(2), QEV_OK);
    ExpectSplit(2, {m_handles[1].Element(1)}, {m_handles[1].Element(0)});
}

TEST_F(DecoAnalyzerTest, WithoutABoxTheTypePageAnalyzerGivesOne)
{
    std::vector<FakePage> pages;
    for (int n = 1; n <= 4; ++n)
        pages.push_back(BookPage(n, L"Chapter One", std::to_wstring(n)));
    m_source = CFakeSource(pages);
    Open(&m_source);
    CQEVMainFontAnalyzer mainFont;
    mainFont.SetPageCount(4);
    CQEVTypePageAnalyzer typePage;
    typePage.SetPageCount(4);
    // The analyzers form a chain: deco asks typePage for a box, and typePage relies on mainFont.
    // None is run by hand here; AnalyzePage has to set the work going. Declared in this order,
    // deco is destroyed before the analyzers it points to.
    typePage.SetMainFontAnalyzer(&mainFont);
    CQEVDecoAnalyzer deco;
    ASSERT_EQ(deco.SetTypePageAnalyzer(&typePage), QEV_OK);
    // The refused null must leave the analyzer set above in place, or page 3 would get no
    // type-page box below.
    EXPECT_EQ(deco.SetTypePageAnalyzer(nullptr), QEV_E_INVALIDARG);

    ASSERT_EQ(deco.AnalyzePage(3), QEV_OK);
    CQEVPageModel* pModel = Model(3);
    EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_TYPEPAGEBOX);
    EXPECT_EQ(deco.GetRegion().top, 748);
    const std::vector<int> root = Children(pModel, 0);
    ASSERT_EQ(root.size(), 2u);
    std::vector<std::wstring> decoration;
    for (int h : Children(pModel, root[1])) {
        pModel->RefreshNode(h);
        decoration.push_back(pModel->GetContent(h)->GetText());
    }
    // Line texts carry no spaces, so the heading "Chapter One" reads back as "ChapterOne".
    EXPECT_EQ(decoration, (std::vector<std::wstring>{L"ChapterOne", L"3"}));
    EXPECT_EQ(Children(pModel, root[0]).size(), 20u);
}

TEST_F(DecoAnalyzerTest, APageIsSplitOnce)
{
    CPageFixture page;
    page.SetStatus(PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE);
    OpenFixture({page});
    CQEVDecoAnalyzer deco;
    ASSERT_EQ(deco.AnalyzePage(1), QEV_OK);
    // Splitting again would put the first Body and Deco inside a new pair, and the empty lists
    // expected below would not match.
    ASSERT_EQ(deco.AnalyzePage(1), QEV_OK);
    // An empty root still gets an empty Body and an empty Deco.
    ExpectSplit(1, {}, {});
}

TEST_F(DecoAnalyzerTest, AnUnpreparedPageIsPreparedFirst)
{
    FakePage page;
    page.glyphs = GlyphsFromText({L"first line", L"second line"}, 100, 600);
    m_source = CFakeSource({page});
    Open(&m_source);
    CQEVDecoAnalyzer deco;
    ASSERT_EQ(deco.AnalyzePage(1), QEV_OK);
    CQEVPageModel* pModel = Model(1);
    ASSERT_NE(pModel, nullptr);
    // The page was given only glyphs and no status, so this bit and the text lines below come from
    // passes that AnalyzePage started itself.
    EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE);
    const std::vector<int> root = Children(pModel, pModel->GetRootHandle());
    ASSERT_EQ(root.size(), 2u);
    std::vector<std::wstring> texts;
    for (int h : Children(pModel, root[0])) {
        EXPECT_EQ(pModel->GetContent(h)->GetType(), CONTENT_TEXTLINE);
        pModel->RefreshNode(h);
        texts.push_back(pModel->GetContent(h)->GetText());
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"firstline", L"secondline"}));
}

TEST_F(DecoAnalyzerTest, AFailedSplitLeavesEveryChildUnderTheRoot)
{
    CPageFixture page;
    page.SetStatus(PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE);
    page.Image(QEVRect(10, 20, 20, 10), FixturePlace::Root);
    page.TextLine(L"abc", 100, 400, FixturePlace::Root);
    // The centre, at x = -30, is outside the region, so the finished split has something to put in
    // the Deco.
    page.Path(ThinPath(QEVRect(-50, 20, -10, 19)), FixturePlace::Root);
    OpenFixture({page});
    const std::vector<int> before = Children(Model(1), 0);
    ASSERT_EQ(before.size(), 3u);

    CQEVDecoAnalyzer deco;
    // Each round lets the refusal fall one allocation later, until a run gets through without one.
    // The same page serves for every round because a failed run must leave it unsplit.
    for (long n = 0;; ++n) {
        int nCode;
        bool bRefused;
        {
            // The inner block ends the guard before the checks, which allocate memory themselves.
            // The refusal flag is read while the guard is still alive.
            CAllocFailureGuard failing(n);
            nCode = deco.AnalyzePage(1);
            bRefused = AllocationWasRefused();
        }
        if (nCode == QEV_OK) {
            ASSERT_FALSE(bRefused) << "an allocation failure was swallowed at " << n;
            break;
        }
        // ASSERT rather than EXPECT, because a different error code repeated in every round would
        // keep the loop from ending.
        ASSERT_EQ(nCode, QEV_E_OUTOFMEMORY) << "at allocation " << n;
        EXPECT_EQ(Children(Model(1), 0), before) << "at allocation " << n;
        EXPECT_FALSE(Model(1)->GetStatus() & PAGESTATUS_DECORATION);
    }
    ExpectSplit(1, {before[0], before[1]}, {before[2]});
}

TEST_F(DecoAnalyzerTest, AnUnloadablePageGivesItsCode)
{
    m_source = CFakeSource({FakePage()});
    m_source.FailObjectsOnPage(1);
    Open(&m_source);
    CQEVDecoAnalyzer deco;
    EXPECT_EQ(deco.AnalyzePage(1), QEV_E_SOURCE);
    // The source has a single page, so page 2 is a bad argument, reported differently from a page
    // that exists but cannot be loaded.
    EXPECT_EQ(deco.AnalyzePage(2), QEV_E_INVALIDARG);
}

}  // namespace
