// The paragraph-group analyzer: the page pass, the image groups, and the
// lines and blocks of the physical view. Footnotes, paragraph groups,
// captions and the order are in ParaGroups.cpp.
//
// Labels. The lettering inside a chart or beside a photo comes out of the
// touch grouping as many small groups:
//
//     +-------------------+
//     |  [A]        [B]   |   small groups inside the image, or beside it
//     |       /\          |   and alone within a font size around them,
//     |  [C] /  \   [D]   |   are labels
//     +-------------------+  [E]
//
// One or two such groups may as well be a short line of text, so labels are
// dropped only when there are enough of them (the label count entry).
#include "analysis/text/ParaAnalyzer.h"

#include <cmath>
#include <new>
#include <utility>

#include "algo/Geometry.h"
#include "analysis/LineRelation.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/ProjBBox.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "store/PageStore.h"
#include "store/PhyPage.h"

// ---------------------------------------------------------------------------
// Strategies
// ---------------------------------------------------------------------------

bool CQEVParaAnalyzer::CQEVGlyphContentUnaryStrategy::Accept(IQEVPhyComponent* pComponent)
{
    return RectContains(pComponent->GetData(), &m_region);
}

bool CQEVParaAnalyzer::CQEVImageContentUnaryStrategy::Accept(IQEVPhyComponent* pComponent)
{
    const QEVRect& box = *pComponent->GetData();
    QEVRect inside;
    RectIntersection(&box, &m_region, &inside);
    if (!IsValidRect(&inside))
        return false;
    const double dInside = (inside.right - inside.left) * (inside.top - inside.bottom);
    return dInside > 0.5 * (box.right - box.left) * (box.top - box.bottom);
}

namespace {

const CQEVGlyphComponent* AsGlyph(IQEVPhyComponent* pComponent)
{
    return pComponent->GetKind() == PHYKIND_GLYPH ? static_cast<const CQEVGlyphComponent*>(pComponent) : nullptr;
}

}  // namespace

bool CQEVParaAnalyzer::CQevGroupContentBinaryStragegy::Join(IQEVPhyComponent* a, IQEVPhyComponent* b)
{
    const CQEVGlyphComponent* pA = AsGlyph(a);
    const CQEVGlyphComponent* pB = AsGlyph(b);
    if (!pA || !pB)
        return false;
    return (VerticalGap(a->GetData(), b->GetData()) < 0 &&
            HorizontalGap(pA->GetClipBox(), pB->GetClipBox()) < m_dXTolerance) ||
           (HorizontalGap(a->GetData(), b->GetData()) < 0 &&
            VerticalGap(pA->GetClipBox(), pB->GetClipBox()) < m_dYTolerance);
}

bool CQEVParaAnalyzer::CQEVLineContentBinaryStrategy::Join(IQEVPhyComponent* a, IQEVPhyComponent* b)
{
    const CQEVGlyphComponent* pA = AsGlyph(a);
    const CQEVGlyphComponent* pB = AsGlyph(b);
    if (!pA || !pB)
        return false;
    return OnOneLine(*pA, *pB, m_dYTolerance) && HorizontalGap(pA->GetClipBox(), pB->GetClipBox()) < m_dXTolerance;
}

bool CQEVParaAnalyzer::CQEVBlockContentBinaryStrategy::Join(IQEVPhyComponent* a, IQEVPhyComponent* b)
{
    return std::fabs(a->GetData()->left - b->GetData()->left) <= m_dXTolerance &&
           VerticalGap(a->GetData(), b->GetData()) < m_dYTolerance;
}

bool CQEVParaAnalyzer::CQEVFootNoteLineContentBinaryStrategy::Join(IQEVPhyComponent* a, IQEVPhyComponent* b)
{
    return VerticalGap(a->GetData(), b->GetData()) <= 0;
}

// ---------------------------------------------------------------------------
// The analyzer
// ---------------------------------------------------------------------------

