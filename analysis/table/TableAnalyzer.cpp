#include "analysis/table/TableAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include "algo/Geometry.h"
#include "analysis/LineRelation.h"
#include "analysis/Regex.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/table/TableRulings.h"
#include "analysis/text/PatternCatalogue.h"
#include "model/FontTable.h"
#include "store/PathSegments.h"

namespace {

const CQEVGlyphComponent* AsGlyph(IQEVPhyComponent* pComponent)
{
    return pComponent->GetKind() == PHYKIND_GLYPH ? static_cast<const CQEVGlyphComponent*>(pComponent) : nullptr;
}

double Width(const QEVRect& r)
{
    return std::fabs(r.right - r.left);
}

double Height(const QEVRect& r)
{
    return std::fabs(r.top - r.bottom);
}

}  // namespace

bool CQEVTableLineContentBinaryStrategy::Join(IQEVPhyComponent* pCandidate, IQEVPhyComponent* pMember)
{
    const CQEVGlyphComponent* pA = AsGlyph(pCandidate);
    const CQEVGlyphComponent* pB = AsGlyph(pMember);
    return pA && pB && OnOneLine(*pA, *pB, m_dTolerance);
}

int CTableCaptionMatcher::GetWeight(int i, int j)
{
    if (i < 0 || j < 0 || i >= static_cast<int>(m_pCaptions->size()) || j >= static_cast<int>(m_pTables->size()))
        return CAssignmentSolver::FILLER_COST;
    const QEVRect& caption = (*m_pCaptions)[static_cast<size_t>(i)]->box;
    const QEVRect& table = (*m_pTables)[static_cast<size_t>(j)];
    const double dCentre = (caption.top + caption.bottom) * 0.5;
    const double dToTop = std::fabs(dCentre - table.top);
    const double dToBottom = std::fabs(dCentre - table.bottom);
    return SaturatingTruncate(dToTop <= dToBottom ? dToTop : dToBottom);
}

// ---------------------------------------------------------------------------
// The analyzer
// ---------------------------------------------------------------------------

CQEVTableAnalyzer::CQEVTableAnalyzer(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage,
                                     const CQEVTableGridSettings& settings)
    : m_pMainFont(pMainFont),
      m_pTypePage(pTypePage),
      m_settings(settings),
      m_pPageMainFont(nullptr),
      m_dMainWidth(0.0),
      m_nPage(0)
{
}

bool CQEVTableAnalyzer::GetPageResult(int nPage, std::vector<QEVRect>* pOut) const
{
    if (nPage != m_nPage || m_results.empty())
        return false;
    *pOut = m_results;
    return true;
}

void CQEVTableAnalyzer::Clear()
{
    m_results.clear();
    m_rulings.clear();
    m_gridBoxes.clear();
    m_captionLines.clear();
}

double CQEVTableAnalyzer::DocSize() const
{
    const FontStyle* pFont = m_pMainFont->GetMainFont();
    return pFont ? pFont->dSize : 0.0;
}

double CQEVTableAnalyzer::PageSize() const
{
    return m_pPageMainFont ? m_pPageMainFont->dSize : 0.0;
}

