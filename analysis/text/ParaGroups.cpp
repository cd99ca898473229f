// The later steps of the paragraph-group analyzer: footnotes, paragraph
// groups and their typing, captions matched to images, image placement, and
// the reading order of all groups.
//
// Footnotes. The page's last block is a footnote block when it ends near the
// type page's bottom in a font smaller than the document's, starts with no
// figure label and keeps away from images. Its glyphs are regrouped into
// rows; each row that starts with a marker opens a footnote, which takes the
// rows below it up to the next marker row:
//
//     ① First note, which runs         footnote 1
//       over two rows.
//     ② Second note.                    footnote 2
//
// Rows above the first marker row belong to no footnote. A block whose rows
// carry no marker stays a block of text.
//
// Paragraph groups. Each block's lines are taken top down; a line joins the
// group before it when it is set in the group's font, lies close below it,
// does not start far inside the block unless it ends with the group, does
// not reach far past the group's end, the group's last line is not short,
// and it starts where the group starts (or ends where it ends). Then each
// group is typed, its neighbours reconciled, and captions go to the nearest
// images by the least sum of centre distances.
#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "algo/AssignmentSolver.h"
#include "algo/Geometry.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/ReadingOrderAnalyzer.h"
#include "analysis/layout/StylePredicates.h"
#include "analysis/text/ParaAnalyzer.h"
#include "analysis/text/ParaRule.h"
#include "analysis/text/ParaTyping.h"
#include "analysis/text/PatternCatalogue.h"
#include "model/FontTable.h"

namespace {

const uint16_t kFigureChar = 0x56FE;    // the Chinese figure label's first character

// Full stop, question and exclamation marks (ASCII and their CJK forms), the
// closing parenthesis and the closing double quotation mark.
const uint16_t kSentenceMarks[] = {0x002E, 0x3002, 0x003F, 0xFF1F, 0x0021, 0xFF01, 0x0029, 0x201D};

// A fixed set, so that no locale decides what counts as blank.
bool IsWhiteSpace(uint16_t c)
{
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x00A0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Circled numbers one to twenty, U+001F to U+0027, the asterisk and the
// reference mark.
bool IsFootnoteMarkerChar(uint16_t c)
{
    return (c >= 0x2460 && c <= 0x2473) || (c >= 0x001F && c <= 0x0027) || c == 0x002A || c == 0x203B;
}

bool EndsWithSentenceMark(const ParaGroup& group)
{
    if (group.lines.empty())
        return false;
    const uint16_t c = static_cast<uint16_t>(group.lines.back().wcLast);
    return std::find(std::begin(kSentenceMarks), std::end(kSentenceMarks), c) != std::end(kSentenceMarks);
}

double CentreX(const QEVRect& r) { return (r.left + r.right) / 2; }
double CentreY(const QEVRect& r) { return (r.top + r.bottom) / 2; }
double Width(const QEVRect& r) { return r.right - r.left; }
double Area(const QEVRect& r) { return (r.right - r.left) * (r.top - r.bottom); }

bool SameName(const wchar_t* a, const wchar_t* b)
{
    if (!a || !b)
        return a == b;
    return std::wstring(a) == b;
}

// The style's font name differs from the page main font's; a missing style
// differs from nothing.
bool NameDiffers(const FontStyle* pStyle, const FontStyle* pPageMain)
{
    if (!pStyle || !pPageMain)
        return false;
    const wchar_t* a = pStyle->pFont ? pStyle->pFont->Name : nullptr;
    const wchar_t* b = pPageMain->pFont ? pPageMain->pFont->Name : nullptr;
    return !SameName(a, b);
}

// A composite's leaves that are glyphs, left to right by their centres.
std::vector<const CQEVGlyphComponent*> GlyphsLeftToRight(IQEVPhyComponent* pLine)
{
    std::vector<const CQEVGlyphComponent*> glyphs;
    for (CQEVLeafIterator it(pLine); !it.IsDone(); it.Next()) {
        if (it.CurrentItem()->GetKind() == PHYKIND_GLYPH)
            glyphs.push_back(static_cast<const CQEVGlyphComponent*>(it.CurrentItem()));
    }
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const CQEVGlyphComponent* a, const CQEVGlyphComponent* b) {
        return CentreX(*a->GetData()) < CentreX(*b->GetData());
    });
    return glyphs;
}

