#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/layout/FigureAnalyzer.h"
#include "analysis/layout/FigureCaptions.h"
#include "analysis/layout/LineFont.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/text/ParaRule.h"
#include "base/StringUtil.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/AllocFailure.h"
#include "support/PageDump.h"
#include "support/PageFixture.h"

namespace {

// Pages of 600 x 800 with the type page {50, 750, 550, 50}. Body text is
// 12 pt (glyphs 6 wide, boxes 9.6 high), labels 8 pt (4 wide, 6.4 high).
const QEVRect kPageBox(0, 800, 600, 0);
const QEVRect kTypePage(50, 750, 550, 50);

CPageFixture NewPage()
{
    CPageFixture page(kPageBox);
    page.SetTypePageBox(kTypePage);
    // Running heads and feet in the body font, out of the way in the Deco:
    // they make 12 pt the main font and 396 the mean line length.
    for (int i = 0; i < 3; ++i) {
        page.TextLine(std::wstring(66, static_cast<wchar_t>(L'a' + i)), 60, 795 - 14 * i, FixturePlace::Deco, 6, 12, 12);
        page.TextLine(std::wstring(66, static_cast<wchar_t>(L'k' + i)), 60, 45 - 14 * i, FixturePlace::Deco, 6, 12, 12);
    }
    return page;
}

int Text(CPageFixture* pPage, const std::wstring& text, double dLeft, double dTop)
{
    return pPage->TextLine(text, dLeft, dTop, FixturePlace::Body, 6, 12, 12);
}

int Label(CPageFixture* pPage, const std::wstring& text, double dLeft, double dTop)
{
    return pPage->TextLine(text, dLeft, dTop, FixturePlace::Body, 4, 8, 8);
}

// A body line as long as the mean line.
int LongLine(CPageFixture* pPage, double dLeft, double dTop)
{
    return Text(pPage, std::wstring(66, L'x'), dLeft, dTop);
}

FakePath FilledPath(const QEVRect& box)
{
    return ThinPath(box);   // a filled rectangle, whatever its size
}

// The subtree below a node in a few letters: F figure, I image, P path
// line, N path curve, C caption, 'text' a text line.
std::string Describe(const CQEVPageModel* pModel, int nNode)
{
    std::string s;
    for (int h = pModel->GetFirstChild(nNode); h; h = pModel->GetNextSibling(h)) {
        if (!s.empty())
            s += ' ';
        const IQEVPageContent* pContent = pModel->GetContent(h);
        switch (pContent->GetType()) {
        case CONTENT_COMPIMAGE: s += "F(" + Describe(pModel, h) + ")"; break;
        case CONTENT_TEXTCAPTION: s += "C(" + Describe(pModel, h) + ")"; break;
        case CONTENT_IMAGE: s += "I"; break;
        case CONTENT_PATHLINE: s += "P"; break;
        case CONTENT_PATHNONLINE: s += "N"; break;
        case CONTENT_TEXTLINE: s += "'" + WStringToUtf8(pContent->GetText()) + "'"; break;
        default: s += "?" + std::to_string(pContent->GetType());
        }
    }
    return s;
}

// Every leaf of the page (glyph, image, path) sits under exactly one parent
// on the way down from the root.
::testing::AssertionResult EveryLeafOnce(const CQEVPageModel* pModel, size_t nLeaves)
{
    std::map<int, int> seen;
    std::vector<int> stack{pModel->GetRootHandle()};
    while (!stack.empty()) {
        const int h = stack.back();
        stack.pop_back();
        if (pModel->GetContent(h)->IsLeaf())
            ++seen[h];
        for (int c = pModel->GetFirstChild(h); c; c = pModel->GetNextSibling(c))
            stack.push_back(c);
    }
    for (const auto& entry : seen)
        if (entry.second != 1)
            return ::testing::AssertionFailure() << "leaf " << entry.first << " is reached " << entry.second << " times";
    if (seen.size() != nLeaves)
        return ::testing::AssertionFailure() << seen.size() << " leaves reached of " << nLeaves;
    return ::testing::AssertionSuccess();
}

class FigureAnalyzerTest : public CFixtureTest {
protected:
    // The caption rule reads the direction of the page the paragraphs
    // analysed last, process-wide: horizontal here, whatever ran before.
    void SetUp() override { g_nParaOrientation = 0; }

