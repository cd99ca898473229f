/*
 * Decides whether the next text line carries on a growing block of lines, and counts characters by
 * style to pick a block's fonts. A block takes in a line through AddLine, which widens its box and
 * updates its counts; ContinuesParagraph measures the next candidate against that box and the last
 * line added. The tolerances of a CQEVParaRule start at 0, so each must be set before the test
 * that reads it. Coordinates grow upwards: a box's top is its larger value.
 */
#include "analysis/text/ParaRule.h"

#include <algorithm>
#include <cmath>

#include "algo/Geometry.h"
#include "model/PageContent.h"
#include "model/PageModel.h"

// For a value outside 0 to 3 both orientation helpers are false, and the tests in this file then
// take their horizontal branch.
int g_nParaOrientation = 0;

// ---------------------------------------------------------------------------
// Style counts
// ---------------------------------------------------------------------------

void CQEVStyleCount::AddChar(const CQEVPageChar* pChar)
{
    const bool bLatin = IsLatinChar(pChar->GetText());
    ++(bLatin ? m_nLatin : m_nNonLatin);
    // Each character lands in two tallies, its own kind's and the combined one, so asking for all
    // characters needs no merging.
    m_tallies[bLatin ? COUNT_LATIN : COUNT_NONLATIN].Add(pChar->GetFont());
    m_tallies[COUNT_ALL].Add(pChar->GetFont());
}

void CQEVStyleCount::AddNode(const CQEVPageModel* pModel, int nHandle)
{
    const IQEVPageContent* pContent = pModel->GetContent(nHandle);
    if (pContent && pContent->GetType() == CONTENT_CHAR) {
        AddChar(static_cast<const CQEVPageChar*>(pContent));
        return;
    }
    CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(nHandle, CONTENT_CHAR);
    while (chars.MoveNext()) {
        PageObj obj;
        chars.Current(&obj);
        AddChar(static_cast<const CQEVPageChar*>(obj.pContent));
    }
}

long CQEVStyleCount::GetCount(int nMode) const
{
    return nMode == COUNT_NONLATIN ? m_nNonLatin : nMode == COUNT_LATIN ? m_nLatin : m_nNonLatin + m_nLatin;
}

const FontStyle* CQEVStyleCount::GetMost(int nMode) const
{
    // Modes double as array indices, so an unknown mode is mapped to COUNT_ALL before it can index
    // past the three tallies.
    return m_tallies[nMode == COUNT_NONLATIN || nMode == COUNT_LATIN ? nMode : COUNT_ALL].GetMostFrequent();
}

// ---------------------------------------------------------------------------
// Blocks
// ---------------------------------------------------------------------------

void ParaBlock::AddLine(const CQEVPageModel* pModel, const PageObj& line)
{
    RectUnion(&box, line.pContent->GetBox(), &box);
    lines.push_back(line);
    text += line.pContent->GetText();
    styles.AddNode(pModel, line.nHandle);
    // Picked afresh from the counts so far, so a later line can change the block's fonts.
    pChineseFont = styles.GetMost(CQEVStyleCount::COUNT_NONLATIN);
    pLatinFont = styles.GetMost(CQEVStyleCount::COUNT_LATIN);
}

const FontStyle* GetBlockFont(const CQEVPageModel* pModel, const std::vector<PageObj>& lines, int nMode)
{
    CQEVStyleCount count;
    for (const PageObj& line : lines)
        count.AddNode(pModel, line.nHandle);
    return count.GetMost(nMode);
}

// ---------------------------------------------------------------------------
// The rule
// ---------------------------------------------------------------------------

void CQEVParaRule::SetRowGap(int k, const FontStyle* pStyle)
{
    m_dRowGap = k * (IsVerticalOrientation() ? pStyle->dSize2 : pStyle->dSize);
}

bool CQEVParaRule::IsSameRow(const QEVRect& line, const ParaBlock& block) const
{
    const QEVRect& b = block.box;
    if (IsVerticalOrientation()) {
        const double dLo = std::max(line.left, b.left), dHi = std::min(line.right, b.right);
        return dHi > dLo && (dHi - dLo) / std::fabs(line.right - line.left) > 0.01 &&
               VerticalGap(&line, &b) < m_dRowGap;
    }
    const double dLo = std::max(line.bottom, b.bottom), dHi = std::min(line.top, b.top);
    return dHi > dLo && (dHi - dLo) / std::fabs(line.top - line.bottom) > 0.01 && HorizontalGap(&line, &b) < m_dRowGap;
}

bool CQEVParaRule::AreLinesClose(const QEVRect& a, const QEVRect& line)
{
    if (IsVerticalOrientation())
        return HorizontalGap(&a, &line) < 0.8 * (std::fabs(a.right - a.left) + std::fabs(line.right - line.left));
    return VerticalGap(&a, &line) < 0.8 * (std::fabs(a.top - a.bottom) + std::fabs(line.top - line.bottom));
}

bool CQEVParaRule::OverrunsBlockEnd(const QEVRect& line, const ParaBlock& block) const
{
    return OverrunsBlockEnd(line, block.box, IsVerticalOrientation());
}

