#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/table/TableAnalyzer.h"
#include "support/AllocFailure.h"
#include "support/PageFixture.h"
#include "support/PreparedPage.h"

namespace {

// The settings every test runs with, each set here.
CQEVTableGridSettings Settings()
{
    CQEVTableGridSettings s;
    s.m_dLineFactor = 0.5;
    s.m_dPieceFactor = 1.0;
    s.m_dCrossingTolerance = 2.0;
    s.m_dRulingOffsetTolerance = 1.0;
    s.m_dRulingGapTolerance = 2.0;
    s.m_dMergeWeight = 0.5;
    s.m_dCellRatio = 1.5;
    s.m_dMinWidthFactor = 0.2;
    s.m_dMinHeightFactor = 2.0;
    s.m_dBlockGapFactor = 2.0;
    s.m_dWidthTolerance = 1.0;
    s.m_dMinRulingLength = 10.0;
    return s;
}

// A 612 x 792 page for the table grid. Two frame glyphs, first in the
// source, set the type page to {60, 740, 552, 50} (a one-page document's
// type box is the box of its text); everything else goes inside.
class CTablePage {
public:
    explicit CTablePage(bool bFrame = true)
    {
        if (bFrame) {
            Glyph(L'x', QEVRect(60, 740, 66, 730), 10.0);
            Glyph(L'x', QEVRect(546, 60, 552, 50), 10.0);
        }
    }

    // Text art from the top-left corner (dLeft, dTop): each character other
    // than a blank a glyph one size tall and dCharWidth wide (0.6 size when
    // 0), rows dPitch apart (1.2 sizes when 0). Clip boxes are the glyph
    // boxes, as a PDF host gives them.
    void Text(const std::vector<std::wstring>& rows, double dLeft, double dTop, double dSize = 10.0,
              double dCharWidth = 0.0, double dPitch = 0.0)
    {
        const double dWidth = dCharWidth > 0 ? dCharWidth : 0.6 * dSize;
        const double dStep = dPitch > 0 ? dPitch : 1.2 * dSize;
        for (size_t r = 0; r < rows.size(); ++r) {
            const double dBase = dTop - dSize - dStep * static_cast<double>(r);
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c] != L' ') {
                    const double x = dLeft + dWidth * static_cast<double>(c);
                    Glyph(rows[r][c], QEVRect(x, dBase + dSize, x + dWidth, dBase), dSize);
                }
            }
        }
    }

    // Twenty lines of forty letters in size 10 from (72, 700): the body text
    // {72, 700, 312, 462}, whose width of 240 is the page's main width.
    void Body() { Text(std::vector<std::wstring>(20, std::wstring(40, L'a')), 72, 700); }

    // A straight rule as two path records: a move and a line.
    void Rule(double x1, double y1, double x2, double y2)
    {
        Path(PATHOP_MOVE, x1, y1);
        Path(PATHOP_LINE, x2, y2);
    }
    // A box's four edges: top, bottom, left, right.
    void Frame(const QEVRect& r)
    {
        Rule(r.left, r.top, r.right, r.top);
        Rule(r.left, r.bottom, r.right, r.bottom);
        Rule(r.left, r.top, r.left, r.bottom);
        Rule(r.right, r.top, r.right, r.bottom);
    }

    const FakePage& Page() const { return m_page; }

private:
    void Glyph(wchar_t c, const QEVRect& box, double dSize)
    {
        FakeGlyph g;
        g.code = c;
        g.box = box;
        g.clip = box;
        g.baseLine = box.bottom;
        g.size = g.size2 = dSize;
        g.objIndex = static_cast<int>(m_page.glyphs.size());
        m_page.glyphs.push_back(g);
    }
    void Path(int nOpType, double x, double y)
    {
        m_page.paths.push_back(OneOpPath(nOpType, x, y, PATHEND_STROKE));
        m_page.paths.back().objIndex = static_cast<int>(m_page.paths.size()) - 1;
    }

    FakePage m_page;
};

// A ruled table: the frame {100, 400, 400, 340} around a 3 x 3 grid of
// numbers in size 8, rows 20 apart.
const QEVRect kFrame(100, 400, 400, 340);
void RuledTable(CTablePage* pPage, bool bText = true)
{
    pPage->Frame(kFrame);
    if (bText)
        pPage->Text({L"12.5" + std::wstring(21, L' ') + L"0.31" + std::wstring(21, L' ') + L"7",
                     L"11.9" + std::wstring(21, L' ') + L"0.28" + std::wstring(21, L' ') + L"6",
                     L"12.2" + std::wstring(21, L' ') + L"0.30" + std::wstring(21, L' ') + L"9"},
                    110, 390, 8.0, 4.8, 20.0);
}

// An unruled table of nRows rows of four numbers in size 8, columns 100.8
// apart from x 100, rows 12 apart from the top 410: {100, 410, 421.6, ...}.
void UnruledTable(CTablePage* pPage, size_t nRows)
{
    const std::wstring gap(17, L' ');
    const std::wstring row = L"12.5" + gap + L"0.31" + gap + L"7.02" + gap + L"1999";
    pPage->Text(std::vector<std::wstring>(nRows, row), 100, 410, 8.0, 4.8, 12.0);
}

