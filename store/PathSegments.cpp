/*
 * Turns a page's stored path records into axis-parallel segments. CollectPathSegments gathers the
 * accepted paths through a temporary physical page and copies their records without the hairline
 * fills. PathsToSegments then pairs neighbours, so the result depends on record order and on that
 * filtering.
 */
#include "store/PathSegments.h"

#include <memory>

#include "model/PhyComponent.h"
#include "store/PhyPage.h"

namespace {

// A fill of exactly this width is a hairline that no ruling is made of.
const double kHairlineFillWidth = 1e-5;

// A line followed by a move gives false, so the jump between two strokes is not taken for a drawn
// piece.
bool MakesLine(int nFirst, int nSecond)
{
    return nFirst == PATHOP_CURVE || (nFirst == PATHOP_MOVE && nSecond == PATHOP_LINE) ||
           (nFirst == PATHOP_LINE && nSecond == PATHOP_LINE);
}

}  // namespace

void PathsToSegments(const std::vector<PathRecord>& records, std::vector<QEVSegment>* pOut)
{
    // Comparing i + 1 keeps an empty vector from wrapping size() - 1 around.
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        const PathRecord& p = records[i];
        const PathRecord& q = records[i + 1];
        if (MakesLine(p.OpType, q.OpType) && (p.Operand0 == q.Operand0 || p.Operand1 == q.Operand1))
            pOut->push_back(QEVSegment{p.Operand0, p.Operand1, q.Operand0, q.Operand1});
        // Independent of the pair test above: x=1, y=2, w=3, h=4 gives {1,6,4,6}, {1,2,4,2},
        // {1,2,1,6} and {4,2,4,6}.
        if (p.OpType == PATHOP_RECT) {
            const double x = p.Operand0, y = p.Operand1, w = p.Operand2, h = p.Operand3;
            pOut->push_back(QEVSegment{x, y + h, x + w, y + h});
            pOut->push_back(QEVSegment{x, y, x + w, y});
            pOut->push_back(QEVSegment{x, y, x, y + h});
            pOut->push_back(QEVSegment{x + w, y, x + w, y + h});
        }
    }
}

int CollectPathSegments(int nPage, IQEVContentUnaryStrategy* pStrategy, std::vector<QEVSegment>* pOut)
{
    CQEVPhyPage page(nPage);
    const int nCode = page.CollectPaths(pStrategy);
    if (nCode != QEV_OK)
        return nCode;
    std::unique_ptr<CQEVPhyComposite> pRoot(page.TakeRoot());
    std::vector<PathRecord> records;
    records.reserve(pRoot->GetChildCount());
    for (IQEVPhyComponent* pChild : pRoot->GetChildren()) {
        const PathRecord& record = *static_cast<CQEVPathComponent*>(pChild)->GetRecord();
        // Skipping a record makes those on either side of it neighbours in the pairing.
        if (record.EndType == PATHEND_FILL && record.Width == kHairlineFillWidth)
            continue;
        records.push_back(record);
    }
    PathsToSegments(records, pOut);
    return QEV_OK;
}
