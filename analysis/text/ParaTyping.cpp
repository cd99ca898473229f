/*
 * Labels finished blocks by how they begin and end, joins broken headings, and records where each
 * figure sits among its neighbours. ClassifyBlocks makes two passes: the first types each block on
 * its own, the second walks neighbouring pairs and merges or reconciles them by those types.
 * SetFigurePlacement is a separate step that builds one CQEVFigureRoom per figure, feeds it the
 * other boxes through Consider and asks for Code last. Both steps read the global page
 * orientation, so it must be set beforehand.
 */
#include "analysis/text/ParaTyping.h"

#include <cmath>
#include <cstdint>

#include "algo/Geometry.h"
#include "analysis/text/PatternCatalogue.h"
#include "model/PageContent.h"

namespace {

enum {
    PARATYPE_WHOLE = 0,
    PARATYPE_OPENS = 1,
    PARATYPE_CONTINUES = 2,
    PARATYPE_HEADING = 4,
};

const uint16_t kSentenceEnds[] = {0x002E, 0x3002, 0x003F, 0xFF1F, 0x0021, 0xFF01, 0x0029, 0xFF09, 0x0022, 0x201D};

double Centre(const QEVRect& r) { return (r.top + r.bottom) / 2; }
double Height(const QEVRect& r) { return std::fabs(r.top - r.bottom); }

// Q's lines, box and text go to P, which keeps its type and fonts.
void MergeInto(ParaBlock* pP, const ParaBlock& q)
{
    pP->lines.insert(pP->lines.end(), q.lines.begin(), q.lines.end());
    RectUnion(&pP->box, &q.box, &pP->box);
    pP->text += q.text;
}

}  // namespace

bool IsHeadingBlock(const ParaBlock& block)
{
    return block.lines.size() == 1 && (Search(block.text, g_reNumbering) || Search(block.text, g_reSectionNumber));
}

bool EndsWithSentencePunct(const ParaBlock& block)
{
    if (block.text.empty())
        return false;
    // Only the last unit counts, so a mark followed by a space is not an ending. The cast keeps
    // the low 16 bits where wchar_t is wider.
    const uint16_t nLast = static_cast<uint16_t>(block.text.back());
    for (uint16_t nMark : kSentenceEnds) {
        if (nLast == nMark)
            return true;
    }
    return false;
}

void ClassifyBlocks(ParaBlocks* pBlocks, const CQEVNewParaParams& params, const FontStyle* pMainFont)
{
    const double s = pMainFont ? pMainFont->dSize : 0.0;
    CQEVParaRule rule;
    rule.SetIndentTolerance(params.m_dValues[CQEVNewParaParams::kFirstLineIndent] * s);
    rule.SetShortLineTolerance(params.m_dValues[CQEVNewParaParams::kShortLine] * s);

    for (std::unique_ptr<ParaBlock>& pBlock : *pBlocks) {
        const ParaBlock& b = *pBlock;
        // The box of a one-line block is the line itself, so it is neither indented nor short;
        // unless it is a heading, a closing mark alone makes it type 2 instead of 0.
        const bool bIndented = rule.IsFirstLineIndented(b);
        const bool bEnds = EndsWithSentencePunct(b);
        const bool bShort = rule.IsLastLineShort(b);
        if (IsHeadingBlock(b))
            pBlock->nParaType = PARATYPE_HEADING;
        else if (bIndented && !(bEnds && bShort))
            pBlock->nParaType = PARATYPE_OPENS;
        else if (!bIndented && (bEnds || bShort))
            pBlock->nParaType = PARATYPE_CONTINUES;
        else
            pBlock->nParaType = PARATYPE_WHOLE;
    }

    ParaBlocks& blocks = *pBlocks;
    // A merge leaves p in place, so the grown heading meets its next neighbour and can absorb
    // several blocks in turn.
    for (size_t p = 0; p + 1 < blocks.size();) {
        ParaBlock& P = *blocks[p];
        ParaBlock& Q = *blocks[p + 1];
        bool bMerge = false;
        if (P.nParaType == PARATYPE_HEADING && Q.nParaType == PARATYPE_HEADING) {
            // A heading broken in two: one style, or one row.
            bMerge = (P.pChineseFont && P.pChineseFont == Q.pChineseFont) ||
                     std::fabs(Centre(P.box) - Centre(Q.box)) < 0.5 * Height(P.box);
        } else if (P.nParaType == PARATYPE_HEADING &&
                   (Q.nParaType == PARATYPE_WHOLE || Q.nParaType == PARATYPE_OPENS) && IsHorizontalOrientation() &&
                   Q.pChineseFont && pMainFont && Q.pChineseFont->dSize2 != pMainFont->dSize2) {
            // A heading's title in its own size, on the heading's row.
            bMerge = std::fabs(Centre(P.box) - Centre(Q.box)) < 0.5 * Height(Q.box);
        }
        if (bMerge) {
            // Must come before the erase, which destroys the block Q refers to. P stays valid
            // because the vector holds pointers, not the blocks themselves.
            MergeInto(&P, Q);
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(p) + 1);
            continue;
        }
        // Q may reach at most 1 unit further right than P: with P ending at 300, a Q ending at
        // 300.8 lets P open and one ending at 301.5 does not.
        ReconcileTypes(&P.nParaType, &Q.nParaType,
                       P.lines.size() == 1 && Q.box.right - 1.0 <= P.box.right && P.nParaType != PARATYPE_HEADING);
        ++p;
    }
}