class TableAnalyzerTest : public CStoreTest {
protected:
    // The pages as the source's document, with the main-font and type-page
    // analyzers made as Initialize makes them.
    void OpenPages(const std::vector<FakePage>& pages)
    {
        m_source = CFakeSource(pages);
        Open(&m_source);
        MakeDocumentAnalyzers(static_cast<int>(pages.size()), &m_mainFont, &m_typePage);
        m_analyzer.reset(new CQEVTableAnalyzer(m_mainFont.get(), m_typePage.get(), Settings()));
    }
    void OpenPage(const CTablePage& page) { OpenPages({page.Page()}); }

    // The tables of the page as text, after analysing it.
    std::string Tables(int nPage = 1)
    {
        const int nCode = m_analyzer->AnalyzePage(nPage);
        EXPECT_EQ(nCode, QEV_OK);
        return Results(nPage);
    }
    std::string Results(int nPage = 1) const
    {
        std::vector<QEVRect> tables;
        return m_analyzer->GetPageResult(nPage, &tables) ? DescribeRects(tables) : "none";
    }

    CFakeSource m_source;
    std::unique_ptr<CQEVMainFontAnalyzer> m_mainFont;
    std::unique_ptr<CQEVTypePageAnalyzer> m_typePage;
    std::unique_ptr<CQEVTableAnalyzer> m_analyzer;
};

std::string Box(double l, double t, double r, double b)
{
    return DescribeRect(QEVRect(l, t, r, b));
}

// ---------------------------------------------------------------------------
// Ruled tables
// ---------------------------------------------------------------------------

TEST_F(TableAnalyzerTest, AFrameAroundSmallTextIsATableWidenedByHalfThePageMainSize)
{
    CTablePage page;
    page.Body();
    RuledTable(&page);
    OpenPage(page);
    EXPECT_EQ(Tables(), Box(95, 405, 405, 335));
    // The four edges, the right one dropped for spanning the left one's y.
    EXPECT_EQ(m_analyzer->GetRulings().size(), 4u);
    EXPECT_EQ(m_analyzer->GetGridBoxes().size(), 1u);
}

TEST_F(TableAnalyzerTest, AFrameWithoutTextIsNoTable)
{
    CTablePage page;
    page.Body();
    RuledTable(&page, false);
    OpenPage(page);
    EXPECT_EQ(Tables(), "none");
    EXPECT_EQ(m_analyzer->GetGridBoxes().size(), 1u);
}