    // Opens the pages, finds the main font and analyses page 1.
    int Run(const std::vector<CPageFixture>& pages)
    {
        OpenFixture(pages);
        m_pages = pages;
        // The styles live in the font table of the store just opened.
        m_pMainFont.reset(new CQEVMainFontAnalyzer());
        m_pMainFont->SetPageCount(static_cast<int>(pages.size()));
        EXPECT_EQ(m_pMainFont->Analyze(nullptr), QEV_OK);
        m_analyzer.SetMainFontAnalyzer(m_pMainFont.get());
        return m_analyzer.AnalyzePage(1);
    }
    int Run(const CPageFixture& page) { return Run(std::vector<CPageFixture>{page}); }

    // What the Body of page 1 holds after the pass, with the check that no
    // leaf got lost or doubled.
    std::string Body()
    {
        CQEVPageModel* pModel = Model(1);
        if (!pModel)
            return "no page";
        const FakePage& source = m_pages.front().SourcePage();
        EXPECT_TRUE(EveryLeafOnce(pModel, source.glyphs.size() + source.images.size() + source.paths.size()));
        return Describe(pModel, m_handles[0].nBody);
    }

    std::unique_ptr<CQEVMainFontAnalyzer> m_pMainFont;
    CQEVFigureAnalyzer m_analyzer;
    std::vector<CPageFixture> m_pages;
};

// ---------------------------------------------------------------------------
// Which groups become figures
// ---------------------------------------------------------------------------

TEST_F(FigureAnalyzerTest, GroupsThatAreNoFigureGoBackToTheBody)
{
    // The mean line height is 9.6: the all-path limit 9.6, the thin limit
    // 6.72, the least area 368.64.
    struct Case {
        const char* szName;
        std::function<void(CPageFixture*)> build;
        const char* szBody;
    } cases[] = {
        {"an image", [](CPageFixture* p) { p->Image(QEVRect(100, 500, 200, 400)); }, "F(I)"},
        {"an image given upside down", [](CPageFixture* p) { p->Image(QEVRect(200, 400, 100, 500)); }, "F(I)"},
        {"one path curve", [](CPageFixture* p) { p->PathCurve(FilledPath(QEVRect(100, 500, 200, 400))); }, "N"},
        {"one path line", [](CPageFixture* p) { p->PathLine({ThinPath(QEVRect(100, 500, 300, 499.5))}); }, "P"},
        // Three 20 x 4 paths 3 apart: the group box takes the grown boxes,
        // 9 high, below the mean line height; as images they are a figure.
        {"a thin row of paths",
         [](CPageFixture* p) {
             for (double x : {100, 123, 146})
                 p->PathCurve(FilledPath(QEVRect(x, 404, x + 20, 400)));
         },
         "N N N"},
        {"a thin row of images",
         [](CPageFixture* p) {
             for (double x : {100, 123, 146})
                 p->Image(QEVRect(x, 404, x + 20, 400));
         },
         "F(I I I)"},
        {"an image 6 high", [](CPageFixture* p) { p->Image(QEVRect(100, 406, 300, 400)); }, "I"},
        {"an image of 300 square units", [](CPageFixture* p) { p->Image(QEVRect(100, 420, 115, 400)); }, "I"},
        {"an image of 400 square units", [](CPageFixture* p) { p->Image(QEVRect(100, 420, 120, 400)); }, "F(I)"},
        {"an image outside the type page", [](CPageFixture* p) { p->Image(QEVRect(560, 790, 590, 760)); }, "I"},
        {"an image half outside", [](CPageFixture* p) { p->Image(QEVRect(500, 400, 600, 300)); }, "I"},
        {"an image 85 % inside", [](CPageFixture* p) { p->Image(QEVRect(450, 400, 567.65, 300)); }, "F(I)"},
    };
    for (const Case& c : cases) {
        CPageFixture page = NewPage();
        c.build(&page);
        ASSERT_EQ(Run(page), QEV_OK) << c.szName;
        EXPECT_EQ(Body(), c.szBody) << c.szName;
        EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_FIGURE) << c.szName;
    }
}

