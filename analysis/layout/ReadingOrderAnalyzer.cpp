#include "analysis/layout/ReadingOrderAnalyzer.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

#include "analysis/layout/ProjBBox.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

// The blocks that take part in the order.
const uint32_t kBlockTypes = CONTENT_COMPIMAGE | CONTENT_TABLE | CONTENT_PARA;

// The bin range of every rect on the box's axis.
std::vector<std::pair<int, int>> BinRanges(const CQEVProjBBox& box, const std::vector<QEVRect>& rects)
{
    std::vector<std::pair<int, int>> ranges(rects.size());
    for (size_t i = 0; i < rects.size(); ++i)
        box.GetBinRange(rects[i], ranges[i].first, ranges[i].second);
    return ranges;
}

// The range lies inside the strip between two cut entries, in either order.
bool FitsStrip(const std::pair<int, int>& range, int nA, int nB)
{
    return std::min(nA, nB) <= range.first && range.second <= std::max(nA, nB);
}

}  // namespace

CQEVReadingOrderAnalyzer::CQEVReadingOrderAnalyzer() : m_nReadDirection(0) {}

CQEVReadingOrderAnalyzer::~CQEVReadingOrderAnalyzer() {}

void CQEVReadingOrderAnalyzer::SetRegion(const QEVRect& region, int nReadDirection)
{
    m_region = region;
    m_nReadDirection = nReadDirection;
}

int CQEVReadingOrderAnalyzer::AnalyzePage(int nPage)
{
    try {
        CQEVPinnedPage page(nPage);
        if (page.Code() != QEV_OK)
            return page.Code();
        CQEVPageModel* pModel = page.Model();
        // With no other analysis switched on this is the only stage: it
        // leaves the page's text lines built, in their reading order.
        if (!(pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE)) {
            const int nCode = CQEVPageStore::Current()->PreparePage(nPage);
            if (nCode != QEV_OK)
                return nCode;
        }
        SetRegion(pModel->GetClipBox(), pModel->GetReadDirection());
        return OrderBody(pModel);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;  // before any block moved: OrderBody keeps its own
    }
}

