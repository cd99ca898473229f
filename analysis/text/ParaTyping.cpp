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
            MergeInto(&P, Q);
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(p) + 1);
            continue;
        }
        if (P.nParaType == PARATYPE_OPENS && Q.nParaType != PARATYPE_CONTINUES)
            P.nParaType = PARATYPE_WHOLE;
        if (P.nParaType != PARATYPE_OPENS && Q.nParaType == PARATYPE_CONTINUES) {
            // A one-line opening that the block after it does not outreach.
            if (P.lines.size() == 1 && Q.box.right - 1.0 <= P.box.right && P.nParaType != PARATYPE_HEADING)
                P.nParaType = PARATYPE_OPENS;
            else
                Q.nParaType = PARATYPE_WHOLE;
        }
        ++p;
    }
}

void SetFigurePlacement(const std::vector<PageObj>& paragraphs, const std::vector<PageObj>& figures,
                        const QEVRect& typePageBox, const CQEVNewParaParams& params, const FontStyle* pMainFont)
{
    if (paragraphs.empty() || figures.empty())
        return;
    const QEVRect& T = typePageBox;
    const double dFactor = params.m_dValues[CQEVNewParaParams::kFigureRoom];
    const bool bVertical = IsVerticalOrientation();
    const double s = dFactor * (pMainFont ? (bVertical ? pMainFont->dSize2 : pMainFont->dSize) : 0.0);

    for (const PageObj& figure : figures) {
        const QEVRect& F = *figure.pContent->GetBox();
        // The nearest edges of the neighbours that overlap the figure across,
        // on either side, or the type page's.
        double dLow = bVertical ? T.bottom : T.left;
        double dHigh = bVertical ? T.top : T.right;
        auto consider = [&](const PageObj& neighbour) {
            if (neighbour.nHandle == figure.nHandle)
                return;
            const QEVRect& G = *neighbour.pContent->GetBox();
            if (bVertical) {
                if (HorizontalGap(&G, &F) >= 0)
                    return;
                if (G.top < F.bottom && G.top > dLow)
                    dLow = G.top;
                if (G.bottom > F.top && G.bottom < dHigh)
                    dHigh = G.bottom;
            } else {
                if (VerticalGap(&G, &F) >= 0)
                    return;
                if (G.left > F.right && G.left < dHigh)
                    dHigh = G.left;
                if (G.right < F.left && G.right > dLow)
                    dLow = G.right;
            }
        };
        for (const PageObj& g : paragraphs)
            consider(g);
        for (const PageObj& g : figures)
            consider(g);

        int nCode;
        if (bVertical) {
            const double dB = F.bottom - dLow, dT = dHigh - F.top;
            if (dB < s && dLow != T.bottom)
                nCode = 7;
            else if (dT < s && dHigh != T.top)
                nCode = 8;
            else if (std::fabs(dB - dT) < s)
                nCode = 1;
            else if (dB - dT >= s)
                nCode = 5;
            else
                nCode = 6;
        } else {
            const double dL = F.left - dLow, dR = dHigh - F.right;
            if (dR < s && dHigh != T.right)
                nCode = 3;
            else if (dL < s && dLow != T.left)
                nCode = 4;
            else if (std::fabs(dR - dL) < s)
                nCode = 1;
            else if (dR - dL >= s)
                nCode = 0;
            else
                nCode = 2;
        }
        static_cast<CQEVPageCompImage*>(figure.pContent)->SetImageType(nCode);
    }
}
