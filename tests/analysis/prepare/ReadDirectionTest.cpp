// The read direction: the neighbour vote, and the coverage profiles where
// the vote leaves a page open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "analysis/prepare/ReadDirectionAnalyzer.h"
#include "core/Core.h"
#include "core/Strategy.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/NodeLines.h"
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

// A row of n letters, each different from its neighbours.
std::wstring Letters(int n, int nFirst)
{
    std::wstring s;
    for (int k = 0; k < n; ++k)
        s.push_back(static_cast<wchar_t>(L'a' + (nFirst + k) % 26));
    return s;
}

// The rows of a page of monospaced text (6 units a character, 12 a line)
// and where they start: the texts its lines must have.
struct TextRows {
    std::vector<FakeGlyph> glyphs;
    std::vector<std::wstring> rows;
    void Add(const std::vector<std::wstring>& block, double dLeft, double dTop)
    {
        Append(&glyphs, GlyphsFromText(block, dLeft, dTop));
        rows.insert(rows.end(), block.begin(), block.end());
    }
};

// A book index: two full-width rows on top, then two columns of 40
// left-aligned entries of 3 to 12 characters, the right column's rows half
// a line lower than the left's.
TextRows IndexPage()
{
    TextRows page;
    page.Add({Letters(75, 0), Letters(75, 5)}, 72, 770);
    std::vector<std::wstring> left, right;
    for (int k = 0; k < 40; ++k) {
        left.push_back(Letters(3 + (7 * k) % 10, k));
        right.push_back(Letters(3 + (3 * k + 5) % 10, k + 11));
    }
    page.Add(left, 72, 730);
    page.Add(right, 312, 724);
    return page;
}

// A code listing: a full-width running head and a two-line caption above
// 40 short lines of ragged length.
TextRows CodePage()
{
    TextRows page;
    page.Add({Letters(75, 3)}, 72, 770);
    page.Add({Letters(75, 7), Letters(31, 2)}, 72, 740);
    std::vector<std::wstring> code;
    for (int k = 0; k < 40; ++k)
        code.push_back(Letters(2 + (13 * k) % 23, k));
    page.Add(code, 96, 700);
    return page;
}

// A vertical Japanese page: 20 columns of 9.2-unit squares at a 16-unit
// pitch, right to left, 6 to 22 characters long; beside every other
// character a pair of half-size ruby; a page number 600 units below the
// columns' top.
struct VerticalPage {
    std::vector<FakeGlyph> glyphs;
    std::vector<std::wstring> columns;
};