TEST_F(FigureAnalyzerTest, TextBetweenImagesKeepsThemApart)
{
    CPageFixture close = NewPage();
    close.Image(QEVRect(100, 400, 200, 300));
    close.Image(QEVRect(202, 400, 302, 300));
    ASSERT_EQ(Run(close), QEV_OK);
    EXPECT_EQ(Body(), "F(I I)");

    // A body line across the gap: each image is a figure of its own, and
    // the line, which touches both, goes into neither.
    CPageFixture crossed = close;
    LongLine(&crossed, 60, 360);
    ASSERT_EQ(Run(crossed), QEV_OK);
    EXPECT_EQ(Body(), "'" + std::string(66, 'x') + "' F(I) F(I)");

    // Labels never block.
    CPageFixture labelled = close;
    Label(&labelled, std::wstring(30, L'y'), 150, 356);
    ASSERT_EQ(Run(labelled), QEV_OK);
    EXPECT_EQ(Body(), "F(I I '" + std::string(30, 'y') + "')");
}

TEST_F(FigureAnalyzerTest, WithoutAMainFontNoLineIsACaptionOrBlocks)
{
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 400, 200, 300));
    page.Image(QEVRect(202, 400, 302, 300));
    LongLine(&page, 60, 360);
    Text(&page, L"Figure 1", 100, 295);
    OpenFixture({page});
    m_pages = {page};
    CQEVFigureAnalyzer analyzer;        // no main-font analyzer
    ASSERT_EQ(analyzer.AnalyzePage(1), QEV_OK);
    EXPECT_EQ(Body(), "'Figure1' F(I I '" + std::string(66, 'x') + "')");
}

TEST_F(FigureAnalyzerTest, APageWithoutCandidatesOnlyGetsItsBit)
{
    CPageFixture page = NewPage();
    Text(&page, L"Figure 1 is missing", 100, 500);
    page.PathCurve(FilledPath(QEVRect(560, 790, 590, 760)), FixturePlace::Deco);
    OpenFixture({page});
    const std::string strBefore = DumpPage(Model(1), nullptr);
    CQEVFigureAnalyzer analyzer;
    ASSERT_EQ(analyzer.AnalyzePage(1), QEV_OK);
    CQEVPageModel* pModel = Model(1);
    EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_FIGURE);
    pModel->SetStatus(pModel->GetStatus() & ~PAGESTATUS_FIGURE);
    EXPECT_EQ(DumpPage(pModel, nullptr), strBefore);
}

TEST_F(FigureAnalyzerTest, APageWithoutBodyFailsUnchanged)
{
    CPageFixture page(kPageBox);
    page.SetTypePageBox(kTypePage);
    page.Image(QEVRect(100, 500, 200, 400), FixturePlace::Root);
    OpenFixture({page});
    const std::string strBefore = DumpPage(Model(1), nullptr);
    CQEVFigureAnalyzer analyzer;     // no decoration analyzer to split it
    EXPECT_EQ(analyzer.AnalyzePage(1), QEV_E_FAIL);
    EXPECT_EQ(DumpPage(Model(1), nullptr), strBefore);
    EXPECT_NE(analyzer.AnalyzePage(2), QEV_OK);     // no such page
}

// ---------------------------------------------------------------------------
// Captions
// ---------------------------------------------------------------------------