void ReconcileTypes(int* pP, int* pQ, bool bPMayOpen)
{
    // At most one of the two steps acts: this one needs Q not to be type 2, the next needs it to
    // be. Types 1, 1, 2 walked pair by pair become 0, 1, 2.
    if (*pP == PARATYPE_OPENS && *pQ != PARATYPE_CONTINUES)
        *pP = PARATYPE_WHOLE;
    if (*pP != PARATYPE_OPENS && *pQ == PARATYPE_CONTINUES) {
        if (bPMayOpen)
            *pP = PARATYPE_OPENS;
        else
            *pQ = PARATYPE_WHOLE;
    }
}

CQEVFigureRoom::CQEVFigureRoom(const QEVRect& figure, const QEVRect& typePageBox, bool bVertical)
    : m_figure(figure),
      m_typePage(typePageBox),
      m_bVertical(bVertical),
      m_dLow(bVertical ? typePageBox.bottom : typePageBox.left),
      m_dHigh(bVertical ? typePageBox.top : typePageBox.right)
{
}

void CQEVFigureRoom::Consider(const QEVRect& G)
{
    const QEVRect& F = m_figure;
    if (m_bVertical) {
        if (HorizontalGap(&G, &F) >= 0)
            return;
        if (G.top < F.bottom && G.top > m_dLow)
            m_dLow = G.top;
        if (G.bottom > F.top && G.bottom < m_dHigh)
            m_dHigh = G.bottom;
    } else {
        if (VerticalGap(&G, &F) >= 0)
            return;
        // With the right bound at 600, a figure ending at 300 and a neighbour starting at 350
        // bring it to 350. Only a nearer neighbour moves it again, so the order of calls does not
        // matter.
        if (G.left > F.right && G.left < m_dHigh)
            m_dHigh = G.left;
        if (G.right < F.left && G.right > m_dLow)
            m_dLow = G.right;
    }
}

// The comparisons with the type page's edges are exact: a bound that no
// neighbour moved is the edge itself.
int CQEVFigureRoom::Code(double s) const
{
    const QEVRect& F = m_figure;
    const QEVRect& T = m_typePage;
    if (m_bVertical) {
        const double dB = F.bottom - m_dLow, dT = m_dHigh - F.top;
        if (dB < s && m_dLow != T.bottom)
            return 7;
        if (dT < s && m_dHigh != T.top)
            return 8;
        if (std::fabs(dB - dT) < s)
            return 1;
        return dB - dT >= s ? 5 : 6;
    }
    const double dL = F.left - m_dLow, dR = m_dHigh - F.right;
    // The right side is asked first, so close neighbours on both sides give 3. A page edge closer
    // than s does not count as a neighbour.
    if (dR < s && m_dHigh != T.right)
        return 3;
    if (dL < s && m_dLow != T.left)
        return 4;
    if (std::fabs(dR - dL) < s)
        return 1;
    return dR - dL >= s ? 0 : 2;
}

void SetFigurePlacement(const std::vector<PageObj>& paragraphs, const std::vector<PageObj>& figures,
                        const QEVRect& typePageBox, const CQEVNewParaParams& params, const FontStyle* pMainFont)
{
    if (paragraphs.empty() || figures.empty())
        return;
    const double dFactor = params.m_dValues[CQEVNewParaParams::kFigureRoom];
    const bool bVertical = IsVerticalOrientation();
    // Without a main font s is 0, so code 1 cannot arise: equal room on both sides gives 0, or 5
    // on vertical pages.
    const double s = dFactor * (pMainFont ? (bVertical ? pMainFont->dSize2 : pMainFont->dSize) : 0.0);

    for (const PageObj& figure : figures) {
        CQEVFigureRoom room(*figure.pContent->GetBox(), typePageBox, bVertical);
        for (const std::vector<PageObj>* pNeighbours : {&paragraphs, &figures}) {
            for (const PageObj& neighbour : *pNeighbours) {
                if (neighbour.nHandle != figure.nHandle)
                    room.Consider(*neighbour.pContent->GetBox());
            }
        }
        const int nCode = room.Code(s);
        // The cast is unchecked, so the content of each listed figure must be a CQEVPageCompImage.
        static_cast<CQEVPageCompImage*>(figure.pContent)->SetImageType(nCode);
    }
}
