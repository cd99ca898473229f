/*
 * Builds pages for formula tests and prints what the analyzer made of them as short strings to
 * compare. Analyze puts the glyphs on a one-page fake source and runs the analyzer on it; Nodes
 * and Layout then read the formula held in m_analyzer, so they need an earlier Analyze, while
 * Export runs its own. AppendLayout and AppendTree flatten the node tree and the XML into one
 * line.
 */
#include "support/FormulaPage.h"

#include <tinyxml.h>

#include "base/StringUtil.h"
#include "formula/MathMLWriter.h"

namespace {

// The row from pNode with its parts; stops at a depth no real tree reaches.
void AppendLayout(const CQEVFormulaNode* pFirst, int nDepth, std::wstring* pOut)
{
    if (nDepth > 20) {
        *pOut += L"...";
        return;
    }
    for (const CQEVFormulaNode* pNode = pFirst; pNode; pNode = pNode->m_pNext) {
        if (pNode != pFirst)
            *pOut += L" ";
        *pOut += pNode->m_strText;
        // The parts follow the node's text in this fixed order: an x with superscript 2 and
        // subscript i prints as x^{2}_{i}.
        const struct {
            const wchar_t* szMark;
            const CQEVFormulaNode* pPart;
        } parts[] = {{L"over{", pNode->m_pAbove},
                     {L"under{", pNode->m_pBelow},
                     {L"^{", pNode->m_pSuperscript},
                     {L"_{", pNode->m_pSubscript}};
        for (const auto& part : parts) {
            if (!part.pPart)
                continue;
            *pOut += part.szMark;
            AppendLayout(part.pPart, nDepth + 1, pOut);
            *pOut += L"}";
        }
    }
}

// An mrow holding an mi with x and an mo with + prints as mrow(mi:x mo:+). Nodes that are not
// elements, such as a declaration or a comment, print nothing.
void AppendTree(const TiXmlNode* pNode, std::string* pOut)
{
    const TiXmlElement* pElement = pNode->ToElement();
    if (!pElement)
        return;
    *pOut += pElement->Value();
    const TiXmlNode* pFirst = pElement->FirstChild();
    // The colon form needs the text to be the sole child; text standing beside other children is
    // passed over below.
    if (pFirst && pFirst->ToText() && !pFirst->NextSibling()) {
        *pOut += ":";
        *pOut += pFirst->Value();
        return;
    }
    if (!pFirst)
        return;
    *pOut += "(";
    bool bFirst = true;
    for (const TiXmlNode* pChild = pFirst; pChild; pChild = pChild->NextSibling()) {
        // Skipped before the separator is written, so that it leaves no stray blank.
        if (!pChild->ToElement())
            continue;
        if (!bFirst)
            *pOut += " ";
        bFirst = false;
        AppendTree(pChild, pOut);
    }
    *pOut += ")";
}

FakeGlyph MakeGlyph(wchar_t c, const QEVRect& box, double dSize, double dBaseLine)
{
    FakeGlyph g;
    g.code = c;
    g.box = box;
    // The default clip boxes are empty; here they match the glyph's box.
    g.clip = box;
    g.leafClip = box;
    g.baseLine = dBaseLine;
    g.size = dSize;
    g.size2 = dSize;
    return g;
}

}  // namespace

FakeGlyph FormulaGlyph(wchar_t c, double dLeft, double dBaseLine, double dSize, double dWidth)
{
    return MakeGlyph(c, QEVRect(dLeft, dBaseLine + 0.7 * dSize, dLeft + dWidth, dBaseLine - 0.2 * dSize), dSize,
                     dBaseLine);
}

// The base line is taken to be the bottom of the box, with no room below it as FormulaGlyph
// leaves.
FakeGlyph BoxGlyph(wchar_t c, const QEVRect& box, double dSize)
{
    return MakeGlyph(c, box, dSize, box.bottom);
}

std::vector<FakeGlyph> FormulaWord(const std::wstring& strText, double dLeft, double dBaseLine, double dSize,
                                   double dWidth)
{
    std::vector<FakeGlyph> glyphs;
    for (size_t i = 0; i < strText.size(); ++i)
        glyphs.push_back(FormulaGlyph(strText[i], dLeft + dWidth * static_cast<double>(i), dBaseLine, dSize, dWidth));
    return glyphs;
}

FakePage FormulaPage(const std::vector<FakeGlyph>& glyphs)
{
    FakePage page;
    page.glyphs = glyphs;
    return page;
}

std::string MathTree(const std::string& strXml)
{
    TiXmlDocument doc;
    doc.Parse(strXml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error())
        return "<bad>";
    std::string strTree;
    // Walks all top-level nodes, since a declaration may come before the root element.
    for (const TiXmlNode* pNode = doc.FirstChild(); pNode; pNode = pNode->NextSibling())
        AppendTree(pNode, &strTree);
    return strTree;
}

const QEVRect kFormulaBox(90, 130, 200, 70);

FormulaRecord* CFormulaTest::Analyze(const std::vector<FakeGlyph>& glyphs, const QEVRect& box)
{
    m_pSource.reset(new CFakeSource({FormulaPage(glyphs)}));
    Open(m_pSource.get());
    m_analyzer.SetPage(1);
    // A failure is recorded but does not end the test, so callers still check the result for null.
    EXPECT_EQ(m_analyzer.Analyze(box), QEV_OK);
    return m_analyzer.GetFormula();
}

std::wstring CFormulaTest::Nodes()
{
    std::wstring strNodes;
    const FormulaRecord* pFormula = m_analyzer.GetFormula();
    if (!pFormula)
        return L"<no formula>";
    for (const CQEVFormulaNode* pNode : pFormula->m_nodes) {
        if (!strNodes.empty())
            strNodes += L" ";
        strNodes += pNode->m_strText + L":" + std::to_wstring(pNode->m_pInfo->m_nType);
    }
    return strNodes;
}

std::wstring CFormulaTest::Layout(std::string* pXml)
{
    FormulaRecord* pFormula = m_analyzer.GetFormula();
    if (!pFormula)
        return L"<no formula>";
    TiXmlDocument doc;
    // Built even when pXml is null, and before the nodes are read below.
    EXPECT_EQ(m_analyzer.BuildMathML(&doc), QEV_OK);
    if (pXml)
        *pXml = PrintMathML(doc);
    std::wstring strLayout;
    // Follows the links from the first node, so a node that nothing links to does not show up,
    // though Nodes would list it.
    if (!pFormula->m_nodes.empty())
        AppendLayout(pFormula->m_nodes[0], 0, &strLayout);
    return strLayout;
}

std::string CFormulaTest::Export(const std::vector<FakeGlyph>& glyphs)
{
    if (!Analyze(glyphs))
        return "<none>";
    const std::string strPath = m_scratch.File("formula.mml");
    EXPECT_EQ(m_analyzer.ExportMathML(strPath), QEV_OK);
    // The export is expected to leave the analyzer without a formula, so Nodes and Layout have
    // nothing to show after it.
    EXPECT_EQ(m_analyzer.GetFormula(), nullptr);
    std::string strBytes;
    return ReadFileBytes(strPath, &strBytes) ? strBytes : "<none>";
}
