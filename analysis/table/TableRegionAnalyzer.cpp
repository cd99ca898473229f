#include "analysis/table/TableRegionAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <new>

#include "algo/Geometry.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/PathAnalyzer.h"
#include "analysis/layout/ProjBBox.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/table/TableObjects.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

// A page with this many table-of-contents entries is a contents page.
const int kTOCEntryLimit = 5;
// A block whose first line is in the page main font is a body column only
// when the body line width is at least this share of the type page.
const double kBodyColumnShare = 0.3;
// A block wider than this share of the type page is no table column.
const double kWidestBlockShare = 0.75;
// The bands beside a ruling in which a block keeps it, in page main font
// sizes.
const double kRulingReach = 2.0;
// Boxes narrower than this share of the page are dropped.
const double kNarrowestTableShare = 0.3;
// Widths or heights closer than this count as equal.
const double kExtentTolerance = 1e-6;

// At least n objects of the type below the node.
bool HasAtLeast(const CQEVPageModel* pModel, int nStart, uint32_t nType, int n)
{
    CQEVPageObjEnumerator found = pModel->CreateObjEnumerator(nStart, nType);
    while (n > 0 && found.MoveNext())
        --n;
    return n <= 0;
}

double Width(const QEVRect& r)
{
    return std::fabs(r.right - r.left);
}

double Height(const QEVRect& r)
{
    return std::fabs(r.top - r.bottom);
}

// Removes the items whose flag is set; the others keep their order.
template <class T>
void EraseFlagged(std::vector<T>* pItems, const std::vector<char>& flagged)
{
    size_t nKept = 0;
    for (size_t i = 0; i < pItems->size(); ++i) {
        if (flagged[i])
            continue;
        if (nKept != i)
            (*pItems)[nKept] = std::move((*pItems)[i]);
        ++nKept;
    }
    pItems->resize(nKept);
}

// Each item, in order, takes every later item that meets it as it has
// grown so far, in one walk: an item passed over is not looked at again
// when a later one makes the taker grow. The taken items go; the others
// keep their order.
template <class T, class Meets, class Merge>
void MergeLaterInto(std::vector<T>* pItems, Meets meets, Merge merge)
{
    std::vector<T>& items = *pItems;
    std::vector<char> taken(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        if (taken[i])
            continue;
        for (size_t j = i + 1; j < items.size(); ++j) {
            if (!taken[j] && meets(items[i], items[j])) {
                merge(&items[i], items[j]);
                taken[j] = 1;
            }
        }
    }
    EraseFlagged(pItems, taken);
}

// Merges b into a: the lines appended, the boxes joined.
void Absorb(CandidateBlock* pA, const CandidateBlock& b)
{
    RectUnion(&pA->box, &b.box, &pA->box);
    pA->lines.insert(pA->lines.end(), b.lines.begin(), b.lines.end());
}

}  // namespace

CQEVTableRegionAnalyzer::CQEVTableRegionAnalyzer()
    : m_pPage(nullptr),
      m_pModel(nullptr),
      m_nOrientation(0),
      m_pMainFont(nullptr),
      m_pTypePage(nullptr),
      m_pPageMainFont(nullptr),
      m_dBodyLineWidth(0.0),
      m_pPathAnalyzer(new (std::nothrow) CQEVPathAnalyzer())
{
}

CQEVTableRegionAnalyzer::~CQEVTableRegionAnalyzer()
{
    delete m_pPathAnalyzer;
}

void CQEVTableRegionAnalyzer::SetTypePageAnalyzer(CQEVTypePageAnalyzer* pAnalyzer)
{
    m_pTypePage = pAnalyzer;
    if (m_pPathAnalyzer)
        m_pPathAnalyzer->SetTypePageAnalyzer(pAnalyzer);
}

void CQEVTableRegionAnalyzer::SetDecoAnalyzer(CQEVDecoAnalyzer* pAnalyzer)
{
    if (m_pPathAnalyzer)
        m_pPathAnalyzer->SetDecoAnalyzer(pAnalyzer);
}

double CQEVTableRegionAnalyzer::SizeOf(const FontStyle* pStyle) const
{
    if (!pStyle)
        return std::numeric_limits<double>::quiet_NaN();
    return IsVertical() ? pStyle->dSize2 : pStyle->dSize;
}

double CQEVTableRegionAnalyzer::Along(const QEVRect& r) const
{
    return IsVertical() ? Height(r) : Width(r);
}

// ---------------------------------------------------------------------------
// The page pass
// ---------------------------------------------------------------------------

