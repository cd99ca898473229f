/*
 * Checks the table operations of the core: analysing a page, handing out its table boxes and
 * freeing them. They need a table analyzer, which the fixture puts into its slot by hand after
 * Initialize. The core remembers the tables of one page at a time, so GetTables and FreeTables
 * have to name the page analysed last. The host gets its own array from GetTables and gives it
 * back through FreeRecords.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/table/TableAnalyzer.h"
#include "core/Core.h"
#include "core/Strategy.h"
#include "support/FakeSource.h"
#include "support/PageFixture.h"

namespace {

// The glyph advance is 0.6 of the size and the line step 1.2 of it: size 10 gives 6 and 12, size 8
// gives 4.8 and 9.6.
void AddText(FakePage* pPage, const std::vector<std::wstring>& rows, double dLeft, double dTop, double dSize)
{
    for (FakeGlyph g : GlyphsFromText(rows, dLeft, dTop, 0.6 * dSize, 1.2 * dSize, dSize)) {
        g.clip = g.box;
        pPage->glyphs.push_back(g);
    }
}

// Page 1: body text and a frame around small numbers {100, 400, 400, 340};
// page 2: body text only.
CFakeSource Document()
{
    std::vector<FakePage> pages(2);
    for (FakePage& page : pages)
        AddText(&page, std::vector<std::wstring>(10, std::wstring(40, L'a')), 72, 700, 10.0);
    const QEVRect frame(100, 400, 400, 340);
    const double edges[4][4] = {{frame.left, frame.top, frame.right, frame.top},
                                {frame.left, frame.bottom, frame.right, frame.bottom},
                                {frame.left, frame.top, frame.left, frame.bottom},
                                {frame.right, frame.top, frame.right, frame.bottom}};
    // Each edge becomes two paths, a move to its start and a line to its end, so the frame adds
    // eight paths to page 1.
    for (const auto& e : edges) {
        pages[0].paths.push_back(OneOpPath(PATHOP_MOVE, e[0], e[1], PATHEND_STROKE));
        pages[0].paths.push_back(OneOpPath(PATHOP_LINE, e[2], e[3], PATHEND_STROKE));
    }
    AddText(&pages[0], {L"12.5    0.31", L"11.9    0.28"}, 110, 390, 8.0);
    return CFakeSource(pages);
}

// The three operations with well-formed arguments, each answering a code.
std::vector<std::function<int(CQEVCore&, int)>> Operations()
{
    return {
        [](CQEVCore& c, int n) { return c.AnalyzeTables(n, nullptr); },
        [](CQEVCore& c, int n) {
            QEVRect* pTables = nullptr;
            int nCount = 0;
            const int nCode = c.GetTables(n, &pTables, &nCount);
            // Gives the host's array back once the code has been kept; after a refused call the
            // pointer is still null.
            c.FreeRecords(reinterpret_cast<void**>(&pTables));
            return nCode;
        },
        [](CQEVCore& c, int n) { return c.FreeTables(n); },
    };
}

class TableQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_source = Document();
        ASSERT_EQ(m_core.Open(&m_source), QEV_OK);
        CQEVStrategy strategy;
        // Also switches main fonts on, so both analyzers that FillSlot passes to the table
        // analyzer are created by Initialize.
        strategy.EnableTypePageBox();
        ASSERT_EQ(m_core.Initialize(&strategy), QEV_OK);
    }
    // The test hook: an analyzer in the slot the core never fills.
    void FillSlot()
    {
        CQEVAnalyzers& a = m_core.AnalyzersForTests();
        a.pTable.reset(new CQEVTableAnalyzer(a.pMainFont.get(), a.pTypePage.get()));
    }

    // Declared before m_core, which is opened on its address: members are destroyed in reverse
    // order, so the source outlives the core.
    CFakeSource m_source;
    CQEVCore m_core;
};

}  // namespace

TEST_F(TableQueryTest, WithoutAnAnalyzerEveryOperationAnswers7000)
{
    // The missing analyzer is reported before the page number is checked, so 0 and 3, both outside
    // the two pages, get the same code as page 1. The null arguments below do not change it
    // either.
    for (const auto& op : Operations())
        for (int nPage : {0, 1, 3})
            EXPECT_EQ(op(m_core, nPage), QEV_E_NOTABLE);
    EXPECT_EQ(m_core.GetTables(1, nullptr, nullptr), QEV_E_NOTABLE);
    EXPECT_FALSE(m_core.GetAnalyzerSet().bTable);
}

TEST_F(TableQueryTest, TheCacheHoldsTheTablesOfThePageAnalysedLast)
{
    FillSlot();
    for (const auto& op : Operations()) {
        EXPECT_EQ(op(m_core, 0), QEV_E_INVALIDARG);
        EXPECT_EQ(op(m_core, 3), QEV_E_INVALIDARG);
    }
    EXPECT_EQ(m_core.GetTables(1, nullptr, nullptr), QEV_E_INVALIDARG);
    QEVRect* pTables = nullptr;
    // Starts at -1 so that the reset to 0 on a refused call can be seen.
    int nCount = -1;
    EXPECT_EQ(m_core.GetTables(1, &pTables, &nCount), QEV_E_PAGEMISMATCH);     // nothing analysed
    EXPECT_TRUE(pTables == nullptr && nCount == 0);

    // A page without tables answers 1 and has none to hand out.
    EXPECT_EQ(m_core.AnalyzeTables(2, nullptr), QEV_E_FAIL);
    // Page 2 counts as the page analysed last although its analysis answered QEV_E_FAIL, so this
    // succeeds with no tables instead of reporting a mismatch.
    ASSERT_EQ(m_core.GetTables(2, &pTables, &nCount), QEV_OK);
    EXPECT_TRUE(pTables == nullptr && nCount == 0);

    // The table page replaces it; the host's copy outlives the cache's.
    ASSERT_EQ(m_core.AnalyzeTables(1, nullptr), QEV_OK);
    EXPECT_EQ(m_core.GetTables(2, &pTables, &nCount), QEV_E_PAGEMISMATCH);
    EXPECT_EQ(m_core.FreeTables(2), QEV_E_PAGEMISMATCH);
    ASSERT_EQ(m_core.GetTables(1, &pTables, &nCount), QEV_OK);
    ASSERT_EQ(nCount, 1);
    // The table box is the frame grown by 5 on each side: left 100 - 5, top 400 + 5, right 400 +
    // 5, bottom 340 - 5.
    EXPECT_EQ(DescribeRect(pTables[0]), DescribeRect(QEVRect(95, 405, 405, 335)));
    EXPECT_EQ(m_core.FreeTables(1), QEV_OK);
    EXPECT_EQ(DescribeRect(pTables[0]), DescribeRect(QEVRect(95, 405, 405, 335)));
    m_core.FreeRecords(reinterpret_cast<void**>(&pTables));
    EXPECT_EQ(pTables, nullptr);
    // FreeTables dropped the tables but not the page: page 1 still matches and now has none.
    ASSERT_EQ(m_core.GetTables(1, &pTables, &nCount), QEV_OK);
    EXPECT_TRUE(pTables == nullptr && nCount == 0);
}

TEST_F(TableQueryTest, TheSlotGoesWithClose)
{
    FillSlot();
    EXPECT_TRUE(m_core.GetAnalyzerSet().bTable);
    CQEVStrategy strategy;
    strategy.EnableMainFont();
    ASSERT_EQ(m_core.Initialize(&strategy), QEV_OK);
    EXPECT_TRUE(m_core.GetAnalyzerSet().bTable);    // Initialize keeps it
    ASSERT_EQ(m_core.AnalyzeTables(1, nullptr), QEV_OK);
    m_core.Close();
    EXPECT_FALSE(m_core.GetAnalyzerSet().bTable);
    for (const auto& op : Operations())
        EXPECT_EQ(op(m_core, 1), QEV_E_NOTABLE);
}
