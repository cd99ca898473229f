#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algo/Geometry.h"
#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/table/TableRegionAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/AllocFailure.h"
#include "support/PageFixture.h"

namespace {

const QEVRect kTypePage(72, 720, 540, 72);

// Rules half a unit thick: horizontal from x0 to x1 with its bottom at y,
// vertical from y0 up to y1 with its left at x.
FakePath HRule(double x0, double x1, double y)
{
    return ThinPath(QEVRect(x0, y + 0.5, x1, y));
}
FakePath VRule(double x, double y0, double y1)
{
    return ThinPath(QEVRect(x, y1, x + 0.5, y0));
}

// A grid of cells "abc" (glyphs 6 wide, 10 pt): row r's glyphs span y from
// dTop - 12 - 15r to dTop - 2.4 - 15r, column c starts at x 110 + 100c.
void Cells(CPageFixture* pPage, int nRows, int nCols, double dTop, int nSkip = -1, double dSize = 10.0)
{
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nCols; ++c)
            if (r * nCols + c != nSkip)
                pPage->TextLine(L"abc", 110 + 100 * c, dTop - 15 * r, FixturePlace::Body, 6.0, 12.0, dSize);
}

CPageFixture TablePage(int nDirection = 0)
{
    CPageFixture page;
    page.SetTypePageBox(kTypePage);
    page.SetReadDirection(nDirection);
    return page;
}

class TableRegionTest : public CFixtureTest {
protected:
    // Each page set with analyzers as fresh as the core would make them: a
    // document-wide result points into the font table of the set before.
    void Open(const std::vector<CPageFixture>& pages)
    {
        m_mainFont = CQEVMainFontAnalyzer();
        m_typePage = CQEVTypePageAnalyzer();
        OpenFixture(pages);
        const int nPages = static_cast<int>(pages.size());
        m_mainFont.SetPageCount(nPages);
        m_typePage.SetPageCount(nPages);
        m_typePage.SetMainFontAnalyzer(&m_mainFont);
        m_analyzer.SetMainFontAnalyzer(&m_mainFont);
        m_analyzer.SetTypePageAnalyzer(&m_typePage);
        m_analyzer.SetDecoAnalyzer(&m_deco);
        m_deco.SetTypePageAnalyzer(&m_typePage);
    }
    std::string Boxes() const
    {
        std::string str;
        for (const QEVRect& r : m_analyzer.GetTableBoxes())
            str += DescribeRect(r);
        return str;
    }
    // The tables among the Body's children.
    std::vector<int> Tables(int nPage = 1)
    {
        std::vector<int> tables;
        const CQEVPageModel* pModel = Model(nPage);
        for (int h : Children(pModel, m_handles[static_cast<size_t>(nPage - 1)].nBody))
            if (pModel->GetContent(h)->GetType() == CONTENT_TABLE)
                tables.push_back(h);
        return tables;
    }
    bool HasTableBit(int nPage = 1) { return (Model(nPage)->GetStatus() & PAGESTATUS_TABLE) != 0; }

    CQEVMainFontAnalyzer m_mainFont;
    CQEVTypePageAnalyzer m_typePage;
    CQEVDecoAnalyzer m_deco;
    CQEVTableRegionAnalyzer m_analyzer;
};

TEST_F(TableRegionTest, TheWidestRulingTakesEveryCrossingOne)
{
    CPageFixture page = TablePage();
    Cells(&page, 3, 3, 600);
    page.PathLine({HRule(100, 350, 570)});      // the widest, though not first
    page.PathLine({HRule(100, 400, 600)});
    page.PathLine({HRule(100, 390, 540)});
    page.PathLine({VRule(100, 540, 600)});
    page.PathLine({VRule(200, 545, 600)});
    page.PathLine({VRule(300, 540, 610)});      // the tallest
    page.PathLine({VRule(400, 540, 600)});
    Open({page});
    ASSERT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
    EXPECT_EQ(Boxes(), DescribeRect(QEVRect(100, 610, 400, 540)));
    EXPECT_TRUE(HasTableBit());
    ASSERT_EQ(Tables().size(), 1u);
    // Every line and ruling went into it.
    const CQEVPageModel* pModel = Model(1);
    EXPECT_EQ(Children(pModel, Tables()[0]).size(), 16u);
    EXPECT_EQ(Children(pModel, m_handles[0].nBody).size(), 1u);
    // Once per page.
    ASSERT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
    EXPECT_EQ(Boxes(), "");
    EXPECT_EQ(Tables().size(), 1u);
}

