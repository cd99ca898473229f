// From the glyphs inside a formula box to formula nodes.
//
// The glyphs are read left to right (on equal lefts the upper first) and cut
// into nodes, each by the first rule that fits at the current glyph:
//
//     2 x + sin ∂ ≤ ∑ a1       digits on one line      -> number      "2"
//     | | | |   | | | |        letters of a name       -> function    "sin"
//     6 8 5 7   8 5 2 8        a symbol of the table   -> its type    "+" "≤" "∑"
//                              letters and digits that
//                              touch, in one size      -> identifier  "x" "a1"
//                              any other glyph         -> identifier  "∂"
//
// Glyph codes are first mapped through the glyph-name mapper (fonts whose
// codes are no Unicode). Every glyph gets a reference line, the height at
// which rows are aligned: the box centre for big operators and integrals,
// which stand on the axis of the formula, and a quarter of the font size
// (its second metric, the em along the line) above the baseline for
// everything else. Runs and rows compare reference
// lines against the line tolerance, letters of an identifier must also
// touch (gap tolerance) and share their font size (size tolerance); all in
// CQEVFormulaStructParams.
//
// Steps of Analyze: CollectGlyphs, RemapGlyphCodes, SetReferenceLines, one
// node per rule as above, the nodes ordered by their left edge.
#include "formula/FormulaStructAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "algo/Geometry.h"
#include "store/PathSegments.h"
#include "store/PhyPage.h"

// ---------------------------------------------------------------------------
// Formula record and symbol table
// ---------------------------------------------------------------------------

CQEVFormulaNode* FormulaRecord::NewNode()
{
    m_infoArena.emplace_back();
    FormulaNodeInfo* pInfo = &m_infoArena.back();
    m_nodeArena.emplace_back();
    CQEVFormulaNode* pNode = &m_nodeArena.back();
    pNode->m_pInfo = pInfo;
    return pNode;
}

CQEVFormulaNode* FormulaRecord::CopyNode(const CQEVFormulaNode& node)
{
    m_infoArena.push_back(*node.m_pInfo);
    FormulaNodeInfo* pInfo = &m_infoArena.back();
    m_nodeArena.push_back(node);
    CQEVFormulaNode* pNode = &m_nodeArena.back();
    pNode->m_pInfo = pInfo;
    return pNode;
}

FormulaNodeZones* FormulaRecord::NewZones()
{
    m_zoneArena.emplace_back();
    return &m_zoneArena.back();
}

CQEVGlyphComponent* FormulaRecord::CopyGlyph(const CQEVGlyphComponent& glyph)
{
    m_glyphArena.push_back(glyph);
    return &m_glyphArena.back();
}

CQEVFormulaSymbolTable::CQEVFormulaSymbolTable()
{
    static const uint16_t kBigOperators[] = {0x220F, 0x2210, 0x22C2, 0x22C3, 0x2294, 0x228E, 0x2299, 0x2211};
    static const uint16_t kIntegrals[] = {0x222B, 0x222E};
    static const uint16_t kOpenBrackets[] = {'(', '[', '{', '|', 0xFF08, 0x3014};
    static const uint16_t kCloseBrackets[] = {')', ']', '}', '|', 0xFF09, 0x3015};
    // Relations, operators and arrows. Some codes are listed twice, and "|"
    // is a bracket too: a later list overrides, so "|" is an operator.
    static const uint16_t kOperators[] = {
        0x003C, 0x003E, 0x003D, 0x2208, 0x2264, 0x2265, 0x227A, 0x223C, 0x2248, 0x2261, 0x2282,
        0x2283, 0x2286, 0x2287, 0x22A5, 0x007C, 0x2016, 0x221D, 0x02C6, 0x2264, 0x2265, 0x2248,
        0x2234, 0x2235, 0x2208, 0x226E, 0x226F, 0x002B, 0x2212, 0x00B1, 0x2213, 0x00D7, 0x00B7,
        0x25E6, 0x00F7, 0x2229, 0x222A, 0x2227, 0x2228, 0x2295, 0x2297, 0x2022, 0x2020, 0x2021,
        0x005C, 0x2217, 0x0005, 0x0026, 0x2190, 0x2192, 0x21D0, 0x21D2, 0x2194, 0x21D4, 0x2191,
        0x2193, 0x21D1, 0x21D3, 0x2197, 0x2198, 0x2199, 0x2196};
    for (uint16_t c : kBigOperators)
        m_types[c] = FORMULANODE_BIGOPERATOR;
    for (uint16_t c : kIntegrals)
        m_types[c] = FORMULANODE_INTEGRAL;
    for (uint16_t c : kOpenBrackets)
        m_types[c] = FORMULANODE_BRACKET;
    for (uint16_t c : kCloseBrackets)
        m_types[c] = FORMULANODE_BRACKET;
    for (uint16_t c : kOperators)
        m_types[c] = FORMULANODE_OPERATOR;
    m_centred.assign(std::begin(kBigOperators), std::end(kBigOperators));
    m_centred.insert(m_centred.end(), std::begin(kIntegrals), std::end(kIntegrals));
    m_centred.push_back(0x2227);
    m_centred.push_back(0x2228);
}

