/*
 * Checks which font the analyzer reports as the main one, overall, for Latin and non-Latin text,
 * and for a single page. Each test builds pages of glyphs in font 1 (Times) or font 2 (SimSun),
 * serves them from a fake source and reads the winner back by name. OpenPages has to run before an
 * analysis, as it opens the source and gives m_analyzer its page count. Tests that analyse more
 * than one set of pages use a local analyzer for the later ones, because one that has finished
 * does not read pages again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/layout/MainFontAnalyzer.h"
#include "store/PageStore.h"
#include "support/PreparedPage.h"
#include "support/StageScript.h"

namespace {

FakeFont Font(int nId, const wchar_t* szName)
{
    FakeFont font;
    font.id = nId;
    font.name = szName;
    return font;
}

// A page of text art in one font.
FakePage TextPage(const std::vector<std::wstring>& rows, int nFont = 1, double dSize = 10.0)
{
    // Both fonts are listed whatever nFont is, so AddText can later add glyphs of the other font
    // to the same page.
    FakePage page;
    page.fonts = {Font(1, L"Times"), Font(2, L"SimSun")};
    page.glyphs = GlyphsFromText(rows, 72, 700, 6.0, 12.0, dSize);
    for (FakeGlyph& g : page.glyphs)
        g.font = nFont;
    return page;
}

void AddText(FakePage* pPage, const std::wstring& text, int nFont, double dTop)
{
    std::vector<FakeGlyph> glyphs = GlyphsFromText({text}, 72, dTop);
    for (FakeGlyph& g : glyphs)
        g.font = nFont;
    Append(&pPage->glyphs, glyphs);
}

class MainFontTest : public CStoreTest {
protected:
    void OpenPages(std::vector<FakePage> pages, int nSampleSize = 20)
    {
        // The source is filled before Open gets its address, and the page count is then read from
        // that same source.
        m_source = CFakeSource(std::move(pages));
        Open(&m_source);
        m_analyzer.SetPageCount(m_source.GetPageCount());
        m_analyzer.SetSampleSize(nSampleSize);
    }
    // The name of a style's font ("" for none).
    static std::wstring FontName(const FontStyle* pStyle)
    {
        return pStyle ? pStyle->pFont->Name : L"";
    }

    CFakeSource m_source;
    CQEVMainFontAnalyzer m_analyzer;
};

TEST_F(MainFontTest, SamplesTheCentrePages)
{
    struct Case {
        // With 25 pages and a sample of 20, five are left over: two are skipped in front and three
        // behind, giving 3 to 22. With 21, the single spare page is dropped at the end. Shorter
        // documents are sampled whole.
        int nPages, nFirst, nLast;
    } cases[] = {{25, 3, 22}, {21, 1, 20}, {8, 1, 8}, {1, 1, 1}};
    for (const Case& c : cases) {
        OpenPages(std::vector<FakePage>(static_cast<size_t>(c.nPages)));
        CQEVMainFontAnalyzer analyzer;
        analyzer.SetPageCount(c.nPages);
        analyzer.SetSampleSize(20);
        ASSERT_EQ(analyzer.Analyze(nullptr), QEV_OK);
        const std::set<int>& pages = analyzer.GetSampledPages();
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(*pages.begin(), c.nFirst) << c.nPages << " pages";
        EXPECT_EQ(*pages.rbegin(), c.nLast) << c.nPages << " pages";
        // The set is ordered and holds no duplicates, so first, last and size together prove that
        // the run has no gaps.
        EXPECT_EQ(static_cast<int>(pages.size()), c.nLast - c.nFirst + 1);
        // No characters anywhere: no fonts, and still done.
        EXPECT_EQ(analyzer.GetMainFont(), nullptr);
        EXPECT_TRUE(analyzer.IsAnalysed());
    }
}

TEST_F(MainFontTest, SizesCountAsOneFontByTheirScaledKeys)
{
    // Three characters of font 1 at each of two sizes, five of font 2: font
    // 1 wins exactly when its two sizes are one font (times 10000,
    // truncated, they are equal).
    struct Case {
        // 12.00001 and 12.00009 both become 120000, so Times has six characters against five.
        // 12.00009 and 12.00011 lie closer together but become 120000 and 120001, so Times splits
        // into three and three and SimSun wins with five.
        double a, b;
        const wchar_t* szMain;
    } cases[] = {{12.00001, 12.00009, L"Times"}, {12.00009, 12.00011, L"SimSun"}, {12.0, 12.0, L"Times"}};
    for (const Case& c : cases) {
        FakePage page = TextPage({L"abc"}, 1, c.a);
        FakePage other = TextPage({L"def"}, 1, c.b);
        Append(&page.glyphs, other.glyphs);
        AddText(&page, L"ghijk", 2, 600);
        OpenPages({page});
        CQEVMainFontAnalyzer analyzer;
        analyzer.SetPageCount(1);
        ASSERT_EQ(analyzer.Analyze(nullptr), QEV_OK);
        EXPECT_EQ(FontName(analyzer.GetMainFont()), c.szMain) << c.a << " and " << c.b;
    }
}

TEST_F(MainFontTest, LatinAndNonLatinFontsAreCountedApart)
{
    // Latin text in font 1, more CJK text in font 2.
    FakePage page = TextPage({L"Latin text here"}, 1);
    // These are 14 ideographs against 13 Latin letters. The Latin row has 15 characters with its
    // two spaces, so SimSun wins only as long as the spaces do not count for Times.
    AddText(&page, L"\x4e2d\x6587\x6587\x5b57\x4e2d\x6587\x6587\x5b57\x4e2d\x6587\x6587\x5b57\x4e2d\x6587", 2, 600);
    OpenPages({page, page});
    ASSERT_EQ(m_analyzer.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(FontName(m_analyzer.GetMainFont()), L"SimSun");
    EXPECT_EQ(FontName(m_analyzer.GetMainLatinFont()), L"Times");
    EXPECT_EQ(FontName(m_analyzer.GetMainNonLatinFont()), L"SimSun");
}

TEST_F(MainFontTest, LatinTextOnlyHasNoNonLatinFont)
{
    OpenPages({TextPage({L"only Latin"})});
    ASSERT_EQ(m_analyzer.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(FontName(m_analyzer.GetMainLatinFont()), L"Times");
    EXPECT_EQ(m_analyzer.GetMainNonLatinFont(), nullptr);
    // A second run does no work.
    const int nCalls = m_source.GetObjectsCalls();
    EXPECT_EQ(m_analyzer.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(m_source.GetObjectsCalls(), nCalls);
}

TEST_F(MainFontTest, ATieGoesToTheFontMetFirst)
{
    // Four characters of each font: on one page, and over two pages.
    FakePage both = TextPage({L"abcd"}, 2);
    // Font 2 comes first in the glyph list here and font 1 comes first in the two-page case below.
    // The expected winners differ, so a tie broken by font id would fail one of them.
    AddText(&both, L"efgh", 1, 600);
    OpenPages({both});
    ASSERT_EQ(m_analyzer.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(FontName(m_analyzer.GetMainFont()), L"SimSun");

    OpenPages({TextPage({L"abcd"}, 1), TextPage({L"efgh"}, 2)});
    CQEVMainFontAnalyzer analyzer;
    analyzer.SetPageCount(2);
    ASSERT_EQ(analyzer.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(FontName(analyzer.GetMainFont()), L"Times");
}

TEST_F(MainFontTest, AFailingPageGivesOneAndALaterRunSucceeds)
{
    OpenPages({TextPage({L"abc"}), TextPage({L"def"}), TextPage({L"ghi"})});
    m_source.FailObjectsOnPage(2);
    EXPECT_EQ(m_analyzer.Analyze(nullptr), QEV_E_FAIL);
    EXPECT_FALSE(m_analyzer.IsAnalysed());
    EXPECT_EQ(m_analyzer.GetMainFont(), nullptr);
    // Pages count from 1, so 0 makes no page fail. The same analyzer then runs again and has to
    // sample all three pages.
    m_source.FailObjectsOnPage(0);
    ASSERT_EQ(m_analyzer.Analyze(nullptr), QEV_OK);
    EXPECT_EQ(FontName(m_analyzer.GetMainFont()), L"Times");
    EXPECT_EQ(m_analyzer.GetSampledPages().size(), 3u);
}

TEST_F(MainFontTest, APagesOwnMainFont)
{
    FakePage page = TextPage({L"ab"}, 1);
    AddText(&page, L"cdef", 2, 600);
    OpenPages({page, FakePage(), FakePage()});
    m_source.FailObjectsOnPage(3);
    const FontStyle* pFont = nullptr;
    ASSERT_EQ(m_analyzer.GetPageMainFont(1, &pFont), QEV_OK);
    EXPECT_EQ(FontName(pFont), L"SimSun");
    // pFont still points to the style from page 1, so the null below shows that an empty page
    // overwrites the output and does not merely leave it alone.
    ASSERT_EQ(m_analyzer.GetPageMainFont(2, &pFont), QEV_OK);
    EXPECT_EQ(pFont, nullptr);
    EXPECT_EQ(m_analyzer.GetPageMainFont(3, &pFont), QEV_E_FAIL);
    // Page 3 fails in the source, while page 4 lies past the three pages there are; both give the
    // same code.
    EXPECT_EQ(m_analyzer.GetPageMainFont(4, &pFont), QEV_E_FAIL);
    EXPECT_FALSE(m_analyzer.IsAnalysed());
}

TEST_F(MainFontTest, ProgressHasAStepPerSampledPage)
{
    OpenPages({TextPage({L"a"}), TextPage({L"b"}), TextPage({L"c"})});
    std::vector<std::string> log;
    CRecordingProgress progress(&log, 5);
    ASSERT_EQ(m_analyzer.Analyze(&progress), QEV_OK);
    // Three pages of the first pass, then the sub-steps left.
    EXPECT_EQ(JoinLog(log), "SubSteps(20) Step Step Step Step Step");
}

}  // namespace
