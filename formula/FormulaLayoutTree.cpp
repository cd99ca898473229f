// The layout of a formula's nodes in two dimensions.
//
// The leftmost node opens a row: every node whose reference line lies within
// the line tolerance of its own joins it, and the row is linked left to
// right. Each row node then gets a column, the strip between its row
// neighbours, and inside it up to four zones by its type:
//
//                  column Z
//        +-----------+--------------+
//        |  above    | superscript  |      superscript: right of the node,
//        |  +-----+  |              |      above r + margin/2
//        |  | node|  |- - - - - - - |  r   (the reference line)
//        |  +-----+  | subscript    |      subscript: right of the node,
//        |  below    |              |      below r - margin/2
//        +-----------+--------------+
//
//     big operator, integral   above and below over the whole column,
//                              superscript, subscript (an integral's
//                              scripts start at its centre)
//     identifier               above (over the node only), superscript,
//                              subscript (from its centre); nothing below
//     function name            superscript, subscript
//     number, bracket          superscript
//     operator, relation       none
//
// The nodes of the whole formula with more than 70 % of their box inside a
// zone are laid out as a sub-row of their own, recursively, and the zone's
// slot points to the sub-row's first node. A node may be gathered by more
// than one zone; it is the same node each time and keeps the slots of the
// last layout. Nodes off every row and every zone appear nowhere.
//
// The top row is laid out on copies of the nodes, so its slots stay apart
// from the nodes that sub-rows are made of. The work is bounded
// (CQEVFormulaBudget): rows nest at most as deep as the formula has nodes,
// and each node is gathered a few times at most.
#include <algorithm>
#include <cmath>

#include "algo/Geometry.h"
#include "formula/FormulaStructAnalyzer.h"
#include "formula/MathMLWriter.h"

namespace {

// A node is gathered by a zone that holds more than this share of its box.
const double kZoneShare = 0.7;
// How far a fraction bar's zones reach past the bar.
const double kFractionReach = 0.01;

const QEVRect& Box(const CQEVFormulaNode* pNode)
{
    return pNode->m_pInfo->m_box;
}

}  // namespace

int CQEVFormulaStructAnalyzer::BuildMathML(TiXmlDocument* pDoc)
{
    const size_t nNodes = m_pFormula->m_nodes.size();
    m_layoutBudget = CQEVFormulaBudget(nNodes);
    std::vector<CQEVFormulaNode*> L;
    L.reserve(nNodes);
    for (const CQEVFormulaNode* pNode : m_pFormula->m_nodes)
        L.push_back(m_pFormula->CopyNode(*pNode));
    const int nCode = BuildLayoutTree(0, m_pFormula->m_box, L);
    if (nCode != QEV_OK)
        return nCode;
    m_pFormula->m_nodes.swap(L);
    WriteMathMLRoot(pDoc, m_pFormula->m_nodes, nNodes);
    return QEV_OK;
}

int CQEVFormulaStructAnalyzer::BuildLayoutTree(int nDepth, const QEVRect& box, std::vector<CQEVFormulaNode*>& L)
{
    if (L.empty())
        return QEV_OK;
    SelectRow(L[0]->m_pInfo->m_dRefLine, m_params.m_dLineTolerance, L);
    ComputeZones(box, L);
    // The slots in the order their zones are laid out.
    static const struct {
        int nZone;
        CQEVFormulaNode* CQEVFormulaNode::*pSlot;
    } kSlots[] = {
        {FormulaNodeZones::ABOVE, &CQEVFormulaNode::m_pAbove},
        {FormulaNodeZones::SUPERSCRIPT, &CQEVFormulaNode::m_pSuperscript},
        {FormulaNodeZones::SUBSCRIPT, &CQEVFormulaNode::m_pSubscript},
        {FormulaNodeZones::BELOW, &CQEVFormulaNode::m_pBelow},
    };
    std::vector<CQEVFormulaNode*> T;
    for (size_t k = 0; k < L.size(); ++k) {
        CQEVFormulaNode* pNode = L[k];
        pNode->m_pNext = k + 1 < L.size() ? L[k + 1] : nullptr;
        for (const auto& slot : kSlots) {
            pNode->*slot.pSlot = nullptr;
            const QEVRect& zone = pNode->m_pZones->m_zones[slot.nZone];
            if (!IsValidRect(&zone))
                continue;
            int nCode = CollectZoneNodes(zone, T);
            if (nCode != QEV_OK)
                return nCode;
            if (T.empty() || !m_layoutBudget.Take(static_cast<size_t>(nDepth) + 1, T.size()))
                continue;
            nCode = BuildLayoutTree(nDepth + 1, zone, T);
            if (nCode != QEV_OK)
                return nCode;
            pNode->*slot.pSlot = T[0];
        }
    }
    return QEV_OK;
}

void CQEVFormulaStructAnalyzer::SelectRow(double dReference, double dTolerance, std::vector<CQEVFormulaNode*>& L)
{
    L.erase(std::remove_if(L.begin(), L.end(),
                           [&](const CQEVFormulaNode* pNode) {
                               return !(std::fabs(pNode->m_pInfo->m_dRefLine - dReference) <= dTolerance);
                           }),
            L.end());
}

void CQEVFormulaStructAnalyzer::ComputeZones(const QEVRect& box, std::vector<CQEVFormulaNode*>& L)
{
    for (size_t k = 0; k < L.size(); ++k) {
        CQEVFormulaNode* pNode = L[k];
        pNode->m_pZones = m_pFormula->NewZones();
        QEVRect& column = pNode->m_pZones->m_zones[FormulaNodeZones::COLUMN];
        column.left = k > 0 ? Box(L[k - 1]).right : box.left;
        column.top = box.top;
        column.right = k + 1 < L.size() ? Box(L[k + 1]).left : box.right;
        column.bottom = box.bottom;
        ComputeTypeZones(pNode);
    }
}