TEST_F(TableRegionTest, RulingsThatTouchCrossOnlyOnHorizontalPages)
{
    // A horizontal ruling {100, 600.5, 400, 600} and a vertical one from y
    // 350 whose top and left are given, and a cell near both.
    struct Case {
        int nDirection;
        double dLeft, dTop;
        const char* szBox;
    } cases[] = {
        {0, 400, 600, "{100, 600, 400, 350}"},      // touching at the corner
        {1, 400, 600, "{100, 600, 400, 350}"},
        {2, 400, 600, ""},
        {3, 400, 600, ""},
        {2, 399.8, 600.25, "{100, 600.25, 400, 350}"},  // overlapping
    };
    for (const Case& c : cases) {
        CPageFixture page = TablePage(c.nDirection);
        page.TextLine(L"abc", 382, 600);
        page.PathLine({HRule(100, 400, 600)});
        page.PathLine({ThinPath(QEVRect(c.dLeft, c.dTop, c.dLeft + 0.5, 350))});
        Open({page});
        ASSERT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
        EXPECT_EQ(Boxes(), c.szBox) << c.nDirection << " " << c.dLeft;
        EXPECT_TRUE(HasTableBit());
        EXPECT_EQ(Tables().size(), *c.szBox ? 1u : 0u);
    }
}

TEST_F(TableRegionTest, ColumnsNearARulingAlongTheTextMakeABox)
{
    // Cells in 8 pt (the page's main font: reach 16) below a ruling; each
    // column a block, the three bands merged.
    struct Case {
        double dGap;        // from the ruling's bottom edge to the cells' top
        int nRows;
        int nSkip;          // a cell left out
        bool bBox;
    } cases[] = {
        {2, 3, -1, true},  {14, 3, -1, true},  {17, 3, -1, false},     // within 2 s of the ruling
        {2, 2, -1, true},                                              // 6 lines over 2 rows
        {2, 2, 5, false},                                              // 5 lines over 2 rows
        {2, 1, -1, false},                                             // a single row
    };
    for (const Case& c : cases) {
        CPageFixture page = TablePage();
        page.PathLine({HRule(90, 450, 600)});
        // The glyphs of a row start 2.4 below its top.
        Cells(&page, c.nRows, 3, 600 - c.dGap + 2.4, c.nSkip, 8.0);
        Open({page});
        ASSERT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
        const double dTop = 600 - c.dGap;
        const QEVRect expected(110, dTop, 328, dTop - 9.6 - 15 * (c.nRows - 1));
        EXPECT_EQ(Boxes(), c.bBox ? DescribeRect(expected) : "")
            << "gap " << c.dGap << ", rows " << c.nRows << ", skip " << c.nSkip;
    }
}

