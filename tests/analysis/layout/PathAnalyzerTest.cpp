/*
 * Checks how paths on a page are sorted and grouped: thin ones are joined into path lines, thick
 * ones become single path curves, and those outside the page move to the Deco. Most tests describe
 * a page, open it with OpenFixture, run Analyze and compare the resulting tree as a Shape of
 * source path indices. The last tests compare the grouping with the literal passes of the oracle
 * on random boxes, first directly and then through whole pages. OpenFixture must come before
 * Analyze and Body or Deco, which rely on the handles it leaves in m_handles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/PathAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/AllocFailure.h"
#include "support/PageFixture.h"
#include "support/PathOracle.h"

namespace {

// What a Body or Deco holds after the pass, by source path index: a bare
// path as {-1, i}, a path curve as {8192, i}, a path line as {4096, i, j,
// ...}, any other child as {type}.
typedef std::vector<std::vector<int> > Shape;

class PathAnalyzerTest : public CFixtureTest {
protected:
    int Analyze(int nPage = 1)
    {
        // EXPECT is used because ASSERT needs a function that returns void.
        CQEVProxyPage* pPage = nullptr;
        EXPECT_EQ(m_pStore->GetPage(nPage, &pPage), QEV_OK);
        return m_analyzer.AnalyzePage(pPage);
    }
    // Turns a content handle into the path's position in the fixture, which is how the tests
    // number paths. Page numbers start at 1 and m_handles at 0. The -100 for an unknown handle
    // matches neither an index nor the -1 of a bare path, so a foreign member shows up as a
    // mismatch.
    int PathIndex(int nPage, int nHandle) const
    {
        const std::vector<int>& paths = m_handles[static_cast<size_t>(nPage - 1)].paths;
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == nHandle)
                return static_cast<int>(i);
        return -100;
    }
    // Reads one level of children, plus the members of path lines and curves, in tree order.
    // Comparing two Shapes therefore also checks the order of children and members.
    Shape ShapeOf(int nPage, int nParent)
    {
        const CQEVPageModel* pModel = Model(nPage);
        Shape shape;
        for (int h : Children(pModel, nParent)) {
            const uint32_t nType = pModel->GetContent(h)->GetType();
            if (nType == CONTENT_PATH) {
                shape.push_back({-1, PathIndex(nPage, h)});
            } else if (nType == CONTENT_PATHLINE || nType == CONTENT_PATHNONLINE) {
                std::vector<int> item{static_cast<int>(nType)};
                for (int m : Children(pModel, h))
                    item.push_back(PathIndex(nPage, m));
                shape.push_back(item);
            } else {
                shape.push_back({static_cast<int>(nType)});
            }
        }
        return shape;
    }
    Shape Body(int nPage = 1) { return ShapeOf(nPage, m_handles[static_cast<size_t>(nPage - 1)].nBody); }
    Shape Deco(int nPage = 1) { return ShapeOf(nPage, m_handles[static_cast<size_t>(nPage - 1)].nDeco); }

    CQEVPathAnalyzer m_analyzer;
};

const int kLine = CONTENT_PATHLINE;
const int kCurve = CONTENT_PATHNONLINE;

// A horizontal rule of the given thickness from x0 to x1 at y.
FakePath HRule(double x0, double x1, double y, double dThick = 0.5)
{
    return ThinPath(QEVRect(x0, y + dThick, x1, y));
}
FakePath VRule(double x, double y0, double y1, double dThick = 0.5)
{
    return ThinPath(QEVRect(x, y1, x + dThick, y0));
}

TEST_F(PathAnalyzerTest, ThinAndThickPaths)
{
    // The limit of 1.5 is exclusive for lines: at exactly 1.5 the path counts as thick. The rule
    // is 200 long, so only its thickness decides.
    struct Case {
        double dThick;
        int nType;
    } cases[] = {{1.4, kLine}, {1.5, kCurve}, {1.49999, kLine}};
    for (const Case& c : cases) {
        CPageFixture page;
        page.Path(HRule(100, 300, 400, c.dThick));
        OpenFixture({page});
        ASSERT_EQ(Analyze(), QEV_OK);
        EXPECT_EQ(Body(), (Shape{{c.nType, 0}})) << c.dThick;
        EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_PATH);
    }
}

TEST_F(PathAnalyzerTest, RulesJoinWhenTheirGrownBoxesMeet)
{
    // A gap of exactly 2.0 still joins, so grown boxes that merely touch are enough; at 2.5 they
    // stay apart.
    struct Case {
        double dGap;
        Shape body;
    } cases[] = {{1.5, {{kLine, 0, 1}}}, {2.0, {{kLine, 0, 1}}}, {2.5, {{kLine, 0}, {kLine, 1}}}};
    for (const Case& c : cases) {
        CPageFixture page;
        page.Path(HRule(100, 200, 400));
        page.Path(HRule(200 + c.dGap, 300, 400));
        OpenFixture({page});
        ASSERT_EQ(Analyze(), QEV_OK);
        EXPECT_EQ(Body(), c.body) << "gap " << c.dGap;
    }
}

TEST_F(PathAnalyzerTest, OppositeOrientationsAndSquaresNeverJoin)
{
    CPageFixture page;
    page.Path(HRule(100, 300, 400));      // crossed by the next
    page.Path(VRule(200, 300, 500));
    // The dot shares the edge x = 300 with the rule and x = 301 with the next dot. Touching is not
    // enough: the orientations must agree, and a square joins nothing, not even another square.
    page.Path(ThinPath(QEVRect(300, 401, 301, 400)));   // a square dot at the rule's end
    page.Path(ThinPath(QEVRect(301, 401, 302, 400)));   // and another beside it
    OpenFixture({page});
    ASSERT_EQ(Analyze(), QEV_OK);
    EXPECT_EQ(Body(), (Shape{{kLine, 0}, {kLine, 1}, {kLine, 2}, {kLine, 3}}));
}

TEST_F(PathAnalyzerTest, AFrameGivesFourGroups)
{
    CPageFixture page;
    page.Path(HRule(100, 400, 600));
    page.Path(VRule(400, 300, 600.5));
    page.Path(HRule(100, 400.5, 300));
    page.Path(VRule(100, 300, 600.5));
    OpenFixture({page});
    ASSERT_EQ(Analyze(), QEV_OK);
    // The sides touch at the corners but differ in orientation, while the parallel ones lie 300
    // apart, so nothing joins.
    EXPECT_EQ(Body(), (Shape{{kLine, 0}, {kLine, 1}, {kLine, 2}, {kLine, 3}}));
}

TEST_F(PathAnalyzerTest, MembersFollowTheirJoiningOrder)
{
    // Dashes 1, 3, 2 in the list: 2 joins 1 in the first pass, 3 joins 2 in
    // the second.
    CPageFixture page;
    page.Path(HRule(100, 110, 400));
    // This dash is 13 units from the first one but only 1.5 from the third. It can join only after
    // the third has, hence the order 0, 2, 1 by index.
    page.Path(HRule(123, 133, 400));
    page.Path(HRule(111.5, 121.5, 400));
    OpenFixture({page});
    ASSERT_EQ(Analyze(), QEV_OK);
    EXPECT_EQ(Body(), (Shape{{kLine, 0, 2, 1}}));
}

TEST_F(PathAnalyzerTest, TheBodyKeepsItsOtherChildrenFirstAndPathsOutsideGoToTheDeco)
{
    CPageFixture page(QEVRect(0, 792, 612, 0));
    page.SetTypePageBox(QEVRect(72, 720, 540, 72));
    page.Path(HRule(100, 200, 400));                                    // 0: a line
    page.TextLine(L"text", 72, 700);
    page.Path(ThinPath(QEVRect(100, 300, 200, 200)));                   // 1: a curve
    // Its right edge equals the page's left edge at 0; sharing an edge without any overlap counts
    // as outside.
    page.Path(ThinPath(QEVRect(-50, 300, 0, 200)));                     // 2: touches the page: Deco
    page.Path(HRule(201, 300, 400));                                    // 3: joins 0
    page.Path(ThinPath(QEVRect(620, 300, 700, 200)));                   // 4: outside: Deco
    page.Path(ThinPath(QEVRect(300, 300, 400, 200)));                   // 5: a curve
    page.Image(QEVRect(50, 60, 70, 50), FixturePlace::Deco);
    OpenFixture({page});
    ASSERT_EQ(Analyze(), QEV_OK);
    // Curves come in path order and line groups after them, so path 5 stands before the group that
    // path 0 starts.
    EXPECT_EQ(Body(), (Shape{{CONTENT_TEXTLINE}, {kCurve, 1}, {kCurve, 5}, {kLine, 0, 3}}));
    EXPECT_EQ(Deco(), (Shape{{CONTENT_IMAGE}, {-1, 2}, {-1, 4}}));
    // The composites know their boxes.
    const CQEVPageModel* pModel = Model(1);
    // The line group is the last child of the Body. Its right edge of 300 comes from path 3, as
    // path 0 ends at 200, so the box covers all members.
    const int nLine = Children(pModel, m_handles[0].nBody).back();
    EXPECT_EQ(pModel->GetContent(nLine)->GetBox()->right, 300);
    EXPECT_EQ(pModel->GetContent(m_handles[0].nBody)->GetBox()->left, 72);
    // Once only.
    ASSERT_EQ(Analyze(), QEV_OK);
    EXPECT_EQ(Body(), (Shape{{CONTENT_TEXTLINE}, {kCurve, 1}, {kCurve, 5}, {kLine, 0, 3}}));
}

TEST_F(PathAnalyzerTest, APageWithoutPathsKeepsItsStatus)
{
    CPageFixture page;
    page.TextLine(L"text", 72, 700);
    page.Path(HRule(100, 200, 400), FixturePlace::Deco);    // not the Body's
    OpenFixture({page});
    // Taken before the run, so the comparison below shows that the analysis adds no flag when the
    // Body has no path of its own.
    const uint32_t nStatus = Model(1)->GetStatus();
    ASSERT_EQ(Analyze(), QEV_OK);
    EXPECT_EQ(Model(1)->GetStatus(), nStatus);
    EXPECT_FALSE(nStatus & PAGESTATUS_PATH);
    EXPECT_EQ(Deco(), (Shape{{-1, 0}}));
}

TEST_F(PathAnalyzerTest, APageWithoutABodyIsLeftAlone)
{
    CPageFixture page;
    page.Path(HRule(100, 200, 400), FixturePlace::Root);
    OpenFixture({page});
    EXPECT_EQ(Analyze(), QEV_E_FAIL);
    EXPECT_EQ(RootChildTypes(Model(1)), (std::vector<uint32_t>{CONTENT_PATH}));
    // With a decoration analyzer the page is split first.
    CQEVDecoAnalyzer deco;
    // The analyzer gets the address of a local object, so deco has to live through the Analyze
    // call below.
    m_analyzer.SetDecoAnalyzer(&deco);
    ASSERT_EQ(Analyze(), QEV_OK);
    const CQEVPageModel* pModel = Model(1);
    const std::vector<int> root = Children(pModel, 0);
    ASSERT_EQ(root.size(), 2u);
    ASSERT_EQ(Children(pModel, root[0]).size(), 1u);
    EXPECT_EQ(pModel->GetContent(Children(pModel, root[0])[0])->GetType(), CONTENT_PATHLINE);
}

TEST_F(PathAnalyzerTest, AFailureLosesNoPath)
{
    CPageFixture page;
    page.TextLine(L"text", 72, 700);
    page.Path(HRule(100, 200, 400));
    page.Path(ThinPath(QEVRect(100, 300, 200, 200)));
    page.Path(HRule(201, 300, 400));
    page.Path(ThinPath(QEVRect(620, 300, 700, 200)));
    OpenFixture({page});
    const Shape before = Body();
    // Each round lets the failure strike one allocation later, until a run gets through. All
    // rounds work on the same model, so a failed run has to put the tree back for the next one to
    // start from the same state.
    for (long n = 0;; ++n) {
        int nCode;
        bool bRefused;
        {
            // The guard ends with this block, because the checks below allocate memory themselves.
            // Whether an allocation was refused is read while the guard is still active.
            CAllocFailureGuard failing(n);
            nCode = Analyze();
            bRefused = AllocationWasRefused();
        }
        if (nCode == QEV_OK) {
            // Success after a refused allocation would mean that an error was lost on the way, so
            // it fails the test.
            ASSERT_FALSE(bRefused) << "an allocation failure was swallowed at " << n;
            break;
        }
        ASSERT_EQ(nCode, QEV_E_OUTOFMEMORY) << "at allocation " << n;
        ASSERT_FALSE(Model(1)->GetStatus() & PAGESTATUS_PATH);
        // Every path at the end of the Body, in order, and nothing else new.
        ASSERT_EQ(Body(), before) << "at allocation " << n;
        EXPECT_TRUE(Deco().empty());
    }
    EXPECT_EQ(Body(), (Shape{{CONTENT_TEXTLINE}, {kCurve, 1}, {kLine, 0, 2}}));
    EXPECT_EQ(Deco(), (Shape{{-1, 3}}));
}

// ---------------------------------------------------------------------------
// The fast grouping against the literal passes
// ---------------------------------------------------------------------------

// Random thin boxes on a small grid of half units, so that boxes meet
// exactly, cross, overlap and form squares often.
std::vector<QEVRect> RandomThinBoxes(std::mt19937* pRng, int n)
{
    // Positions run from 0 to 40 and lengths from 0.5 to 12. Kinds 4 to 9 take the default, so
    // about six boxes in ten are horizontal.
    std::uniform_int_distribution<int> pos(0, 80), len(1, 24), kind(0, 9);
    std::vector<QEVRect> boxes;
    for (int i = 0; i < n; ++i) {
        const double x = pos(*pRng) * 0.5, y = pos(*pRng) * 0.5, l = len(*pRng) * 0.5;
        switch (kind(*pRng)) {
        case 0: boxes.emplace_back(x, y + 1, x + 1, y); break;             // square dot
        case 1: boxes.emplace_back(x, y + 1.4, x + 1.4, y); break;         // another square
        case 2: boxes.emplace_back(x, y + l, x + 0.5, y); break;           // vertical
        // The width is fixed at 1.25, so a length of 0.5 or 1.0 gives a box wider than high, and
        // longer ones stand upright.
        case 3: boxes.emplace_back(x, y + l, x + 1.25, y); break;
        default: boxes.emplace_back(x, y + 0.5, x + l, y); break;          // horizontal
        }
    }
    return boxes;
}

TEST(PathGroupingTest, TheFastGroupingMatchesTheLiteralPasses)
{
    std::mt19937 rng(19);
    CQEVPathAnalyzer analyzer;
    for (int nRound = 0; nRound < 400; ++nRound) {
        std::vector<QEVRect> boxes = RandomThinBoxes(&rng, 1 + nRound % 60);
        // A few boxes that no index holds.
        if (nRound % 7 == 3) {
            const double dInf = std::numeric_limits<double>::infinity();
            // Index 0 exists in every round, as at least one box is drawn. This rule reaches
            // across all x at height 10, so it can link horizontal boxes that are far apart.
            boxes[0] = QEVRect(-dInf, 10.5, dInf, 10);
            boxes.push_back(QEVRect(std::nan(""), 5, 3, 4.5));
        }
        ASSERT_EQ(analyzer.GroupTouchingBoxes(boxes), LiteralPathGroups(boxes)) << "round " << nRound;
    }
}

TEST(PathGroupingTest, TheTouchTestMatchesTheLiteralOne)
{
    std::mt19937 rng(7);
    CQEVPathAnalyzer analyzer;
    const std::vector<QEVRect> boxes = RandomThinBoxes(&rng, 300);
    // Every box is paired with every other in both orders and with itself, 90000 pairs in all.
    for (const QEVRect& a : boxes)
        for (const QEVRect& b : boxes)
            ASSERT_EQ(analyzer.PathBoxesTouch(a, b), OracleBoxesTouch(a, b));
}

TEST_F(PathAnalyzerTest, RandomPagesMatchTheLiteralPasses)
{
    std::mt19937 rng(5);
    for (int nRound = 0; nRound < 60; ++nRound) {
        // Paths on a 40 x 40 page, some thick, some outside.
        CPageFixture page(QEVRect(0, 40, 40, 0));
        std::vector<QEVRect> boxes = RandomThinBoxes(&rng, 5 + nRound % 30);
        std::uniform_int_distribution<int> kind(0, 9);
        for (QEVRect& box : boxes) {
            // Adding 3 to both sides makes even the smallest box at least 3.5 wide and high, well
            // past the 1.5 limit. A shift by 45 puts the left edge beyond the page's right edge at
            // 40. Unshifted boxes that start at exactly 40 are outside as well.
            const int k = kind(rng);
            if (k == 0)
                box = QEVRect(box.left, box.top + 3, box.right + 3, box.bottom);       // thick
            else if (k == 1)
                box = QEVRect(box.left + 45, box.top, box.right + 45, box.bottom);     // outside
            page.Path(ThinPath(box));
        }
        OpenFixture({page});
        ASSERT_EQ(Analyze(), QEV_OK);

        const QEVRect pageBox(0, 40, 40, 0);
        Shape body, deco;
        std::vector<QEVRect> thin;
        std::vector<int> thinIndex;
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            const QEVRect& b = boxes[static_cast<size_t>(i)];
            // The expected result is worked out here in the analyzer's order: outside comes first,
            // so a thick path off the page goes to the Deco and not among the curves.
            const bool bOutside = b.left >= pageBox.right || b.right <= pageBox.left ||
                                  b.bottom >= pageBox.top || b.top <= pageBox.bottom;
            if (bOutside) {
                deco.push_back({-1, i});
            } else if (b.right - b.left >= 1.5 && b.top - b.bottom >= 1.5) {
                body.push_back({kCurve, i});
            } else {
                thin.push_back(b);
                thinIndex.push_back(i);
            }
        }
        // The oracle numbers only the thin boxes, and thinIndex leads back to the path indices. If
        // path 1 is thick and 0 and 2 are thin and touch, the group {0, 1} becomes {kLine, 0, 2}.
        // Adding the groups after the loop keeps them behind all curves.
        for (const std::vector<int>& group : LiteralPathGroups(thin)) {
            std::vector<int> item{kLine};
            for (int m : group)
                item.push_back(thinIndex[static_cast<size_t>(m)]);
            body.push_back(item);
        }
        ASSERT_EQ(Body(), body) << "round " << nRound;
        ASSERT_EQ(Deco(), deco) << "round " << nRound;
    }
}

}  // namespace
