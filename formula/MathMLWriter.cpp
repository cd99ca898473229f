// The MathML document of a formula.
//
// The tree is built with TinyXML: "math" (with the MathML namespace) holds
// one "mrow" with the top row. Each node of a row becomes its leaf element
// ("mi", "mn", "mo"), wrapped by its parts:
//
//     subscript only          msub      (leaf, subscript)
//     superscript only        msup      (leaf, superscript)
//     both                    msubsup   (leaf, subscript, superscript)
//     parts below / above,    munder, mover, munderover
//       no scripts              (leaf, below, above)
//     fraction bar            mfrac     (above, below)
//
// A part is a sub-row: a node without slots of its own goes in directly,
// anything else inside an "mrow". A script wins over parts above and below,
// which are then not written. Big operators are written as a character
// reference to their code, every integral as "&#x222B;".
//
// Debian's TinyXML escapes the "&" of a character reference like any other;
// the printed text gets the references back (PrintMathML), which is safe
// because no node text holds "&#x": an "&" is always a node of its own.
#include "formula/MathMLWriter.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/StringUtil.h"
#include "formula/FormulaStructAnalyzer.h"
#include "xml/XMLChars.h"

namespace {

const char kMathMLNamespace[] = "http://www.w3.org/1998/Math/MathML";

// Creates the element as the parent's last child, so that the document owns
// it from the start.
TiXmlElement* AppendElement(TiXmlNode* pParent, const char* szName)
{
    return static_cast<TiXmlElement*>(pParent->LinkEndChild(new TiXmlElement(szName)));
}

void AppendTextElement(TiXmlNode* pParent, const char* szName, const std::string& strText)
{
    AppendElement(pParent, szName)->LinkEndChild(new TiXmlText(strText));
}

// A glyph's text in UTF-8, with the codes XML 1.0 allows in no form (control
// codes other than tab and line breaks, U+FFFE, U+FFFF) as U+FFFD: TinyXML
// would write them as character references, which no parser accepts. TeX
// fonts put ligatures at such codes, and a source may hand them raw.
// Surrogates are left to the codec, which joins pairs and replaces halves.
std::string Utf8(std::wstring str)
{
    for (wchar_t& ch : str) {
        const uint16_t nCode = static_cast<uint16_t>(ch);
        const bool bSurrogate = nCode >= 0xD800 && nCode <= 0xDFFF;
        if (!bSurrogate && !IsXmlChar(nCode))
            ch = static_cast<wchar_t>(0xFFFD);
    }
    return Utf16ToUtf8(str.data(), str.size());
}

class CMathMLWriter {
public:
    explicit CMathMLWriter(size_t nFormulaNodes) : m_budget(nFormulaNodes) {}
    void WriteMathMLChain(const CQEVFormulaNode* pNode, TiXmlNode* pParent, size_t nDepth);

private:
    void WriteMathMLLeaf(const CQEVFormulaNode* pNode, TiXmlNode* pParent);
    void WriteMathMLBigOperator(const CQEVFormulaNode* pNode, TiXmlNode* pParent);
    void WriteMathMLIntegral(TiXmlNode* pParent);
    void WriteMathMLPart(const CQEVFormulaNode* pNode, TiXmlNode* pParent, size_t nDepth);
    // The node's leaf element followed by the parts, inside szName.
    void WriteWrapped(const char* szName, const CQEVFormulaNode* pNode, const CQEVFormulaNode* pFirst,
                      const CQEVFormulaNode* pSecond, TiXmlNode* pParent, size_t nDepth);

