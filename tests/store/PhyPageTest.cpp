/*
 * Checks how CQEVPhyPage turns the stored records of one page into a tree of components. A collect
 * call loads the page through the store, wraps its glyph, image or path records, asks the caller's
 * strategy about each component and keeps the accepted ones under a new root. GroupByRelation then
 * regroups the glyphs of that root with a binary strategy. A later collect replaces the root,
 * unless TakeRoot has handed it to the caller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/FontTable.h"
#include "store/PageStore.h"
#include "store/PhyPage.h"
#include "support/FakeSource.h"
#include "support/PreparedPage.h"

namespace {

// Keeps the pointers in the order of the questions. It does not own them, so they may be followed
// only while the tree that holds the components lives.
class CAcceptAll : public IQEVContentUnaryStrategy {
public:
    bool Accept(IQEVPhyComponent* pComponent) override
    {
        m_seen.push_back(pComponent);
        return true;
    }
    std::vector<IQEVPhyComponent*> m_seen;
};

class CAcceptNone : public IQEVContentUnaryStrategy {
public:
    bool Accept(IQEVPhyComponent*) override { return false; }
};

// Accepts components whose box lies left of a line.
class CLeftOf : public IQEVContentUnaryStrategy {
public:
    explicit CLeftOf(double dX) : m_dX(dX) {}
    bool Accept(IQEVPhyComponent* pComponent) override { return pComponent->GetData()->right <= m_dX; }

private:
    double m_dX;
};

// Glyphs on the same baseline join.
class CSameBaseLine : public IQEVContentBinaryStrategy {
public:
    bool Join(IQEVPhyComponent* a, IQEVPhyComponent* b) override
    {
        // The casts do not check the kind, so this strategy fits only a root from CollectGlyphs.
        // Exact comparison works because SamplePage copies each baseline from the bottom of the
        // glyph's box, with no arithmetic.
        return static_cast<CQEVGlyphComponent*>(a)->GetBaseLine() ==
               static_cast<CQEVGlyphComponent*>(b)->GetBaseLine();
    }
};

// Object indexes run from 10 to 13 for glyphs, 20 and 21 for images and 30 and 31 for paths, so a
// component built from the wrong kind of record shows up. The first path has two operations and
// the second is given none.
FakePage SamplePage()
{
    FakePage page;
    page.pageBox = QEVRect(0, 800, 600, 0);
    page.glyphs = GlyphsFromText({L"ab", L"cd"}, 72, 700);
    for (size_t i = 0; i < page.glyphs.size(); ++i) {
        page.glyphs[i].objIndex = static_cast<int>(10 + i);
        page.glyphs[i].baseLine = page.glyphs[i].box.bottom;
    }
    FakeImage image;
    image.box = QEVRect(100, 300, 200, 200);
    image.objIndex = 20;
    page.images = {image, image};
    page.images[1].objIndex = 21;
    FakePath path;
    path.objIndex = 30;
    path.endType = 2;
    path.width = 1e-5;
    path.fillColor = 0x123456u;
    FakePathOp move;
    move.type = 0;
    for (int i = 0; i < 7; ++i)
        move.operands[i] = 1.0 + i;
    FakePathOp line;
    line.type = 1;
    path.ops = {move, line};
    page.paths = {path, FakePath()};
    page.paths[1].objIndex = 31;
    return page;
}

// Opens a store on a source, as the core does, and releases it at the end.
class PhyPageTest : public CStoreTest {
protected:
    CQEVPageRecords* Records(int nPage)
    {
        CQEVPageRecords* pRecords = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one. After a failure the caller may get null.
        EXPECT_EQ(m_pStore->GetStoredRecords(nPage, &pRecords), QEV_OK);
        return pRecords;
    }

};

std::wstring Codes(CQEVPhyComposite* pRoot)
{
    return pRoot ? pRoot->GetText() : L"<none>";
}

}  // namespace

TEST_F(PhyPageTest, CollectGlyphsWrapsTheStoredRecordsInOrder)
{
    CFakeSource source({SamplePage()});
    Open(&source);
    CQEVPhyPage page(1);
    EXPECT_EQ(page.GetRoot(), nullptr);
    CAcceptAll all;
    ASSERT_EQ(page.CollectGlyphs(&all), QEV_OK);
    CQEVPhyComposite* pRoot = page.GetRoot();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetText(), L"abcd");
    CQEVPageRecords* pRecords = Records(1);
    ASSERT_EQ(pRoot->GetChildCount(), pRecords->texts.size());
    ASSERT_EQ(all.m_seen.size(), pRecords->texts.size());
    for (size_t i = 0; i < pRoot->GetChildCount(); ++i) {
        auto* pGlyph = static_cast<CQEVGlyphComponent*>(pRoot->GetChild(i));
        EXPECT_EQ(pGlyph->GetKind(), PHYKIND_GLYPH);
        // The component points at the store's own record and not at a copy, so it depends on the
        // page staying in memory.
        EXPECT_EQ(pGlyph->GetRecord(), &pRecords->texts[i]);
        EXPECT_EQ(pGlyph->GetObjIndex(), static_cast<int>(10 + i));
        EXPECT_EQ(pGlyph->GetParent(), pRoot);
        EXPECT_EQ(all.m_seen[i], pGlyph);  // asked before being added
    }
    // The root's box is the union of the glyph boxes.
    const QEVRect* pBox = pRoot->GetData();
    // 'a' is the top left glyph and 'd', record 3, the bottom right one, so two records give all
    // four sides.
    EXPECT_EQ(pBox->left, pRecords->texts[0].BBox.left);
    EXPECT_EQ(pBox->top, pRecords->texts[0].BBox.top);
    EXPECT_EQ(pBox->right, pRecords->texts[3].BBox.right);
    EXPECT_EQ(pBox->bottom, pRecords->texts[3].BBox.bottom);

    // The refused call leaves the root as it was: the next one groups the same pRoot in place,
    // four glyphs into two composites.
    EXPECT_EQ(page.GroupByRelation(nullptr), QEV_E_INVALIDARG);
    CSameBaseLine lines;
    ASSERT_EQ(page.GroupByRelation(&lines), QEV_OK);
    ASSERT_EQ(pRoot->GetChildCount(), 2u);
    EXPECT_EQ(pRoot->GetChild(0)->GetComposite()->GetText(), L"ab");
    EXPECT_EQ(pRoot->GetChild(1)->GetComposite()->GetText(), L"cd");
}

TEST_F(PhyPageTest, StrategiesChooseWhatTheRootHolds)
{
    CFakeSource source({SamplePage()});
    Open(&source);
    CQEVPhyPage page(1);
    CAcceptNone none;
    ASSERT_EQ(page.CollectGlyphs(&none), QEV_OK);
    ASSERT_NE(page.GetRoot(), nullptr);
    // Accepting nothing is a success with an empty root, unlike the refused call at the end, which
    // leaves a null root.
    EXPECT_EQ(page.GetRoot()->GetChildCount(), 0u);
    CLeftOf left(78.0);  // the first column only
    ASSERT_EQ(page.CollectGlyphs(&left), QEV_OK);
    // 'a' and 'c' open the two lines, and their boxes end at or before 78; 'b' and 'd' end after
    // it.
    EXPECT_EQ(Codes(page.GetRoot()), L"ac");
    EXPECT_EQ(page.CollectGlyphs(nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(page.GetRoot(), nullptr);
}

TEST_F(PhyPageTest, CollectImagesAndPaths)
{
    CFakeSource source({SamplePage()});
    Open(&source);
    CQEVPhyPage page(1);
    CAcceptAll all;
    ASSERT_EQ(page.CollectImages(&all), QEV_OK);
    CQEVPhyComposite* pRoot = page.GetRoot();
    ASSERT_EQ(pRoot->GetChildCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pRoot->GetChild(i)->GetKind(), PHYKIND_IMAGE);
        EXPECT_EQ(static_cast<CQEVImageComponent*>(pRoot->GetChild(i))->GetObjIndex(),
                  static_cast<int>(20 + i));
    }
    EXPECT_EQ(pRoot->GetData()->left, 100);
    EXPECT_EQ(pRoot->GetData()->top, 300);

    ASSERT_EQ(page.CollectPaths(&all), QEV_OK);
    // The second collect replaced the image root, so the pointer must be fetched again. The path
    // with two operations still gives one component.
    pRoot = page.GetRoot();
    ASSERT_EQ(pRoot->GetChildCount(), 2u);
    auto* pPath = static_cast<CQEVPathComponent*>(pRoot->GetChild(0));
    ASSERT_EQ(pPath->GetKind(), PHYKIND_PATH);
    EXPECT_EQ(pPath->GetObjIndex(), 30);
    EXPECT_EQ(pPath->GetOpType(), 0);  // the first operation's
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pPath->GetOperand(i), 1.0 + i);
    EXPECT_EQ(pPath->GetEndType(), 2);
    EXPECT_EQ(pPath->GetWidth(), 1e-5);
    EXPECT_EQ(pPath->GetFillColor(), 0x123456u);
    // Paths have no box, so the root's box stays the empty accumulator's.
    EXPECT_EQ(pRoot->GetData()->left, QEVRect().left);
    EXPECT_EQ(static_cast<CQEVPathComponent*>(pRoot->GetChild(1))->GetObjIndex(), 31);
}

TEST_F(PhyPageTest, PagesTheStoreCannotGiveLeaveNoRoot)
{
    CFakeSource source({SamplePage(), SamplePage()});
    Open(&source);
    CAcceptAll all;
    // Pages count from 1 and the source has two, so these values lie just below, further below and
    // just above the range.
    for (int nPage : {0, -1, 3}) {
        CQEVPhyPage page(nPage);
        QEVRect box(1, 2, 3, 4);
        EXPECT_FALSE(page.HasPageBox(&box)) << nPage;
        EXPECT_EQ(box.left, 1) << nPage;
        EXPECT_EQ(page.CollectGlyphs(&all), QEV_E_INVALIDARG) << nPage;
        EXPECT_EQ(page.GetRoot(), nullptr);
        EXPECT_EQ(page.CollectImages(&all), QEV_E_INVALIDARG) << nPage;
        EXPECT_EQ(page.CollectPaths(&all), QEV_E_INVALIDARG) << nPage;
        EXPECT_EQ(page.GetRoot(), nullptr);
        EXPECT_EQ(page.GroupByRelation(nullptr), QEV_E_INVALIDARG);
        CSameBaseLine lines;
        // The strategy is checked before the root: null is an invalid argument even here, while a
        // valid strategy fails for lack of a root.
        EXPECT_EQ(page.GroupByRelation(&lines), QEV_E_FAIL);
    }
    EXPECT_TRUE(all.m_seen.empty());

    // A page that cannot be loaded: the store's code, and an earlier root
    // is gone.
    CQEVPhyPage page(2);
    ASSERT_EQ(page.CollectGlyphs(&all), QEV_OK);
    ASSERT_NE(page.GetRoot(), nullptr);
    // A page in memory would be served without asking the source, so it must go before the
    // source's failure can show.
    ASSERT_EQ(m_pStore->UnloadPage(2), QEV_OK);
    source.FailObjectsOnPage(2);
    EXPECT_EQ(page.CollectGlyphs(&all), QEV_E_SOURCE);
    EXPECT_EQ(page.GetRoot(), nullptr);
    QEVRect box;
    EXPECT_FALSE(page.HasPageBox(&box));

    // No store at all: no page is in range.
    CQEVPageStore::Release();
    CQEVPhyPage orphan(1);
    EXPECT_EQ(orphan.CollectGlyphs(&all), QEV_E_INVALIDARG);
    EXPECT_FALSE(orphan.HasPageBox(&box));
}

TEST_F(PhyPageTest, HasPageBoxLoadsThePage)
{
    CFakeSource source({SamplePage()});
    Open(&source);
    CQEVPhyPage page(1);
    QEVRect box;
    ASSERT_TRUE(page.HasPageBox(&box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 800);
    EXPECT_EQ(box.right, 600);
    EXPECT_EQ(box.bottom, 0);
    EXPECT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_INMEMORY);
    EXPECT_FALSE(page.HasPageBox(nullptr));
}

TEST_F(PhyPageTest, TakenRootOutlivesThePageAndAnUntakenOneIsReplaced)
{
    CFakeSource source({SamplePage()});
    Open(&source);
    CAcceptAll all;
    std::unique_ptr<CQEVPhyComposite> pTaken;
    {
        CQEVPhyPage page(1);
        ASSERT_EQ(page.CollectImages(&all), QEV_OK);
        // Not taken: the next collect deletes it (the leak checker would
        // see it otherwise).
        ASSERT_EQ(page.CollectGlyphs(&all), QEV_OK);
        CQEVPhyComposite* pRoot = page.GetRoot();
        // TakeRoot passes ownership, so the unique_ptr must delete the root; the page forgets it,
        // and a second take gives null.
        pTaken.reset(page.TakeRoot());
        EXPECT_EQ(pTaken.get(), pRoot);
        EXPECT_EQ(page.GetRoot(), nullptr);
        EXPECT_EQ(page.TakeRoot(), nullptr);
        // A root left with the page dies with it.
        ASSERT_EQ(page.CollectPaths(&all), QEV_OK);
    }
    // The glyphs still point into the store's records, which remain because the store is open and
    // page 1 was not unloaded.
    EXPECT_EQ(pTaken->GetText(), L"abcd");
}

// The strategy is the caller's code; a strategy that loads other pages with
// a page limit of 1 must not evict the page whose records are being wrapped.
TEST_F(PhyPageTest, CollectKeepsItsPageInMemoryWhileTheStrategyRuns)
{
    CFakeSource source({SamplePage(), SamplePage(), SamplePage()});
    Open(&source);
    m_pStore->SetCacheLimit(1);
    class CLoadsOtherPages : public IQEVContentUnaryStrategy {
    public:
        explicit CLoadsOtherPages(CQEVPageStore* pStore) : m_pStore(pStore) {}
        bool Accept(IQEVPhyComponent*) override
        {
            // Starting from 3, the four glyphs load pages 2, 3, 2 and 3. With room for one page,
            // the first load would push out page 1 if nothing held it, and the components' record
            // pointers would dangle.
            m_nPage = m_nPage == 2 ? 3 : 2;
            EXPECT_EQ(m_pStore->EnsureLoaded(m_nPage), QEV_OK);
            return true;
        }

    private:
        CQEVPageStore* m_pStore;
        int m_nPage = 3;
    } loader(m_pStore);
    CQEVPhyPage page(1);
    ASSERT_EQ(page.CollectGlyphs(&loader), QEV_OK);
    EXPECT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_INMEMORY);
    EXPECT_EQ(page.GetRoot()->GetText(), L"abcd");
}