int CQEVTableRegionAnalyzer::AnalyzePage(int nPage)
{
    m_tableBoxes.clear();
    try {
        CQEVPinnedPage page(nPage);
        if (page.Code() != QEV_OK)
            return page.Code();
        CQEVPageStore::Current()->GetPage(nPage, &m_pPage);   // the path analyzer's handle on the page
        const int nCode = AnalyzeLoadedPage(page.Model(), nPage);
        m_pModel = nullptr;
        return nCode;
    } catch (const std::bad_alloc&) {
        m_pModel = nullptr;
        return QEV_E_OUTOFMEMORY;   // before the tables: the tree is as it was
    }
}

int CQEVTableRegionAnalyzer::AnalyzeLoadedPage(CQEVPageModel* pModel, int nPage)
{
    if (pModel->GetStatus() & PAGESTATUS_TABLE)
        return QEV_OK;
    // A contents page has no tables; the test repeats on every call.
    if (HasAtLeast(pModel, pModel->GetRootHandle(), CONTENT_TOCENTRY, kTOCEntryLimit))
        return QEV_OK;

    m_pageBox = pModel->GetClipBox();
    m_typePageBox = QEVRect();
    int nCode = QEV_OK;
    if (m_pTypePage && (nCode = m_pTypePage->AnalyzePage(nPage, nullptr)) != QEV_OK)
        return nCode;
    m_typePageBox = pModel->GetTypePageBox();
    m_pPageMainFont = nullptr;
    if (m_pMainFont && (nCode = m_pMainFont->GetPageMainFont(nPage, &m_pPageMainFont)) != QEV_OK)
        return nCode;
    if (!(pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE))
        CQEVPageStore::Current()->PreparePage(nPage);   // a page that cannot be prepared has no lines
    m_nOrientation = pModel->GetReadDirection();
    if (!(pModel->GetStatus() & PAGESTATUS_PATH) && m_pPathAnalyzer &&
        (nCode = m_pPathAnalyzer->AnalyzePage(m_pPage)) != QEV_OK)
        return nCode;

    const int nBody = pModel->FindFirst(CONTENT_BODY);
    if (!nBody)
        return QEV_E_FAIL;
    m_pModel = pModel;
    std::vector<CandidateBlock> blocks;
    if ((nCode = BuildLineGrid(nBody, &blocks)) != QEV_OK)
        return nCode;
    if (blocks.empty())
        return QEV_OK;      // no lines: no bit, so a later call looks again
    FilterCandidateBlocks(&blocks);
    std::vector<Ruling> h, v;
    CollectRulings(nBody, blocks, &h, &v);
    if (!h.empty() && !v.empty())
        FindRuledTables(h, v);
    // Only rulings along the text were tested against the blocks: where
    // one is left, some block lies near it.
    if (m_tableBoxes.empty() && !(IsVertical() ? v : h).empty())
        SplitByProjection(&blocks);
    MergeTableBoxes();

    // Once the tree changed the page is marked, also when memory ran out,
    // so that no second pass takes objects out of its tables.
    CQEVTableObjects tables(pModel, m_pageBox);
    nCode = tables.CreateTables(nBody, m_tableBoxes);
    if (nCode == QEV_OK || tables.HasBegun())
        pModel->AddStatus(PAGESTATUS_TABLE);
    return nCode;
}

// ---------------------------------------------------------------------------
// Candidate blocks
// ---------------------------------------------------------------------------

int CQEVTableRegionAnalyzer::BuildLineGrid(int nBody, std::vector<CandidateBlock>* pBlocks)
{
    pBlocks->clear();
    try {
        std::vector<GridLine> lines = CollectGridLines(m_pModel, nBody);
        MeasureBodyLineWidth(lines);
        OrderGridLines(&lines, IsVertical());
        *pBlocks = ChainColumns(lines, IsVertical());
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        pBlocks->clear();
        return QEV_E_OUTOFMEMORY;
    }
}

void CQEVTableRegionAnalyzer::MeasureBodyLineWidth(const std::vector<GridLine>& lines)
{
    // Widths truncated to whole units, counted over the lines in the page
    // main font's size; the most frequent wins, the smallest on a tie.
    std::map<int, int> counts;
    if (m_pPageMainFont && (IsHorizontal() || IsVertical())) {
        const double dMainSize = SizeOf(m_pPageMainFont);
        for (const GridLine& line : lines)
            if (line.pStyle && SizeOf(line.pStyle) == dMainSize)
                ++counts[SaturatingTruncate(Along(line.box))];
    }
    counts.erase(0);
    m_dBodyLineWidth = ModalKey(counts);
}

