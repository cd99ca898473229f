// Page preparation through the page store: read direction, whitespace,
// regions and text lines, as a page's life begins.
#include <gtest/gtest.h>

#include "core/PageModel.h"
#include "core/PageStore.h"
#include "support/PreparedPage.h"

namespace {

class PreparePageTest : public CStoreTest {};

}  // namespace

// Both text blocks start at height 700, at x 72 and x 300. The expected order finishes the left
// column before the right one; reading row by row would put deltafour straight after alphaone.
TEST_F(PreparePageTest, TwoColumnsGiveLinesInReadingOrderAfterImagesAndPaths)
{
    FakePage page;
    page.glyphs = GlyphsFromText({L"alpha one", L"beta two", L"gamma three"}, 72, 700);
    Append(&page.glyphs, GlyphsFromText({L"delta four", L"eps five", L"zeta six"}, 300, 700));
    FakeImage image;
    image.box = QEVRect(72, 500, 200, 400);
    page.images.push_back(image);
    FakePath path;
    path.box = QEVRect(72, 390, 500, 389);
    page.paths.push_back(path);
    CFakeSource source({page});
    Open(&source);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
    // The words of a line come back joined: "alpha one" is expected as alphaone.
    EXPECT_EQ(LineTexts(pModel), (std::vector<std::wstring>{L"alphaone", L"betatwo", L"gammathree",
                                                              L"deltafour", L"epsfive", L"zetasix"}));
    std::vector<uint32_t> types = RootChildTypes(pModel);
    // Stops the test when there are fewer than two children, since the next lines index the first
    // two.
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], CONTENT_IMAGE);
    EXPECT_EQ(types[1], CONTENT_PATH);
    EXPECT_EQ(pModel->GetReadDirection(), 0);
    EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE);
}
