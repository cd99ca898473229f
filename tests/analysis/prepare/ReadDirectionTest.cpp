// The read-direction measure: how evenly character boxes cover each axis.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/prepare/ReadDirectionAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PreparedPage.h"

namespace {

// A block of text lines whose glyphs touch along the line.
std::vector<FakeGlyph> TextBlock()
{
    return GlyphsFromText({L"xxxxxxxxxxxxxxxx", L"xxxxxxxxxxxxxxxx", L"xxxxxxxxxxxxxxxx", L"xxxxxxxxxxxxxxxx",
                           L"xxxxxxxxxxxxxxxx"},
                          72, 700);
}

// Single 6 x 6 glyphs on a square grid with equal gaps both ways.
std::vector<FakeGlyph> EvenGrid()
{
    std::vector<FakeGlyph> glyphs;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            FakeGlyph g;
            g.box = QEVRect(100 + 12 * i, 506 + 12 * j, 106 + 12 * i, 500 + 12 * j);
            glyphs.push_back(g);
        }
    return glyphs;
}

class ReadDirectionTest : public CStoreTest {
protected:
    // Opens a one-page document with these glyphs and lets the analyzer
    // decide; the page's direction.
    int Decide(const std::vector<FakeGlyph>& glyphs, CQEVReadDirectionAnalyzer* pAnalyzer)
    {
        FakePage page;
        page.glyphs = glyphs;
        m_source = CFakeSource({page});
        Open(&m_source);
        CQEVProxyPage* pPage = nullptr;
        EXPECT_EQ(m_pStore->GetPage(1, &pPage), QEV_OK);
        EXPECT_EQ(pAnalyzer->AnalyzePage(pPage), QEV_OK);
        EXPECT_TRUE(pPage->HasStatus(PAGESTATUS_READDIRECTION));
        return pPage->GetReadDirection();
    }

    CFakeSource m_source;
};

}  // namespace

TEST_F(ReadDirectionTest, LinesAcrossTheAxisThatVaries)
{
    CQEVReadDirectionAnalyzer analyzer;
    EXPECT_EQ(Decide(TextBlock(), &analyzer), 0);
    EXPECT_LE(2 * analyzer.GetVariance(0), analyzer.GetVariance(1));
    EXPECT_EQ(Decide(Transposed(TextBlock()), &analyzer), 2);
    EXPECT_LE(2 * analyzer.GetVariance(1), analyzer.GetVariance(0));
}

TEST_F(ReadDirectionTest, UndecidedPageTakesTheDefault)
{
    CQEVReadDirectionAnalyzer analyzer;
    EXPECT_EQ(Decide(EvenGrid(), &analyzer), 0);
    EXPECT_GT(analyzer.GetVariance(0), 0.0);
    EXPECT_DOUBLE_EQ(analyzer.GetVariance(0), analyzer.GetVariance(1));

    analyzer.SetDefault(3, false);
    EXPECT_EQ(Decide(EvenGrid(), &analyzer), 3);
    EXPECT_EQ(Decide(TextBlock(), &analyzer), 0);  // measured, and decided
    EXPECT_EQ(Decide(Transposed(TextBlock()), &analyzer), 2);
}

TEST_F(ReadDirectionTest, ForcedDefaultSkipsTheMeasure)
{
    CQEVReadDirectionAnalyzer analyzer;
    analyzer.SetDefault(3, true);
    EXPECT_EQ(Decide(TextBlock(), &analyzer), 3);
    EXPECT_TRUE(analyzer.GetCharBoxes().empty());
    EXPECT_EQ(Decide(Transposed(TextBlock()), &analyzer), 3);
}

TEST_F(ReadDirectionTest, PunctuationIsNotCounted)
{
    std::vector<FakeGlyph> marks = GlyphsFromText({L",.?!)\"", L"\xFF0C\x3002\xFF1F\xFF01\xFF09\x201D"}, 72, 700);
    CQEVReadDirectionAnalyzer analyzer;
    analyzer.SetDefault(2, false);
    EXPECT_EQ(Decide(marks, &analyzer), 0);  // no boxes: 2 x 0 <= 0
    EXPECT_TRUE(analyzer.GetCharBoxes().empty());

    // The same marks in a vertical column change nothing; a letter counts.
    std::vector<FakeGlyph> column = Transposed(TextBlock());
    std::vector<FakeGlyph> withMarks = column;
    for (const FakeGlyph& g : GlyphsFromText({L",,,,,,,,,,,,,,,,,,,,,,,,"}, 72, 300))
        withMarks.push_back(g);
    EXPECT_EQ(Decide(withMarks, &analyzer), 2);
    EXPECT_EQ(analyzer.GetCharBoxes().size(), column.size());
}

TEST_F(ReadDirectionTest, AllLengthInOneSegmentFallsToTheDefault)
{
    // Two identical boxes: one segment of non-zero length on each axis, so
    // the corrected variance is undefined.
    FakeGlyph g;
    g.box = QEVRect(10, 20, 16, 10);
    CQEVReadDirectionAnalyzer analyzer;
    analyzer.SetDefault(2, false);
    EXPECT_EQ(Decide({g, g}, &analyzer), 2);
    EXPECT_TRUE(std::isnan(analyzer.GetVariance(0)));
}

TEST_F(ReadDirectionTest, TouchingBoxesGiveAZeroLengthSegment)
{
    FakeGlyph a, b;
    a.box = QEVRect(0, 10, 10, 0);
    b.box = QEVRect(10, 10, 20, 0);
    CQEVReadDirectionAnalyzer analyzer;
    Decide({a, b}, &analyzer);
    const auto& x = analyzer.GetProfile(0);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_DOUBLE_EQ(x[1].dFrom, 10.0);
    EXPECT_DOUBLE_EQ(x[1].dTo, 10.0);
    EXPECT_DOUBLE_EQ(x[1].dDepth, 0.0);     // the end comes before the begin
    EXPECT_DOUBLE_EQ(x[0].dDepth, 1.0);
}

TEST_F(ReadDirectionTest, DecidedPageIsLeftAlone)
{
    FakePage page;
    page.glyphs = TextBlock();
    CFakeSource source({page});
    Open(&source);
    CQEVPageModel* pModel = Model(1);
    pModel->SetReadDirection(2);
    pModel->AddStatus(PAGESTATUS_READDIRECTION);
    CQEVProxyPage* pPage = nullptr;
    m_pStore->GetPage(1, &pPage);
    CQEVReadDirectionAnalyzer analyzer;
    EXPECT_EQ(analyzer.AnalyzePage(pPage), QEV_OK);
    EXPECT_EQ(pModel->GetReadDirection(), 2);
    EXPECT_EQ(pModel->GetStatus(), static_cast<uint32_t>(PAGESTATUS_READDIRECTION));
}

TEST_F(ReadDirectionTest, NullAndUnloadablePages)
{
    CQEVReadDirectionAnalyzer analyzer;
    EXPECT_EQ(analyzer.AnalyzePage(nullptr), QEV_E_INVALIDARG);
    FakePage page;
    page.glyphs = TextBlock();
    CFakeSource source({page});
    source.FailObjectsOnPage(1);
    Open(&source);
    CQEVProxyPage* pPage = nullptr;
    m_pStore->GetPage(1, &pPage);
    EXPECT_EQ(analyzer.AnalyzePage(pPage), QEV_E_SOURCE);
    EXPECT_EQ(m_pStore->PrepareReadDirection(1), QEV_E_SOURCE);
}