VerticalPage JapanesePage()
{
    const double dSquare = 9.2, dPitch = 16.0, dTop = 720.0, dRight = 560.0;
    VerticalPage page;
    auto square = [&](double dLeft, double dTopEdge, double dSide, wchar_t wc) {
        FakeGlyph g;
        g.code = wc;
        g.box = QEVRect(dLeft, dTopEdge, dLeft + dSide, dTopEdge - dSide);
        g.size = g.size2 = dSide;
        g.baseLine = dLeft + 0.5 * dSide;
        page.glyphs.push_back(g);
    };
    for (int c = 0; c < 20; ++c) {
        const double dColumnRight = dRight - dPitch * c;
        const int nLength = 6 + (7 * c) % 17;
        std::wstring text;
        for (int k = 0; k < nLength; ++k) {
            const wchar_t wc = static_cast<wchar_t>(0x4E00 + 37 * c + k);
            square(dColumnRight - dSquare, dTop - dSquare * k, dSquare, wc);
            text.push_back(wc);
            if (k % 2 == 0) {
                square(dColumnRight + 0.6, dTop - dSquare * k, dSquare / 2, 0x3042);
                square(dColumnRight + 0.6, dTop - dSquare * k - dSquare / 2, dSquare / 2, 0x3044);
            }
        }
        page.columns.push_back(text);
    }
    for (const FakeGlyph& g : GlyphsFromText({L"12"}, 300, dTop - 600))
        page.glyphs.push_back(g);
    return page;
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

// The page analysed through the core's interface, as a host does it: its
// direction and the texts of its lines.
struct HostView {
    int nDirection = -1;
    std::multiset<std::wstring> lines;
};

HostView AnalyzeAsHost(const std::vector<FakeGlyph>& glyphs)
{
    FakePage page;
    page.glyphs = glyphs;
    CFakeSource source({page});
    CQEVCore core;
    HostView view;
    CQEVStrategy strategy;
    if (core.Open(&source) != QEV_OK || core.Initialize(&strategy) != QEV_OK) {
        ADD_FAILURE() << "the core cannot open the page";
        return view;
    }
    EXPECT_EQ(core.AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(core.GetReadDirection(1, &view.nDirection), QEV_OK);
    for (const NodeLine& line : NodeLines(&core, 1))
        view.lines.insert(line.strText);
    core.Close();
    return view;
}

// The vote as it is defined, over all pairs: the reference for the
// analyzer's two thin queries through the index.
void OracleVotes(const std::vector<FakeGlyph>& glyphs, int* pH, int* pV)
{
    struct Char {
        double x, y, w, h, size;
    };
    std::vector<Char> chars;
    for (const FakeGlyph& g : glyphs) {
        const double w = std::fabs(g.box.right - g.box.left), h = std::fabs(g.box.top - g.box.bottom);
        const double size = g.size > 0 ? g.size : h;
        if (w > 0 && h > 0 && size > 0)
            chars.push_back(Char{0.5 * (g.box.left + g.box.right), 0.5 * (g.box.top + g.box.bottom), w, h, size});
    }
    *pH = *pV = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const Char& a = chars[i];
        const double reach = 2 * std::min(a.size, 2 * std::max(a.w, a.h));
        double row = INFINITY, column = INFINITY;
        for (size_t j = 0; j < chars.size(); ++j) {
            const Char& b = chars[j];
            const bool similar = std::fabs(a.size - b.size) <= 0.1 * std::max(a.size, b.size);
            const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
            if (j == i || !similar || dx > reach || dy > reach)
                continue;
            const bool inRow = dy < 0.5 * std::min(a.h, b.h), inColumn = dx < 0.5 * std::min(a.w, b.w);
            if (inRow && !inColumn)
                row = std::min(row, dx);
            if (inColumn && !inRow)
                column = std::min(column, dy);
        }
        *pH += row < 0.8 * column;
        *pV += column < 0.8 * row;
    }
}

}  // namespace

TEST_F(ReadDirectionTest, NeighboursAlongTheLinesVote)
{
    CQEVReadDirectionAnalyzer analyzer;
    EXPECT_EQ(Decide(TextBlock(), &analyzer), 0);
    EXPECT_EQ(analyzer.GetHorizontalVotes(), 80);
    EXPECT_EQ(analyzer.GetVerticalVotes(), 0);
    EXPECT_TRUE(analyzer.GetProfile(0).empty());  // the vote decided alone
    EXPECT_EQ(Decide(Transposed(TextBlock()), &analyzer), 2);
    EXPECT_EQ(analyzer.GetHorizontalVotes(), 0);
    EXPECT_EQ(analyzer.GetVerticalVotes(), 80);
}

// Pages on which the coverage profiles alone decide wrongly: the index and
// the code listing would be read as vertical, the vertical page stays
// undecided (and takes the default, horizontal).
TEST_F(ReadDirectionTest, RealPageShapesDecideThroughTheHostInterface)
{
    for (const TextRows& page : {IndexPage(), CodePage()}) {
        const HostView view = AnalyzeAsHost(page.glyphs);
        EXPECT_EQ(view.nDirection, 0);
        EXPECT_EQ(view.lines, std::multiset<std::wstring>(page.rows.begin(), page.rows.end()));
    }

    const VerticalPage japanese = JapanesePage();
    const HostView view = AnalyzeAsHost(japanese.glyphs);
    EXPECT_EQ(view.nDirection, 2);
    for (const std::wstring& column : japanese.columns)
        EXPECT_EQ(view.lines.count(column), 1u) << "a column is not one line";
}