int CQEVTableAnalyzer::AnalyzePage(int nPage)
{
    Clear();
    MakeEmptyRect(&m_typeBox);
    m_pPageMainFont = nullptr;
    m_dMainWidth = 0.0;
    m_nPage = nPage;
    if (!m_pMainFont || !m_pTypePage)
        return QEV_E_FAIL;
    // Lines and blocks live for this call only; the caption lines point
    // into the lines.
    Lines lines;
    Blocks blocks;
    int nCode;
    try {
        nCode = RunSteps(nPage, &lines, &blocks);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    m_captionLines.clear();
    if (nCode != QEV_OK)
        m_results.clear();
    return nCode;
}

int CQEVTableAnalyzer::RunSteps(int nPage, Lines* pLines, Blocks* pBlocks)
{
    int nCode = CollectCells(nPage, pLines);
    if (nCode == QEV_OK)
        nCode = CollectRulings(nPage, &m_rulings);
    if (nCode != QEV_OK)
        return nCode;
    BuildGridBoxes(m_rulings, m_settings.m_dCrossingTolerance, &m_gridBoxes);
    BuildBlocks(*pLines, pBlocks);
    // Without a page main font there is no cell and so no block, and the
    // selection would widen grid boxes by a size the page does not have.
    if (m_pPageMainFont)
        SelectTables(pBlocks);
    return MatchCaptions(m_captionLines, &m_results);
}

// ---------------------------------------------------------------------------
// Cells and rulings
// ---------------------------------------------------------------------------

int CQEVTableAnalyzer::CollectCells(int nPage, Lines* pLines)
{
    int nCode = m_pTypePage->Analyze(nullptr);
    if (nCode != QEV_OK)
        return nCode;
    m_pTypePage->GetPageBox(nPage, &m_typeBox);
    const FontStyle* pDocFont = m_pMainFont->GetMainFont();
    if (!pDocFont)
        return QEV_OK;
    nCode = m_pMainFont->GetPageMainFont(nPage, &m_pPageMainFont);
    if (nCode != QEV_OK)
        return nCode;

    CQEVPhyPage page(nPage);
    CQEVTableGlyphContentUnaryStrategy inside(m_typeBox);
    nCode = page.CollectGlyphs(&inside);
    if (nCode != QEV_OK)
        return nCode;
    const double dLineTolerance = pDocFont->dSize * m_settings.m_dLineFactor;
    CQEVTableLineContentBinaryStrategy sameLine(dLineTolerance);
    nCode = page.GroupByRelation(&sameLine);
    if (nCode != QEV_OK)
        return nCode;

    CQEVTablePieceContentBinaryStrategy samePiece(dLineTolerance, pDocFont->dSize * m_settings.m_dPieceFactor);
    std::map<int, int> widthCounts;     // rounded widths of the cells in the page main font
    for (IQEVPhyComponent* pGroup : page.GetRoot()->GetChildren()) {
        CQEVPhyComposite* pLineGroup = pGroup->GetComposite();
        pLineGroup->Flatten();
        pLineGroup->GroupByRelation(&samePiece);
        std::unique_ptr<TableLine> pLine(new TableLine);
        pLine->cells.reserve(pLineGroup->GetChildCount());
        for (IQEVPhyComponent* pPiece : pLineGroup->GetChildren()) {
            pLine->cells.push_back(MakeCell(pPiece->GetComposite()));
            const TableCell& cell = *pLine->cells.back();
            if (m_pPageMainFont && cell.pFont && cell.pFont->dSize == m_pPageMainFont->dSize)
                ++widthCounts[SaturatingTruncate(std::floor(Width(cell.box) + 0.5))];
        }
        pLine->box = *pLineGroup->GetData();
        pLine->pFont = pLineGroup->GetMainFont();
        pLine->strText = pLineGroup->GetText();
        pLines->push_back(std::move(pLine));
        if (Search(pLines->back()->strText, g_reTableCaption2))
            m_captionLines.push_back(pLines->back().get());
    }

    // The most counted width; of equal counts the smallest.
    m_dMainWidth = ModalKey(widthCounts);
    return QEV_OK;
}

std::unique_ptr<TableCell> CQEVTableAnalyzer::MakeCell(CQEVPhyComposite* pPiece) const
{
    std::unique_ptr<TableCell> pCell(new TableCell);
    pCell->box = *pPiece->GetData();
    pCell->pFont = pPiece->GetMainFont();
    pCell->strText = pPiece->GetText();
    pCell->glyphs.reserve(pPiece->GetChildCount());
    for (IQEVPhyComponent* pChild : pPiece->GetChildren()) {
        if (const CQEVGlyphComponent* pGlyph = AsGlyph(pChild))
            pCell->glyphs.push_back(TableGlyphEntry{pGlyph->GetObjIndex(), pGlyph->GetCode(), pGlyph->GetFont()});
    }
    return pCell;
}

int CQEVTableAnalyzer::CollectRulings(int nPage, std::vector<QEVSegment>* pRulings)
{
    CQEVTablePathContentUnaryStrategy everyPath;
    const int nCode = CollectPathSegments(nPage, &everyPath, pRulings);
    if (nCode != QEV_OK)
        return nCode;
    NormalizeRulings(pRulings, m_settings, m_typeBox);
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Blocks
//
// Lines are taken in the order the grouping made them (the order of their
// first glyphs in the source), and a block grows from a cell down to the
// line after, never up. The cells of the last line are taken before any
// block grows, so no block reaches into it: each becomes a block of its own.
// A line counts once, for the first block that reaches it.
// ---------------------------------------------------------------------------

void CQEVTableAnalyzer::BuildBlocks(const Lines& lines, Blocks* pBlocks)
{
    if (lines.size() < 2)
        return;
    TableLine& last = *lines.back();
    for (const auto& pCell : last.cells)
        pCell->bTaken = true;
    for (size_t l = 0; l + 1 < lines.size(); ++l) {
        TableLine& line = *lines[l];
        for (const auto& pCell : line.cells) {
            if (pCell->bTaken)
                continue;
            pCell->bTaken = true;
            std::unique_ptr<TableBlock> pBlock(new TableBlock);
            pBlock->cells.push_back(pCell.get());
            pBlock->box = pCell->box;
            if (!line.bCounted) {
                line.bCounted = true;
                ++pBlock->nLineCount;
            }
            ExtendBlock(lines, l, pCell.get(), pBlock.get());
            pBlock->pFont = GetBlockFont(*pBlock);
            pBlocks->push_back(std::move(pBlock));
        }
    }
    for (const auto& pCell : last.cells) {
        std::unique_ptr<TableBlock> pBlock(new TableBlock);
        pBlock->cells.push_back(pCell.get());
        pBlock->box = pCell->box;
        pBlock->nLineCount = 1;
        pBlock->pFont = GetBlockFont(*pBlock);
        pBlocks->push_back(std::move(pBlock));
    }
}

// Draws into the block the cells of line nLine + 1 that join pCell (of line
// nLine), and from each of them the cells of the line after, depth first.
// The depth is at most the number of lines.
void CQEVTableAnalyzer::ExtendBlock(const Lines& lines, size_t nLine, TableCell* pCell, TableBlock* pBlock)
{
    const TableLine& line = *lines[nLine];
    TableLine& next = *lines[nLine + 1];
    for (const auto& pNext : next.cells) {
        if (pNext->bTaken || !CanJoinCells(*pCell, line, *pNext, next))
            continue;
        pNext->bTaken = true;
        pBlock->cells.push_back(pNext.get());
        if (!next.bCounted) {
            next.bCounted = true;
            ++pBlock->nLineCount;
        }
        RectUnion(&pBlock->box, &pNext->box, &pBlock->box);
        if (nLine + 2 < lines.size())
            ExtendBlock(lines, nLine + 1, pNext.get(), pBlock);
    }
}

namespace {

// The cells of the line that overlap the box across (HorizontalGap < 0).
size_t CountOverlapping(const TableLine& line, const QEVRect& box)
{
    return static_cast<size_t>(std::count_if(line.cells.begin(), line.cells.end(), [&](const std::unique_ptr<TableCell>& p) {
        return HorizontalGap(&p->box, &box) < 0;
    }));
}

}  // namespace

// b, of the line below a's, continues a's column: they overlap across, share
// a font, and neither line has another cell under or over the other:
//
//     | Sample |   | 12.5 |        a
//     | Control|   | 11.9 |        b: joins the a above it
//     |   a much wider cell   |    overlaps two cells above: joins none
bool CQEVTableAnalyzer::CanJoinCells(const TableCell& a, const TableLine& lineA, const TableCell& b,
                                     const TableLine& lineB)
{
    return HorizontalGap(&a.box, &b.box) < 0 && a.pFont == b.pFont && CountOverlapping(lineA, b.box) == 1 &&
           CountOverlapping(lineB, a.box) == 1;
}

const FontStyle* CQEVTableAnalyzer::GetBlockFont(const TableBlock& block)
{
    CQEVStyleTally tally;
    for (const TableCell* pCell : block.cells) {
        for (const TableGlyphEntry& glyph : pCell->glyphs)
            tally.Add(glyph.pFont);
    }
    return tally.GetMostFrequent();
}

void CQEVTableAnalyzer::MergeBlockInto(TableBlock* pInto, const TableBlock& from)
{
    RectUnion(&pInto->box, &from.box, &pInto->box);
    pInto->cells.insert(pInto->cells.end(), from.cells.begin(), from.cells.end());
    pInto->nLineCount = std::max(pInto->nLineCount, from.nLineCount);
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

void CQEVTableAnalyzer::SelectTables(Blocks* pBlocks)
{
    Blocks& blocks = *pBlocks;
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [&](const std::unique_ptr<TableBlock>& p) { return IsBodyTextBlock(*p); }),
                 blocks.end());

    // Blocks of one band of lines are one table: each later block that
    // overlaps a block across its rows merges into it.
    for (size_t p = 0; p < blocks.size(); ++p) {
        for (size_t q = p + 1; q < blocks.size();) {
            if (VerticalGap(&blocks[p]->box, &blocks[q]->box) < 0) {
                MergeBlockInto(blocks[p].get(), *blocks[q]);
                blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(q));
            } else {
                ++q;
            }
        }
    }

    SelectGridTables(blocks);

    if (m_results.empty()) {
        // Unruled tables, looked for only where a caption announces one.
        if (m_captionLines.empty())
            return;
        const double dRatio = m_settings.m_dCellRatio;
        blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                    [&](const std::unique_ptr<TableBlock>& p) {
                                        return p->nLineCount == 1 ||
                                               static_cast<double>(p->cells.size()) <= p->nLineCount * dRatio;
                                    }),
                     blocks.end());
        MergeNeighbourBlocks(&blocks);
        for (const auto& pBlock : blocks)
            m_results.push_back(pBlock->box);
    }

    const double dMinWidth = Width(m_typeBox) * m_settings.m_dMinWidthFactor;
    const double dMinHeight = PageSize() * m_settings.m_dMinHeightFactor;
    m_results.erase(std::remove_if(m_results.begin(), m_results.end(),
                                   [&](const QEVRect& r) { return Width(r) < dMinWidth || Height(r) < dMinHeight; }),
                    m_results.end());
}

