/*
 * Checks the page fixture itself, so that tests built on it can rely on the tree they describe.
 * One test installs a page with nearly every kind of element and compares links, boxes, texts and
 * status bits; the other sends an installed page through the swap file and reads it back.
 */
#include <gtest/gtest.h>

#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PageFixture.h"

namespace {

class PageFixtureTest : public CFixtureTest {};

TEST_F(PageFixtureTest, ThePageHasTheDescribedTree)
{
    CPageFixture page;
    page.SetTypePageBox(QEVRect(72, 720, 540, 72));
    const int nHeader = page.TextLine(L"Chapter One", 72, 760, FixturePlace::Deco);
    const int nFirst = page.TextLine(L"ab", 72, 700);
    const int nSecond = page.TextLine(L"cd", 72, 688);
    // The members are given in reverse order of adding, so the text "cdab" below proves that the
    // group's order wins.
    const int nPara = page.Group(CONTENT_PARA, {nSecond, nFirst});
    const int nImage = page.Image(QEVRect(100, 300, 200, 200));
    const int nRule = page.PathLine({ThinPath(QEVRect(72, 150, 300, 149.5)), ThinPath(QEVRect(300, 150, 540, 149.5))});
    OpenFixture({page});

    const CQEVPageModel* pModel = Model(1);
    ASSERT_NE(pModel, nullptr);
    const FixtureHandles& h = m_handles[0];
    const int nRoot = pModel->GetRootHandle();
    EXPECT_EQ(pModel->GetFirstChild(nRoot), h.nBody);
    EXPECT_EQ(pModel->GetNextSibling(h.nBody), h.nDeco);
    EXPECT_EQ(pModel->GetNextSibling(h.nDeco), 0);
    // The Body in order of adding, the group's members in its own order.
    EXPECT_EQ(pModel->GetFirstChild(h.nBody), h.Element(nPara));
    EXPECT_EQ(pModel->GetNextSibling(h.Element(nPara)), h.Element(nImage));
    EXPECT_EQ(pModel->GetNextSibling(h.Element(nImage)), h.Element(nRule));
    EXPECT_EQ(pModel->GetFirstChild(h.Element(nPara)), h.Element(nSecond));
    EXPECT_EQ(pModel->GetParent(h.Element(nHeader)), h.nDeco);
    EXPECT_EQ(pModel->GetContent(h.Element(nImage))->GetType(), CONTENT_IMAGE);
    EXPECT_EQ(pModel->GetParent(h.paths[1]), h.Element(nRule));
    // The header was added first, so its first letter is glyph 0 although it hangs under the Deco,
    // the root's last child.
    EXPECT_EQ(pModel->GetParent(h.glyphs[0]), h.Element(nHeader));

    // Boxes and texts are refreshed.
    EXPECT_STREQ(pModel->GetContent(h.Element(nPara))->GetText(), L"cdab");
    const QEVRect* pRule = pModel->GetContent(h.Element(nRule))->GetBox();
    // The two paths run from 72 to 300 and from 300 to 540; the line's box must span both.
    EXPECT_EQ(pRule->left, 72);
    EXPECT_EQ(pRule->right, 540);
    // The top is 757.6, not 760: the line starts at 748 and its glyphs rise 0.8 of the line
    // height, 9.6.
    EXPECT_EQ(pModel->GetContent(h.nDeco)->GetBox()->top, 760 - 12 + 0.8 * 12);

    EXPECT_EQ(pModel->GetStatus(), PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE | PAGESTATUS_TYPEPAGEBOX |
                                       PAGESTATUS_DECORATION | PAGESTATUS_PATH);
    EXPECT_EQ(pModel->GetTypePageBox().left, 72);
}

TEST_F(PageFixtureTest, ThePageSurvivesASwap)
{
    CPageFixture page;
    page.TextLine(L"xy", 72, 700, FixturePlace::Root);
    // The derived bits would include the read direction, so finding this value after the swap
    // shows that the stored bits came back.
    page.SetStatus(PAGESTATUS_TEXTSTRUCTURE);
    OpenFixture({page, CPageFixture()});
    m_pStore->SetCacheLimit(1);
    // With room for one page, loading page 2 again must push page 1 out; the slot state below
    // confirms it before page 1 is reloaded.
    ASSERT_EQ(m_pStore->UnloadPage(2), QEV_OK);
    ASSERT_NE(Model(2), nullptr);
    ASSERT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_SWAPPED);
    const CQEVPageModel* pModel = Model(1);
    ASSERT_NE(pModel, nullptr);
    const int nLine = pModel->GetFirstChild(pModel->GetRootHandle());
    EXPECT_STREQ(pModel->GetContent(nLine)->GetText(), L"xy");
    EXPECT_EQ(pModel->GetStatus(), PAGESTATUS_TEXTSTRUCTURE);
}

}  // namespace