TEST_F(FigureAnalyzerTest, CaptionStarts)
{
    struct Case {
        const wchar_t* szText;
        double dSize;
        bool bCaption;
    } cases[] = {
        {L"Figure 3.2 Results", 12, true}, {L"Fig. 12", 12, true},   {L"Fig.12", 12, true},
        {L"\u56fe 1", 12, true},           {L"\u8868 2-1", 12, true}, {L"Table 4", 12, true},
        {L"Figure 5(a)", 8, true},         {L"Figures show", 12, false}, {L"See Figure 3", 12, false},
        {L"FIGURE 2", 12, false},          {L"Figure 1", 14, false},
    };
    for (const Case& c : cases) {
        CPageFixture page = NewPage();
        page.Image(QEVRect(100, 600, 400, 400));
        const double dWidth = c.dSize / 2;
        page.TextLine(c.szText, 100, 395, FixturePlace::Body, dWidth, c.dSize, c.dSize);
        ASSERT_EQ(Run(page), QEV_OK) << WStringToUtf8(c.szText);
        std::wstring text;
        for (const wchar_t* p = c.szText; *p; ++p)
            if (*p != L' ')
                text.push_back(*p);
        const std::string strLine = "'" + WStringToUtf8(text.c_str()) + "'";
        EXPECT_EQ(Body(), c.bCaption ? "F(I C(" + strLine + "))" : strLine + " F(I)") << WStringToUtf8(c.szText);
    }
}

TEST_F(FigureAnalyzerTest, LinesThatContinueACaptionJoinIt)
{
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 600, 400, 400));
    Text(&page, L"Figure 1. Results of the first", 100, 395);
    LongLine(&page, 60, 200);                   // far below: it continues nothing
    Text(&page, L"run, by year", 100, 383);     // below the caption, aligned at its start
    Text(&page, L"indented", 130, 371);         // starts too far in
    ASSERT_EQ(Run(page), QEV_OK);
    EXPECT_EQ(Body(), "'" + std::string(66, 'x') + "' 'indented' F(I C('Figure1.Resultsofthefirst' 'run,byyear'))");
    // The caption's text is its lines' texts with nothing between them.
    const CQEVPageModel* pModel = Model(1);
    const int nCaption = pModel->FindFirst(CONTENT_TEXTCAPTION);
    ASSERT_NE(nCaption, 0);
    EXPECT_EQ(WStringToUtf8(pModel->GetContent(nCaption)->GetText()), "Figure1.Resultsofthefirstrun,byyear");
}

TEST_F(FigureAnalyzerTest, EachCaptionGoesToTheNearerFigure)
{
    CPageFixture page = NewPage();
    Text(&page, L"Figure 2", 100, 295);
    page.Image(QEVRect(100, 600, 300, 500));
    Text(&page, L"Figure 1", 100, 495);
    page.Image(QEVRect(100, 400, 300, 300));
    ASSERT_EQ(Run(page), QEV_OK);
    // Aligned as they are, the figures stay apart: a caption lies between.
    EXPECT_EQ(Body(), "F(I C('Figure1')) F(I C('Figure2'))");
}

TEST_F(FigureAnalyzerTest, CaptionsNoFigureTakesAreDissolved)
{
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 600, 300, 500));
    Text(&page, L"Figure 2", 100, 300);
    Text(&page, L"Figure 1", 100, 495);
    Text(&page, L"Table 3", 100, 200);
    ASSERT_EQ(Run(page), QEV_OK);
    EXPECT_EQ(Body(), "'Figure2' 'Table3' F(I C('Figure1'))");
}

TEST_F(FigureAnalyzerTest, ABlockedCaptionGetsNoSecondChoice)
{
    // Caption 1 is nearest figure A, but a body line lies between them;
    // figure B is taken by its own caption, and caption 1 is dissolved.
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 650, 300, 550));
    LongLine(&page, 60, 545);
    Text(&page, L"Figure 1", 100, 530);
    page.Image(QEVRect(100, 350, 300, 250));
    Text(&page, L"Figure 2", 100, 245);
    ASSERT_EQ(Run(page), QEV_OK);
    EXPECT_EQ(Body(), "'" + std::string(66, 'x') + "' 'Figure1' F(I) F(I C('Figure2'))");
}

