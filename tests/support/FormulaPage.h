// Formula glyphs for fake pages, and the MathML a formula export writes, read
// back as a tree that tests compare as text.
#ifndef KOB_TESTS_FORMULAPAGE_H
#define KOB_TESTS_FORMULAPAGE_H

#include <memory>
#include <string>
#include <vector>

#include "formula/FormulaStructAnalyzer.h"
#include "support/FakeSource.h"
#include "support/PreparedPage.h"
#include "support/ScratchFolder.h"

// A glyph whose box runs from 0.2 of the size below the baseline to 0.7
// above it, dWidth wide from dLeft; its clip box is its box, as the PDF host
// gives it. Its reference line is baseline + size / 4.
FakeGlyph FormulaGlyph(wchar_t c, double dLeft, double dBaseLine, double dSize = 10.0, double dWidth = 5.0);

// A glyph with the given box (clip box the same), on the box's bottom.
FakeGlyph BoxGlyph(wchar_t c, const QEVRect& box, double dSize = 10.0);

// The glyphs of a text set in one size, each dWidth wide and touching the
// next.
std::vector<FakeGlyph> FormulaWord(const std::wstring& strText, double dLeft, double dBaseLine,
                                   double dSize = 10.0, double dWidth = 5.0);

// One page holding the glyphs.
FakePage FormulaPage(const std::vector<FakeGlyph>& glyphs);

// The element tree of a MathML text: each element as name(children) or,
// with only text, name:text; siblings separated by one space, e.g.
// "math(mrow(msup(mi:x mn:2)))". Attributes are left out. "<bad>" when the
// text is not well-formed XML.
std::string MathTree(const std::string& strXml);

// The formula box of the tests: the glyphs lie around (100..200, 100).
extern const QEVRect kFormulaBox;

// An analyzer on page 1 of a store opened on the glyphs.
class CFormulaTest : public CStoreTest {
protected:
    // Analyses the formula made of the glyphs; null (with a test failure)
    // when Analyze fails.
    FormulaRecord* Analyze(const std::vector<FakeGlyph>& glyphs, const QEVRect& box = kFormulaBox);
    // The nodes of the current formula as "text:type", space-separated.
    std::wstring Nodes();
    // Lays the current formula out and shows the tree from its top row:
    // each row's nodes space-separated, each followed by its parts as
    // over{..} under{..} ^{..} _{..}. The MathML it wrote goes to *pXml.
    std::wstring Layout(std::string* pXml = nullptr);
    // Analyses and exports the glyphs; the file's bytes ("<none>" when there
    // is no file).
    std::string Export(const std::vector<FakeGlyph>& glyphs);

    CQEVFormulaStructAnalyzer m_analyzer;
    std::unique_ptr<CFakeSource> m_pSource;
    CScratchFolder m_scratch;
};

#endif
