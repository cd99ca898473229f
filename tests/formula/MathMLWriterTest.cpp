/*
 * Checks that the glyphs of a formula come out as the right MathML, from the analysis down to the
 * bytes of the exported file. Most tests lay glyphs out by coordinates, export them through the
 * fixture and compare the element tree that MathTree makes of the result. Two build nodes by hand
 * and call WriteMathMLRoot directly, to reach slot arrangements such as fractions and cycles. The
 * last drives the public core interface from opening a source to closing it. File handling is
 * checked along the way, since a failed, refused or empty export each treats the target file
 * differently.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>
#include <vector>

#include "formula/FormulaStructAnalyzer.h"
#include "formula/MathMLWriter.h"
#include "kob.h"
#include "support/FormulaPage.h"

namespace {

typedef std::vector<FakeGlyph> Glyphs;

FakeGlyph X()
{
    return FormulaGlyph('x', 100, 100);
}

FakeGlyph Raised2()
{
    // Spans 105.5 to 108.5 with its baseline 4 above that of x. The layouts depend on these
    // numbers: the n of "a superscript row" starts at 108.5 to continue the script, and the "=" of
    // XSquaredIsOne starts clear of it at 110.
    return FormulaGlyph('2', 105.5, 104, 6, 3);
}

// x, a raised 2, "=", 1.
Glyphs XSquaredIsOne()
{
    return {X(), Raised2(), FormulaGlyph('=', 110, 100), FormulaGlyph('1', 116, 100)};
}

struct TreeCase {
    const char* szWhat;
    Glyphs glyphs;
    // An element is written as name(children), a leaf as name:text, with a space between siblings.
    std::string strTree;
};

// Adds nothing to its base but the suite name. The tests that need no fixture are in the suite
// MathMLWriter, because googletest does not let TEST and TEST_F share a suite name.
class MathMLWriterTest : public CFormulaTest {};

}  // namespace

TEST_F(MathMLWriterTest, FormulasBecomeMathMLTrees)
{
    // Position alone decides the slot. The sum spans 100 to 110: an n at 103 with baseline 109
    // lies over it and becomes the upper limit, while an n at 111 with the same baseline is past
    // its right edge and becomes a superscript. Children follow the order MathML wants, not that
    // of the glyphs: "both scripts" hands over the 2 before the i, yet msubsup lists the subscript
    // first.
    const TreeCase cases[] = {
        {"a row", {X(), FormulaGlyph('=', 106, 100), FormulaGlyph('1', 112, 100)}, "math(mrow(mi:x mo:= mn:1))"},
        {"a superscript", {X(), Raised2()}, "math(mrow(msup(mi:x mn:2)))"},
        {"a subscript", {X(), FormulaGlyph('i', 103, 97, 6, 2)}, "math(mrow(msub(mi:x mi:i)))"},
        {"both scripts", {X(), Raised2(), FormulaGlyph('i', 105.5, 97, 6, 2)}, "math(mrow(msubsup(mi:x mi:i mn:2)))"},
        {"a superscript row", {X(), Raised2(), FormulaGlyph('n', 108.5, 104, 6, 3)},
         "math(mrow(msup(mi:x mrow(mn:2 mi:n))))"},
        {"a big operator alone", {BoxGlyph(0x2211, QEVRect(100, 106, 110, 96))}, "math(mrow(mo:\u2211))"},
        {"every integral is the plain one", {BoxGlyph(0x222E, QEVRect(100, 106, 106, 96))},
         "math(mrow(mo:\u222B))"},
        {"markup characters", FormulaWord(L"x<1&", 100, 100), "math(mrow(mi:x mo:< mn:1 mo:&))"},
        {"a function name", FormulaWord(L"sinx", 100, 100), "math(mrow(mi:sin mi:x))"},
        {"limits of a big operator",
         {BoxGlyph(0x2211, QEVRect(100, 106, 110, 96)), FormulaGlyph('n', 103, 109, 6, 4),
          FormulaGlyph('i', 103, 91, 6, 3), FormulaGlyph('x', 112, 98.5)},
         "math(mrow(munderover(mo:\u2211 mi:i mi:n) mi:x))"},
        {"a limit below only", {BoxGlyph(0x2211, QEVRect(100, 106, 110, 96)), FormulaGlyph('i', 103, 91, 6, 3)},
         "math(mrow(munder(mo:\u2211 mi:i)))"},
        {"a mark above", {X(), FormulaGlyph('~', 100.5, 108, 6, 4)}, "math(mrow(mover(mi:x mi:~)))"},
        // A script wins over the parts above and below.
        {"limits and a script",
         {BoxGlyph(0x2211, QEVRect(100, 106, 110, 96)), FormulaGlyph('n', 111, 109, 6, 4)},
         "math(mrow(msup(mo:\u2211 mi:n)))"},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.szWhat);
        EXPECT_EQ(MathTree(Export(c.glyphs)), c.strTree);
    }
}

// The printer's format and the character references, byte for byte.
TEST_F(MathMLWriterTest, TheFileHoldsTheDocumentAsPrinted)
{
    EXPECT_EQ(Export({X(), Raised2()}),
              "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">\n"
              "    <mrow>\n"
              "        <msup>\n"
              "            <mi>x</mi>\n"
              "            <mn>2</mn>\n"
              "        </msup>\n"
              "    </mrow>\n"
              "</math>\n");
    // A parsed tree cannot tell a character reference from the character itself, so only the raw
    // bytes show that the sum is written as a reference while the alpha further down is plain
    // UTF-8.
    EXPECT_EQ(Export({BoxGlyph(0x2211, QEVRect(100, 106, 110, 96))}),
              "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">\n"
              "    <mrow>\n"
              "        <mo>&#x2211;</mo>\n"
              "    </mrow>\n"
              "</math>\n");
    const std::string strIntegral = Export({BoxGlyph(0x222E, QEVRect(100, 106, 106, 96))});
    EXPECT_NE(strIntegral.find("<mo>&#x222B;</mo>"), std::string::npos) << strIntegral;
    const std::string strMarkup = Export(FormulaWord(L"x<1&\u0005", 100, 100));
    EXPECT_NE(strMarkup.find("<mo>&lt;</mo>"), std::string::npos) << strMarkup;
    EXPECT_NE(strMarkup.find("<mo>&amp;</mo>"), std::string::npos) << strMarkup;
    // A raw control code, which XML allows in no form, is written as U+FFFD.
    EXPECT_NE(strMarkup.find("<mo>\xEF\xBF\xBD</mo>"), std::string::npos) << strMarkup;
    // TinyXML prints characters below 32 as two-digit hexadecimal references, and XML 1.0 forbids
    // a reference to 5 as much as the raw character. The replacement therefore has to happen
    // before the text reaches the printer.
    EXPECT_EQ(strMarkup.find("&#x05;"), std::string::npos) << strMarkup;
    // Texts are UTF-8.
    EXPECT_NE(Export({FormulaGlyph(0x03B1, 100, 100)}).find("<mi>\xCE\xB1</mi>"), std::string::npos);
}

TEST_F(MathMLWriterTest, AFormulaWithoutNodesLeavesTheFileEmpty)
{
    const std::string strPath = m_scratch.File("empty.mml");
    // The old content proves that the export truncates the file; without it, an export that never
    // opened the file could not be told from one that emptied it.
    ASSERT_TRUE(WriteFileBytes(strPath, "old"));
    // The analysis does return a formula here, so the export counts as a success. Having no
    // formula at all is the failure tested next.
    ASSERT_NE(Analyze(FormulaWord(L"ab", 300, 100)), nullptr);
    EXPECT_EQ(m_analyzer.ExportMathML(strPath), QEV_OK);
    std::string strBytes;
    ASSERT_TRUE(ReadFileBytes(strPath, &strBytes));
    EXPECT_EQ(strBytes, "");
}

TEST_F(MathMLWriterTest, AFileThatCannotBeMadeGetsNothing)
{
    const std::string strPath = m_scratch.File("missing/f.mml");
    ASSERT_NE(Analyze({X()}), nullptr);
    EXPECT_EQ(m_analyzer.ExportMathML(strPath), QEV_E_FAIL);
    // The failed export has also given up the current formula. The second call relies on this: its
    // path could be made, so only the lack of a formula can make it fail.
    EXPECT_EQ(m_analyzer.GetFormula(), nullptr);
    EXPECT_FALSE(FileExists(strPath));
    // Without a current formula nothing is written either.
    const std::string strOther = m_scratch.File("other.mml");
    EXPECT_EQ(m_analyzer.ExportMathML(strOther), QEV_E_FAIL);
    EXPECT_FALSE(FileExists(strOther));
}

// No glyph makes a fraction bar; the writer's fraction is tried on nodes
// made by hand.
TEST(MathMLWriter, AFractionBarHoldsItsPartsAboveAndBelow)
{
    FormulaRecord formula(kFormulaBox);
    auto node = [&](const wchar_t* szText, int nType) {
        CQEVFormulaNode* pNode = formula.NewNode();
        pNode->m_strText = szText;
        pNode->m_pInfo->m_nType = nType;
        return pNode;
    };
    // The bar's own text must not show up in the tree; only its parts do.
    CQEVFormulaNode* pBar = node(L"--", FORMULANODE_FRACTION);
    CQEVFormulaNode* pA = node(L"a", FORMULANODE_IDENTIFIER);
    CQEVFormulaNode* pPlus = node(L"+", FORMULANODE_OPERATOR);
    CQEVFormulaNode* pB = node(L"b", FORMULANODE_IDENTIFIER);
    CQEVFormulaNode* pTwo = node(L"2", FORMULANODE_NUMBER);
    // The parts hang on the bar's slots and continue through m_pNext, so the root list needs the
    // bar alone. The three nodes above are grouped in an mrow to stay one child of mfrac, while
    // the single 2 below goes in bare.
    pBar->m_pAbove = pA;
    pA->m_pNext = pPlus;
    pPlus->m_pNext = pB;
    pBar->m_pBelow = pTwo;
    TiXmlDocument doc;
    WriteMathMLRoot(&doc, {pBar}, 5);
    EXPECT_EQ(MathTree(PrintMathML(doc)), "math(mrow(mfrac(mrow(mi:a mo:+ mi:b) mn:2)))");

    // A bar with only a part above.
    pBar->m_pBelow = nullptr;
    TiXmlDocument above;
    WriteMathMLRoot(&above, {pBar}, 5);
    EXPECT_EQ(MathTree(PrintMathML(above)), "math(mrow(mfrac(mrow(mi:a mo:+ mi:b))))");
}

// Slots that lead back to a node being written end at the bound.
TEST(MathMLWriter, SlotsInACycleEnd)
{
    FormulaRecord formula(kFormulaBox);
    CQEVFormulaNode* pX = formula.NewNode();
    CQEVFormulaNode* pY = formula.NewNode();
    pX->m_strText = L"x";
    pY->m_strText = L"y";
    pX->m_pInfo->m_nType = pY->m_pInfo->m_nType = FORMULANODE_IDENTIFIER;
    pX->m_pSuperscript = pY;
    pY->m_pSuperscript = pX;
    TiXmlDocument doc;
    // With a bound of 2, x is written, then y as its superscript, then x once more without a
    // script, and there it stops. Both nodes have a slot of their own, so each script gets an mrow
    // even though it is a single node, unlike the bare 2 of "a superscript".
    WriteMathMLRoot(&doc, {pX, pY}, 2);
    EXPECT_EQ(MathTree(PrintMathML(doc)), "math(mrow(msup(mi:x mrow(msup(mi:y mrow(mi:x))))))");
}

// Random layouts, many of them with equal edges and nodes in several zones:
// every export ends, and writes a well-formed document or nothing.
TEST_F(MathMLWriterTest, RandomFormulasGiveWellFormedDocuments)
{
    const std::wstring strCodes = L"xyab12+=(|\u2211\u222B\u222E<&";
    // The fixed seed repeats the same layouts on each run of one build, so a round number from the
    // trace is enough to find a failure again.
    std::mt19937 random(29);
    std::uniform_int_distribution<int> count(0, 30), code(0, static_cast<int>(strCodes.size()) - 1),
        coordinate(0, 60), size(1, 12), width(1, 8);
    for (int nRound = 0; nRound < 300; ++nRound) {
        Glyphs glyphs;
        for (int n = count(random); n > 0; --n) {
            // Whole or half units, so edges and lines often coincide.
            const double dLeft = 100 + 0.5 * coordinate(random), dBase = 80 + 0.5 * coordinate(random);
            // The order in which arguments are evaluated is unspecified, so another compiler may
            // draw other layouts from the same seed.
            glyphs.push_back(FormulaGlyph(strCodes[code(random)], dLeft, dBase, size(random), 0.5 * width(random)));
        }
        const std::string strBytes = Export(glyphs);
        SCOPED_TRACE(nRound);
        // Only a round without glyphs may give an empty file; a single glyph must already yield a
        // root with its row.
        if (glyphs.empty())
            EXPECT_EQ(strBytes, "");
        else
            EXPECT_EQ(MathTree(strBytes).compare(0, 10, "math(mrow("), 0) << strBytes;
    }
}

// Through the public interface, as a host does it.
TEST(FormulaExport, TheCoreWritesTheFormulaOfTheBox)
{
    CFakeSource source({FormulaPage(XSquaredIsOne())});
    CScratchFolder scratch;
    const std::string strPath = scratch.File("f.mml");
    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    ASSERT_EQ(pCore->Open(&source), QEV_OK);
    pStrategy->EnableParagraph();
    ASSERT_EQ(pCore->Initialize(pStrategy), QEV_OK);
    const double box[4] = {kFormulaBox.left, kFormulaBox.top, kFormulaBox.right, kFormulaBox.bottom};

    // A refused export must leave the file as it was, unlike the export of a formula without
    // nodes, which empties it.
    ASSERT_TRUE(WriteFileBytes(strPath, "kept"));
    EXPECT_EQ(pCore->ExportFormulaMathML(box, strPath), QEV_E_INVALIDARG);  // no page yet
    // The source has one page and pages count from 1, so 2 names none.
    pCore->SetFormulaPage(2);
    EXPECT_EQ(pCore->ExportFormulaMathML(box, strPath), QEV_E_INVALIDARG);
    std::string strBytes;
    ASSERT_TRUE(ReadFileBytes(strPath, &strBytes));
    EXPECT_EQ(strBytes, "kept");

    pCore->SetFormulaPage(1);
    EXPECT_EQ(pCore->ExportFormulaMathML(box, strPath), QEV_OK);
    ASSERT_TRUE(ReadFileBytes(strPath, &strBytes));
    EXPECT_EQ(MathTree(strBytes), "math(mrow(msup(mi:x mn:2) mo:= mn:1))");
    // Again, for the same formula: each export analyses it afresh.
    EXPECT_EQ(pCore->ExportFormulaMathML(box, strPath), QEV_OK);
    std::string strAgain;
    ASSERT_TRUE(ReadFileBytes(strPath, &strAgain));
    EXPECT_EQ(strAgain, strBytes);

    pCore->Close();
    DeleteQevCore(&pCore);
    DeleteStrategy(&pStrategy);
}