// Appends each id that the set has not seen.
void AppendOnce(int nId, std::unordered_set<int>* pSeen, std::vector<int>* pIds)
{
    if (pSeen->insert(nId).second)
        pIds->push_back(nId);
}

}  // namespace

const FontStyle* GetGroupFont(const ParaGroup& group, int nMode)
{
    if (nMode != 0 && nMode != 1)
        return nullptr;
    CQEVStyleTally tally;
    for (const ParaLine& line : group.lines) {
        for (const ParaGlyph& glyph : line.glyphs) {
            const wchar_t code[2] = {glyph.wcCode, 0};
            if (IsLatinChar(code) == (nMode == 1))
                tally.Add(glyph.pStyle);
        }
    }
    return tally.GetMostFrequent();
}

// ---------------------------------------------------------------------------
// Footnotes
// ---------------------------------------------------------------------------

void CQEVParaAnalyzer::FindFootnote(CQEVPhyComposite* pRoot, std::vector<FootnoteRecord>* pRecords,
                                    const Groups& images)
{
    if (!pRoot || pRoot->GetChildCount() == 0)
        return;
    // The blocks stand in the order of their first glyphs.
    CQEVPhyComposite* pBlock = pRoot->GetChildren().back()->GetComposite();
    if (!pBlock || !IsFootnoteBlock(pBlock, images))
        return;
    BuildFootnoteRecords(pBlock, pRecords);
    if (pRecords->empty())
        return;
    pBlock->Detach();
    delete pBlock;
}

bool CQEVParaAnalyzer::IsFootnoteBlock(CQEVPhyComposite* pBlock, const Groups& images)
{
    const QEVRect& box = *pBlock->GetData();
    for (const ParaGroup* pImage : images) {
        if (VerticalGap(&pImage->box, &box) < DocSize() * Entry(kFootnoteImageGap))
            return false;
    }
    if (!(box.bottom - m_region.bottom < DocSecond() * Entry(kFootnoteDepth)))
        return false;
    const std::wstring strText = pBlock->GetText();
    if (!strText.empty() && static_cast<uint16_t>(strText[0]) == kFigureChar)
        return false;
    const FontStyle* pDocMain = m_pMainFont->GetMainFont();
    return IsBelowTolerance(pBlock->GetMainNonLatinFont(), pDocMain, 0.0) ||
           IsBelowTolerance(pBlock->GetMainLatinFont(), pDocMain, 0.0);
}

void CQEVParaAnalyzer::BuildFootnoteRecords(CQEVPhyComposite* pBlock, std::vector<FootnoteRecord>* pRecords)
{
    pBlock->Flatten();
    CQEVFootNoteLineContentBinaryStrategy rows;
    pBlock->GroupByRelation(&rows);

    std::vector<IQEVPhyComponent*> lines(pBlock->GetChildren());
    std::stable_sort(lines.begin(), lines.end(), [](IQEVPhyComponent* a, IQEVPhyComponent* b) {
        return CentreY(*a->GetData()) > CentreY(*b->GetData());
    });
    FootnoteRecord* pCurrent = nullptr;
    std::unordered_set<int> seen;
    for (IQEVPhyComponent* pLine : lines) {
        const std::vector<const CQEVGlyphComponent*> glyphs = GlyphsLeftToRight(pLine);
        if (!glyphs.empty() && IsFootnoteMarkerChar(glyphs.front()->GetCode())) {
            pRecords->emplace_back();
            pCurrent = &pRecords->back();
            seen.clear();
        }
        if (!pCurrent)
            continue;   // above the first marker: in no footnote
        RectUnion(&pCurrent->box, pLine->GetData(), &pCurrent->box);
        for (const CQEVGlyphComponent* pGlyph : glyphs)
            AppendOnce(pGlyph->GetObjIndex(), &seen, &pCurrent->ids);
    }
}

// ---------------------------------------------------------------------------
// Paragraph groups
// ---------------------------------------------------------------------------