CQEVParaAnalyzer::CQEVParaAnalyzer(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage,
                                   const CQEVNewParaParams& params)
    : m_pMainFont(pMainFont),
      m_pTypePage(pTypePage),
      m_params(params),
      m_dLineHeight(0.0),
      m_pPageMainFont(nullptr)
{
}

namespace {

// Pointers to the page's records; false when it has none.
template <class TRecord>
bool PageRecords(const std::map<int, std::vector<TRecord>>& results, int nPage, std::vector<const TRecord*>* pOut)
{
    pOut->clear();
    auto it = results.find(nPage);
    if (it == results.end() || it->second.empty())
        return false;
    for (const TRecord& record : it->second)
        pOut->push_back(&record);
    return true;
}

}  // namespace

bool CQEVParaAnalyzer::GetGroupIds(int nPage, std::vector<const ParaGroupResult*>* pResults) const
{
    return PageRecords(m_groupResults, nPage, pResults);
}

bool CQEVParaAnalyzer::GetGroupIds2(int nPage, std::vector<const FootnoteRecord*>* pRecords) const
{
    return PageRecords(m_footnoteResults, nPage, pRecords);
}

void CQEVParaAnalyzer::Clear()
{
    m_groupResults.clear();
    m_footnoteResults.clear();
}

ParaGroup* CQEVParaAnalyzer::NewGroup()
{
    m_groups.emplace_back();
    return &m_groups.back();
}

double CQEVParaAnalyzer::PageSize() const
{
    return m_pPageMainFont ? m_pPageMainFont->dSize : 0.0;
}

double CQEVParaAnalyzer::DocSize() const
{
    const FontStyle* pFont = m_pMainFont->GetMainFont();
    return pFont ? pFont->dSize : 0.0;
}

double CQEVParaAnalyzer::DocSecond() const
{
    const FontStyle* pFont = m_pMainFont->GetMainFont();
    return pFont ? pFont->dSize2 : 0.0;
}