TEST_F(ReadDirectionTest, OneDirectionForAPageThatMixesThem)
{
    // Five columns of 16 beside three lines of 10: the columns win; with
    // the block sizes swapped, the lines win.
    const std::vector<FakeGlyph> lines3 = GlyphsFromText({Letters(10, 0), Letters(10, 1), Letters(10, 2)}, 300, 700);
    const std::vector<FakeGlyph> lines5 = GlyphsFromText(
        {Letters(16, 0), Letters(16, 1), Letters(16, 2), Letters(16, 3), Letters(16, 4)}, 300, 700);
    std::vector<FakeGlyph> columns = Transposed(lines5), mixed;
    CQEVReadDirectionAnalyzer analyzer;
    mixed = columns;
    Append(&mixed, lines3);
    EXPECT_EQ(Decide(mixed, &analyzer), 2);
    mixed = Transposed(lines3);
    Append(&mixed, lines5);
    EXPECT_EQ(Decide(mixed, &analyzer), 0);
}

TEST_F(ReadDirectionTest, OverprintedGlyphsAreNoNeighbours)
{
    // Fake bold: every glyph drawn twice, a third of a unit apart. The copy
    // lies in both the glyph's row and its column and must not vote.
    std::vector<FakeGlyph> bold = TextBlock();
    for (FakeGlyph g : TextBlock()) {
        g.box.left += 0.3;
        g.box.right += 0.3;
        bold.push_back(g);
    }
    CQEVReadDirectionAnalyzer analyzer;
    EXPECT_EQ(Decide(bold, &analyzer), 0);
    EXPECT_EQ(analyzer.GetVerticalVotes(), 0);
}

TEST_F(ReadDirectionTest, VotesMatchTheAllPairsReference)
{
    std::mt19937 rng(16);
    std::uniform_int_distribution<int> count(1, 80), half(0, 160), side(0, 24), pick(0, 7);
    // Mostly one size; 0: no font size, the box height counts.
    const double kSizes[8] = {10.0, 10.0, 10.0, 10.5, 9.5, 8.0, 20.0, 0.0};
    CQEVReadDirectionAnalyzer analyzer;
    for (int nPage = 0; nPage < 300; ++nPage) {
        std::vector<FakeGlyph> glyphs;
        const int n = count(rng);
        for (int k = 0; k < n; ++k) {
            // Half-unit steps, so that equal distances and edges occur.
            FakeGlyph g;
            const double x = 0.5 * half(rng), y = 300 + 0.5 * half(rng);
            g.box = QEVRect(x, y + 0.5 * side(rng), x + 0.5 * side(rng), y);
            g.size = kSizes[pick(rng)];
            glyphs.push_back(g);
            if (pick(rng) == 0)
                glyphs.push_back(g);  // a copy in the same place
        }
        Decide(glyphs, &analyzer);
        int nH = 0, nV = 0;
        OracleVotes(glyphs, &nH, &nV);
        EXPECT_EQ(analyzer.GetHorizontalVotes(), nH) << "page " << nPage;
        EXPECT_EQ(analyzer.GetVerticalVotes(), nV) << "page " << nPage;
    }
}

TEST_F(ReadDirectionTest, UndecidedPageTakesTheDefault)
{
    // Every glyph of the grid is as near to its row neighbour as to its
    // column neighbour: no votes, and the profiles are alike both ways.
    CQEVReadDirectionAnalyzer analyzer;
    EXPECT_EQ(Decide(EvenGrid(), &analyzer), 0);
    EXPECT_EQ(analyzer.GetHorizontalVotes() + analyzer.GetVerticalVotes(), 0);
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
    // Two identical boxes: no neighbours, and one segment of non-zero
    // length on each axis, so the corrected variance is undefined.
    FakeGlyph g;
    g.box = QEVRect(10, 20, 16, 10);
    CQEVReadDirectionAnalyzer analyzer;
    analyzer.SetDefault(2, false);
    EXPECT_EQ(Decide({g, g}, &analyzer), 2);
    EXPECT_TRUE(std::isnan(analyzer.GetVariance(0)));
}

TEST_F(ReadDirectionTest, TouchingBoxesGiveAZeroLengthSegment)
{
    // Of different sizes, so that they do not vote and the profiles decide.
    FakeGlyph a, b;
    a.box = QEVRect(0, 10, 10, 0);
    b.box = QEVRect(10, 10, 20, 0);
    b.size = 20;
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
