/*
 * Checks how a page's path records become horizontal and vertical segments. A table of hand-made
 * records goes straight to PathsToSegments, with no store; the second test sends fake paths
 * through an opened store and CollectPathSegments, which also filters them. Both compare the
 * result as text, one {x1 y1 x2 y2} group for a segment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/PhyComponent.h"
#include "store/PathSegments.h"
#include "support/FakeSource.h"
#include "support/PageFixture.h"
#include "support/PreparedPage.h"

namespace {

PathRecord Record(int nOpType, double x, double y, double w = 0, double h = 0)
{
    PathRecord record;
    record.OpType = nOpType;
    record.Operand0 = x;
    record.Operand1 = y;
    record.Operand2 = w;
    record.Operand3 = h;
    return record;
}

struct SegmentCase {
    const char* szWhat;
    std::vector<PathRecord> records;
    std::string strSegments;
};

class CAcceptAll : public IQEVContentUnaryStrategy {
public:
    bool Accept(IQEVPhyComponent*) override { return true; }
};

class PathSegmentsTest : public CStoreTest {};

}  // namespace

TEST(PathSegments, NeighbouringRecordsMakeSegments)
{
    // A record and the one after it decide together: a line continues from a move or a line, but a
    // move after either draws nothing. The rectangle at (1, 2), 3 wide and 4 high, spans x 1 to 4
    // and y 2 to 6, and gives its edges when another record follows.
    const SegmentCase cases[] = {
        {"a move and a line on one y", {Record(PATHOP_MOVE, 1, 5), Record(PATHOP_LINE, 4, 5)}, "{1 5 4 5}"},
        {"a move and a slanted line", {Record(PATHOP_MOVE, 1, 5), Record(PATHOP_LINE, 4, 6)}, ""},
        {"two lines on one x", {Record(PATHOP_LINE, 4, 5), Record(PATHOP_LINE, 4, 9)}, "{4 5 4 9}"},
        {"a curve before anything", {Record(PATHOP_CURVE, 4, 5), Record(PATHOP_MOVE, 8, 5)}, "{4 5 8 5}"},
        {"two moves", {Record(PATHOP_MOVE, 1, 5), Record(PATHOP_MOVE, 4, 5)}, ""},
        {"a line before a move", {Record(PATHOP_LINE, 1, 5), Record(PATHOP_MOVE, 4, 5)}, ""},
        {"a rectangle's edges, top, bottom, left, right",
         {Record(PATHOP_RECT, 1, 2, 3, 4), Record(PATHOP_MOVE, 50, 50)},
         "{1 6 4 6} {1 2 4 2} {1 2 1 6} {4 2 4 6}"},
        {"a rectangle without a neighbour", {Record(PATHOP_RECT, 1, 2, 3, 4)}, ""},
        {"a chain", {Record(PATHOP_MOVE, 0, 0), Record(PATHOP_LINE, 5, 0), Record(PATHOP_LINE, 5, 5)},
         "{0 0 5 0} {5 0 5 5}"},
        {"no records", {}, ""},
    };
    for (const SegmentCase& c : cases) {
        std::vector<QEVSegment> segments;
        PathsToSegments(c.records, &segments);
        EXPECT_EQ(DescribeSegments(segments), c.strSegments) << c.szWhat;
    }
}

// A fill of width 1e-5 takes no part; a wider one does.
TEST_F(PathSegmentsTest, HairlineFillsAreDropped)
{
    for (double dWidth : {1e-5, 2e-5}) {
        CFakeSource source;
        FakePage page;
        // The stroked move stays either way. Without the line it has no neighbour, so 1e-5 gives
        // no segment, while 2e-5 gives the one from (1, 5) to (4, 5).
        page.paths = {OneOpPath(PATHOP_MOVE, 1, 5, PATHEND_STROKE, 1.0), OneOpPath(PATHOP_LINE, 4, 5, PATHEND_FILL, dWidth)};
        source.Pages().push_back(page);
        Open(&source);
        std::vector<QEVSegment> segments;
        CAcceptAll all;
        ASSERT_EQ(CollectPathSegments(1, &all, &segments), QEV_OK);
        EXPECT_EQ(DescribeSegments(segments), dWidth == 1e-5 ? "" : "{1 5 4 5}") << dWidth;
        // The source has one page, so page 2 is out of range, and the failed call leaves the
        // earlier segments in the vector.
        EXPECT_EQ(CollectPathSegments(2, &all, &segments), QEV_E_INVALIDARG);
        EXPECT_EQ(segments.size(), dWidth == 1e-5 ? 0u : 1u);
    }
}