TEST_F(TableAnalyzerTest, AFramedBlockOfBodyTextIsNoTableTheSameInASmallerFontIs)
{
    // Three lines as wide as the body text's in a frame: in the body's font
    // they are body text; in a smaller font (the same width) a table.
    const QEVRect frame(66, 420, 318, 360);
    const std::vector<std::wstring> lines(3, std::wstring(40, L'b'));
    struct Case {
        double dSize;
        std::string strTables;
    };
    for (const Case& c : {Case{10.0, "none"}, Case{8.0, Box(61, 425, 323, 355)}}) {
        CTablePage page;
        page.Body();
        page.Frame(frame);
        page.Text(lines, 72, 410, c.dSize, 6.0, 12.0);
        OpenPage(page);
        EXPECT_EQ(Tables(), c.strTables) << "size " << c.dSize;
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// Unruled tables
// ---------------------------------------------------------------------------

TEST_F(TableAnalyzerTest, AnUnruledTableWithACaptionIsFound)
{
    struct Case {
        const char* szWhat;
        std::wstring strCaption;
        size_t nRows;
        bool bLineBelow;
        std::string strTables;
    };
    const Case cases[] = {
        // The table {100, 410, 421.6, 378} widened by the caption above.
        {"three rows, captioned", L"Table 1", 3, true, Box(100, 430, 421.6, 378)},
        {"without a caption", L"Results", 3, true, "none"},
        {"one row", L"Table 1", 1, true, "none"},
        // The last line's cells are no block's: a table that ends the page
        // loses its last row.
        {"ending on the last line", L"Table 1", 3, false, Box(100, 430, 421.6, 390)},
    };
    for (const Case& c : cases) {
        CTablePage page;
        page.Body();
        page.Text({c.strCaption}, 100, 430);
        UnruledTable(&page, c.nRows);
        if (c.bLineBelow)
            page.Text({L"Text after the table."}, 72, 360);
        OpenPage(page);
        EXPECT_EQ(Tables(), c.strTables) << c.szWhat;
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// Captions
// ---------------------------------------------------------------------------

TEST_F(TableAnalyzerTest, TheCaptionWithTheNearerEdgeWidensTheTable)
{
    // The table is {95, 405, 405, 335}. The caption above is 20 from its
    // top (centre 425), the one below 10 from its bottom (centre 325).
    CTablePage page;
    page.Body();
    page.Text({L"Table 1"}, 100, 430);
    RuledTable(&page);
    page.Text({L"Table 2"}, 100, 330);
    OpenPage(page);
    EXPECT_EQ(Tables(), Box(95, 405, 405, 320));
}

TEST(TableCaptionMatcherTest, TheWeightIsTheDistanceToTheNearerEdge)
{
    TableLine caption;
    caption.box = QEVRect(100, 430, 142, 420);      // centre 425
    std::vector<TableLine*> captions{&caption};
    std::vector<QEVRect> tables{QEVRect(95, 405, 405, 335), QEVRect(95, 480.9, 405, 410), QEVRect(0, 1e300, 1, 0)};
    CTableCaptionMatcher matcher(&captions, &tables);
    EXPECT_EQ(matcher.GetWeight(0, 0), 20);
    EXPECT_EQ(matcher.GetWeight(0, 1), 15);          // the bottom, nearer than the top's 55.9
    EXPECT_EQ(matcher.GetWeight(0, 2), 425);         // the bottom; the top's 1e300 does not overflow
    EXPECT_EQ(matcher.GetWeight(1, 0), 0x7fffffff);  // filler row
    EXPECT_EQ(matcher.GetWeight(0, 3), 0x7fffffff);  // filler column
}

// ---------------------------------------------------------------------------
// Pages without text, results over several pages, failures
// ---------------------------------------------------------------------------

TEST_F(TableAnalyzerTest, RulingsWithoutAnyTextInTheDocumentGiveNoTable)
{
    CTablePage page(false);
    RuledTable(&page, false);
    OpenPage(page);
    EXPECT_EQ(Tables(), "none");
    EXPECT_EQ(m_mainFont->GetMainFont(), nullptr);
    // The frame is read (the type page is the page box) but not widened.
    ASSERT_EQ(m_analyzer->GetGridBoxes().size(), 1u);
    EXPECT_EQ(DescribeRect(m_analyzer->GetGridBoxes()[0]), DescribeRect(kFrame));
}

TEST_F(TableAnalyzerTest, TheResultsAreThoseOfThePageAnalysedLast)
{
    // Page 1 has a table; page 2 only the table's rulings and no character,
    // so it has no page main font: its frame is not widened by page 1's.
    CTablePage first;
    first.Body();
    RuledTable(&first);
    CTablePage second(false);
    RuledTable(&second, false);
    OpenPages({first.Page(), second.Page()});

    EXPECT_EQ(Tables(1), Box(95, 405, 405, 335));
    EXPECT_EQ(Tables(2), "none");
    EXPECT_EQ(Results(1), "none");
    ASSERT_EQ(m_analyzer->GetGridBoxes().size(), 1u);
    EXPECT_EQ(DescribeRect(m_analyzer->GetGridBoxes()[0]), DescribeRect(kFrame));
    EXPECT_EQ(Tables(1), Box(95, 405, 405, 335));
    m_analyzer->Clear();
    EXPECT_EQ(Results(1), "none");
    EXPECT_TRUE(m_analyzer->GetRulings().empty());
}

TEST_F(TableAnalyzerTest, APageOutsideTheDocumentFailsWithoutResults)
{
    CTablePage page;
    page.Body();
    RuledTable(&page);
    OpenPage(page);
    ASSERT_EQ(Tables(), Box(95, 405, 405, 335));
    for (int nPage : {0, 2}) {
        EXPECT_NE(m_analyzer->AnalyzePage(nPage), QEV_OK) << nPage;
        EXPECT_EQ(Results(nPage), "none") << nPage;
    }
    CQEVTableAnalyzer alone(nullptr, nullptr, Settings());
    EXPECT_EQ(alone.AnalyzePage(1), QEV_E_FAIL);
}

TEST_F(TableAnalyzerTest, OutOfMemoryLeavesNoResults)
{
    // Less body text than elsewhere, so that the many runs stay quick.
    CTablePage page;
    page.Text(std::vector<std::wstring>(3, std::wstring(20, L'a')), 72, 700);
    page.Text({L"Table 1"}, 100, 430);
    RuledTable(&page);
    OpenPage(page);
    const std::string strTables = Tables();
    ASSERT_EQ(strTables, Box(95, 430, 405, 335));

    // Every allocation fails in turn, until the call runs without a refusal.
    for (long n = 0;; ++n) {
        int nCode;
        bool bRefused;
        {
            CAllocFailureGuard guard(n);
            nCode = m_analyzer->AnalyzePage(1);
            bRefused = AllocationWasRefused();
        }
        if (!bRefused) {
            EXPECT_EQ(nCode, QEV_OK);
            EXPECT_EQ(Results(), strTables);
            EXPECT_GT(n, 100);
            break;
        }
        ASSERT_EQ(nCode, QEV_E_OUTOFMEMORY) << "failing after " << n << " allocations";
        ASSERT_EQ(Results(), "none") << n;
    }
}

}  // namespace