bool CQEVParaRule::IsLastLineShort(const ParaBlock& block) const
{
    return !block.lines.empty() &&
           IsLastLineShort(*block.lines.back().pContent->GetBox(), block.box, IsVerticalOrientation());
}

bool CQEVParaRule::IsStartAligned(const QEVRect& line, const ParaBlock& block) const
{
    return IsStartAligned(line, block.box, IsVerticalOrientation());
}

bool CQEVParaRule::IsEndAligned(const QEVRect& line, const ParaBlock& block)
{
    return IsEndAligned(line, block.box, IsVerticalOrientation());
}

bool CQEVParaRule::IsFirstLineIndented(const ParaBlock& block) const
{
    return !block.lines.empty() &&
           IsFirstLineIndented(*block.lines.front().pContent->GetBox(), block.box, IsVerticalOrientation());
}

bool CQEVParaRule::OverrunsBlockEnd(const QEVRect& line, const QEVRect& b, bool bVertical) const
{
    if (bVertical)
        return b.bottom - line.bottom > m_dOverrun;
    return line.right - b.right > m_dOverrun;
}

bool CQEVParaRule::IsLastLineShort(const QEVRect& last, const QEVRect& b, bool bVertical) const
{
    if (bVertical)
        return last.bottom - b.bottom > m_dShortLine;
    // The last line of a one-line block is never short, since the box ends where that line ends.
    return b.right - last.right > m_dShortLine;
}

bool CQEVParaRule::IsStartAligned(const QEVRect& line, const QEVRect& b, bool bVertical) const
{
    if (bVertical)
        return line.top > b.top ? line.top - b.top < m_dOutdent : b.top - line.top < m_dIndent;
    // With a block starting at 100, outdent 30 and indent 15, a line starting at 75 passes (25 <
    // 30) and one starting at 115 fails (15 is not below 15).
    return line.left < b.left ? b.left - line.left < m_dOutdent : line.left - b.left < m_dIndent;
}

bool CQEVParaRule::IsEndAligned(const QEVRect& line, const QEVRect& b, bool bVertical)
{
    if (bVertical)
        return std::fabs(line.bottom - b.bottom) < 0.5;
    return std::fabs(line.right - b.right) < 0.5;
}

bool CQEVParaRule::IsFirstLineIndented(const QEVRect& first, const QEVRect& b, bool bVertical) const
{
    if (bVertical)
        return b.top - first.top > m_dFirstIndent;
    return first.left - b.left > m_dFirstIndent;
}

bool CQEVParaRule::IsSameFont(const FontStyle* a, const FontStyle* b) const
{
    if (!a || !b || std::fabs(a->dSize - b->dSize) > m_dRowGap)
        return false;
    // Two styles that both lack a font match; one with a font and one without do not.
    if (!a->pFont || !b->pFont)
        return a->pFont == b->pFont;
    return a->pFont->FontID == b->pFont->FontID;
}

bool CQEVParaRule::IsBelowGapLimit(const QEVRect& line, const QEVRect& block) const
{
    return VerticalGap(&line, &block) < m_dVerticalGapLimit;
}

bool ContinuesParagraph(const CQEVPageModel* pModel, const PageObj& line, const ParaBlock& block,
                        const CQEVNewParaParams& params, const FontStyle* pMainFont)
{
    if (block.lines.empty())
        return true;
    // Without a main font the tolerances scaled by s are 0 and, the comparisons being strict, no
    // start can align; a line off the block's row then joins only by its end.
    const double s = pMainFont ? pMainFont->dSize : 0.0;
    const double* p = params.m_dValues;
    const QEVRect& box = *line.pContent->GetBox();

    CQEVParaRule rule;
    CQEVStyleCount count;
    count.AddNode(pModel, line.nHandle);
    // Non-Latin characters win even in a mostly Latin line, so a single comma can set the size
    // behind the row gap. A line with no characters leaves the gap at 0.
    const FontStyle* pStyle = count.GetMost(CQEVStyleCount::COUNT_NONLATIN);
    if (!pStyle)
        pStyle = count.GetMost(CQEVStyleCount::COUNT_LATIN);
    if (pStyle)
        rule.SetRowGap(3, pStyle);
    // Asked first, because a fragment to the right of the block could fail the overrun test below.
    if (rule.IsSameRow(box, block))
        return true;
    if (!CQEVParaRule::AreLinesClose(*block.lines.back().pContent->GetBox(), box))
        return false;
    // With s = 10 and a factor of 3.0, a line ending at 331 is refused by a block ending at 300,
    // since 31 > 30.
    rule.SetOverrunTolerance(p[CQEVNewParaParams::kOverrun] * s);
    if (rule.OverrunsBlockEnd(box, block))
        return false;
    rule.SetShortLineTolerance(p[CQEVNewParaParams::kShortLine] * s);
    rule.SetAlignTolerances(p[CQEVNewParaParams::kOutdent] * s, p[CQEVNewParaParams::kIndent] * s);
    if (rule.IsLastLineShort(block))
        return false;
    return rule.IsStartAligned(box, block) || CQEVParaRule::IsEndAligned(box, block);
}