void CQEVParaAnalyzer::BuildParagraphGroups(CQEVPhyComposite* pRoot, Groups* pGroups)
{
    if (!pRoot)
        return;
    for (IQEVPhyComponent* pBlock : pRoot->GetChildren()) {
        std::list<ParaLine> lines;
        BuildLineRecords(pBlock->GetComposite(), &lines);
        GroupLineRecords(*pBlock->GetData(), &lines, pGroups);
    }
}

void CQEVParaAnalyzer::BuildLineRecords(CQEVPhyComposite* pBlock, std::list<ParaLine>* pLines)
{
    if (!pBlock)
        return;
    for (IQEVPhyComponent* pChild : pBlock->GetChildren()) {
        CQEVPhyComposite* pLine = pChild->GetComposite();
        if (!pLine)
            continue;
        pLines->emplace_back();
        ParaLine& line = pLines->back();
        line.box = *pLine->GetData();
        line.strText = pLine->GetText();
        line.pChineseFont = pLine->GetMainNonLatinFont();
        line.pLatinFont = pLine->GetMainLatinFont();
        for (const CQEVGlyphComponent* pGlyph : GlyphsLeftToRight(pLine)) {
            const wchar_t wcCode = static_cast<wchar_t>(pGlyph->GetCode());
            line.glyphs.push_back(ParaGlyph{pGlyph->GetObjIndex(), wcCode, pGlyph->GetFont()});
            if (!IsWhiteSpace(pGlyph->GetCode()))
                line.wcLast = wcCode;
        }
    }
}

void CQEVParaAnalyzer::GroupLineRecords(const QEVRect& blockBox, std::list<ParaLine>* pLines, Groups* pGroups)
{
    ParaGroup* pGroup = nullptr;
    while (!pLines->empty()) {
        if (!pGroup || !ContinuesParagraph(blockBox, pLines->front(), *pGroup)) {
            pGroup = NewGroup();
            pGroups->push_back(pGroup);
        }
        RectUnion(&pGroup->box, &pLines->front().box, &pGroup->box);
        pGroup->strText += pLines->front().strText;
        pGroup->lines.splice(pGroup->lines.end(), *pLines, pLines->begin());
        pGroup->pChineseFont = GetGroupFont(*pGroup, 0);
        pGroup->pLatinFont = GetGroupFont(*pGroup, 1);
    }
}

// The line L continues group G inside block K:
//
//     K +----------------------------------+
//       | G +----------------------------+ |
//       |   | ...                        | |
//       |   | last line ends near G's end| |   not short
//       |   +----------------------------+ |
//       |    L starts near G's start  |    |   close below, same font
//       +----------------------------------+
bool CQEVParaAnalyzer::ContinuesParagraph(const QEVRect& blockBox, const ParaLine& line,
                                          const ParaGroup& group) const
{
    if (group.lines.empty())
        return true;
    const QEVRect& L = line.box;
    const QEVRect& G = group.box;
    const double d = DocSize();
    CQEVParaRule rule;
    // The group's fonts are its glyphs' counts, kept up to date line by line.
    rule.SetSizeTolerance(Entry(kSizeTolerance));
    if (!rule.IsSameFont(line.pChineseFont, group.pChineseFont) && !rule.IsSameFont(line.pLatinFont, group.pLatinFont))
        return false;
    rule.SetVerticalGapLimit(m_dLineHeight * Entry(kParagraphGap));
    if (!rule.IsBelowGapLimit(L, G))
        return false;
    const bool bEndAligned = CQEVParaRule::IsEndAligned(L, G, false);
    if (L.left - blockBox.left > d * Entry(kOverrun) && !bEndAligned)
        return false;
    rule.SetOverrunTolerance(d * Entry(kGroupEndOverrun));
    if (rule.OverrunsBlockEnd(L, G, false))
        return false;
    rule.SetShortLineTolerance(d * Entry(kShortLine));
    rule.SetAlignTolerances(d * Entry(kOutdent), d * Entry(kIndent));
    if (rule.IsLastLineShort(group.lines.back().box, G, false))
        return false;
    return rule.IsStartAligned(L, G, false) || bEndAligned;
}

// ---------------------------------------------------------------------------
// Typing
// ---------------------------------------------------------------------------

