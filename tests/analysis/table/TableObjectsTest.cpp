#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/table/TableObjects.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PageFixture.h"

namespace {

const QEVRect kPage(0, 792, 612, 0);

FakePath HRule(double x0, double x1, double y, int nID = 0)
{
    FakePath path = ThinPath(QEVRect(x0, y + 0.5, x1, y));
    path.objIndex = nID;
    return path;
}

// A line of text art whose glyphs come from source object nID and span y
// from dTop - dHeight to dTop, 6 wide each.
std::vector<FakeGlyph> Glyphs(const std::wstring& text, double dLeft, double dTop, int nID, double dHeight = 9.6)
{
    // GlyphsFromText puts a glyph's top 0.2 of the line height below the
    // row's top and its bottom one line height below.
    std::vector<FakeGlyph> glyphs = GlyphsFromText({text}, dLeft, dTop + dHeight / 4, 6.0, dHeight * 1.25);
    for (FakeGlyph& g : glyphs)
        g.objIndex = nID;
    return glyphs;
}

int Text(CPageFixture* pPage, const std::wstring& text, double dLeft, double dTop, int nID, double dHeight = 9.6)
{
    return pPage->Line(Glyphs(text, dLeft, dTop, nID, dHeight));
}

class TableObjectsTest : public CFixtureTest {
protected:
    int Create(const std::vector<QEVRect>& boxes)
    {
        CQEVPageModel* pModel = Model(1);
        return CQEVTableObjects(pModel, pModel->GetClipBox()).CreateTables(m_handles[0].nBody, boxes);
    }
    const CQEVPageModel* Page() { return Model(1); }
    int Body() const { return m_handles[0].nBody; }
    int Element(int n) const { return m_handles[0].Element(n); }
    int Glyph(int n) const { return m_handles[0].glyphs.at(static_cast<size_t>(n)); }
    // The tables the Body holds, in order.
    std::vector<int> Tables()
    {
        std::vector<int> tables;
        for (int h : Children(Page(), Body()))
            if (Page()->GetContent(h)->GetType() == CONTENT_TABLE)
                tables.push_back(h);
        return tables;
    }
    bool IsBelow(int nHandle, int nAncestor)
    {
        for (int h = Page()->GetParent(nHandle); h; h = Page()->GetParent(h))
            if (h == nAncestor)
                return true;
        return false;
    }
    // Every leaf the page was built with still hangs in the tree below the
    // root, and its parent link agrees with its parent's child list.
    ::testing::AssertionResult EveryLeafInTheTree()
    {
        const CQEVPageModel* pModel = Page();
        const FixtureHandles& handles = m_handles[0];
        for (const std::vector<int>* pLeaves : {&handles.glyphs, &handles.images, &handles.paths}) {
            for (int h : *pLeaves) {
                // Handle 0, the root, is no parent: the walk up ends at a
                // child of the root.
                int nTop = h;
                while (pModel->GetParent(nTop))
                    nTop = pModel->GetParent(nTop);
                const std::vector<int> top = Children(pModel, pModel->GetRootHandle());
                if (std::find(top.begin(), top.end(), nTop) == top.end())
                    return ::testing::AssertionFailure() << "leaf " << h << " left the tree";
                const std::vector<int> siblings = Children(pModel, pModel->GetParent(h));
                if (std::count(siblings.begin(), siblings.end(), h) != 1)
                    return ::testing::AssertionFailure() << "leaf " << h << " is not its parent's child once";
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// Two cells and a ruling above them, inside the box {100, 605, 400, 570}.
void TableContent(CPageFixture* pPage)
{
    Text(pPage, L"abc", 110, 598, 0);
    Text(pPage, L"def", 210, 598, 1);
    pPage->PathLine({HRule(100, 400, 602)});
}
const QEVRect kBox(100, 605, 400, 570);

TEST_F(TableObjectsTest, LinesAndARulingMakeATableAtTheEndOfTheBody)
{
    CPageFixture page(kPage);
    TableContent(&page);
    const int nOther = Text(&page, L"far", 110, 400, 2);
    OpenFixture({page});
    ASSERT_EQ(Create({kBox}), QEV_OK);
    const std::vector<int> body = Children(Page(), Body());
    ASSERT_EQ(body, (std::vector<int>{Element(nOther), body.back()}));
    const int nTable = body.back();
    EXPECT_EQ(Page()->GetContent(nTable)->GetType(), static_cast<uint32_t>(CONTENT_TABLE));
    EXPECT_EQ(Children(Page(), nTable), (std::vector<int>{Element(0), Element(1), Element(2)}));
    // The children's box {100, 602.5, 400, 588.4} grown by 3.0.
    EXPECT_EQ(DescribeRect(*Page()->GetContent(nTable)->GetBox()), "{97, 605.5, 403, 585.4}");
    EXPECT_TRUE(EveryLeafInTheTree());
}

TEST_F(TableObjectsTest, LinesWithoutARulingGoBackAndNoLaterBoxTakesThem)
{
    CPageFixture page(kPage);
    const int nAlone = Text(&page, L"xyz", 110, 400, 5);
    TableContent(&page);
    OpenFixture({page});
    // The first box meets only the lone line; the second meets everything.
    ASSERT_EQ(Create({QEVRect(100, 405, 400, 390), QEVRect(100, 605, 400, 390)}), QEV_OK);
    const std::vector<int> body = Children(Page(), Body());
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0], Element(nAlone));
    ASSERT_EQ(Tables(), (std::vector<int>{body[1]}));
    EXPECT_EQ(Children(Page(), body[1]), (std::vector<int>{Element(1), Element(2), Element(3)}));
    EXPECT_TRUE(EveryLeafInTheTree());
}

TEST_F(TableObjectsTest, LooseCharactersInsideTheIdRangeMoveIn)
{
    // The ruling reaches to x 500, beyond the box: the table's own box does,
    // so a character there lies in it while its line lies outside the box
    // grown by 3.0. Ids in the table: 0 (the ruling), 0 and 1 (the cells).
    struct Case {
        int nID;
        bool bMoves;
    } cases[] = {{1, true}, {0, true}, {2, false}};
    for (const Case& c : cases) {
        CPageFixture page(kPage);
        Text(&page, L"abc", 110, 598, 0);
        Text(&page, L"def", 210, 598, 1);
        page.PathLine({HRule(100, 500, 602)});
        const int nLoose = Text(&page, L"x", 420, 598, c.nID);
        OpenFixture({page});
        ASSERT_EQ(Create({kBox}), QEV_OK);
        ASSERT_EQ(Tables().size(), 1u);
        const int nTable = Tables()[0];
        EXPECT_EQ(Page()->GetParent(Glyph(6)) == nTable, c.bMoves) << c.nID;
        // An emptied line leaves the tree.
        EXPECT_EQ(Page()->GetParent(Element(nLoose)) == Body(), !c.bMoves) << c.nID;
        EXPECT_TRUE(EveryLeafInTheTree());
    }
}

TEST_F(TableObjectsTest, APathThatMeetsTheTableWidensItsReach)
{
    // A filled shape from inside the table to x 520, not itself in the id
    // range: the table's box grows over it, and a character beyond the
    // ruling moves in.
    for (bool bShape : {true, false}) {
        CPageFixture page(kPage);
        TableContent(&page);
        const int nLoose = Text(&page, L"x", 505, 595, 1);
        if (bShape) {
            FakePath shape = ThinPath(QEVRect(380, 598, 520, 580));
            shape.objIndex = 50;
            page.PathCurve(shape);
        }
        OpenFixture({page});
        ASSERT_EQ(Create({kBox}), QEV_OK);
        ASSERT_EQ(Tables().size(), 1u);
        EXPECT_EQ(IsBelow(Glyph(6), Tables()[0]), bShape);
        EXPECT_EQ(Page()->GetParent(Element(nLoose)) == Body(), !bShape);
        if (bShape) {
            // The shape stays where it was.
            EXPECT_EQ(Page()->GetParent(Element(4)), Body());
            EXPECT_GE(Page()->GetContent(Tables()[0])->GetBox()->right, 523);
        }
    }
}

TEST_F(TableObjectsTest, TwoBoxesNeverShareAnObject)
{
    // Table 1: a tall cell and a ruling (ids 0). Table 2, below: a cell
    // (id 9), a ruling (id 0) and a line (id 5) that reaches the character
    // m (id 5) just below table 1's cell: once table 2 holds m, its box
    // meets that cell, whose id lies in table 2's range.
    CPageFixture page(kPage);
    const int nTall = Text(&page, L"abc", 110, 600, 0, 20);
    page.PathLine({HRule(100, 400, 603)});
    Text(&page, L"m", 120, 583, 5, 8);
    Text(&page, L"abc", 110, 565, 9, 10);
    page.PathLine({HRule(100, 400, 552)});
    Text(&page, L"n", 130, 576, 5, 13);
    OpenFixture({page});
    ASSERT_EQ(Create({QEVRect(100, 606, 400, 590), QEVRect(100, 567, 400, 550)}), QEV_OK);
    const std::vector<int> tables = Tables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(Children(Page(), Element(nTall)).size(), 3u);
    EXPECT_EQ(Page()->GetParent(Element(nTall)), tables[0]);
    EXPECT_EQ(Page()->GetParent(Glyph(3)), tables[1]);     // m
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(IsBelow(Glyph(n), tables[0])) << n;
    EXPECT_TRUE(EveryLeafInTheTree());

    // Overlapping boxes: the first takes what both meet, the second is left
    // with nothing and is no table.
    CPageFixture twice(kPage);
    TableContent(&twice);
    OpenFixture({twice});
    ASSERT_EQ(Create({kBox, QEVRect(105, 600, 405, 575)}), QEV_OK);
    ASSERT_EQ(Tables().size(), 1u);
    EXPECT_EQ(Children(Page(), Tables()[0]).size(), 3u);
}

TEST_F(TableObjectsTest, TheBodyStaysWhenATableTakesItsLastLooseImage)
{
    CPageFixture page(kPage);
    TableContent(&page);
    page.Image(QEVRect(300, 597, 320, 588));   // id 0
    OpenFixture({page});
    const int nRoot = Page()->GetRootHandle();
    ASSERT_EQ(Create({kBox}), QEV_OK);
    EXPECT_EQ(Children(Page(), nRoot), (std::vector<int>{Body(), m_handles[0].nDeco}));
    ASSERT_EQ(Tables().size(), 1u);
    EXPECT_EQ(Children(Page(), Body()), Tables());
    EXPECT_EQ(Page()->GetParent(Element(3)), Tables()[0]);
    EXPECT_TRUE(EveryLeafInTheTree());
}

TEST_F(TableObjectsTest, TablesTakeFiguresWholeAndLeavesStayInTheirComposites)
{
    // A figure of an image and its label, and a line with an embedded
    // formula, inside the box.
    CPageFixture page(kPage);
    TableContent(&page);
    const int nImage = page.Image(QEVRect(300, 597, 330, 580));
    const int nLabel = Text(&page, L"lbl", 300, 579, 0, 5);
    const int nFigure = page.Group(CONTENT_COMPIMAGE, {nImage, nLabel});
    const std::vector<FakeGlyph> glyphs = Glyphs(L"x+y", 110, 585, 1);
    const int nX = page.Glyph(glyphs[0]);
    const int nFormula = page.Group(CONTENT_FORMULAEM, {page.Glyph(glyphs[1]), page.Glyph(glyphs[2])});
    const int nLine = page.Group(CONTENT_TEXTLINE, {nX, nFormula});
    OpenFixture({page});
    ASSERT_EQ(Create({kBox}), QEV_OK);
    ASSERT_EQ(Tables().size(), 1u);
    const int nTable = Tables()[0];
    EXPECT_EQ(Children(Page(), nTable),
              (std::vector<int>{Element(0), Element(1), Element(nLine), Element(nFigure), Element(2)}));
    EXPECT_EQ(Children(Page(), Element(nFigure)), (std::vector<int>{Element(nImage), Element(nLabel)}));
    EXPECT_EQ(Children(Page(), Element(nFormula)).size(), 2u);
    EXPECT_EQ(Children(Page(), Element(nLine)), (std::vector<int>{Element(nX), Element(nFormula)}));
    EXPECT_TRUE(EveryLeafInTheTree());
}

// A display formula of two lines that a table takes: the formula moves in
// whole, with its lines, and no emptied formula node stays behind.
TEST_F(TableObjectsTest, TablesTakeFormulasWhole)
{
    CPageFixture page(kPage);
    TableContent(&page);
    const int nFirst = Text(&page, L"a=b", 110, 585, 2);
    const int nSecond = Text(&page, L"c=d", 110, 574, 3);
    const int nFormula = page.Group(CONTENT_FORMULA, {nFirst, nSecond});
    OpenFixture({page});
    ASSERT_EQ(Create({kBox}), QEV_OK);
    ASSERT_EQ(Tables().size(), 1u);
    EXPECT_EQ(Page()->GetParent(Element(nFormula)), Tables()[0]);
    EXPECT_EQ(Children(Page(), Element(nFormula)), (std::vector<int>{Element(nFirst), Element(nSecond)}));
    EXPECT_TRUE(EveryLeafInTheTree());
}

}  // namespace