TEST_F(TableRegionTest, BandsCloseBelowEachOtherMergeByTheDocumentMainFont)
{
    // Under a ruling, a band of 3 x 3 cells in 8 pt (the page's and the
    // document's main font: bands merge across less than 20) and, the given
    // gap below it, a band of 2 x 3 cells in 7 pt, whose columns therefore
    // do not chain on from the first band's.
    struct Case {
        bool bMainFont;     // else the document's main font is sought on an empty page only
        double dGap;
        size_t nBoxes;
    } cases[] = {
        {true, 10, 1},
        {false, 10, 2},     // no measure for the gap: no merging
        {true, 30, 2},
    };
    for (const Case& c : cases) {
        std::vector<CPageFixture> pages(3, TablePage());
        pages[0].PathLine({HRule(90, 450, 600)});
        Cells(&pages[0], 3, 3, 600.4, -1, 8.0);         // its last row ends at 558.4
        Cells(&pages[0], 2, 3, 560.8 - c.dGap, -1, 7.0);
        Open(pages);
        m_mainFont.SetSampleSize(c.bMainFont ? 3 : 1);  // the middle page
        ASSERT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
        ASSERT_EQ(m_mainFont.GetMainFont() != nullptr, c.bMainFont);
        EXPECT_EQ(m_analyzer.GetTableBoxes().size(), c.nBoxes) << c.bMainFont << " " << c.dGap << " " << Boxes();
        if (c.nBoxes == 1) {
            EXPECT_EQ(Boxes(), DescribeRect(QEVRect(110, 598, 328, 558.4 - c.dGap - 15 - 9.6)));
        }
    }
}

TEST_F(TableRegionTest, EarlyExitsAndTheStatusBit)
{
    struct Case {
        int nTOCEntries;
        bool bLines;
        bool bRulings;
        bool bBit;
        size_t nTables;
    } cases[] = {
        {5, true, true, false, 0},      // a contents page, every time
        {4, true, true, true, 1},
        {0, false, true, false, 0},     // no lines: the bit stays clear
        {0, true, false, true, 0},      // no rulings: no table, but the bit
    };
    for (const Case& c : cases) {
        CPageFixture page = TablePage();
        if (c.bLines)
            Cells(&page, 3, 3, 600);
        for (int i = 0; i < c.nTOCEntries; ++i)
            page.Group(CONTENT_TOCENTRY, {page.TextLine(L"entry", 100, 300 - 20 * i)});
        if (c.bRulings) {
            page.PathLine({HRule(100, 400, 600)});
            page.PathLine({VRule(100, 540, 600)});
        }
        Open({page});
        const std::vector<int> bodyBefore = Children(Model(1), m_handles[0].nBody);
        for (int nRun = 0; nRun < 2; ++nRun) {
            ASSERT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
            EXPECT_EQ(HasTableBit(), c.bBit) << c.nTOCEntries << " " << c.bLines << " " << c.bRulings;
            EXPECT_EQ(Tables().size(), c.nTables);
        }
        if (!c.bBit) {
            EXPECT_EQ(Children(Model(1), m_handles[0].nBody), bodyBefore);
        }
    }
}

TEST_F(TableRegionTest, BoxesNarrowerThanAThirdOfThePageGo)
{
    // 0.3 of the page's 612 is 183.6.
    for (double dWidth : {183.5, 183.7}) {
        CPageFixture page = TablePage();
        Cells(&page, 3, 2, 600);
        page.PathLine({HRule(100, 100 + dWidth, 600)});
        page.PathLine({VRule(100, 540, 600)});
        Open({page});
        ASSERT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
        EXPECT_EQ(m_analyzer.GetTableBoxes().size(), dWidth < 183.6 ? 0u : 1u) << dWidth;
    }
}

