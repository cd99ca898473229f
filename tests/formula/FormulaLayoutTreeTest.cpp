#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "formula/FormulaStructAnalyzer.h"
#include "support/FormulaPage.h"

namespace {

typedef std::vector<FakeGlyph> Glyphs;

// x on the baseline 100 (box 100..105 x 98..107, reference line 102.5).
FakeGlyph X()
{
    return FormulaGlyph('x', 100, 100);
}

// A big operator at 100..110 x 96..106 (reference line 101, its centre).
FakeGlyph Sum(double dLeft = 100, double dBottom = 96)
{
    return BoxGlyph(0x2211, QEVRect(dLeft, dBottom + 10, dLeft + 10, dBottom));
}

struct LayoutCase {
    const char* szWhat;
    Glyphs glyphs;
    std::wstring strLayout;
};

class FormulaLayoutTest : public CFormulaTest {};

}  // namespace

TEST_F(FormulaLayoutTest, NodesGoIntoTheZonesOfTheRowNodes)
{
    const LayoutCase cases[] = {
        // A small 2 above x's reference line plus half the margin.
        {"superscript", {X(), FormulaGlyph('2', 105.5, 104, 6, 3)}, L"x^{2}"},
        // An identifier's subscript zone starts at its centre.
        {"subscript", {X(), FormulaGlyph('i', 103, 97, 6, 2)}, L"x_{i}"},
        {"both scripts", {X(), FormulaGlyph('2', 105.5, 104, 6, 3), FormulaGlyph('i', 105.5, 97, 6, 2)},
         L"x^{2}_{i}"},
        {"a superscript row", {X(), FormulaGlyph('2', 105.5, 104, 6, 3), FormulaGlyph('n', 108.5, 104, 6, 3)},
         L"x^{2 n}"},
        // 70 % of the 2 lies right of x: not gathered; 71 %: gathered.
        {"70 per cent", {X(), BoxGlyph('2', QEVRect(102, 110, 112, 104))}, L"x"},
        {"71 per cent", {X(), BoxGlyph('2', QEVRect(102.1, 110, 112.1, 104))}, L"x^{2}"},
        {"a mark above an identifier", {X(), FormulaGlyph('~', 100.5, 108, 6, 4)}, L"xover{~}"},
        {"nothing below an identifier", {X(), FormulaGlyph('y', 100, 90, 6, 4)}, L"x"},
        {"limits of a big operator",
         {Sum(), FormulaGlyph('n', 103, 109, 6, 4), FormulaGlyph('i', 103, 91, 6, 3), FormulaGlyph('x', 112, 98.5)},
         L"\u2211over{n}under{i} x"},
        {"scripts of an integral start at its centre",
         {BoxGlyph(0x222B, QEVRect(100, 106, 106, 96)), FormulaGlyph('b', 103.5, 102.5, 6, 3),
          FormulaGlyph('a', 103.5, 96.5, 6, 3)},
         L"\u222B^{b}_{a}"},
        {"a number takes no subscript", {FormulaGlyph('2', 100, 100), FormulaGlyph('i', 105.5, 96, 6, 2)}, L"2"},
        {"an operator takes no part",
         {FormulaGlyph('+', 100, 100), FormulaGlyph('2', 105.5, 104, 6, 3), FormulaGlyph('i', 105.5, 96, 6, 2)},
         L"+"},
        // The q above the + lies in no zone of the row and appears nowhere.
        {"off the row and every zone",
         {X(), FormulaGlyph('+', 106, 100), FormulaGlyph('q', 107, 105, 6, 2), FormulaGlyph('1', 112, 100)},
         L"x + 1"},
        {"equal lefts in the row", {X(), X()}, L"x x"},
        // c and d lie in the operator's zone above and in its superscript
        // zone, and keep their order in both.
        {"equal lefts in a sub-row",
         {Sum(), FormulaGlyph('c', 111, 108, 6, 3), FormulaGlyph('d', 111, 108, 6, 3)},
         L"\u2211over{c d}^{c d}"},
        {"an empty formula", {}, L""},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.szWhat);
        ASSERT_NE(Analyze(c.glyphs), nullptr);
        EXPECT_EQ(Layout(), c.strLayout);
    }
}

// Each sum lies in the zone above and the superscript zone of the one
// before it, so every level of the staircase doubles the rows to lay out:
// the layout stops at its bound instead, and what it laid out is written.
TEST_F(FormulaLayoutTest, AStaircaseOfSumsEndsAtTheBound)
{
    Glyphs glyphs;
    for (int k = 0; k < 40; ++k)
        glyphs.push_back(Sum(100 + 11 * k, 96 + 11 * k));
    ASSERT_NE(Analyze(glyphs, QEVRect(90, 600, 600, 70)), nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::string strXml;
    const std::wstring strLayout = Layout(&strXml);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The first levels are laid out as they should be.
    EXPECT_EQ(strLayout.rfind(L"\u2211over{\u2211over{", 0), 0u) << strLayout.substr(0, 40);
    EXPECT_EQ(MathTree(strXml).rfind("math(mrow(mover(mo:\xE2\x88\x91 mrow(mover(", 0), 0u);
}
