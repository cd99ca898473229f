/*
 * Checks how CQEVTypePageAnalyzer finds the type box of a document: the area left between running
 * headers and page numbers. Fake pages are opened through a store, and the type page analyzer
 * works on the fonts found by a linked CQEVMainFontAnalyzer. Analyze samples pages from the middle
 * of the document and settles on a mode and on boxes for even and odd pages; GetPageBox and
 * AnalyzePage then give single pages their box. Further tests cover failures and retries, progress
 * calls, the search for a band's edge, and the splitting of character blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/layout/CharBlock.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PageFixture.h"
#include "support/StageScript.h"

namespace {

std::wstring FullWidth(const std::wstring& digits)
{
    std::wstring out;
    // Shifts ASCII digits to the fullwidth block that starts at U+FF10, so "18" becomes U+FF11
    // U+FF18. The input must hold nothing but digits, as other characters would be shifted as
    // well.
    for (wchar_t c : digits)
        out.push_back(static_cast<wchar_t>(c - L'0' + 0xFF10));
    return out;
}

bool SameRect(const QEVRect& a, const QEVRect& b)
{
    // The boxes come from sums such as 700 - 12 + 9.6, so each side may differ by rounding. A NaN
    // on any side makes the answer false.
    return std::fabs(a.left - b.left) < 1e-9 && std::fabs(a.top - b.top) < 1e-9 &&
           std::fabs(a.right - b.right) < 1e-9 && std::fabs(a.bottom - b.bottom) < 1e-9;
}

class TypePageTest : public CStoreTest {
protected:
    void OpenPages(std::vector<FakePage> pages)
    {
        // The store is given the address of m_source, so the pages go into the member before Open.
        // Both analyzers then get the same page count, and the link to m_mainFont is set again
        // because a test may have replaced m_typePage with a fresh one.
        m_source = CFakeSource(std::move(pages));
        Open(&m_source);
        const int nPages = m_source.GetPageCount();
        m_mainFont.SetPageCount(nPages);
        m_typePage.SetPageCount(nPages);
        m_typePage.SetMainFontAnalyzer(&m_mainFont);
    }
    QEVRect PageBox(int nPage)
    {
        QEVRect box;
        m_typePage.GetPageBox(nPage, &box);
        return box;
    }

    CFakeSource m_source;
    CQEVMainFontAnalyzer m_mainFont;
    CQEVTypePageAnalyzer m_typePage;
};

TEST_F(TypePageTest, SamplesTheCentreWindowNarrowed)
{
    struct Case {
        int nPages, nFirst, nLast;
    } cases[] = {{1, 1, 1}, {9, 1, 9}, {10, 2, 9}, {11, 2, 10}, {15, 4, 13}, {16, 4, 14}, {100, 44, 58}};
    for (const Case& c : cases) {
        // Fresh analyzers for each document length keep one case's sample out of the next.
        // OpenPages also sets up the fixture's own pair, which is not used here.
        CQEVMainFontAnalyzer mainFont;
        CQEVTypePageAnalyzer typePage;
        OpenPages(std::vector<FakePage>(static_cast<size_t>(c.nPages)));
        mainFont.SetPageCount(c.nPages);
        typePage.SetPageCount(c.nPages);
        typePage.SetMainFontAnalyzer(&mainFont);
        ASSERT_EQ(typePage.Analyze(nullptr), QEV_OK);
        const std::set<int>& pages = typePage.GetSampledPages();
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(*pages.begin(), c.nFirst) << c.nPages << " pages";
        EXPECT_EQ(*pages.rbegin(), c.nLast) << c.nPages << " pages";
        // With the first and last page fixed, this size leaves no room for gaps: for 10 pages, 2
        // to 9 must be 8 pages.
        EXPECT_EQ(static_cast<int>(pages.size()), c.nLast - c.nFirst + 1) << c.nPages << " pages";
    }
}

TEST_F(TypePageTest, RepeatedHeaderAndPageNumbersBoundTheTypeBox)
{
    // The foot numbers in ASCII and in fullwidth digits: both read "@@".
    for (bool bFullWidth : {false, true}) {
        std::vector<FakePage> pages;
        for (int n = 1; n <= 8; ++n) {
            // Starting at 11 gives each page a number of two digits, so the numbers share one
            // pattern although their values differ.
            const std::wstring number = std::to_wstring(10 + n);
            pages.push_back(BookPage(n, L"Chapter One", bFullWidth ? FullWidth(number) : number));
        }
        // Replaces both analyzers so that the fullwidth pass does not start from the results of
        // the ASCII pass.
        m_mainFont = CQEVMainFontAnalyzer();
        m_typePage = CQEVTypePageAnalyzer();
        OpenPages(pages);
        ASSERT_EQ(m_typePage.Analyze(nullptr), QEV_OK);
        EXPECT_EQ(m_typePage.GetMode(), CQEVTypePageAnalyzer::MODE_PARITY);
        // Between the header's foot and the numbers' top.
        const QEVRect expected(72, 748, 312, 57.6);
        // One odd and one even page, so the boxes of both parities are checked.
        for (int nPage : {3, 4})
            EXPECT_TRUE(SameRect(PageBox(nPage), expected)) << DescribeRect(PageBox(nPage)) << " full width " << bFullWidth;
    }
}

TEST_F(TypePageTest, AChangingHeaderDoesNotBoundTheTypeBox)
{
    // No header occurs twice, so there is nothing to recognise as repeated and the line stays
    // inside the type box. The page numbers still bound the foot.
    const wchar_t* headers[] = {L"Alpha Section", L"Omega Chapter", L"Gamma Part", L"Kappa Verse",
                                L"Sigma Canto", L"Theta Book", L"Delta Psalm", L"Zeta Stanza"};
    std::vector<FakePage> pages;
    for (int n = 1; n <= 8; ++n)
        pages.push_back(BookPage(n, headers[n - 1], std::to_wstring(n)));
    OpenPages(pages);
    ASSERT_EQ(m_typePage.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(PageBox(5).top, 760 - 12 + 0.8 * 12);   // the header's own top
    EXPECT_EQ(PageBox(5).bottom, 57.6);
}

TEST_F(TypePageTest, ModesFollowTheSamplesOfEachParity)
{
    // Odd pages blank: the even boxes serve every page.
    std::vector<FakePage> pages;
    // Page 3, checked below, is blank itself and so can get a text box only from the even pages.
    for (int n = 1; n <= 8; ++n)
        pages.push_back(n % 2 ? FakePage() : BookPage(n, L"Chapter One", std::to_wstring(n)));
    OpenPages(pages);
    ASSERT_EQ(m_typePage.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(m_typePage.GetMode(), CQEVTypePageAnalyzer::MODE_EVEN);
    EXPECT_TRUE(SameRect(PageBox(3), m_typePage.GetTypeBox(true))) << DescribeRect(PageBox(3));

    // All blank: every page its page box.
    m_typePage = CQEVTypePageAnalyzer();
    m_mainFont = CQEVMainFontAnalyzer();
    OpenPages(std::vector<FakePage>(8));
    ASSERT_EQ(m_typePage.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(m_typePage.GetMode(), CQEVTypePageAnalyzer::MODE_NOTEXT);
    EXPECT_TRUE(SameRect(PageBox(2), QEVRect(0, 792, 612, 0)));
}

TEST_F(TypePageTest, AParityPageWithEqualCountsInBothBoxesTakesTheOddBox)
{
    // Even pages have a running header, odd pages none: the even type box
    // starts below the header, the odd one at the body's top. The body of
    // page 2 lies in both; its header in neither.
    std::vector<FakePage> pages;
    for (int n = 1; n <= 8; ++n)
        pages.push_back(BookPage(n, n % 2 ? L"" : L"Running Head", std::to_wstring(n)));
    OpenPages(pages);
    ASSERT_EQ(m_typePage.Analyze(nullptr), QEV_OK);
    ASSERT_EQ(m_typePage.GetMode(), CQEVTypePageAnalyzer::MODE_PARITY);
    const QEVRect even = m_typePage.GetTypeBox(true), odd = m_typePage.GetTypeBox(false);
    EXPECT_EQ(even.top, 748);
    // The odd box starts at 697.6, the top of the first body line, and the even box at 748, the
    // header's foot. The header of page 2 reaches up to 757.6, so neither box holds it, and the
    // counts tie.
    EXPECT_EQ(odd.top, 700 - 12 + 0.8 * 12);
    EXPECT_TRUE(SameRect(PageBox(2), odd)) << DescribeRect(PageBox(2));
}

TEST_F(TypePageTest, ALandscapePageGetsItsOwnBox)
{
    std::vector<FakePage> pages;
    for (int n = 1; n <= 12; ++n)
        pages.push_back(BookPage(n, L"Chapter One", std::to_wstring(n)));
    // Index 11 is page 12. The sample ends at page 10, so the odd format does not influence the
    // common type boxes.
    pages[11].pageBox = QEVRect(0, 612, 792, 0);
    OpenPages(pages);
    ASSERT_EQ(m_typePage.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(*m_typePage.GetSampledPages().rbegin(), 10);
    EXPECT_TRUE(SameRect(PageBox(4), m_typePage.GetTypeBox(true)));
    // The union of its own characters inside its page box: the lines below
    // y 612 and the foot.
    EXPECT_TRUE(SameRect(PageBox(12), QEVRect(72, 700 - 9 * 12 + 9.6, 312, 48))) << DescribeRect(PageBox(12));
}

TEST_F(TypePageTest, AnalyzePageWritesTheBoxOnce)
{
    std::vector<FakePage> pages;
    for (int n = 1; n <= 4; ++n)
        pages.push_back(BookPage(n, L"Chapter One", std::to_wstring(n)));
    OpenPages(pages);
    // Analyze has not been called before: AnalyzePage has to bring about the document's analysis
    // itself.
    ASSERT_EQ(m_typePage.AnalyzePage(1, nullptr), QEV_OK);
    CQEVPageModel* pModel = Model(1);
    EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_TYPEPAGEBOX);
    EXPECT_TRUE(SameRect(pModel->GetTypePageBox(), PageBox(1)));
    // A box the host set stays.
    pModel = Model(2);
    pModel->SetTypePageBox(QEVRect(1, 2, 3, 0));
    // The status bit, and not the rectangle, marks the box as set; it makes AnalyzePage leave this
    // one alone.
    pModel->AddStatus(PAGESTATUS_TYPEPAGEBOX);
    ASSERT_EQ(m_typePage.AnalyzePage(2, nullptr), QEV_OK);
    EXPECT_TRUE(SameRect(Model(2)->GetTypePageBox(), QEVRect(1, 2, 3, 0)));
    // The document has four pages, so 5 is just past the end.
    EXPECT_EQ(m_typePage.AnalyzePage(5, nullptr), QEV_E_INVALIDARG);
}

TEST_F(TypePageTest, FailuresArePassedOnAndTriedAgain)
{
    std::vector<FakePage> pages;
    for (int n = 1; n <= 4; ++n)
        pages.push_back(BookPage(n, L"Chapter One", std::to_wstring(n)));
    OpenPages(pages);
    // The main fonts fail first.
    m_source.FailObjectsOnPage(3);
    EXPECT_EQ(m_typePage.AnalyzePage(1, nullptr), QEV_E_FAIL);
    EXPECT_FALSE(Model(1)->GetStatus() & PAGESTATUS_TYPEPAGEBOX);
    // With the main fonts known, a sampled page that cannot be loaded.
    m_source.FailObjectsOnPage(0);
    ASSERT_EQ(m_mainFont.Analyze(nullptr), QEV_OK);
    m_source.FailObjectsOnPage(3);
    // A page already in memory would not be read again, so it is unloaded to make the failure take
    // effect.
    ASSERT_EQ(m_pStore->UnloadPage(3), QEV_OK);
    EXPECT_EQ(m_typePage.Analyze(nullptr), QEV_E_OUTOFMEMORY);
    // A failed run must leave the mode undecided, or the retry below could take it for a finished
    // one.
    EXPECT_EQ(m_typePage.GetMode(), CQEVTypePageAnalyzer::MODE_UNDECIDED);
    m_source.FailObjectsOnPage(0);
    EXPECT_EQ(m_typePage.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(m_typePage.GetMode(), CQEVTypePageAnalyzer::MODE_PARITY);
}

TEST_F(TypePageTest, ProgressHasTwoSubSteps)
{
    OpenPages({BookPage(1, L"", L""), BookPage(2, L"", L"")});
    std::vector<std::string> log;
    CRecordingProgress progress(&log, 3);
    ASSERT_EQ(m_typePage.Analyze(&progress), QEV_OK);
    // The whole log is compared, so a missing, additional or misplaced call fails the test.
    EXPECT_EQ(JoinLog(log), "SubSteps(2) Step Step Step");
}

TEST_F(TypePageTest, AnUnrepeatedClusterDropsWhatCameBefore)
{
    // Two pages' top items: a repeated header cluster, then, lower, a
    // cluster of two different texts.
    OpenPages({BookPage(1, L"x", L""), BookPage(2, L"x", L"")});
    // FindBandEdge is called directly here, without a run of Analyze, so the main fonts are
    // prepared by hand.
    ASSERT_EQ(m_mainFont.Analyze(nullptr), QEV_OK);
    typedef CQEVTypePageAnalyzer::BandItem Item;
    const Item header{L"Head", QEVRect(72, 760, 96, 750)};
    const Item other1{L"abcd", QEVRect(72, 740, 96, 730)};
    const Item other2{L"wxyz", QEVRect(72, 740, 96, 730)};
    EXPECT_EQ(m_typePage.FindBandEdge({header, header}, CQEVTypePageAnalyzer::BAND_TOP, 2), 750);
    // The clusters count in the order their first items are given, not by height. Here the header
    // sets 750 and the unrepeated cluster after it resets the edge to 0; in the next call that
    // cluster comes first and has nothing to drop, so 750 stands.
    EXPECT_EQ(m_typePage.FindBandEdge({header, other1, header, other2}, CQEVTypePageAnalyzer::BAND_TOP, 2), 0);
    EXPECT_EQ(m_typePage.FindBandEdge({other1, other2, header, header}, CQEVTypePageAnalyzer::BAND_TOP, 2), 750);
}

// Runs are measured on the characters' clip boxes.
TEST_F(TypePageTest, TheSplitMeasuresOnClipBoxes)
{
    struct Case {
        const char* szWhat;
        int nClip;          // 0 the glyph's own box, 1 the page, 2 none
        size_t nBlocks;
    } cases[] = {{"own clips", 0, 2}, {"page-wide clips", 1, 1}, {"no clips", 2, 2}};
    for (const Case& c : cases) {
        FakePage page;
        page.glyphs = GlyphsFromText({L"Chapter One                                 12"}, 72, 760);
        // When the clips are page-wide, the characters' boxes coincide and no gap is left to split
        // at. An empty clip falls back on the glyph's own box, so the result equals that of the
        // first case.
        for (FakeGlyph& g : page.glyphs)
            g.leafClip = c.nClip == 0 ? g.box : c.nClip == 1 ? page.pageBox : QEVRect();
        OpenPages({page});
        const CQEVPageModel* pModel = Model(1);
        CQEVCharBlocks blocks;
        BuildCharBlock(pModel->GetClipBox(), pModel)->Split(CQEVSplitRule{1.0, 15.0, true}, &blocks);
        EXPECT_EQ(blocks.size(), c.nBlocks) << c.szWhat;
        // The spaces are not among the characters: "Chapter One" gives 10 and "12" gives 2, so an
        // unsplit block has 12.
        EXPECT_EQ(blocks.front()->GetChars().size(), c.nBlocks == 1 ? 12u : 10u) << c.szWhat;
    }
}

}  // namespace