TEST_F(TableRegionTest, ATableKeepsItsBoxThroughARefreshOfTheBodyAndTheSwapFile)
{
    std::vector<CPageFixture> pages(3, TablePage());
    Cells(&pages[0], 3, 3, 600);
    pages[0].PathLine({HRule(100, 400, 600)});
    pages[0].PathLine({VRule(100, 540, 600)});
    Open(pages);
    ASSERT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
    const int nBody = m_handles[0].nBody;
    auto check = [&](const char* szWhen) {
        CQEVPageModel* pModel = Model(1);
        const std::vector<int> body = Children(pModel, nBody);
        ASSERT_FALSE(body.empty()) << szWhen;
        ASSERT_EQ(pModel->GetContent(body.back())->GetType(), static_cast<uint32_t>(CONTENT_TABLE)) << szWhen;
        const QEVRect table = *pModel->GetContent(body.back())->GetBox();
        QEVRect children;
        for (int h : Children(pModel, body.back()))
            RectUnion(&children, pModel->GetContent(h)->GetBox(), &children);
        EXPECT_GE(children.left - table.left, 3.0) << szWhen;
        EXPECT_GE(table.top - children.top, 3.0) << szWhen;
        EXPECT_GE(table.right - children.right, 3.0) << szWhen;
        EXPECT_GE(children.bottom - table.bottom, 3.0) << szWhen;
    };
    check("after the analysis");
    ASSERT_EQ(Model(1)->RefreshNode(nBody), QEV_OK);
    check("after a refresh of the Body");
    m_pStore->SetCacheLimit(2);
    ASSERT_EQ(m_pStore->UnloadPage(3), QEV_OK);
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    ASSERT_EQ(m_pStore->EnsureLoaded(3), QEV_OK);
    ASSERT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_SWAPPED);
    check("after the swap file");
    ASSERT_EQ(Model(1)->RefreshNode(nBody), QEV_OK);
    check("after the swap file and a refresh");
}

TEST_F(TableRegionTest, RunningOutOfMemoryLosesNothing)
{
    // A ruled table, a loose image inside it for the table to take in, and a
    // line elsewhere; the page fresh for every count.
    CPageFixture page = TablePage();
    Cells(&page, 3, 3, 600);
    page.PathLine({HRule(100, 400, 600)});
    page.PathLine({VRule(100, 540, 600)});
    page.Image(QEVRect(380, 580, 390, 570));
    page.TextLine(L"elsewhere", 100, 300);
    for (long n = 0;; ++n) {
        Open({page});
        ASSERT_EQ(m_typePage.Analyze(nullptr), QEV_OK);     // the document-wide part, outside the count
        int nCode;
        bool bRefused;
        {
            CAllocFailureGuard failing(n);
            nCode = m_analyzer.AnalyzePage(1);
            bRefused = AllocationWasRefused();
        }
        // The Body stays in place with every leaf of the page.
        const CQEVPageModel* pModel = Model(1);
        const int nBody = m_handles[0].nBody;
        ASSERT_EQ(Children(pModel, pModel->GetRootHandle()), (std::vector<int>{nBody, m_handles[0].nDeco}))
            << "at allocation " << n;
        size_t nLeaves = 0;
        CQEVPageObjEnumerator leaves = pModel->CreateObjEnumerator(nBody, CONTENT_CHAR | CONTENT_IMAGE | CONTENT_PATH);
        while (leaves.MoveNext())
            ++nLeaves;
        ASSERT_EQ(nLeaves, m_handles[0].glyphs.size() + m_handles[0].images.size() + m_handles[0].paths.size())
            << "at allocation " << n;
        if (nCode == QEV_OK) {
            ASSERT_FALSE(bRefused) << "an allocation failure was swallowed at " << n;
            break;
        }
        ASSERT_EQ(nCode, QEV_E_OUTOFMEMORY) << "at allocation " << n;
        ASSERT_LE(Tables().size(), 0u) << "at allocation " << n;
    }
    EXPECT_EQ(Tables().size(), 1u);
    EXPECT_TRUE(HasTableBit());
}

TEST_F(TableRegionTest, APageWithoutABodyIsLeftAlone)
{
    CPageFixture page = TablePage();
    page.TextLine(L"abc", 100, 600, FixturePlace::Root);
    page.SetStatus(PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE | PAGESTATUS_TYPEPAGEBOX |
                   PAGESTATUS_DECORATION | PAGESTATUS_PATH);
    Open({page});
    EXPECT_EQ(m_analyzer.AnalyzePage(1), QEV_E_FAIL);
    EXPECT_FALSE(HasTableBit());
    EXPECT_EQ(RootChildTypes(Model(1)), (std::vector<uint32_t>{CONTENT_TEXTLINE}));
}

}  // namespace