// A block in a font larger than the page main font (a heading), or in that
// font and as wide as a line of body text.
bool CQEVTableAnalyzer::IsBodyTextBlock(const TableBlock& block) const
{
    if (!block.pFont)
        return true;
    const double dPageSize = PageSize();
    return dPageSize < block.pFont->dSize ||
           (block.pFont->dSize == dPageSize &&
            std::fabs(Width(block.box) - m_dMainWidth) < m_settings.m_dWidthTolerance);
}

// A grid box, widened by half the page main size, is a table when a block
// lies inside it or overlaps it, and it lies inside the page.
void CQEVTableAnalyzer::SelectGridTables(const Blocks& blocks)
{
    QEVRect pageBox;
    CQEVPhyPage page(m_nPage);
    page.HasPageBox(&pageBox);
    for (QEVRect& grid : m_gridBoxes) {
        InflateRect(&grid, PageSize() * 0.5);
        for (const auto& pBlock : blocks) {
            const QEVRect& box = pBlock->box;
            if (RectContains(&box, &grid) || (HorizontalGap(&box, &grid) < 0 && VerticalGap(&box, &grid) < 0)) {
                if (RectContains(&grid, &pageBox))
                    m_results.push_back(grid);
                break;
            }
        }
    }
}

// Each block takes in the blocks after it while they lie less than the
// block gap below it.
void CQEVTableAnalyzer::MergeNeighbourBlocks(Blocks* pBlocks) const
{
    Blocks& blocks = *pBlocks;
    const double dGap = DocSize() * m_settings.m_dBlockGapFactor;
    size_t p = 0;
    while (p + 1 < blocks.size()) {
        if (VerticalGap(&blocks[p]->box, &blocks[p + 1]->box) < dGap) {
            MergeBlockInto(blocks[p].get(), *blocks[p + 1]);
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(p + 1));
        } else {
            ++p;
        }
    }
}

// ---------------------------------------------------------------------------
// Captions
// ---------------------------------------------------------------------------

int CQEVTableAnalyzer::MatchCaptions(const std::vector<TableLine*>& captions, std::vector<QEVRect>* pResults)
{
    if (captions.empty() || pResults->empty())
        return QEV_OK;
    const int nCaptions = static_cast<int>(captions.size());
    const int nTables = static_cast<int>(pResults->size());
    CTableCaptionMatcher matcher(&captions, pResults);
    CAssignmentSolver solver;
    std::vector<int> assignment;
    const int nCode = solver.Assign(nCaptions, nTables, &matcher, &assignment);
    if (nCode != QEV_OK)
        return nCode;
    for (int j = 0; j < nTables; ++j) {
        const int i = assignment[static_cast<size_t>(j)];
        if (i != -1 && i < nCaptions)
            RectUnion(&(*pResults)[static_cast<size_t>(j)], &captions[static_cast<size_t>(i)]->box,
                      &(*pResults)[static_cast<size_t>(j)]);
    }
    return QEV_OK;
}