void CQEVParaAnalyzer::ClassifyGroups(Groups* pGroups, const Groups& images) const
{
    const double d = DocSize();
    CQEVParaRule rule;
    rule.SetIndentTolerance(d * Entry(kFirstLineIndent));
    rule.SetShortLineTolerance(d * Entry(kShortLine));
    for (ParaGroup* pGroup : *pGroups) {
        ParaGroup& G = *pGroup;
        const bool bIndented = !G.lines.empty() && rule.IsFirstLineIndented(G.lines.front().box, G.box, false);
        const bool bShort = !G.lines.empty() && rule.IsLastLineShort(G.lines.back().box, G.box, false);
        const bool bEnds = EndsWithSentenceMark(G);
        if (IsCaptionGroup(G, images))
            G.nKind = PARAGROUP_CAPTION;
        else if (IsHeadingGroup(G))
            G.nKind = PARAGROUP_HEADING;
        else if (bIndented && !(bEnds && bShort))
            G.nKind = PARAGROUP_OPENS;
        else if (!bIndented && (bEnds || bShort))
            G.nKind = PARAGROUP_CONTINUES;
        else
            G.nKind = PARAGROUP_WHOLE;
    }

    Groups& groups = *pGroups;
    for (size_t p = 0; p + 1 < groups.size();) {
        ParaGroup& P = *groups[p];
        ParaGroup& Q = *groups[p + 1];
        // A heading broken in two, in one style.
        if (P.nKind == PARAGROUP_HEADING && Q.nKind == PARAGROUP_HEADING && P.pChineseFont &&
            P.pChineseFont == Q.pChineseFont) {
            RectUnion(&P.box, &Q.box, &P.box);
            P.strText += Q.strText;
            P.lines.splice(P.lines.end(), Q.lines);
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(p) + 1);
            continue;
        }
        ReconcileTypes(&P.nKind, &Q.nKind,
                       P.lines.size() == 1 && Q.box.right - 1.0 <= P.box.right && P.nKind != PARAGROUP_HEADING &&
                           P.nKind != PARAGROUP_CAPTION);
        ++p;
    }
}

bool CQEVParaAnalyzer::IsCaptionGroup(const ParaGroup& group, const Groups& images) const
{
    if (!IsBelowTolerance(group.pChineseFont, m_pPageMainFont, 0.0) &&
        !IsBelowTolerance(group.pLatinFont, m_pPageMainFont, 0.0))
        return false;
    if (Search(group.strText, g_reChineseFigureLabel2))
        return true;
    for (const ParaGroup* pImage : images) {
        if (IsVerticalGapBelow(&pImage->box, &group.box, DocSize()) && Width(pImage->box) > Width(group.box))
            return true;
    }
    return Area(group.box) < PageSize() * PageSize() * Entry(kCaptionArea);
}

bool CQEVParaAnalyzer::IsHeadingGroup(const ParaGroup& group) const
{
    const FontStyle* pDocMain = m_pMainFont->GetMainFont();
    const double dFactor = Entry(kHeadingSize);
    if (!IsScaledSmaller(group.pChineseFont, pDocMain, dFactor, true) &&
        !IsScaledSmaller(group.pLatinFont, pDocMain, dFactor, true))
        return false;
    return NameDiffers(group.pChineseFont, m_pPageMainFont) || NameDiffers(group.pLatinFont, m_pPageMainFont) ||
           group.lines.size() == 1 || Search(group.strText, g_reNumbering2);
}

// ---------------------------------------------------------------------------
// Placement, captions, order, results
// ---------------------------------------------------------------------------

void CQEVParaAnalyzer::SetImagePlacement(const Groups& groups, const Groups& images) const
{
    if (groups.empty() || images.empty())
        return;
    const double s = PageSize() * Entry(kImageRoom);
    for (ParaGroup* pImage : images) {
        CQEVFigureRoom room(pImage->box, m_region, false);
        for (const Groups* pNeighbours : {&groups, &images}) {
            for (const ParaGroup* pOther : *pNeighbours) {
                if (pOther != pImage)
                    room.Consider(pOther->box);
            }
        }
        pImage->nPlacement = room.Code(s);
    }
}