int CQEVReadingOrderAnalyzer::OrderBody(CQEVPageModel* pModel)
{
    const int nBody = pModel->FindFirst(CONTENT_BODY);
    if (!nBody)
        return QEV_OK;  // not split into Body and Deco: no stage has made blocks

    std::vector<PageObj> items, ordered;
    try {
        for (int h = pModel->GetFirstChild(nBody); h; h = pModel->GetNextSibling(h)) {
            IQEVPageContent* pContent = pModel->GetContent(h);
            if (pContent && (pContent->GetType() & kBlockTypes))
                items.push_back(PageObj{h, pContent});
        }
        ordered = items;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;  // nothing has moved yet
    }
    if (items.empty())
        return QEV_OK;

    for (const PageObj& item : items)
        pModel->Unlink(item.nHandle);
    int nCode = QEV_OK;
    try {
        OrderRegion(ordered, IsHorizontal() ? CQEVProjBBox::AXIS_Y : CQEVProjBBox::AXIS_X);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    // Whatever happened, every block goes back: in the new order, or else in
    // the old one.
    for (const PageObj& item : nCode == QEV_OK ? ordered : items) {
        const int nAdded = pModel->AddChild(nBody, item.nHandle);
        if (nCode == QEV_OK)
            nCode = nAdded;
    }
    return nCode;
}

int CQEVReadingOrderAnalyzer::OrderRegion(std::vector<PageObj>& items, int nAxis) const
{
    std::vector<PageObj> ordered;
    ordered.reserve(items.size());
    for (size_t i : Cut().Order(BoxesOf(items), nAxis))
        ordered.push_back(items[i]);
    items.swap(ordered);
    return QEV_OK;
}

void CQEVReadingOrderAnalyzer::MergeStrips(const std::vector<PageObj>& items, std::vector<int>& cuts,
                                           int nAxis) const
{
    Cut().MergeStrips(BoxesOf(items), cuts, nAxis);
}

// ---------------------------------------------------------------------------
// The XY cut
// ---------------------------------------------------------------------------

std::vector<size_t> CQEVXYCut::Order(const std::vector<QEVRect>& boxes, int nAxis) const
{
    std::vector<size_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    OrderIndices(boxes, &order, nAxis);
    return order;
}

void CQEVXYCut::OrderIndices(const std::vector<QEVRect>& boxes, std::vector<size_t>* pOrder, int nAxis) const
{
    std::vector<size_t>& items = *pOrder;
    if (items.empty())
        return;
    const int nOther = nAxis == CQEVProjBBox::AXIS_X ? CQEVProjBBox::AXIS_Y : CQEVProjBBox::AXIS_X;
    CQEVProjBBox box(m_region.left, m_region.top, m_region.right, m_region.bottom, m_dBinSize);
    std::vector<QEVRect> rects;
    rects.reserve(items.size());
    for (size_t i : items)
        rects.push_back(boxes[i]);
    box.SetAxis(nAxis);
    std::vector<int> cuts;
    box.GetCutPositions(rects, cuts);  // out of memory: nothing counts as covered

    if (cuts.size() > 2) {
        if (nAxis == CQEVProjBBox::AXIS_Y) {
            std::reverse(cuts.begin(), cuts.end());  // the top strip first
            if (IsHorizontal())
                MergeStrips(rects, cuts, nAxis);
        } else if (IsVertical()) {
            std::reverse(cuts.begin(), cuts.end());  // the rightmost strip first
            MergeStrips(rects, cuts, nAxis);
        }
    }

    if (cuts.size() > 2) {
        const std::vector<std::pair<int, int>> ranges = BinRanges(box, rects);
        std::vector<size_t> output;
        output.reserve(items.size());
        std::unordered_set<size_t> placed;
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            std::vector<size_t> sub;
            for (size_t i = 0; i < items.size(); ++i) {
                if (FitsStrip(ranges[i], cuts[k], cuts[k + 1]))
                    sub.push_back(items[i]);
            }
            OrderIndices(boxes, &sub, nOther);
            // An item that fits two neighbouring strips stays in the first.
            for (size_t item : sub) {
                if (placed.insert(item).second)
                    output.push_back(item);
            }
        }
        // Items that fit no strip follow, in their order.
        for (size_t item : items) {
            if (placed.insert(item).second)
                output.push_back(item);
        }
        items.swap(output);
        return;
    }

    if (cuts.size() == 2) {
        // One run: this region is a leaf unless the other axis cuts it.
        box.SetAxis(nOther);
        std::vector<int> otherCuts;
        box.GetCutPositions(rects, otherCuts);
        if (otherCuts.size() > 2)
            OrderIndices(boxes, pOrder, nOther);
    }
}

void CQEVXYCut::MergeStrips(const std::vector<QEVRect>& rects, std::vector<int>& cuts, int nAxis) const
{
    CQEVProjBBox strips(m_region.left, m_region.top, m_region.right, m_region.bottom, m_dBinSize);
    strips.SetAxis(nAxis);
    CQEVProjBBox across(m_region.left, m_region.top, m_region.right, m_region.bottom, m_dBinSize);
    across.SetAxis(nAxis == CQEVProjBBox::AXIS_X ? CQEVProjBBox::AXIS_Y : CQEVProjBBox::AXIS_X);
    const std::vector<std::pair<int, int>> ranges = BinRanges(strips, rects);

    // cuts[a] to cuts[a + 2] spans two neighbouring strips.
    std::vector<QEVRect> group;
    std::vector<int> crossCuts;
    for (size_t a = 0; a + 2 < cuts.size();) {
        const int nA = cuts[a], nB = cuts[a + 2];
        group.clear();
        for (size_t i = 0; i < rects.size(); ++i) {
            if (FitsStrip(ranges[i], nA, nB))
                group.push_back(rects[i]);
        }
        crossCuts.clear();
        across.GetCutPositions(group, crossCuts);
        if (crossCuts.size() > 2 && group.size() > 2)
            cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(a) + 1);  // A stays, to merge again
        else
            ++a;
    }
}