bool CQEVFormulaSymbolTable::FindType(uint16_t nCode, int* pType) const
{
    auto it = m_types.find(nCode);
    if (it == m_types.end())
        return false;
    *pType = it->second;
    return true;
}

bool CQEVFormulaSymbolTable::IsCentred(uint16_t nCode) const
{
    return std::find(m_centred.begin(), m_centred.end(), nCode) != m_centred.end();
}

// ---------------------------------------------------------------------------
// Glyph helpers
// ---------------------------------------------------------------------------

namespace {

uint16_t FirstChar(const CQEVGlyphComponent* pGlyph)
{
    const std::wstring& strText = pGlyph->GetText();
    return strText.empty() ? 0 : static_cast<uint16_t>(strText[0]);
}

bool IsDigit(uint16_t c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetterOrDigit(uint16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c);
}

double FontSize(const CQEVGlyphComponent* pGlyph)
{
    const FontStyle* pStyle = pGlyph->GetFont();
    return pStyle ? pStyle->dSize : 0.0;
}

// The reference line SetReferenceLines stored in the glyph.
double RefLine(const CQEVGlyphComponent* pGlyph)
{
    return pGlyph->GetMetric();
}

}  // namespace

bool CQEVFormulaStructAnalyzer::CompareGlyphPosition(const CQEVGlyphComponent* a, const CQEVGlyphComponent* b)
{
    const QEVRect* pa = a->GetData();
    const QEVRect* pb = b->GetData();
    if (pa->left != pb->left)
        return pa->left < pb->left;
    return pa->top > pb->top;
}

bool CQEVFormulaStructAnalyzer::CompareNodeLeft(const CQEVFormulaNode* a, const CQEVFormulaNode* b)
{
    return a->m_pInfo->m_box.left < b->m_pInfo->m_box.left;
}

QEVRect CQEVFormulaStructAnalyzer::GetGlyphsBox(const std::vector<CQEVGlyphComponent*>& glyphs)
{
    QEVRect box;
    if (glyphs.empty())
        return box;
    box = *glyphs[0]->GetData();
    for (const CQEVGlyphComponent* pGlyph : glyphs) {
        const QEVRect* p = pGlyph->GetData();
        box.top = std::max(box.top, p->top);
        box.right = std::max(box.right, p->right);
        box.bottom = std::min(box.bottom, p->bottom);
    }
    return box;
}

// ---------------------------------------------------------------------------
// Analyze and its steps
// ---------------------------------------------------------------------------