    CQEVFormulaBudget m_budget;
};

void CMathMLWriter::WriteMathMLChain(const CQEVFormulaNode* pFirst, TiXmlNode* pParent, size_t nDepth)
{
    for (const CQEVFormulaNode* pNode = pFirst; pNode; pNode = pNode->m_pNext) {
        const bool bParts = m_budget.Take(nDepth + 1, 1);
        const CQEVFormulaNode* pSub = bParts ? pNode->m_pSubscript : nullptr;
        const CQEVFormulaNode* pSup = bParts ? pNode->m_pSuperscript : nullptr;
        const CQEVFormulaNode* pAbove = bParts ? pNode->m_pAbove : nullptr;
        const CQEVFormulaNode* pBelow = bParts ? pNode->m_pBelow : nullptr;
        if (pSub && !pSup)
            WriteWrapped("msub", pNode, pSub, nullptr, pParent, nDepth);
        else if (pSup && !pSub)
            WriteWrapped("msup", pNode, pSup, nullptr, pParent, nDepth);
        else if (pSup && pSub)
            WriteWrapped("msubsup", pNode, pSub, pSup, pParent, nDepth);
        if (pNode->m_pInfo->m_nType == FORMULANODE_FRACTION) {
            TiXmlElement* pFraction = AppendElement(pParent, "mfrac");
            if (pAbove)
                WriteMathMLPart(pAbove, pFraction, nDepth);
            if (pBelow)
                WriteMathMLPart(pBelow, pFraction, nDepth);
        } else if (!pSub && !pSup) {
            if (pAbove && pBelow)
                WriteWrapped("munderover", pNode, pBelow, pAbove, pParent, nDepth);
            else if (pBelow)
                WriteWrapped("munder", pNode, pBelow, nullptr, pParent, nDepth);
            else if (pAbove)
                WriteWrapped("mover", pNode, pAbove, nullptr, pParent, nDepth);
            else
                WriteMathMLLeaf(pNode, pParent);
        }
    }
}

void CMathMLWriter::WriteWrapped(const char* szName, const CQEVFormulaNode* pNode, const CQEVFormulaNode* pFirst,
                                 const CQEVFormulaNode* pSecond, TiXmlNode* pParent, size_t nDepth)
{
    TiXmlElement* pElement = AppendElement(pParent, szName);
    WriteMathMLLeaf(pNode, pElement);
    WriteMathMLPart(pFirst, pElement, nDepth);
    if (pSecond)
        WriteMathMLPart(pSecond, pElement, nDepth);
}

void CMathMLWriter::WriteMathMLPart(const CQEVFormulaNode* pNode, TiXmlNode* pParent, size_t nDepth)
{
    if (IsLayoutLeaf(pNode))
        WriteMathMLLeaf(pNode, pParent);
    else
        WriteMathMLChain(pNode, AppendElement(pParent, "mrow"), nDepth + 1);
}

void CMathMLWriter::WriteMathMLLeaf(const CQEVFormulaNode* pNode, TiXmlNode* pParent)
{
    switch (pNode->m_pInfo->m_nType) {
    case FORMULANODE_BIGOPERATOR:
        WriteMathMLBigOperator(pNode, pParent);
        break;
    case FORMULANODE_INTEGRAL:
        WriteMathMLIntegral(pParent);
        break;
    case FORMULANODE_BRACKET:
    case FORMULANODE_OPERATOR:
        AppendTextElement(pParent, "mo", Utf8(pNode->m_strText));
        break;
    case FORMULANODE_NUMBER:
        AppendTextElement(pParent, "mn", Utf8(pNode->m_strText));
        break;
    case FORMULANODE_FUNCTION:
    case FORMULANODE_IDENTIFIER:
        AppendTextElement(pParent, "mi", Utf8(pNode->m_strText));
        break;
    default:  // a fraction bar or a radical has no leaf element
        break;
    }
}

void CMathMLWriter::WriteMathMLBigOperator(const CQEVFormulaNode* pNode, TiXmlNode* pParent)
{
    const unsigned nCode = pNode->m_strText.empty() ? 0u : static_cast<uint16_t>(pNode->m_strText[0]);
    AppendTextElement(pParent, "mo", FormatC("&#x%04X;", nCode));
}

// Every integral sign is written as the plain integral.
void CMathMLWriter::WriteMathMLIntegral(TiXmlNode* pParent)
{
    AppendTextElement(pParent, "mo", "&#x222B;");
}

}  // namespace

bool IsLayoutLeaf(const CQEVFormulaNode* pNode)
{
    return !pNode->m_pAbove && !pNode->m_pBelow && !pNode->m_pSuperscript && !pNode->m_pSubscript &&
           !pNode->m_pNext;
}

void WriteMathMLRoot(TiXmlDocument* pDoc, const std::vector<CQEVFormulaNode*>& nodes, size_t nFormulaNodes)
{
    if (nodes.empty())
        return;
    TiXmlElement* pMath = AppendElement(pDoc, "math");
    pMath->SetAttribute("xmlns", kMathMLNamespace);
    CMathMLWriter writer(nFormulaNodes);
    writer.WriteMathMLChain(nodes[0], AppendElement(pMath, "mrow"), 0);
}

std::string PrintMathML(const TiXmlDocument& doc)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    std::string strText = printer.Str();
    static const char kEscaped[] = "&amp;#x";
    for (size_t nPos = 0; (nPos = strText.find(kEscaped, nPos)) != std::string::npos; nPos += 3)
        strText.erase(nPos + 1, 4);
    return strText;
}

int CQEVFormulaStructAnalyzer::ExportMathML(const std::string& strPath)
{
    if (!m_pFormula)
        return QEV_E_FAIL;
    // The formula is released on every way out.
    struct CRelease {
        std::unique_ptr<FormulaRecord>& pFormula;
        ~CRelease() { pFormula.reset(); }
    } release{m_pFormula};
    TiXmlDocument doc;
    const int nCode = BuildMathML(&doc);
    if (nCode != QEV_OK)
        return nCode;
    const std::string strText = PrintMathML(doc);
    FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (!pFile)
        return QEV_E_FAIL;
    bool bWritten = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
    bWritten = std::fclose(pFile) == 0 && bWritten;
    return bWritten ? QEV_OK : QEV_E_FAIL;
}