TEST_F(FigureAnalyzerTest, CaptionPairWeights)
{
    std::unique_ptr<IQEVPageContent> captionBox(CreateContentOfType(CONTENT_TEXTCAPTION));
    std::unique_ptr<IQEVPageContent> nearBox(CreateContentOfType(CONTENT_COMPIMAGE));
    std::unique_ptr<IQEVPageContent> farBox(CreateContentOfType(CONTENT_COMPIMAGE));
    captionBox->SetBox(QEVRect(0, 10, 10, 0));              // centre (5, 5)
    nearBox->SetBox(QEVRect(0, 30.5, 20, 20));              // centre (10, 25.25): 20.86 away
    farBox->SetBox(QEVRect(3e9, 10, 3e9 + 10, 0));
    const std::vector<PageObj> captions{{1, captionBox.get()}};
    const std::vector<PageObj> figures{{2, nearBox.get()}, {3, farBox.get()}};
    CFigureCaptionMatcher matcher(&captions, &figures);
    EXPECT_EQ(matcher.GetWeight(0, 0), 20);
    EXPECT_EQ(matcher.GetWeight(0, 1), 0x7fffffff);     // beyond the int range: saturated
    EXPECT_EQ(matcher.GetWeight(1, 0), 0x7fffffff);     // a filler row
    EXPECT_EQ(matcher.GetWeight(0, 2), 0x7fffffff);     // a filler column
    EXPECT_EQ(matcher.GetWeight(-1, 0), 0x7fffffff);
}

// ---------------------------------------------------------------------------
// Labels and merging
// ---------------------------------------------------------------------------

TEST_F(FigureAnalyzerTest, SmallLabelsAreAbsorbed)
{
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 500, 400, 300));
    Label(&page, L"2019", 120, 300);            // touches the box grown by 2.5 from below
    Label(&page, L"100", 86, 420);              // and from the left
    Label(&page, L"far", 404.6, 420);           // 2.1 too far to the right
    ASSERT_EQ(Run(page), QEV_OK);
    EXPECT_EQ(Body(), "'far' F(I '2019' '100')");
}

TEST_F(FigureAnalyzerTest, ALongBodyLineTouchingAFigureStaysOut)
{
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 500, 400, 300));
    LongLine(&page, 60, 513);                   // overlaps the grown box by 1.5
    Text(&page, L"short", 120, 310);            // short: never blocks
    ASSERT_EQ(Run(page), QEV_OK);
    EXPECT_EQ(Body(), "'" + std::string(66, 'x') + "' F(I 'short')");
}

TEST_F(FigureAnalyzerTest, AlignedFiguresMergeUnlessACaptionLiesBetween)
{
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 500, 200, 400));
    page.Image(QEVRect(300, 500, 400, 400));
    CPageFixture stacked = NewPage();
    stacked.Image(QEVRect(100, 600, 200, 500));
    stacked.Image(QEVRect(100.5, 450, 199.5, 350));     // centres 0 apart across, 150 along
    ASSERT_EQ(Run(page), QEV_OK);
    EXPECT_EQ(Body(), "F(I I)");
    ASSERT_EQ(Run(stacked), QEV_OK);
    EXPECT_EQ(Body(), "F(I I)");

    CPageFixture captioned = page;
    Text(&captioned, L"Figure 1", 210, 455);
    ASSERT_EQ(Run(captioned), QEV_OK);
    EXPECT_EQ(Body(), "F(I C('Figure1')) F(I)");
}

TEST_F(FigureAnalyzerTest, MergedFiguresKeepTheirCaptionsWhole)
{
    // Two figures that come to overlap only through a label they both
    // touch merge at the end, the first one's caption whole, its line
    // still inside it.
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 500, 200, 400));
    Text(&page, L"Figure 1", 100, 395);
    page.Image(QEVRect(230, 470, 330, 370));
    Label(&page, std::wstring(10, L'z'), 196, 440);    // touches both grown boxes
    ASSERT_EQ(Run(page), QEV_OK);
    EXPECT_EQ(Body(), "F(I C('Figure1') '" + std::string(10, 'z') + "' I)");
}

