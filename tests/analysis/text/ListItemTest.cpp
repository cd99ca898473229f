/*
 * Checks how list items are recognised, first on bare strings, then on whole pages. The page tests
 * build a fixture, run the analyzer and read the outcome back from the page model: an item becomes
 * a paragraph under the Body with a level, while other lines stay direct children of the Body. A
 * status bit on the page records that the work is done, so a repeated run must change nothing.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "analysis/text/ListItemAnalyzer.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PageFixture.h"

namespace {

TEST(ListItemTest, LabelsAndShapes)
{
    // In a shape the numeral shrinks to one sign for its kind and the marks around it stay: # for
    // digits, % for lower-case letters or numerals, & for upper-case ones, @ for the Chinese
    // numeral, = for the circled one. So "[12] x" gives "[#]", and a fullwidth digit gives # too.
    // A bullet is its own shape.
    struct Case {
        const wchar_t* szText;
        bool bItem;
        const wchar_t* szShape;
    } cases[] = {
        {L"1.5 kg", false, L""},
        {L"ab) x", false, L""},                 // a word, not a numeral
        {L"iv. x", true, L"%."},
        {L"IV) x", true, L"&)"},
        {L"1a. x", false, L""},                 // two marks in a row
        {L"[12] x", true, L"[#]"},
        {L"\u2022 x", true, L"\u2022"},
        {L"\uFF08\u4E00\uFF09x", true, L"\uFF08@\uFF09"},
        {L"\uFF11\uFF0E x", true, L"#\uFF0E"},
        {L"\u2461 x", true, L"="},
        {L"(b) x", true, L"(%)"},
        {L"Item", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring strLabel, strShape;
        // The message narrows the text character by character, which is readable for the ASCII
        // cases; it serves failure output and takes no part in the check.
        EXPECT_EQ(CQEVListItemAnalyzer::IsListItemLine(c.szText, &strLabel, &strShape), c.bItem)
            << std::string(c.szText, c.szText + std::wcslen(c.szText));
        if (c.bItem) {
            EXPECT_EQ(strShape, c.szShape);
        }
    }
}

using ItemList = std::vector<std::pair<std::wstring, int>>;

class ListItemPageTest : public CFixtureTest {
protected:
    // The Body's children that are paragraphs of ParaType 8: their first
    // line's text and their level.
    ItemList Items(int nPage = 1)
    {
        ItemList items;
        CQEVPageModel* pModel = Model(nPage);
        // Page numbers start at 1, the fixture's handles at 0. A handle of 0 ends the chain of
        // siblings.
        for (int h = pModel->GetFirstChild(m_handles[nPage - 1].nBody); h; h = pModel->GetNextSibling(h)) {
            const IQEVPageContent* pContent = pModel->GetContent(h);
            if (pContent->GetType() != CONTENT_PARA)
                continue;
            const CQEVPagePara* pPara = static_cast<const CQEVPagePara*>(pContent);
            // In these tests nothing but the list item step makes paragraphs, so another type here
            // is a failure, not something to skip.
            EXPECT_EQ(pPara->GetParaType(), 8);
            items.emplace_back(pContent->GetText(), pPara->GetIndentLevel());
        }
        return items;
    }
    int Run(int nPage = 1)
    {
        // A new analyzer for each run: whatever a second run knows of the first must come from the
        // page model.
        CQEVListItemAnalyzer analyzer;
        return analyzer.AnalyzePage(nPage);
    }
};

TEST_F(ListItemPageTest, ALabelAloneTakesTheLineBesideIt)
{
    // "3." alone, its text 5 units to its right; "4." alone with text 45
    // units away (beyond 4 sizes of 10).
    CPageFixture near, far;
    // Glyphs advance by 6 units, so a two-character label at 72 ends at 84. The text at 89 is then
    // 5 units away, and on the other page the text at 129 is 45 away, past the limit of 40.
    near.TextLine(L"3.", 72, 700);
    near.TextLine(L"Near text", 89, 700);
    far.TextLine(L"4.", 72, 700);
    far.TextLine(L"Far text", 129, 700);
    OpenFixture({near, far});
    ASSERT_EQ(Run(1), QEV_OK);
    EXPECT_EQ(Items(1), (ItemList{{L"3.Neartext", 1}}));
    ASSERT_EQ(Run(2), QEV_OK);
    EXPECT_EQ(Items(2), ItemList{});
    // The dropped label stays in the Body with the other line.
    EXPECT_EQ(Model(2)->GetFirstChild(m_handles[1].nBody), m_handles[1].Element(0));
    EXPECT_TRUE(Model(2)->GetStatus() & PAGESTATUS_LISTITEM);
}

TEST_F(ListItemPageTest, ContinuationLines)
{
    // One item over each case; the item's text starts at x = 90.
    struct Case {
        // The colon and overrun cases turn on where lines end. "1. as follows:" is 14 characters
        // and ends at 72 + 84 = 156, as does the line below it, 90 + 66, so they stay apart; with
        // ends at 282 and 108 the lines join. In the overrun case the item ends at 108 and the
        // next line at 300.
        const char* szName;
        const wchar_t* szFirst;     // the item's line
        const wchar_t* szNext;      // the line below it
        double dNextLeft;
        int nNextFont;
        bool bJoins;
    } cases[] = {
        {"aligned", L"1. abc def", L"ghi jkl", 90, 1, true},
        {"at the margin", L"1. abc def", L"ghi jkl", 72 - 20, 1, true},
        {"indented", L"1. abc def", L"ghi jkl", 120, 1, false},
        {"another font", L"1. abc def", L"ghi jkl", 90, 2, false},
        {"after a colon", L"1. as follows:", L"ghi jkl mno", 90, 1, false},
        {"colon, ends apart", L"1. the parts are these, as follows:", L"ghi", 90, 1, true},
        {"overrun", L"1. abc", L"ghi jkl mno pqr stu vwx yza bcd efg", 90, 1, false},
    };
    std::vector<CPageFixture> pages;
    for (const Case& c : cases) {
        CPageFixture page;
        page.SetFonts({FakeFont{1, L"Times", L"Times-Roman"}, FakeFont{2, L"Helvetica", L"Helvetica"}});
        page.TextLine(c.szFirst, 72, 700);
        // Built from glyphs rather than with TextLine, so that the font can be changed before the
        // line is added.
        std::vector<FakeGlyph> next = GlyphsFromText({c.szNext}, c.dNextLeft, 688);
        for (FakeGlyph& g : next)
            g.font = c.nNextFont;
        page.Line(next);
        pages.push_back(page);
    }
    OpenFixture(pages);
    for (size_t i = 0; i < pages.size(); ++i) {
        const int nPage = static_cast<int>(i) + 1;
        ASSERT_EQ(Run(nPage), QEV_OK);
        ASSERT_EQ(Items(nPage).size(), 1u) << cases[i].szName;
        // The item's paragraph holds both lines, or the next line is free.
        const CQEVPageModel* pModel = Model(nPage);
        // A free line hangs directly under the Body; a joined one has the item's paragraph, or
        // something inside it, as its parent.
        const int nSecond = m_handles[i].Element(1);
        EXPECT_EQ(pModel->GetParent(nSecond) != m_handles[i].nBody, cases[i].bJoins) << cases[i].szName;
    }
}

TEST_F(ListItemPageTest, NestedListsGetLevels)
{
    CPageFixture page;
    page.TextLine(L"Some text before the list", 72, 724);
    page.TextLine(L"a. first", 72, 700);
    page.TextLine(L"(1) one", 90, 688);
    page.TextLine(L"(2) two", 90, 676);
    page.TextLine(L"b. second", 72, 664);
    page.TextLine(L"Some text after the list", 72, 640);
    OpenFixture({page});
    ASSERT_EQ(Run(), QEV_OK);
    // The free lines stay first; the items follow, list by list.
    CQEVPageModel* pModel = Model(1);
    const int nBody = m_handles[0].nBody;
    EXPECT_EQ(pModel->GetFirstChild(nBody), m_handles[0].Element(0));
    EXPECT_EQ(pModel->GetNextSibling(pModel->GetFirstChild(nBody)), m_handles[0].Element(5));
    // The inner items stand between a. and b. on the page but follow both here, since the outer
    // list is put into the Body as a whole first.
    EXPECT_EQ(Items(), (ItemList{{L"a.first", 1}, {L"b.second", 1}, {L"(1)one", 2}, {L"(2)two", 2}}));
}

TEST_F(ListItemPageTest, APageIsAnalysedOnce)
{
    CPageFixture page;
    page.TextLine(L"1. item", 72, 700);
    // Copied before the status is set, so the two pages differ in nothing but their status bits.
    CPageFixture withBit = page;
    withBit.SetStatus(PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE | PAGESTATUS_DECORATION |
                      PAGESTATUS_LISTITEM);
    CPageFixture unsplit;
    unsplit.TextLine(L"1. item", 72, 700, FixturePlace::Root);
    OpenFixture({page, withBit, unsplit});
    ASSERT_EQ(Run(1), QEV_OK);
    // If this second run did the work again, the item could be wrapped or listed twice; the check
    // below expects it once.
    ASSERT_EQ(Run(1), QEV_OK);
    EXPECT_EQ(Items(1), (ItemList{{L"1.item", 1}}));
    ASSERT_EQ(Run(2), QEV_OK);
    EXPECT_EQ(Items(2), ItemList{});
    // Without a decoration analyzer nothing makes the Body.
    EXPECT_EQ(Run(3), QEV_E_FAIL);
}

}  // namespace
