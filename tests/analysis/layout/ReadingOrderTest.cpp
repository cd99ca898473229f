/*
 * Checks the reading order that CQEVReadingOrderAnalyzer gives to blocks, at two levels. BlockSet
 * hands hand-made boxes straight to OrderRegion, which shows the cutting into strips without a
 * page or store. The page tests build fixtures, run AnalyzePage and read the order back from the
 * children of the page's body. Besides the order itself, they check that blocks are neither lost
 * nor doubled, even when memory runs out. The font style comparisons are tested on their own, by a
 * table of pairs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analysis/layout/ProjBBox.h"
#include "analysis/layout/ReadingOrderAnalyzer.h"
#include "analysis/layout/StylePredicates.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/AllocFailure.h"
#include "support/PageFixture.h"

namespace {

const QEVRect kPage(0, 792, 612, 0);

// Blocks by name, with hand-made boxes, ordered without a page.
class BlockSet {
public:
    void Add(const std::string& strName, const QEVRect& box)
    {
        m_contents.emplace_back(CreateContentOfType(CONTENT_PARA));
        m_contents.back()->SetBox(box);
        m_names.push_back(strName);
    }
    // The names in the order OrderRegion puts them.
    std::vector<std::string> Order(int nReadDirection, const QEVRect& region = kPage) const
    {
        std::vector<PageObj> items;
        // A handle is the block's index plus one. OrderRegion rearranges the items in place, and
        // the handle minus one then leads back to the name, whatever the new position.
        for (size_t i = 0; i < m_contents.size(); ++i)
            items.push_back(PageObj{static_cast<int>(i) + 1, m_contents[i].get()});
        CQEVReadingOrderAnalyzer analyzer;
        analyzer.SetRegion(region, nReadDirection);
        // Directions 0 and 1 are horizontal text and start with cuts along Y, which separate what
        // stands above from what stands below; higher ones start along X, which separates columns.
        const bool bHorizontal = nReadDirection < 2;
        EXPECT_EQ(analyzer.OrderRegion(items, bHorizontal ? CQEVProjBBox::AXIS_Y : CQEVProjBBox::AXIS_X), QEV_OK);
        std::vector<std::string> names;
        for (const PageObj& item : items)
            names.push_back(m_names[static_cast<size_t>(item.nHandle - 1)]);
        return names;
    }

private:
    // Owns the contents. The items built in Order hold bare pointers to them, so they must not
    // outlive the set.
    std::vector<std::unique_ptr<IQEVPageContent>> m_contents;
    std::vector<std::string> m_names;
};

using Names = std::vector<std::string>;

// Two columns whose gaps lie at different heights, given right column first.
BlockSet StaggeredColumns()
{
    // The left gap runs from 590.3 to 600.3 and the right one from 640.3 to 650.3. At each height
    // where one column has a gap the other has a block, so no cut across the page is possible and
    // the columns must be separated first.
    BlockSet blocks;
    blocks.Add("R2", QEVRect(322.1, 640.3, 540.1, 400.3));
    blocks.Add("L2", QEVRect(72.1, 590.3, 290.1, 400.3));
    blocks.Add("R1", QEVRect(322.1, 700.3, 540.1, 650.3));
    blocks.Add("L1", QEVRect(72.1, 700.3, 290.1, 600.3));
    return blocks;
}

TEST(ReadingOrderTest, Layouts)
{
    BlockSet sideBySide;
    sideBySide.Add("right", QEVRect(322.1, 700.3, 540.1, 600.3));
    sideBySide.Add("left", QEVRect(72.1, 700.3, 290.1, 600.3));
    EXPECT_EQ(sideBySide.Order(0), (Names{"left", "right"}));

    // Read by top edge alone, R2 at 640.3 would come before L2 at 590.3. The expected order
    // finishes the left column before it starts the right one.
    EXPECT_EQ(StaggeredColumns().Order(0), (Names{"L1", "L2", "R1", "R2"}));
    // Vertical text: the columns from right to left, each top down.
    EXPECT_EQ(StaggeredColumns().Order(2), (Names{"R1", "R2", "L1", "L2"}));

    // The title and the upper row form one run across, so they stay apart;
    // the two rows form two columns, so they merge and read column by column.
    BlockSet grid;
    grid.Add("D", QEVRect(322.1, 590.3, 540.1, 500.3));
    grid.Add("C", QEVRect(322.1, 700.3, 540.1, 600.3));
    grid.Add("B", QEVRect(72.1, 590.3, 290.1, 500.3));
    grid.Add("A", QEVRect(72.1, 700.3, 290.1, 600.3));
    grid.Add("title", QEVRect(72.1, 740.3, 540.1, 710.3));
    EXPECT_EQ(grid.Order(0), (Names{"title", "A", "B", "C", "D"}));

    BlockSet stacked;
    stacked.Add("bottom", QEVRect(72.1, 300.3, 540.1, 200.3));
    stacked.Add("top", QEVRect(72.1, 700.3, 540.1, 600.3));
    stacked.Add("middle", QEVRect(72.1, 500.3, 540.1, 400.3));
    EXPECT_EQ(stacked.Order(0), (Names{"top", "middle", "bottom"}));

    // One block alone, and blocks that overlap on both axes: no cut at all.
    BlockSet overlapping;
    // They share x 200.1 to 300.1 and y 500.3 to 600.3, so both projections give a single run and
    // the blocks keep the order they were given in.
    overlapping.Add("first", QEVRect(72.1, 700.3, 300.1, 500.3));
    overlapping.Add("second", QEVRect(200.1, 600.3, 540.1, 400.3));
    EXPECT_EQ(overlapping.Order(0), (Names{"first", "second"}));
}

TEST(ReadingOrderTest, ItemsThatFitNoStripFollow)
{
    BlockSet blocks;
    // The two misfits are added first and expected last, so their place comes from being left over
    // and not from the input order. The page's top is 792, below the whole of this box.
    blocks.Add("outside", QEVRect(100.1, 900.3, 300.1, 800.3));    // above the clip box
    blocks.Add("thin", QEVRect(72.1, 780.5, 300.1, 780.2));        // thinner than a bin, above every run
    blocks.Add("lower", QEVRect(72.1, 300.3, 540.1, 200.3));
    blocks.Add("upper", QEVRect(72.1, 700.3, 540.1, 600.3));
    EXPECT_EQ(blocks.Order(0), (Names{"upper", "lower", "outside", "thin"}));
}

TEST(ReadingOrderTest, StylePredicates)
{
    const FontStyle small{nullptr, 9.0, 20.0, 1};
    const FontStyle body{nullptr, 10.0, 10.0, 2};
    const FontStyle large{nullptr, 14.0, 8.0, 3};
    struct Case {
        const FontStyle* a;
        const FontStyle* b;
        bool bBelow;            // IsBelowTolerance(a, b, 1.0)
        // The expectations agree with b's value times 1.2 still lying under a's. Horizontally, the
        // second member of large against body gives 10 * 1.2 = 12, under 14. Vertically, the third
        // member of small against body gives 12, under 20, and body against large gives 8 * 1.2 =
        // 9.6, under 10. Equal styles fail both ways, and a null on either side makes all three
        // answers false.
        bool bSmallerH, bSmallerV;  // IsScaledSmaller(a, b, 1.2, horizontal / vertical)
    } cases[] = {
        {&body, &body, true, false, false},
        {&small, &body, true, false, true},     // signed: any smaller a is below
        {&large, &body, false, true, false},
        {&body, &large, true, false, true},
        {nullptr, &body, false, false, false},
        {&body, nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBelowTolerance(c.a, c.b, 1.0), c.bBelow);
        EXPECT_EQ(IsScaledSmaller(c.a, c.b, 1.2, true), c.bSmallerH);
        EXPECT_EQ(IsScaledSmaller(c.a, c.b, 1.2, false), c.bSmallerV);
    }
    // 10 - 9 equals the tolerance of 1.0, and the comparison is strict, so this is no longer below
    // it.
    EXPECT_FALSE(IsBelowTolerance(&body, &small, 1.0));  // exactly the tolerance above
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

class ReadingOrderPageTest : public CFixtureTest {
protected:
    // Walks the sibling chain of the body until handle 0 ends it. Page numbers start at 1 while
    // m_handles starts at 0. A page without a model gives an empty list, so tests that need the
    // model check it separately.
    std::vector<int> BodyChildren(int nPage)
    {
        std::vector<int> children;
        CQEVPageModel* pModel = Model(nPage);
        if (!pModel)
            return children;
        for (int h = pModel->GetFirstChild(m_handles[nPage - 1].nBody); h; h = pModel->GetNextSibling(h))
            children.push_back(h);
        return children;
    }
    // Translates the number a fixture call returned into the handle the element has in the opened
    // page.
    int Handle(int nPage, int nElement) const { return m_handles[nPage - 1].Element(nElement); }
};

// A paragraph of one line at the given place.
int Para(CPageFixture* pPage, const std::wstring& text, double dLeft, double dTop)
{
    return pPage->Group(CONTENT_PARA, {pPage->TextLine(text, dLeft, dTop)});
}

TEST_F(ReadingOrderPageTest, BlocksFollowTheBodysOtherChildren)
{
    CPageFixture page;
    // The right column is created before the left, so the expected order cannot come from leaving
    // the page alone.
    const int nRight = Para(&page, L"right column", 330, 700);
    const int nLine = page.TextLine(L"a free line", 72, 500);
    const int nLeft = Para(&page, L"left column", 72, 700);
    const int nFigure = page.Group(CONTENT_COMPIMAGE, {page.Image(QEVRect(72.1, 400.3, 500.1, 200.3))});
    const int nCaption = page.Group(CONTENT_TEXTCAPTION, {page.TextLine(L"Figure 1", 72, 190)});
    OpenFixture({page});

    CQEVReadingOrderAnalyzer analyzer;
    ASSERT_EQ(analyzer.AnalyzePage(1), QEV_OK);
    // The free line and the caption are not ordered as blocks: they move to the front and keep
    // their order. The paragraphs and the figure follow in reading order.
    const std::vector<int> expected{Handle(1, nLine), Handle(1, nCaption), Handle(1, nLeft), Handle(1, nRight),
                                    Handle(1, nFigure)};
    EXPECT_EQ(BodyChildren(1), expected);
    // A second run starts from children that are already ordered and must leave them as they are.
    ASSERT_EQ(analyzer.AnalyzePage(1), QEV_OK);
    EXPECT_EQ(BodyChildren(1), expected);
}

TEST_F(ReadingOrderPageTest, PagesWithoutBlocksOrBodyStayAsTheyAre)
{
    CPageFixture lines;
    // The lower line comes first on purpose. Free lines are not blocks, so the analyzer must not
    // sort them by height.
    lines.TextLine(L"second", 72, 500);
    lines.TextLine(L"first", 72, 700);
    CPageFixture unsplit;
    unsplit.TextLine(L"x", 72, 700, FixturePlace::Root);
    unsplit.Group(CONTENT_PARA, {unsplit.TextLine(L"y", 72, 600, FixturePlace::Root)}, FixturePlace::Root);
    OpenFixture({lines, unsplit});

    CQEVReadingOrderAnalyzer analyzer;
    const std::vector<int> before = BodyChildren(1);
    EXPECT_EQ(analyzer.AnalyzePage(1), QEV_OK);
    EXPECT_EQ(BodyChildren(1), before);

    CQEVPageModel* pModel = Model(2);
    ASSERT_NE(pModel, nullptr);
    // The content of this page hangs on the root instead of a body, so the chain is checked from
    // the root.
    const int nRoot = pModel->GetRootHandle();
    const int nFirst = pModel->GetFirstChild(nRoot);
    EXPECT_EQ(analyzer.AnalyzePage(2), QEV_OK);
    EXPECT_EQ(pModel->GetFirstChild(nRoot), nFirst);
    EXPECT_EQ(pModel->GetNextSibling(nFirst), Handle(2, 2));

    EXPECT_NE(analyzer.AnalyzePage(3), QEV_OK);  // no such page
}

TEST_F(ReadingOrderPageTest, NoBlockIsLost)
{
    CPageFixture page(QEVRect(0, 792, 612, 0));
    const int nLower = Para(&page, L"lower", 72, 300);
    const int nOutside = page.Group(CONTENT_COMPIMAGE, {page.Image(QEVRect(100.1, 900.3, 300.1, 800.3))});
    const int nThin = page.Group(CONTENT_COMPIMAGE, {page.Image(QEVRect(72.1, 780.5, 300.1, 780.2))});
    const int nUpper = Para(&page, L"upper", 72, 700);
    OpenFixture({page});

    CQEVReadingOrderAnalyzer analyzer;
    ASSERT_EQ(analyzer.AnalyzePage(1), QEV_OK);
    // Neither the figure above the page nor the one thinner than a bin above
    // the top run fits a strip: they follow, in their order.
    EXPECT_EQ(BodyChildren(1),
              (std::vector<int>{Handle(1, nUpper), Handle(1, nLower), Handle(1, nOutside), Handle(1, nThin)}));
}

TEST_F(ReadingOrderPageTest, OutOfMemoryKeepsEveryBlockOnce)
{
    CPageFixture page;
    std::vector<int> blocks;
    for (int i = 0; i < 3; ++i) {
        // The left tops are 700, 600 and 500, the right ones 650, 550 and 450, so the columns are
        // staggered and take more than one level of cuts.
        blocks.push_back(Para(&page, L"left", 72, 700 - 100 * i));
        blocks.push_back(Para(&page, L"right", 330, 650 - 100 * i));
    }
    page.TextLine(L"free", 72, 100);
    OpenFixture({page});
    // Fetches the model before the guard exists, so that refusals hit the analyzer and not this
    // set-up.
    ASSERT_NE(Model(1), nullptr);
    const std::vector<int> before = BodyChildren(1);

    // Every allocation fails in turn, until the call runs without a refusal.
    for (long n = 0;; ++n) {
        int nCode;
        bool bRefused;
        {
            // The guard is limited to this block, so the checks below can allocate freely. It is
            // declared before the analyzer and therefore still stands while the analyzer is
            // destroyed. The refusal flag is read before the guard goes.
            CAllocFailureGuard guard(n);
            CQEVReadingOrderAnalyzer analyzer;
            nCode = analyzer.AnalyzePage(1);
            bRefused = AllocationWasRefused();
        }
        std::vector<int> after = BodyChildren(1);
        // Earlier rounds may already have reordered the same page, so the sets of children are
        // compared and not their order. Sorting both sides still reveals a lost or doubled handle.
        std::vector<int> sortedBefore = before;
        std::sort(after.begin(), after.end());
        std::sort(sortedBefore.begin(), sortedBefore.end());
        ASSERT_EQ(after, sortedBefore) << "failing after " << n << " allocations";
        if (!bRefused) {
            EXPECT_EQ(nCode, QEV_OK);
            // Without this bound the loop could end at once, if the call allocated next to
            // nothing, and prove little.
            EXPECT_GT(n, 20);  // the failures reached the ordering itself
            break;
        }
        // A refused allocation may still end in QEV_OK, but no error other than out of memory is
        // accepted.
        ASSERT_TRUE(nCode == QEV_OK || nCode == QEV_E_OUTOFMEMORY) << nCode;
    }
}

}  // namespace
