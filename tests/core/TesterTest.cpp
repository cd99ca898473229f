// The tester: boxes of a page's objects and of what preparation made, in
// the two-call protocol.
#include <gtest/gtest.h>

#include "model/PageModel.h"
#include "store/PageStore.h"
#include "core/Tester.h"
#include "support/PreparedPage.h"

namespace {

// 120 glyphs in two columns with a gutter 20 wide and 69.6 tall between
// them, two images, one path.
FakePage TesterPage()
{
    // Six rows of ten glyphs, placed twice, make the 120. Ten glyphs are 60 wide, so the columns
    // span 72 to 132 and 152 to 212.
    std::vector<std::wstring> rows(6, std::wstring(10, L'x'));
    FakePage page;
    page.glyphs = GlyphsFromText(rows, 72, 700);
    Append(&page.glyphs, GlyphsFromText(rows, 152, 700));
    FakeImage a, b;
    a.box = QEVRect(72, 500, 100, 450);
    b.box = QEVRect(152, 500, 212, 480);
    page.images = {a, b};
    FakePath path;
    path.box = QEVRect(72, 400, 212, 399);
    page.paths.push_back(path);
    return page;
}

// CStoreTest supplies Open and Model. The tester is given no store, so a document has to be open
// before it is asked.
class TesterTest : public CStoreTest {};

}  // namespace

TEST_F(TesterTest, CharacterAndImageBoxesInTwoCalls)
{
    CFakeSource source({TesterPage()});
    Open(&source);
    CQEVTester tester;
    int nCount = -1;
    // With a null buffer the call only reports the count. In the second call nCount goes in as the
    // size of the buffer and comes back as the number of boxes written.
    ASSERT_EQ(tester.GetCharBoxes(1, nullptr, &nCount), QEV_OK);
    ASSERT_EQ(nCount, 120);
    std::vector<QEVRect> boxes(120);
    ASSERT_EQ(tester.GetCharBoxes(1, boxes.data(), &nCount), QEV_OK);
    EXPECT_EQ(nCount, 120);
    EXPECT_DOUBLE_EQ(boxes[0].left, 72.0);
    // The last glyph of the second column, which ends at 152 + 60.
    EXPECT_DOUBLE_EQ(boxes[119].right, 212.0);
    // A smaller buffer gets only what fits.
    nCount = 5;
    std::vector<QEVRect> few(5);
    ASSERT_EQ(tester.GetCharBoxes(1, few.data(), &nCount), QEV_OK);
    EXPECT_EQ(nCount, 5);
    // Characters need no preparation.
    EXPECT_FALSE(Model(1)->GetStatus() & PAGESTATUS_TEXTSTRUCTURE);

    ASSERT_EQ(tester.GetImageBoxes(1, nullptr, &nCount), QEV_OK);
    ASSERT_EQ(nCount, 2);
    std::vector<QEVRect> images(2);
    ASSERT_EQ(tester.GetImageBoxes(1, images.data(), &nCount), QEV_OK);
    EXPECT_DOUBLE_EQ(images[1].left, 152.0);
}

TEST_F(TesterTest, LineAndRegionQueriesPrepareThePage)
{
    CFakeSource source({TesterPage(), TesterPage()});
    Open(&source);
    CQEVTester tester;
    int nCount = -1;
    ASSERT_EQ(tester.GetTextlineBoxes(1, nullptr, &nCount), QEV_OK);
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_TEXTSTRUCTURE);
    ASSERT_EQ(nCount, 12);
    std::vector<QEVTextlineRecord> lines(12);
    ASSERT_EQ(tester.GetTextlineBoxes(1, lines.data(), &nCount), QEV_OK);
    EXPECT_EQ(nCount, 12);
    EXPECT_DOUBLE_EQ(lines[0].box.left, 72.0);
    EXPECT_DOUBLE_EQ(lines[0].box.right, 132.0);
    EXPECT_EQ(lines[0].nWord, 0u);
    // Lines come column by column: 0 to 5 belong to the left one, and 6 is the first line of the
    // right one.
    EXPECT_DOUBLE_EQ(lines[6].box.left, 152.0);

    // The gutter between the columns is a region rectangle.
    ASSERT_EQ(tester.GetPageRects(2, nullptr, &nCount), QEV_OK);
    EXPECT_TRUE(Model(2)->GetStatus() & PAGESTATUS_TEXTSTRUCTURE);
    // The buffer below is a single rectangle, so a different count has to end the test here.
    ASSERT_EQ(nCount, 1);
    QEVRect rect;
    ASSERT_EQ(tester.GetPageRects(2, &rect, &nCount), QEV_OK);
    EXPECT_DOUBLE_EQ(rect.left, 132.0);
    EXPECT_DOUBLE_EQ(rect.right, 152.0);

    EXPECT_EQ(tester.AnalysePage(2), QEV_OK);
}

TEST_F(TesterTest, PathSegmentsAreAlwaysNone)
{
    CFakeSource source({TesterPage()});
    Open(&source);
    CQEVTester tester;
    int nCount = -1;
    // The page does have a path, yet the count is set to 0 with and without a buffer, replacing
    // the -1 and the 1 put in beforehand. The returned code is not checked.
    tester.GetPathSegments(1, nullptr, &nCount);
    EXPECT_EQ(nCount, 0);
    QEVSegment segment;
    nCount = 1;
    tester.GetPathSegments(1, &segment, &nCount);
    EXPECT_EQ(nCount, 0);
}

TEST_F(TesterTest, PagesOutsideTheDocumentAndFailures)
{
    CFakeSource source({TesterPage(), TesterPage()});
    source.FailObjectsOnPage(2);
    Open(&source);
    CQEVTester tester;
    int nCount = 0;
    // The document has two pages, so 0 and 3 are the nearest numbers outside it.
    for (int nPage : {0, 3}) {
        EXPECT_EQ(tester.GetCharBoxes(nPage, nullptr, &nCount), QEV_E_INVALIDARG);
        EXPECT_EQ(tester.GetImageBoxes(nPage, nullptr, &nCount), QEV_E_INVALIDARG);
        EXPECT_EQ(tester.GetTextlineBoxes(nPage, nullptr, &nCount), QEV_E_INVALIDARG);
        EXPECT_EQ(tester.GetPageRects(nPage, nullptr, &nCount), QEV_E_INVALIDARG);
        EXPECT_EQ(tester.AnalysePage(nPage), QEV_E_INVALIDARG);
    }
    EXPECT_EQ(tester.GetCharBoxes(1, nullptr, nullptr), QEV_E_INVALIDARG);
    // A page that cannot be built: its code, not an empty success.
    EXPECT_EQ(tester.GetCharBoxes(2, nullptr, &nCount), QEV_E_SOURCE);
    // This query would have to prepare the page first, and the load error still comes through
    // unchanged, with the count left at 0.
    EXPECT_EQ(tester.GetTextlineBoxes(2, nullptr, &nCount), QEV_E_SOURCE);
    EXPECT_EQ(nCount, 0);
    EXPECT_EQ(tester.AnalysePage(2), QEV_E_SOURCE);

    // Drops the current store while the tester still exists. Page 1 was readable until now, so the
    // new code comes from the missing document and not from the page.
    CQEVPageStore::Release();
    EXPECT_EQ(tester.GetCharBoxes(1, nullptr, &nCount), QEV_E_NODOCUMENT);
    EXPECT_EQ(tester.AnalysePage(1), QEV_E_NODOCUMENT);
}