int CQEVFormulaStructAnalyzer::Analyze(const QEVRect& box)
{
    m_pFormula.reset();
    try {
        m_pFormula.reset(new FormulaRecord(box));
        std::unique_ptr<CQEVPhyComposite> pRoot;
        int nCode = CollectGlyphs(m_nPage, box, &pRoot);
        if (nCode == QEV_OK)
            nCode = RemapGlyphCodes(pRoot.get());
        if (nCode == QEV_OK)
            nCode = SetReferenceLines(pRoot.get());
        if (nCode != QEV_OK) {
            m_pFormula.reset();
            return nCode;
        }
        std::vector<CQEVGlyphComponent*> g;
        g.reserve(pRoot->GetChildCount());
        for (IQEVPhyComponent* pChild : pRoot->GetChildren())
            g.push_back(static_cast<CQEVGlyphComponent*>(pChild));
        std::stable_sort(g.begin(), g.end(), CompareGlyphPosition);
        for (size_t i = 0; i < g.size();)
            i += BuildNode(g, i);
        std::stable_sort(m_pFormula->m_nodes.begin(), m_pFormula->m_nodes.end(), CompareNodeLeft);
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        m_pFormula.reset();
        return QEV_E_OUTOFMEMORY;
    }
}

// The glyphs whose box lies inside the formula box, as children of a root.
int CQEVFormulaStructAnalyzer::CollectGlyphs(int nPage, const QEVRect& box, std::unique_ptr<CQEVPhyComposite>* pRoot)
{
    CQEVPhyPage page(nPage);
    CQEVGlyphContentUnaryStrategy strategy(box);
    const int nCode = page.CollectGlyphs(&strategy);
    if (nCode != QEV_OK)
        return nCode;
    pRoot->reset(page.TakeRoot());
    return QEV_OK;
}

int CQEVFormulaStructAnalyzer::RemapGlyphCodes(CQEVPhyComposite* pRoot)
{
    if (!pRoot)
        return QEV_E_INVALIDARG;
    std::wstring strFontName;
    for (IQEVPhyComponent* pChild : pRoot->GetChildren()) {
        CQEVGlyphComponent* pGlyph = static_cast<CQEVGlyphComponent*>(pChild);
        const FontStyle* pStyle = pGlyph->GetFont();
        const wchar_t* szName = pStyle && pStyle->pFont ? pStyle->pFont->Name : nullptr;
        strFontName.assign(szName ? szName : L"");
        pGlyph->SetCode(m_glyphMapper.MapCharCode(strFontName, pGlyph->GetCode()));
    }
    return QEV_OK;
}

int CQEVFormulaStructAnalyzer::SetReferenceLines(CQEVPhyComposite* pRoot)
{
    if (!pRoot)
        return QEV_E_INVALIDARG;
    for (IQEVPhyComponent* pChild : pRoot->GetChildren()) {
        CQEVGlyphComponent* pGlyph = static_cast<CQEVGlyphComponent*>(pChild);
        if (m_symbols.IsCentred(FirstChar(pGlyph))) {
            const QEVRect* pBox = pGlyph->GetData();
            pGlyph->SetMetric((pBox->top + pBox->bottom) * 0.5);
        } else {
            const FontStyle* pStyle = pGlyph->GetFont();
            pGlyph->SetMetric(pGlyph->GetBaseLine() + 0.25 * (pStyle ? pStyle->dSize2 : 0.0));
        }
    }
    return QEV_OK;
}

// The letters and digits after g[nStart] that continue its identifier: on
// its reference line, in its font size, each touching the one before.
int CQEVFormulaStructAnalyzer::CollectIdentifierRun(const std::vector<CQEVGlyphComponent*>& g, size_t nStart,
                                                    std::wstring* pText) const
{
    if (nStart >= g.size())
        return QEV_E_INVALIDARG;
    const CQEVGlyphComponent* pFirst = g[nStart];
    pText->assign(1, static_cast<wchar_t>(FirstChar(pFirst)));
    for (size_t j = nStart + 1; j < g.size(); ++j) {
        const CQEVGlyphComponent* pGlyph = g[j];
        const uint16_t c = FirstChar(pGlyph);
        if (!IsAsciiLetterOrDigit(c) ||
            !(std::fabs(RefLine(pGlyph) - RefLine(pFirst)) < m_params.m_dLineTolerance) ||
            !(std::fabs(FontSize(pGlyph) - FontSize(pFirst)) < m_params.m_dSizeTolerance) ||
            !(std::fabs(pGlyph->GetClipBox()->left - g[j - 1]->GetClipBox()->right) < m_params.m_dGapTolerance))
            break;
        pText->push_back(static_cast<wchar_t>(c));
    }
    return QEV_OK;
}