void CQEVFormulaStructAnalyzer::ComputeTypeZones(CQEVFormulaNode* pNode)
{
    const double dMargin = m_params.m_dScriptMargin;
    switch (pNode->m_pInfo->m_nType) {
    case FORMULANODE_FRACTION:
        SetAboveZone(pNode);
        SetBelowZone(pNode);
        break;
    case FORMULANODE_BIGOPERATOR:
    case FORMULANODE_INTEGRAL:
        SetAboveZone(pNode);
        SetBelowZone(pNode);
        SetSuperscriptZone(pNode, dMargin);
        SetSubscriptZone(pNode, dMargin);
        break;
    case FORMULANODE_BRACKET:
    case FORMULANODE_NUMBER:
        SetSuperscriptZone(pNode, dMargin);
        break;
    case FORMULANODE_FUNCTION:
        SetSuperscriptZone(pNode, dMargin);
        SetSubscriptZone(pNode, dMargin);
        break;
    case FORMULANODE_IDENTIFIER:
        SetSuperscriptZone(pNode, dMargin);
        SetSubscriptZone(pNode, dMargin);
        SetAboveZone(pNode);
        SetBelowZone(pNode);
        break;
    default:  // operators and radicals get no zone
        break;
    }
}

void CQEVFormulaStructAnalyzer::SetAboveZone(CQEVFormulaNode* pNode)
{
    const QEVRect& b = Box(pNode);
    const QEVRect& Z = pNode->m_pZones->m_zones[FormulaNodeZones::COLUMN];
    QEVRect& zone = pNode->m_pZones->m_zones[FormulaNodeZones::ABOVE];
    switch (pNode->m_pInfo->m_nType) {
    case FORMULANODE_BIGOPERATOR:
    case FORMULANODE_INTEGRAL:
        zone = QEVRect(Z.left, Z.top, Z.right, b.top);
        break;
    case FORMULANODE_IDENTIFIER:
        zone = QEVRect(b.left, Z.top, b.right, b.top);
        break;
    case FORMULANODE_FRACTION:
        zone = QEVRect(b.left, Z.top, b.right, b.top + kFractionReach);
        break;
    default:
        break;
    }
}

void CQEVFormulaStructAnalyzer::SetBelowZone(CQEVFormulaNode* pNode)
{
    const QEVRect& b = Box(pNode);
    const QEVRect& Z = pNode->m_pZones->m_zones[FormulaNodeZones::COLUMN];
    QEVRect& zone = pNode->m_pZones->m_zones[FormulaNodeZones::BELOW];
    switch (pNode->m_pInfo->m_nType) {
    case FORMULANODE_BIGOPERATOR:
    case FORMULANODE_INTEGRAL:
        zone = QEVRect(Z.left, b.bottom, Z.right, Z.bottom);
        break;
    case FORMULANODE_IDENTIFIER:
        // Never valid: an identifier has no part below.
        zone = QEVRect(0.0, 0.0, 0.0, 0.0);
        break;
    case FORMULANODE_FRACTION:
        zone = QEVRect(b.left, b.bottom - kFractionReach, b.right, Z.bottom);
        break;
    default:
        break;
    }
}

void CQEVFormulaStructAnalyzer::SetSuperscriptZone(CQEVFormulaNode* pNode, double dMargin)
{
    const FormulaNodeInfo* pInfo = pNode->m_pInfo;
    const QEVRect& Z = pNode->m_pZones->m_zones[FormulaNodeZones::COLUMN];
    const double dLeft = pInfo->m_nType == FORMULANODE_INTEGRAL ? pInfo->m_dCentreX : pInfo->m_box.right;
    pNode->m_pZones->m_zones[FormulaNodeZones::SUPERSCRIPT] =
        QEVRect(dLeft, Z.top, Z.right, pInfo->m_dRefLine + dMargin * 0.5);
}

void CQEVFormulaStructAnalyzer::SetSubscriptZone(CQEVFormulaNode* pNode, double dMargin)
{
    const FormulaNodeInfo* pInfo = pNode->m_pInfo;
    const QEVRect& Z = pNode->m_pZones->m_zones[FormulaNodeZones::COLUMN];
    const bool bFromCentre = pInfo->m_nType == FORMULANODE_INTEGRAL || pInfo->m_nType == FORMULANODE_IDENTIFIER;
    const double dLeft = bFromCentre ? pInfo->m_dCentreX : pInfo->m_box.right;
    pNode->m_pZones->m_zones[FormulaNodeZones::SUBSCRIPT] =
        QEVRect(dLeft, pInfo->m_dRefLine - dMargin * 0.5, Z.right, Z.bottom);
}

int CQEVFormulaStructAnalyzer::CollectZoneNodes(const QEVRect& zone, std::vector<CQEVFormulaNode*>& out)
{
    out.clear();
    if (!IsValidRect(&zone))
        return QEV_E_INVALIDARG;
    if (!m_pFormula || m_pFormula->m_nodes.empty() || !RectContains(&zone, &m_pFormula->m_box))
        return QEV_OK;
    for (CQEVFormulaNode* pNode : m_pFormula->m_nodes)
        if (OverlapAreaFraction(Box(pNode), zone) > kZoneShare)
            out.push_back(pNode);
    std::stable_sort(out.begin(), out.end(), CompareNodeLeft);
    return QEV_OK;
}