int CQEVParaAnalyzer::AnalyzePage(int nPage, IQEVProgress* pProgress)
{
    auto groups = m_groupResults.find(nPage);
    auto footnotes = m_footnoteResults.find(nPage);
    if ((groups != m_groupResults.end() && !groups->second.empty()) ||
        (footnotes != m_footnoteResults.end() && !footnotes->second.empty()))
        return QEV_OK;
    int nCode;
    try {
        nCode = AnalyzeNewPage(nPage, pProgress);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    m_groups.clear();
    return nCode;
}

int CQEVParaAnalyzer::AnalyzeNewPage(int nPage, IQEVProgress* pProgress)
{
    if (!m_pMainFont || !m_pTypePage)
        return QEV_E_FAIL;
    if (pProgress) {
        const float fWeight = 0.0f;
        pProgress->SetSubSteps(1, &fWeight);
        pProgress->Start();
        pProgress->Step();
    }

    MakeEmptyRect(&m_region);
    int nCode = m_pTypePage->Analyze(nullptr);
    if (nCode != QEV_OK)
        return nCode;
    m_pTypePage->GetPageBox(nPage, &m_region);
    m_pPageMainFont = nullptr;
    nCode = m_pMainFont->GetPageMainFont(nPage, &m_pPageMainFont);
    if (nCode != QEV_OK)
        return nCode;
    // The view points into the page's stored records.
    CQEVPagePin pin(CQEVPageStore::Current(), nPage);

    if (pProgress) {
        const float weights[8] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
        pProgress->SetSubSteps(8, weights);
        pProgress->Start();
    }
    auto step = [pProgress] {
        if (pProgress)
            pProgress->Step();
    };

    Groups images;
    nCode = GroupImages(nPage, &images);
    if (nCode != QEV_OK)
        return nCode;
    step();
    Root pRoot;
    nCode = BuildLinesAndBlocks(nPage, &pRoot, &images);
    if (nCode != QEV_OK)
        return nCode;
    step();
    std::vector<FootnoteRecord> footnotes;
    FindFootnote(pRoot.get(), &footnotes, images);
    step();
    Groups groups;
    BuildParagraphGroups(pRoot.get(), &groups);
    step();
    SetImagePlacement(groups, images);
    step();
    ClassifyGroups(&groups, images);
    groups.insert(groups.end(), images.begin(), images.end());
    step();
    if (!groups.empty() && !images.empty()) {
        nCode = MatchImageCaptions(images, &groups);
        if (nCode != QEV_OK)
            return nCode;
    }
    step();
    // Images shrink about their centres for the cut, so that one beside
    // text fits a strip of its own, and grow back after it.
    ScaleImageBoxes(groups, 0);
    Groups ordered = groups;
    OrderGroups(&ordered, CQEVProjBBox::AXIS_Y);
    ScaleImageBoxes(ordered, 1);
    std::vector<ParaGroupResult> results;
    BuildGroupResults(ordered, &results);
    step();

    // Both results or neither: the second insert may fail after the first.
    auto stored = m_groupResults.end();
    if (!results.empty())
        stored = m_groupResults.emplace(nPage, std::move(results)).first;
    if (!footnotes.empty()) {
        try {
            m_footnoteResults.emplace(nPage, std::move(footnotes));
        } catch (const std::bad_alloc&) {
            if (stored != m_groupResults.end())
                m_groupResults.erase(stored);
            throw;
        }
    }
    return groups.empty() ? QEV_E_FAIL : QEV_OK;
}

// ---------------------------------------------------------------------------
// Image groups
// ---------------------------------------------------------------------------

int CQEVParaAnalyzer::GroupImages(int nPage, Groups* pImages)
{
    CQEVPhyPage page(nPage);
    MakeEmptyRect(&m_pageBox);
    const bool bPageBox = page.HasPageBox(&m_pageBox);
    CQEVImageContentUnaryStrategy strategy;
    strategy.SetRegionRect(m_region);
    int nCode = page.CollectImages(&strategy);
    if (nCode != QEV_OK)
        return nCode;
    if (!bPageBox)
        return QEV_E_OUTOFMEMORY;   // the page loads, so only memory was missing
    for (IQEVPhyComponent* pComponent : page.GetRoot()->GetChildren()) {
        ParaGroup* pGroup = NewGroup();
        pGroup->nKind = PARAGROUP_IMAGE;
        pGroup->box = *pComponent->GetData();
        pGroup->ids.push_back(static_cast<const CQEVImageComponent*>(pComponent)->GetObjIndex());
        pImages->push_back(pGroup);
    }

    // Neighbours in source order that lie close above each other and
    // overlap across are one picture in pieces.
    Groups& images = *pImages;
    for (size_t q = 1; q < images.size();) {
        ParaGroup& P = *images[q - 1];
        const ParaGroup& Q = *images[q];
        if (IsVerticalGapBelow(&P.box, &Q.box, Entry(kImageMergeGap)) && HorizontalGap(&P.box, &Q.box) < 0) {
            P.ids.insert(P.ids.end(), Q.ids.begin(), Q.ids.end());
            RectUnion(&P.box, &Q.box, &P.box);
            images.erase(images.begin() + static_cast<std::ptrdiff_t>(q));
        } else {
            ++q;
        }
    }
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Lines and blocks
// ---------------------------------------------------------------------------

int CQEVParaAnalyzer::BuildLinesAndBlocks(int nPage, Root* pRoot, Groups* pImages)
{
    pRoot->reset();
    // Without a main font there is no unit to measure text by: no text
    // groups, image groups as usual.
    if (!m_pPageMainFont || !m_pMainFont->GetMainFont())
        return QEV_OK;
    CQEVPhyPage page(nPage);
    CQEVGlyphContentUnaryStrategy inside;
    inside.SetRegionRect(m_region);
    int nCode = page.CollectGlyphs(&inside);
    if (nCode != QEV_OK)
        return nCode;
    pRoot->reset(page.TakeRoot());
    CQEVPhyComposite* pComposite = pRoot->get();
    if (pComposite->GetChildCount() == 0)
        return QEV_OK;

    GroupComponents(pComposite, *pImages);
    Groups& images = *pImages;
    for (size_t i = 0; i < images.size();) {
        if (SpansPage(*images[i]))
            images.erase(images.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    pComposite->Flatten();

    CQEVLineContentBinaryStrategy lines;
    lines.SetYTolerance(m_pPageMainFont->dSize2 * Entry(kLineYTolerance));
    lines.SetXTolerance(PageSize() * Entry(kLineXTolerance));
    pComposite->GroupByRelation(&lines);
    MeasureLineHeight(pComposite);

    CQEVBlockContentBinaryStrategy blocks;
    blocks.SetYTolerance(Entry(kBlockYTolerance) * m_dLineHeight);
    blocks.SetXTolerance(PageSize() * Entry(kBlockXTolerance));
    pComposite->GroupByRelation(&blocks);
    return QEV_OK;
}

void CQEVParaAnalyzer::GroupComponents(CQEVPhyComposite* pRoot, const Groups& images)
{
    const double s = PageSize();
    CQevGroupContentBinaryStragegy touch;
    touch.SetXTolerance(s * Entry(kTouchTolerance));
    touch.SetYTolerance(s * Entry(kTouchTolerance));
    pRoot->GroupByRelation(&touch);
    if (images.empty())
        return;

    const double dNear = s * Entry(kLabelGap);
    std::vector<IQEVPhyComponent*> labels;
    for (IQEVPhyComponent* pGroup : pRoot->GetChildren()) {
        const QEVRect& box = *pGroup->GetData();
        const CQEVPhyComposite* pComposite = pGroup->GetComposite();
        const double dGlyphs = pComposite ? static_cast<double>(pComposite->GetChildCount()) : 1.0;
        if (!(dGlyphs < Entry(kLabelGlyphs)))
            continue;
        bool bInside = false, bBeside = false;
        for (const ParaGroup* pImage : images) {
            bInside = bInside || RectContains(&box, &pImage->box);
            bBeside = bBeside ||
                      (HorizontalGap(&box, &pImage->box) < dNear && VerticalGap(&box, &pImage->box) < dNear);
        }
        if (!bInside) {
            if (!bBeside)
                continue;
            // Alone: whatever reaches into a font size around it lies
            // wholly inside that margin.
            QEVRect around = box;
            InflateRect(&around, s);
            bool bIsolated = true;
            for (IQEVPhyComponent* pOther : pRoot->GetChildren()) {
                const QEVRect& other = *pOther->GetData();
                if (HorizontalGap(&other, &around) < 0 && VerticalGap(&other, &around) < 0 &&
                    !RectContains(&other, &around)) {
                    bIsolated = false;
                    break;
                }
            }
            if (!bIsolated)
                continue;
        }
        labels.push_back(pGroup);
    }
    if (static_cast<double>(labels.size()) < Entry(kLabelCount))
        return;
    for (IQEVPhyComponent* pLabel : labels) {
        pLabel->Detach();
        delete pLabel;
    }
}

// A picture across the whole page width or height is a background or a
// rule, not a figure of the text.
bool CQEVParaAnalyzer::SpansPage(const ParaGroup& group) const
{
    const QEVRect& g = group.box;
    return (m_pageBox.left >= g.left && m_pageBox.right <= g.right) ||
           (m_pageBox.top <= g.top && m_pageBox.bottom >= g.bottom);
}

// The most frequent line height, the smaller on equal counts.
void CQEVParaAnalyzer::MeasureLineHeight(CQEVPhyComposite* pRoot)
{
    std::map<int, int> counts;
    for (IQEVPhyComponent* pLine : pRoot->GetChildren()) {
        const QEVRect& box = *pLine->GetData();
        ++counts[SaturatingTruncate(std::fabs(box.top - box.bottom))];
    }
    m_dLineHeight = ModalKey(counts);
}