// The length of the first function name that the glyphs from g[nStart]
// spell, or 0. Names are tried in the parameter block's order, so "sin" is
// found before "sinh".
size_t CQEVFormulaStructAnalyzer::MatchFunctionName(const std::vector<CQEVGlyphComponent*>& g, size_t nStart,
                                                    std::wstring* pName) const
{
    const std::vector<std::wstring>& names = m_formulaParams.m_functionNames;
    const size_t nNames = std::min(names.size(), static_cast<size_t>(std::max(m_formulaParams.m_nFunctionNames, 0)));
    for (size_t k = 0; k < nNames; ++k) {
        const std::wstring& strName = names[k];
        if (strName.empty() || strName.size() > g.size() - nStart)
            continue;
        size_t n = 0;
        while (n < strName.size() && FirstChar(g[nStart + n]) == static_cast<uint16_t>(strName[n]))
            ++n;
        if (n == strName.size()) {
            *pName = strName;
            return n;
        }
    }
    return 0;
}

size_t CQEVFormulaStructAnalyzer::BuildNode(const std::vector<CQEVGlyphComponent*>& g, size_t nStart)
{
    CQEVFormulaNode* pNode = m_pFormula->NewNode();
    FormulaNodeInfo* pInfo = pNode->m_pInfo;
    const CQEVGlyphComponent* pFirst = g[nStart];
    const uint16_t c = FirstChar(pFirst);
    // The glyph whose font and reference line the node takes.
    const CQEVGlyphComponent* pLead = pFirst;
    size_t nCount = 1;
    int nSymbolType = 0;
    if (IsDigit(c)) {
        pNode->m_strText.assign(1, static_cast<wchar_t>(c));
        while (nStart + nCount < g.size()) {
            const CQEVGlyphComponent* pGlyph = g[nStart + nCount];
            const uint16_t d = FirstChar(pGlyph);
            if (!IsDigit(d) || !(std::fabs(RefLine(pGlyph) - RefLine(pFirst)) < m_params.m_dLineTolerance))
                break;
            pNode->m_strText.push_back(static_cast<wchar_t>(d));
            ++nCount;
        }
        pInfo->m_nType = FORMULANODE_NUMBER;
    } else if (const size_t nName = MatchFunctionName(g, nStart, &pNode->m_strText)) {
        nCount = nName;
        pLead = g[nStart + nName - 1];
        pInfo->m_nType = FORMULANODE_FUNCTION;
    } else if (m_symbols.FindType(c, &nSymbolType)) {
        pNode->m_strText.assign(1, static_cast<wchar_t>(c));
        pInfo->m_nType = nSymbolType;
    } else {
        CollectIdentifierRun(g, nStart, &pNode->m_strText);
        nCount = pNode->m_strText.size();
        pInfo->m_nType = FORMULANODE_IDENTIFIER;
    }
    pNode->m_glyphs.reserve(nCount);
    for (size_t k = 0; k < nCount; ++k)
        pNode->m_glyphs.push_back(m_pFormula->CopyGlyph(*g[nStart + k]));
    pInfo->m_box = GetGlyphsBox(pNode->m_glyphs);
    pInfo->m_pFont = pLead->GetFont();
    pInfo->m_dRefLine = RefLine(pLead);
    pInfo->m_dCentreX = (pInfo->m_box.left + pInfo->m_box.right) * 0.5;
    pInfo->m_dLine = pInfo->m_dRefLine;
    m_pFormula->m_nodes.push_back(pNode);
    return nCount;
}

int CQEVFormulaStructAnalyzer::CollectPaths(int nPage, const QEVRect& box, std::vector<QEVSegment>* pOut)
{
    CQEVPathContentUnaryStrategy strategy(box);
    try {
        return CollectPathSegments(nPage, &strategy, pOut);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}