TEST_F(FigureAnalyzerTest, ASecondCallChangesNothing)
{
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 500, 400, 300));
    Label(&page, L"2019", 120, 300);
    Text(&page, L"Figure 1. Sales", 100, 290);
    page.PathLine({ThinPath(QEVRect(100, 250, 400, 249.5))});
    ASSERT_EQ(Run(page), QEV_OK);
    const std::string strAfter = DumpPage(Model(1), nullptr);
    EXPECT_EQ(m_analyzer.AnalyzePage(1), QEV_OK);
    EXPECT_EQ(DumpPage(Model(1), nullptr), strAfter);
}

TEST_F(FigureAnalyzerTest, OutOfMemoryLosesNothing)
{
    CPageFixture page = NewPage();
    page.Image(QEVRect(100, 600, 300, 500));
    Text(&page, L"Figure 1", 100, 495);
    Text(&page, L"Figure 2", 100, 200);
    page.Image(QEVRect(100, 400, 300, 300));
    page.Image(QEVRect(330, 400, 400, 300));
    Label(&page, L"2019", 120, 300);
    page.PathCurve(FilledPath(QEVRect(100, 290, 300, 250)));
    ASSERT_EQ(Run(page), QEV_OK);
    const std::string strDone = Body();

    for (long n = 0;; ++n) {
        OpenFixture({page});
        CQEVMainFontAnalyzer mainFont;
        mainFont.SetPageCount(1);
        ASSERT_EQ(mainFont.Analyze(nullptr), QEV_OK);
        const std::string strBefore = DumpPage(Model(1), nullptr);
        int nCode;
        bool bRefused;
        {
            CQEVFigureAnalyzer analyzer;
            analyzer.SetMainFontAnalyzer(&mainFont);
            CAllocFailureGuard guard(n);
            nCode = analyzer.AnalyzePage(1);
            bRefused = AllocationWasRefused();
        }
        CQEVPageModel* pModel = Model(1);
        const std::string strBody = Body();
        if (!bRefused) {
            EXPECT_EQ(nCode, QEV_OK);
            EXPECT_EQ(strBody, strDone);
            EXPECT_GT(n, 50);
            break;
        }
        ASSERT_EQ(nCode, QEV_E_OUTOFMEMORY) << "failing after " << n;
        // Untouched and unmarked, or marked with no caption left in the
        // Body.
        if (pModel->GetStatus() & PAGESTATUS_FIGURE) {
            for (int h = pModel->GetFirstChild(m_handles[0].nBody); h; h = pModel->GetNextSibling(h))
                EXPECT_NE(pModel->GetContent(h)->GetType(), CONTENT_TEXTCAPTION) << n << ": " << strBody;
        } else {
            EXPECT_EQ(DumpPage(pModel, nullptr), strBefore) << n;
        }
    }
}

// ---------------------------------------------------------------------------
// Line styles
// ---------------------------------------------------------------------------

class LineFontTest : public CFixtureTest {};

TEST_F(LineFontTest, MostUsedStyleTiesToTheLowestId)
{
    CPageFixture page;
    // The 9 pt style is made first, by the first line; the second line
    // meets 14 pt first and uses both twice.
    std::vector<FakeGlyph> first = GlyphsFromText({L"q"}, 72, 720);
    first[0].size = 9;
    std::vector<FakeGlyph> second = GlyphsFromText({L"abcde"}, 72, 700);
    const double sizes[] = {14, 14, 9, 9, 10};
    for (size_t i = 0; i < second.size(); ++i)
        second[i].size = sizes[i];
    const int nFirst = page.Line(first);
    const int nSecond = page.Line(second);
    const int nEmpty = page.Line({});
    OpenFixture({page});
    const CQEVPageModel* pModel = Model(1);
    ASSERT_NE(pModel, nullptr);
    ASSERT_NE(GetLineFont(pModel, m_handles[0].Element(nSecond)), nullptr);
    EXPECT_EQ(GetLineFont(pModel, m_handles[0].Element(nSecond))->dSize, 9);
    EXPECT_EQ(GetLineFont(pModel, m_handles[0].Element(nFirst))->dSize, 9);
    EXPECT_EQ(GetLineFont(pModel, m_handles[0].Element(nEmpty)), nullptr);
}

}  // namespace
