/*
 * Checks how the structure analyzer turns the glyphs inside a formula's box into typed nodes, with
 * their boxes, reference lines and order. Most tests pass glyphs to the fixture's Analyze, which
 * yields the formula record, and compare Nodes(), a list of text:type pairs. The last two open a
 * fake source themselves, to check what a failing page leaves behind and which paths are
 * collected. There a page is chosen with SetPage before Analyze runs, and GetFormula then gives
 * the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/FormulaStructAnalyzer.h"
#include "support/FormulaPage.h"

namespace {

typedef std::vector<FakeGlyph> Glyphs;

// The lists are appended in the order given, which becomes the order of the glyphs on the page.
Glyphs Join(std::initializer_list<Glyphs> parts)
{
    Glyphs all;
    for (const Glyphs& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The glyph is taken by value, so the caller's stays as it was. Both size metrics are set, since
// the analyzer goes by the second one.
FakeGlyph Sized(FakeGlyph g, double dSize)
{
    g.size = dSize;
    g.size2 = dSize;
    return g;
}

struct NodeCase {
    const char* szWhat;
    Glyphs glyphs;
    std::wstring strNodes;
};

class FormulaNodesTest : public CFormulaTest {};

}  // namespace

// Types: 2 big operator, 3 integral, 4 bracket, 5 operator, 6 number,
// 7 function name, 8 identifier.
TEST_F(FormulaNodesTest, GlyphsBecomeNodesByTheFirstRuleThatFits)
{
    // The limits lie between neighbouring cases: digits join at a baseline step of 0.4 but not
    // 0.6, and letters join when they touch but not 0.2 apart. Function names are tried before
    // identifiers, so "sinx" splits although its letters touch. An identifier may take in a digit
    // after it, but a number takes no letter, and "|" counts as an operator here, not as a
    // bracket.
    const NodeCase cases[] = {
        {"digits on one line", FormulaWord(L"123", 100, 100), L"123:6"},
        {"a digit raised by 0.6", {FormulaGlyph('1', 100, 100), FormulaGlyph('2', 105, 100.6)}, L"1:6 2:6"},
        {"a digit raised by 0.4", {FormulaGlyph('1', 100, 100), FormulaGlyph('2', 105, 100.4)}, L"12:6"},
        {"a function name", FormulaWord(L"sinx", 100, 100), L"sin:7 x:8"},
        {"the first name listed wins", FormulaWord(L"sinh", 100, 100), L"sin:7 h:8"},
        {"letters that touch", FormulaWord(L"ab", 100, 100), L"ab:8"},
        {"in the other order", FormulaWord(L"ba", 100, 100), L"ba:8"},
        {"letters 0.2 apart", {FormulaGlyph('a', 100, 100), FormulaGlyph('b', 105.2, 100)}, L"a:8 b:8"},
        {"letters in two sizes", {FormulaGlyph('a', 100, 100), Sized(FormulaGlyph('b', 105, 100), 10.001)},
         L"a:8 b:8"},
        {"a letter then a digit", FormulaWord(L"x1", 100, 100), L"x1:8"},
        {"a digit then a letter", FormulaWord(L"1x", 100, 100), L"1:6 x:8"},
        {"symbols", FormulaWord(L"|(\u2211\u222E\u2202", 100, 100), L"|:5 (:4 \u2211:2 \u222E:3 \u2202:8"},
        {"an identifier takes no symbol", FormulaWord(L"x+y", 100, 100), L"x:8 +:5 y:8"},
        {"glyphs outside the box are left out",
         Join({FormulaWord(L"ab", 100, 100), {FormulaGlyph('c', 195, 100, 10, 10)}}), L"ab:8"},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.szWhat);
        // A missing formula ends the whole test here, because Nodes() needs one to read.
        ASSERT_NE(Analyze(c.glyphs), nullptr);
        EXPECT_EQ(Nodes(), c.strNodes);
    }
}

TEST_F(FormulaNodesTest, ReferenceLinesCentreBigOperatorsAndLiftTheBaselineElsewhere)
{
    FakeGlyph x = FormulaGlyph('x', 112, 100);
    x.size2 = 12.0;  // the second size metric counts
    Glyphs glyphs = {BoxGlyph(0x2211, QEVRect(100, 110, 110, 94)), x};
    // A function name takes its last glyph's font and reference line, and
    // the first glyph's left.
    Glyphs sin = FormulaWord(L"sin", 120, 100);
    // The last glyph's baseline is raised by 0.3, which still leaves the name in one piece and
    // makes it clear whose baseline is used.
    sin[2].baseLine = 100.3;
    sin[0].box.bottom = 97;
    glyphs.insert(glyphs.end(), sin.begin(), sin.end());
    FormulaRecord* pFormula = Analyze(glyphs);
    ASSERT_NE(pFormula, nullptr);
    ASSERT_EQ(Nodes(), L"\u2211:2 x:8 sin:7");
    // The big operator's line is the middle of its box, (110 + 94) / 2 = 102.
    EXPECT_DOUBLE_EQ(pFormula->m_nodes[0]->m_pInfo->m_dRefLine, 102);
    // Elsewhere the baseline is lifted by a quarter of the size: 100 + 12 / 4 = 103 here, and
    // 100.3 + 10 / 4 = 102.8 for the function name.
    EXPECT_DOUBLE_EQ(pFormula->m_nodes[1]->m_pInfo->m_dRefLine, 103);
    const FormulaNodeInfo* pSin = pFormula->m_nodes[2]->m_pInfo;
    EXPECT_DOUBLE_EQ(pSin->m_dRefLine, 102.8);
    EXPECT_DOUBLE_EQ(pSin->m_dLine, 102.8);
    EXPECT_EQ(pSin->m_box.left, 120);
    EXPECT_EQ(pSin->m_box.right, 135);
    // Only the first glyph reaches down to 97, so the node's box must enclose all its glyphs and
    // not just the last.
    EXPECT_EQ(pSin->m_box.bottom, 97);
    EXPECT_EQ(pSin->m_box.top, 107);
    EXPECT_DOUBLE_EQ(pSin->m_dCentreX, 127.5);
    EXPECT_EQ(pFormula->m_nodes[2]->m_glyphs.size(), 3u);
}

// Two glyphs with one left edge are read upper first, whatever their order
// on the page, and the nodes keep that order.
TEST_F(FormulaNodesTest, EqualLeftsReadTheUpperGlyphFirst)
{
    // The baselines 90, 110 and 100 are far enough apart to keep three nodes, and they come out
    // from the top down: 110, 100, 90.
    ASSERT_NE(Analyze({FormulaGlyph('b', 100, 90), FormulaGlyph('a', 100, 110), FormulaGlyph('c', 100, 100)}),
              nullptr);
    EXPECT_EQ(Nodes(), L"a:8 c:8 b:8");
}

TEST_F(FormulaNodesTest, AnEmptyBoxGivesAFormulaWithoutNodes)
{
    FormulaRecord* pFormula = Analyze(FormulaWord(L"ab", 300, 100));
    // A box without glyphs is still a successful analysis with an empty record, unlike a page that
    // fails, which leaves no record at all.
    ASSERT_NE(pFormula, nullptr);
    EXPECT_TRUE(pFormula->m_nodes.empty());
}

TEST_F(FormulaNodesTest, APageWithoutGlyphsToGiveLeavesNoFormula)
{
    CFakeSource source({FormulaPage(FormulaWord(L"x", 100, 100)), FormulaPage({})});
    source.FailObjectsOnPage(2);
    Open(&source);
    for (int nPage : {0, 2, 3}) {
        // Analyzing the good page first leaves a formula in place, so the null check below shows
        // that a failure drops the earlier result. Pages 0 and 3 do not exist in this source of
        // two pages, and page 2 fails to give its objects.
        m_analyzer.SetPage(1);
        ASSERT_EQ(m_analyzer.Analyze(kFormulaBox), QEV_OK);
        m_analyzer.SetPage(nPage);
        EXPECT_NE(m_analyzer.Analyze(kFormulaBox), QEV_OK) << nPage;
        EXPECT_EQ(m_analyzer.GetFormula(), nullptr) << nPage;
    }
    m_analyzer.SetPage(3);
    EXPECT_EQ(m_analyzer.Analyze(kFormulaBox), QEV_E_INVALIDARG);
    m_analyzer.SetPage(2);
    EXPECT_EQ(m_analyzer.Analyze(kFormulaBox), QEV_E_SOURCE);
}

// A path's box is empty, which lies inside every box: the formula's path
// collection takes every path of the page.
TEST_F(FormulaNodesTest, EveryPathPassesTheBoxOfAFormula)
{
    FakePage page;
    page.paths.resize(2);
    // A lone move draws nothing, so this path adds no segment and the count below stays at one.
    page.paths[0].ops.resize(1);
    page.paths[0].ops[0].type = PATHOP_MOVE;
    page.paths[1].ops.resize(1);
    page.paths[1].ops[0].type = PATHOP_LINE;
    page.paths[1].ops[0].operands[0] = 300;
    CFakeSource source({page});
    Open(&source);
    std::vector<QEVSegment> segments;
    // The box is only 1 by 1, yet the line that ends at x 300 is collected and keeps its full
    // length.
    ASSERT_EQ(m_analyzer.CollectPaths(1, QEVRect(100, 101, 101, 100), &segments), QEV_OK);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].x2, 300);
    EXPECT_EQ(m_analyzer.CollectPaths(2, kFormulaBox, &segments), QEV_E_INVALIDARG);
}
