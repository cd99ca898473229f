/*
 * Checks how lines are gathered into typed paragraphs, from the single rule up to whole pages. The
 * first tests feed lines to a ParaBlock by hand and ask whether the next line continues it and
 * which fonts prevail in it. The page tests run the paragraph analyzer, with the main font and
 * list item analyzers it relies on, and compare an outline of the Body's children. The last one
 * repeats a run with allocations failing at successive points and checks that the Body loses no
 * line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/ReadingOrderAnalyzer.h"
#include "analysis/text/ListItemAnalyzer.h"
#include "analysis/text/NewParaAnalyzer.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/AllocFailure.h"
#include "support/PageFixture.h"

namespace {

// Turns a horizontal layout a quarter to the right: text that ran left to
// right runs top down, and lines that followed each other downwards follow
// each other leftwards, as on a vertical page.
std::vector<FakeGlyph> Vertical(std::vector<FakeGlyph> glyphs)
{
    for (FakeGlyph& g : glyphs) {
        const QEVRect r = g.box;
        // Maps x to the old y and y to 792 minus the old x. A box of left 72, top 712, right 78,
        // bottom 702 becomes left 702, top 720, right 712, bottom 714. A line further down had a
        // smaller y, so it now has a smaller x and lies to the left.
        g.box = QEVRect(r.bottom, 792 - r.left, r.top, 792 - r.right);
    }
    return glyphs;
}

// Resets the process-wide orientation the paragraph rules read.
class OrientationGuard {
public:
    // The destructor puts back 0, not the value found here, so guards must not be nested. Code
    // that runs after the scope sees the horizontal setting again, even if a fatal check leaves
    // the test early.
    explicit OrientationGuard(int nDirection) { g_nParaOrientation = nDirection; }
    ~OrientationGuard() { g_nParaOrientation = 0; }
};

class NewParaTest : public CFixtureTest {
protected:
    // The page number starts at 1 and the element number at 0, in the order the fixture added
    // them.
    PageObj Line(int nPage, int nElement)
    {
        const int h = m_handles[static_cast<size_t>(nPage - 1)].Element(nElement);
        return PageObj{h, Model(nPage)->GetContent(h)};
    }
    // The Body's children: for a paragraph its type and text, for anything
    // else its type code.
    std::vector<std::wstring> BodyOutline(int nPage = 1)
    {
        std::vector<std::wstring> outline;
        CQEVPageModel* pModel = Model(nPage);
        for (int h = pModel->GetFirstChild(m_handles[static_cast<size_t>(nPage - 1)].nBody); h;
             h = pModel->GetNextSibling(h)) {
            const IQEVPageContent* pContent = pModel->GetContent(h);
            // The type before the colon tells paragraphs apart: in the tests below 8 is a list
            // item, 4 a numbered heading, 7 a contents entry and 0 plain text.
            if (pContent->GetType() == CONTENT_PARA)
                outline.push_back(std::to_wstring(static_cast<const CQEVPagePara*>(pContent)->GetParaType()) + L":" +
                                  pContent->GetText());
            else
                outline.push_back(L"#" + std::to_wstring(pContent->GetType()));
        }
        return outline;
    }
    int Run(int nPage = 1)
    {
        CQEVMainFontAnalyzer mainFont;
        mainFont.SetPageCount(static_cast<int>(m_handles.size()));
        CQEVListItemAnalyzer listItems;
        // Declared after the analyzers it is given pointers to, so it is destroyed before them.
        CQEVNewParaAnalyzer paragraphs;
        paragraphs.SetAnalyzers(&mainFont, nullptr);
        paragraphs.SetListItemAnalyzer(&listItems);
        return paragraphs.AnalyzePage(nPage);
    }
};

// ---------------------------------------------------------------------------
// The paragraph rule
// ---------------------------------------------------------------------------

TEST_F(NewParaTest, ContinuesParagraph)
{
    // A block of two lines, 72 to 372 wide; the next line below (or beside)
    // it. The main font is size 10: overrun 30, short line 20, outdent 30,
    // indent 15, row gap 30.
    struct Case {
        // The limits traced: 56 glyphs from 72 end at 408, 36 past the block's 372 and over the 30
        // allowed. A second line ending at 342 is 30 short, over 20, so the paragraph is closed. A
        // left edge at 48 is 24 out and passes, 40 is 32 out and fails. An indent of 16 fails, yet
        // one of 30 passes when the line ends exactly at 372 (102 + 45 * 6).
        const char* szName;
        double dSecondRight;    // the block's second line ends here
        double dLeft, dTop;     // the next line
        int nColumns;           // its width in 6-unit glyphs
        bool bContinues;
    } cases[] = {
        {"aligned", 372, 72, 676, 40, true},
        {"indented a little", 372, 82, 676, 40, true},
        {"indented 1.5 s", 372, 88, 676, 30, false},
        {"indented, ends aligned", 372, 102, 676, 45, true},
        {"outdented", 372, 48, 676, 40, true},
        {"outdented 3 s", 372, 40, 676, 40, false},
        {"overruns the end", 372, 72, 676, 56, false},
        {"after a short line", 342, 72, 676, 40, false},
        {"too far below", 372, 72, 640, 40, false},
        {"a fragment on the last row", 342, 360, 700, 10, true},
        {"a fragment far along the row", 342, 410, 700, 10, false},
    };
    // The second round turns the same layouts by a quarter and expects the same answers, so the
    // rule must measure along and across the text rather than in x and y.
    for (int nVertical = 0; nVertical < 2; ++nVertical) {
        std::vector<CPageFixture> pages;
        for (const Case& c : cases) {
            auto glyphs = [&](int nColumns, double dLeft, double dTop) {
                std::vector<FakeGlyph> g = GlyphsFromText({std::wstring(static_cast<size_t>(nColumns), L'x')}, dLeft, dTop);
                return nVertical ? Vertical(g) : g;
            };
            CPageFixture page;
            page.Line(glyphs(50, 72, 712));
            // The right edge becomes a glyph count: (342 - 72) / 6 = 45, or 50 for the full width.
            page.Line(glyphs(static_cast<int>((c.dSecondRight - 72) / 6), 72, 700));
            page.Line(glyphs(c.nColumns, c.dLeft, c.dTop));
            pages.push_back(page);
        }
        OpenFixture(pages);
        OrientationGuard orientation(nVertical ? 2 : 0);
        // The pages share the fixture's default style, so the first character of page 1 supplies
        // the main font for each case.
        const FontStyle* pMain = static_cast<const CQEVPageChar*>(Model(1)->GetContent(m_handles[0].glyphs[0]))->GetFont();
        CQEVNewParaParams params;
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            const int nPage = static_cast<int>(i) + 1;
            ParaBlock block;
            // A block with no lines yet has nothing to break with, so it must accept its first
            // line.
            EXPECT_TRUE(ContinuesParagraph(Model(nPage), Line(nPage, 0), block, params, pMain));
            block.AddLine(Model(nPage), Line(nPage, 0));
            block.AddLine(Model(nPage), Line(nPage, 1));
            EXPECT_EQ(ContinuesParagraph(Model(nPage), Line(nPage, 2), block, params, pMain), cases[i].bContinues)
                << cases[i].szName << (nVertical ? " (vertical)" : "");
        }
    }
}

TEST_F(NewParaTest, BlockFontsCountStylesAndBreakTiesByTheirOrder)
{
    // Sizes 12 and 10 used equally: the style the font table made first
    // wins, whichever comes first on a line. Digits count as non-Latin.
    auto sized = [](const std::wstring& text, double dTop, const std::vector<double>& sizes) {
        std::vector<FakeGlyph> glyphs = GlyphsFromText({text}, 72, dTop);
        // One size per glyph, matched by index; the texts passed in have no spaces, so glyph and
        // character positions agree.
        for (size_t i = 0; i < glyphs.size(); ++i)
            glyphs[i].size = sizes[i];
        return glyphs;
    };
    CPageFixture page;
    page.Line(sized(L"ab", 700, {12, 10}));
    page.Line(sized(L"cd", 688, {10, 12}));
    page.Line(sized(L"1x2", 676, {10, 12, 10}));
    OpenFixture({page});
    const CQEVPageModel* pModel = Model(1);
    ParaBlock block;
    for (int i = 0; i < 3; ++i) {
        block.AddLine(pModel, Line(1, i));
        // Grown line by line, the counts agree with a count from scratch.
        EXPECT_EQ(block.pLatinFont, GetBlockFont(pModel, block.lines, CQEVStyleCount::COUNT_LATIN));
        // Until the third line there are no digits, and the two ways of counting must still agree
        // on the result for a block without non-Latin characters.
        EXPECT_EQ(block.pChineseFont, GetBlockFont(pModel, block.lines, CQEVStyleCount::COUNT_NONLATIN));
    }
    ASSERT_NE(block.pLatinFont, nullptr);
    // Latin characters of size 12 are a, d and x, against b and c of size 10. Both digits have
    // size 10, which decides the non-Latin font.
    EXPECT_EQ(block.pLatinFont->dSize, 12);
    EXPECT_EQ(block.pChineseFont->dSize, 10);
    // In "cd" each size occurs once and 10 comes first, yet 12 wins: the very first glyph of the
    // page had put it into the font table earlier.
    EXPECT_EQ(GetBlockFont(pModel, {Line(1, 1)}, CQEVStyleCount::COUNT_ALL)->dSize, 12);
    EXPECT_EQ(block.text, L"abcd1x2");
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

TEST_F(NewParaTest, LinesBecomeTypedParagraphs)
{
    CPageFixture page;
    page.SetTypePageBox(QEVRect(72, 720, 540, 72));
    page.TextLine(L"1.2 Results", 72, 712);
    // The four spaces move the start to 72 + 4 * 6 = 96. The next line at 72 is then 24 to the
    // left, within the outdent limit of 30, so both lines form one paragraph.
    page.TextLine(L"    The first paragraph starts indented and", 72, 688);
    page.TextLine(L"ends on a short line.", 72, 676);
    page.TextLine(L"1. an item", 72, 652);
    page.TextLine(L"Another block", 72, 628);
    OpenFixture({page});
    ASSERT_EQ(Run(), QEV_OK);
    // The item leads although it stands below the heading on the page: the list item step puts its
    // paragraph into the Body before the remaining lines are turned into paragraphs.
    EXPECT_EQ(BodyOutline(), (std::vector<std::wstring>{L"8:1.anitem", L"4:1.2Results",
                                                         L"0:Thefirstparagraphstartsindentedandendsonashortline.",
                                                         L"0:Anotherblock"}));
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_PARAGRAPH);
    // Done once.
    ASSERT_EQ(Run(), QEV_OK);
    // A second pass over the finished page must neither add paragraphs nor wrap the existing ones
    // again.
    EXPECT_EQ(BodyOutline().size(), 4u);
}

TEST_F(NewParaTest, TwoColumnsReadColumnByColumn)
{
    CPageFixture page;
    page.SetTypePageBox(QEVRect(72, 720, 540, 72));
    page.TextLine(L"1.1 Introduction", 72, 712);
    page.TextLine(L"Left column text that runs", 72, 688);
    page.TextLine(L"over two lines.", 72, 676);
    // The right column starts again at the top, level with the left heading, so height alone
    // cannot give the reading order.
    page.TextLine(L"1.2 Method", 330, 712);
    page.TextLine(L"Right column text that runs", 330, 688);
    page.TextLine(L"over two lines.", 330, 676);
    OpenFixture({page});
    ASSERT_EQ(Run(), QEV_OK);
    // Ordering comes after the paragraphs are made, so whole paragraphs are put in sequence, not
    // single lines.
    CQEVReadingOrderAnalyzer order;
    ASSERT_EQ(order.AnalyzePage(1), QEV_OK);
    // A block that closes a paragraph after a heading is a whole one.
    EXPECT_EQ(BodyOutline(), (std::vector<std::wstring>{L"4:1.1Introduction", L"0:Leftcolumntextthatrunsovertwolines.",
                                                         L"4:1.2Method", L"0:Rightcolumntextthatrunsovertwolines."}));
}

TEST_F(NewParaTest, ContentsEntriesBecomeParagraphsInPlace)
{
    CPageFixture page;
    page.TextLine(L"Contents", 72, 712);
    page.Group(CONTENT_TOCENTRY, {page.TextLine(L"Introduction 1", 72, 688)});
    page.Group(CONTENT_TOCENTRY, {page.Image(QEVRect(72, 670, 80, 660))});  // no characters
    page.Group(CONTENT_TOCENTRY, {page.TextLine(L"Method 5", 72, 652)});
    page.Image(QEVRect(100, 300, 200, 200));
    OpenFixture({page});
    // The page type is set on the opened model, and before the run, because the contents handling
    // under test is meant for this type of page.
    Model(1)->SetPageType(2);
    ASSERT_EQ(Run(), QEV_OK);
    // The entries keep their place ahead of the image, the one without characters leaves nothing
    // behind, and the free line "Contents" becomes a paragraph at the end.
    EXPECT_EQ(BodyOutline(), (std::vector<std::wstring>{L"7:Introduction1", L"7:Method5", L"#2", L"0:Contents"}));
}

TEST_F(NewParaTest, ABodyWithoutItsOwnLinesGetsNoParagraphs)
{
    CPageFixture page;
    page.Group(CONTENT_TEXTCAPTION, {page.TextLine(L"Figure 1", 72, 700)});
    page.Image(QEVRect(100, 300, 200, 200));
    OpenFixture({page});
    ASSERT_EQ(Run(), QEV_OK);
    // The caption's line belongs to its group, not directly to the Body, so there is nothing to
    // gather. The run still succeeds, but the paragraph bit stays clear.
    EXPECT_EQ(BodyOutline(), (std::vector<std::wstring>{L"#2048", L"#2"}));
    EXPECT_FALSE(Model(1)->GetStatus() & PAGESTATUS_PARAGRAPH);
}

TEST_F(NewParaTest, OutOfMemoryKeepsEveryLineInTheBodyOnce)
{
    CPageFixture page;
    page.SetTypePageBox(QEVRect(72, 720, 540, 72));
    std::vector<int> lines;
    for (int i = 0; i < 8; ++i)
        lines.push_back(page.TextLine(i % 3 ? L"a line of text in the block" : L"1. item", 72, 712 - 12 * i));
    page.Group(CONTENT_TOCENTRY, {page.TextLine(L"Entry 3", 72, 500)});
    std::vector<CPageFixture> pages(1, page);

    // Every allocation fails in turn, until a run sees no refusal.
    for (long n = 0;; ++n) {
        // A refused run may leave the model half changed, so each round opens the page afresh and
        // has to set its type again.
        OpenFixture(pages);
        Model(1)->SetPageType(2);
        int nCode;
        bool bRefused;
        {
            // The guard covers just the run and the question whether it was refused. It must be
            // gone before the checks below, which may allocate memory themselves.
            CAllocFailureGuard guard(n);
            nCode = Run();
            bRefused = AllocationWasRefused();
        }
        const CQEVPageModel* pModel = Model(1);
        for (int nLine : lines) {
            bool bInBody = false;
            // Climbs from the line to the root, so a line counts whether it is still free or
            // already inside a paragraph, as long as the Body is above it.
            for (int p = pModel->GetParent(m_handles[0].Element(nLine)); p; p = pModel->GetParent(p))
                bInBody = bInBody || p == m_handles[0].nBody;
            EXPECT_TRUE(bInBody) << "line " << nLine << " after " << n << " allocations";
        }
        // No refusal means that n has passed the number of allocations a full run makes, so this
        // round must succeed and ends the loop.
        if (!bRefused) {
            EXPECT_EQ(nCode, QEV_OK);
            break;
        }
        // Success is allowed despite a refusal, since a step may get by without the memory. Any
        // other code stops the test here instead of being reported again for each further n.
        ASSERT_TRUE(nCode == QEV_OK || nCode == QEV_E_OUTOFMEMORY) << nCode;
    }
}

}  // namespace