int CImageCaptionMatcher::GetWeight(int i, int j)
{
    if (i < 0 || j < 0 || static_cast<size_t>(i) >= m_pItems->size() || static_cast<size_t>(j) >= m_pCaptions->size())
        return CAssignmentSolver::FILLER_COST;
    return CentreDistanceCost((*m_pItems)[static_cast<size_t>(i)]->box, (*m_pCaptions)[static_cast<size_t>(j)]->box);
}

int CQEVParaAnalyzer::MatchImageCaptions(const Groups& images, Groups* pGroups)
{
    Groups captions;
    for (ParaGroup* pGroup : *pGroups) {
        if (pGroup->nKind == PARAGROUP_CAPTION)
            captions.push_back(pGroup);
    }
    if (captions.empty() || images.empty())
        return QEV_OK;
    const int nImages = static_cast<int>(images.size());
    const int nCaptions = static_cast<int>(captions.size());
    CAssignmentSolver solver;
    CImageCaptionMatcher matcher(&images, &captions);
    std::vector<int> assigned;
    const int nCode = solver.Assign(nImages, nCaptions, &matcher, &assigned);
    if (nCode != QEV_OK)
        return nCode;

    std::unordered_set<const ParaGroup*> matched;
    for (int j = 0; j < nCaptions; ++j) {
        const int i = assigned[static_cast<size_t>(j)];
        if (i < 0 || i >= nImages)
            continue;   // a filler image
        ParaGroup& image = *images[static_cast<size_t>(i)];
        ParaGroup& caption = *captions[static_cast<size_t>(j)];
        image.strText = caption.strText;
        image.lines.clear();
        image.lines.splice(image.lines.end(), caption.lines);
        image.pChineseFont = caption.pChineseFont;
        image.pLatinFont = caption.pLatinFont;
        matched.insert(&caption);
    }
    pGroups->erase(std::remove_if(pGroups->begin(), pGroups->end(),
                                  [&](const ParaGroup* pGroup) { return matched.count(pGroup) > 0; }),
                   pGroups->end());
    return QEV_OK;
}

// Image boxes about their centres: k < 1 shrinks them, k > 1 grows them.
void CQEVParaAnalyzer::ScaleImageBoxes(const Groups& groups, int nMode) const
{
    const double k = Entry(nMode == 0 ? kImageShrink : kImageGrow);
    for (ParaGroup* pGroup : groups) {
        if (pGroup->nKind != PARAGROUP_IMAGE)
            continue;
        QEVRect& r = pGroup->box;
        const double cx = CentreX(r), cy = CentreY(r);
        r.left = k * r.left + (1 - k) * cx;
        r.right = k * r.right + (1 - k) * cx;
        r.top = k * r.top + (1 - k) * cy;
        r.bottom = k * r.bottom + (1 - k) * cy;
    }
}

// The XY cut of the reading order over the groups' boxes, read as a
// horizontal page; a group that fits no strip follows the placed ones.
void CQEVParaAnalyzer::OrderGroups(Groups* pGroups, int nAxis) const
{
    std::vector<QEVRect> boxes;
    boxes.reserve(pGroups->size());
    for (const ParaGroup* pGroup : *pGroups)
        boxes.push_back(pGroup->box);
    Groups ordered;
    ordered.reserve(boxes.size());
    const int nHorizontal = 0;      // the read direction of a horizontal page
    for (size_t i : CQEVXYCut(m_pageBox, Entry(kOrderBinSize), nHorizontal).Order(boxes, nAxis))
        ordered.push_back((*pGroups)[i]);
    pGroups->swap(ordered);
}

void CQEVParaAnalyzer::BuildGroupResults(const Groups& ordered, std::vector<ParaGroupResult>* pResults)
{
    for (const ParaGroup* pGroup : ordered) {
        pResults->emplace_back();
        ParaGroupResult& result = pResults->back();
        result.ids = pGroup->ids;
        std::unordered_set<int> seen;
        for (const ParaLine& line : pGroup->lines) {
            for (const ParaGlyph& glyph : line.glyphs)
                AppendOnce(glyph.nObjIndex, &seen, &result.ids);
        }
        result.box = pGroup->box;
        result.pChineseFont = pGroup->pChineseFont;
        result.pLatinFont = pGroup->pLatinFont;
        result.nKind = pGroup->nKind;
        result.nPlacement = pGroup->nPlacement;
    }
}