void CQEVTableRegionAnalyzer::FilterCandidateBlocks(std::vector<CandidateBlock>* pBlocks) const
{
    const double dTypeWidth = Along(m_typePageBox);
    const double dMainSize = SizeOf(m_pPageMainFont);
    const double dTolerance = m_params.m_dValues[CQEVTableRegionParams::kBodyColumnTolerance];
    auto isNoTable = [&](const CandidateBlock& block) {
        const double dStyleSize = SizeOf(block.pStyle);
        const double dWidth = Along(block.box);
        // A larger font than the body text: a heading, a title.
        if (dMainSize < dStyleSize)
            return true;
        // A column of running text.
        if (kBodyColumnShare * dTypeWidth <= m_dBodyLineWidth && dStyleSize == dMainSize &&
            std::fabs(dWidth - m_dBodyLineWidth) < dTolerance)
            return true;
        return dWidth > kWidestBlockShare * dTypeWidth;
    };
    pBlocks->erase(std::remove_if(pBlocks->begin(), pBlocks->end(), isNoTable), pBlocks->end());
}

// ---------------------------------------------------------------------------
// Rulings
// ---------------------------------------------------------------------------

bool CQEVTableRegionAnalyzer::IsRulingOnTypePage(const QEVRect& box) const
{
    return !RectsDisjoint(&box, &m_typePageBox);
}

void CQEVTableRegionAnalyzer::CollectRulings(int nBody, const std::vector<CandidateBlock>& blocks,
                                             std::vector<Ruling>* pH, std::vector<Ruling>* pV) const
{
    CQEVPageObjEnumerator found = m_pModel->CreateObjEnumerator(nBody, CONTENT_PATHLINE);
    while (found.MoveNext()) {
        Ruling ruling;
        found.Current(&ruling.obj);
        ruling.box = *ruling.obj.pContent->GetBox();
        NormalizeRect(&ruling.box);
        if (!IsRulingOnTypePage(ruling.box))
            continue;
        (Width(ruling.box) >= Height(ruling.box) ? pH : pV)->push_back(ruling);
    }

    // A ruling along the text stays when a block stands within reach of
    // it, on either side of its lower (on vertical pages: left) edge:
    //
    //     +------- band 1 -------+   reach above the edge
    //     ======= ruling ========
    //     +------- band 2 -------+   reach below the edge
    const double dReach = kRulingReach * SizeOf(m_pPageMainFont);
    const bool bVertical = IsVertical();
    std::vector<Ruling>& along = bVertical ? *pV : *pH;
    auto nearBlock = [&](const Ruling& ruling) {
        const QEVRect& r = ruling.box;
        const QEVRect first = bVertical ? QEVRect(r.left - dReach, r.top, r.left, r.bottom)
                                        : QEVRect(r.left, r.bottom + dReach, r.right, r.bottom);
        const QEVRect second = bVertical ? QEVRect(r.left, r.top, r.left + dReach, r.bottom)
                                         : QEVRect(r.left, r.bottom, r.right, r.bottom - dReach);
        for (const CandidateBlock& block : blocks)
            for (const QEVRect* pBand : {&first, &second})
                if (HorizontalGap(&block.box, pBand) < 0 && VerticalGap(&block.box, pBand) < 0)
                    return true;
        return false;
    };
    along.erase(std::remove_if(along.begin(), along.end(), [&](const Ruling& r) { return !nearBlock(r); }),
                along.end());
    std::stable_sort(along.begin(), along.end(), [&](const Ruling& a, const Ruling& b) {
        return Along(a.box) - Along(b.box) >= kExtentTolerance;
    });
}

void CQEVTableRegionAnalyzer::FindRuledTables(std::vector<Ruling> h, std::vector<Ruling> v)
{
    // Each ruling along the text, the longest first, takes the rulings that
    // cross it and nobody took yet: touching counts on horizontal pages
    // only.
    const bool bVertical = IsVertical();
    std::vector<Ruling>& along = bVertical ? v : h;
    std::vector<Ruling>& across = bVertical ? h : v;
    for (const Ruling& ruling : along) {
        std::vector<Ruling> crossing;
        size_t nKept = 0;
        for (size_t i = 0; i < across.size(); ++i) {
            const double dGapX = HorizontalGap(&across[i].box, &ruling.box);
            const double dGapY = VerticalGap(&across[i].box, &ruling.box);
            if (bVertical ? (dGapX < 0 && dGapY < 0) : (dGapX <= 0 && dGapY <= 0))
                crossing.push_back(across[i]);
            else
                across[nKept++] = across[i];
        }
        across.resize(nKept);
        if (crossing.empty())
            continue;
        // The longest crossing ruling sets the extent across.
        std::stable_sort(crossing.begin(), crossing.end(), [&](const Ruling& a, const Ruling& b) {
            const double dA = bVertical ? Width(a.box) : Height(a.box);
            const double dB = bVertical ? Width(b.box) : Height(b.box);
            return dA - dB >= kExtentTolerance;
        });
        const QEVRect& r = ruling.box;
        const QEVRect& c = crossing.front().box;
        m_tableBoxes.push_back(bVertical ? QEVRect(c.left, r.top, c.right, r.bottom)
                                         : QEVRect(r.left, c.top, r.right, c.bottom));
    }
}

