/*
 * Collects a page's characters into a block and cuts a block into runs of neighbouring characters.
 * BuildCharBlock fills the first block from the page model, and Split turns it into smaller ones
 * by grouping character indices. Blocks hold plain pointers to the model's characters, so the
 * model must outlive them.
 */
#include "analysis/layout/CharBlock.h"

#include <cmath>

#include "algo/Geometry.h"
#include "algo/GroupByPasses.h"
#include "model/PageModel.h"

CQEVCharBlock::CQEVCharBlock() {}

CQEVCharBlock::~CQEVCharBlock() {}

void CQEVCharBlock::AddChar(const CQEVPageChar* pChar)
{
    m_chars.push_back(pChar);
    // The union grows in place from the empty rectangle. It takes the character's own box, not the
    // clip box that Split measures on.
    RectUnion(&m_box, pChar->GetBox(), &m_box);
}

namespace {

// The box a character is measured on in a split: its clip box, or its own
// box when the source gave no clip.
const QEVRect* MeasureBox(const CQEVPageChar* pChar)
{
    const QEVRect* pClip = pChar->GetClipBox();
    return IsValidRect(pClip) ? pClip : pChar->GetBox();
}

bool AreClose(const QEVRect* a, const QEVRect* b, const CQEVSplitRule& rule)
{
    if (rule.bHorizontal) {
        // Overlapping boxes have a negative gap and so pass any positive tolerance. The gap test
        // is strict and the centre test is not: with dGap 5 and dCross 2, a gap of 5 separates,
        // while centres 2 apart still join.
        return HorizontalGap(a, b) < rule.dGap &&
               std::fabs((a->top + a->bottom) / 2 - (b->top + b->bottom) / 2) <= rule.dCross;
    }
    return VerticalGap(a, b) < rule.dGap &&
           std::fabs((a->left + a->right) / 2 - (b->left + b->right) / 2) <= rule.dCross;
}

}  // namespace

void CQEVCharBlock::Split(const CQEVSplitRule& rule, CQEVCharBlocks* pBlocks) const
{
    // Parallel to m_chars, so one index serves both.
    std::vector<const QEVRect*> boxes;
    boxes.reserve(m_chars.size());
    for (const CQEVPageChar* pChar : m_chars)
        boxes.push_back(MeasureBox(pChar));
    const auto groups = GroupByPasses(m_chars.size(), [&](size_t a, size_t b) {
        return AreClose(boxes[a], boxes[b], rule);
    });
    for (const std::vector<size_t>& group : groups) {
        std::unique_ptr<CQEVCharBlock> pBlock(new CQEVCharBlock());
        for (size_t i : group)
            pBlock->AddChar(m_chars[i]);
        pBlocks->push_back(std::move(pBlock));
    }
}

std::unique_ptr<CQEVCharBlock> BuildCharBlock(const QEVRect& filter, const CQEVPageModel* pModel)
{
    std::unique_ptr<CQEVCharBlock> pBlock(new CQEVCharBlock());
    CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_CHAR);
    while (chars.MoveNext()) {
        PageObj obj;
        chars.Current(&obj);
        if (RectContains(obj.pContent->GetBox(), &filter))
            pBlock->AddChar(static_cast<const CQEVPageChar*>(obj.pContent));
    }
    return pBlock;
}