// ---------------------------------------------------------------------------
// Column-structured text
// ---------------------------------------------------------------------------

void CQEVTableRegionAnalyzer::SplitByProjection(std::vector<CandidateBlock>* pBlocks)
{
    std::vector<CandidateBlock>& blocks = *pBlocks;
    const bool bVertical = IsVertical();
    // Columns side by side become one band.
    MergeLaterInto(
        pBlocks,
        [&](const CandidateBlock& a, const CandidateBlock& b) {
            return (bVertical ? HorizontalGap(&a.box, &b.box) : VerticalGap(&a.box, &b.box)) < 0;
        },
        [](CandidateBlock* pA, const CandidateBlock& b) {
            Absorb(pA, b);
            pA->nRows = std::max(pA->nRows, b.nRows);
        });

    FilterBlocksByColumns(pBlocks, bVertical ? CQEVProjBBox::AXIS_Y : CQEVProjBBox::AXIS_X);

    const double dLinesPerRow = m_params.m_dValues[CQEVTableRegionParams::kLinesPerRow];
    for (const CandidateBlock& block : blocks)
        if (!(static_cast<double>(block.lines.size()) <= dLinesPerRow * block.nRows) && block.nRows >= 2)
            m_tableBoxes.push_back(block.box);
}

int CQEVTableRegionAnalyzer::CountCuts(const CandidateBlock& block, int nAxis) const
{
    // One bin per page main font size; no measure, no projection.
    const double dBin = m_pPageMainFont ? (nAxis == CQEVProjBBox::AXIS_X ? m_pPageMainFont->dSize
                                                                         : m_pPageMainFont->dSize2)
                                        : 0.0;
    if (!(std::isfinite(dBin) && dBin > 0))
        return 0;
    CQEVProjBBox projection(m_pageBox.left, m_pageBox.top, m_pageBox.right, m_pageBox.bottom, dBin);
    projection.SetAxis(nAxis);
    std::vector<int> cuts;
    if (projection.GetCutPositions(BoxesOf(block.lines), cuts) != QEV_OK)
        throw std::bad_alloc();     // no tables that depend on the memory left
    return static_cast<int>(cuts.size());
}

void CQEVTableRegionAnalyzer::FilterBlocksByColumns(std::vector<CandidateBlock>* pBlocks, int nAxis) const
{
    std::vector<CandidateBlock>& blocks = *pBlocks;
    std::vector<int> cuts;
    for (const CandidateBlock& block : blocks)
        cuts.push_back(CountCuts(block, nAxis));
    // Among several bands, those of a single column go (a cut list of two
    // entries is one run).
    if (blocks.size() >= 2) {
        std::vector<char> single(blocks.size(), 0);
        for (size_t i = 0; i < blocks.size(); ++i)
            single[i] = cuts[i] < 3;
        EraseFlagged(pBlocks, single);
        EraseFlagged(&cuts, single);
    }
    // Neighbouring bands with similar columns and a small gap merge; without
    // a document main font there is no measure for the gap.
    const FontStyle* pDocumentFont = m_pMainFont ? m_pMainFont->GetMainFont() : nullptr;
    if (blocks.size() < 2 || !pDocumentFont)
        return;
    const bool bVertical = IsVertical();
    const double dMaxGap = m_params.m_dValues[CQEVTableRegionParams::kRowBandGap] *
                           (bVertical ? pDocumentFont->dSize2 : pDocumentFont->dSize);
    size_t a = 0;
    for (size_t b = 1; b < blocks.size(); ++b) {
        const double dGap = bVertical ? HorizontalGap(&blocks[a].box, &blocks[b].box)
                                      : VerticalGap(&blocks[a].box, &blocks[b].box);
        if (cuts[a] - cuts[b] <= 2 && dGap < dMaxGap) {
            Absorb(&blocks[a], blocks[b]);
            blocks[a].nRows += blocks[b].nRows;
            cuts[a] = CountCuts(blocks[a], nAxis);
        } else {
            ++a;
            if (a != b) {
                blocks[a] = std::move(blocks[b]);
                cuts[a] = cuts[b];
            }
        }
    }
    blocks.resize(a + 1);
}

// ---------------------------------------------------------------------------
// The boxes
// ---------------------------------------------------------------------------

void CQEVTableRegionAnalyzer::MergeTableBoxes()
{
    std::vector<QEVRect>& boxes = m_tableBoxes;
    MergeLaterInto(
        &boxes,
        [](const QEVRect& a, const QEVRect& b) { return VerticalGap(&a, &b) < 0 && HorizontalGap(&a, &b) < 0; },
        [](QEVRect* pA, const QEVRect& b) { RectUnion(pA, &b, pA); });
    const double dNarrowest = kNarrowestTableShare * Along(m_pageBox);
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [&](const QEVRect& r) { return Along(r) < dNarrowest; }),
                boxes.end());
}
