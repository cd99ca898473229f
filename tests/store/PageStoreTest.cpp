#include <gtest/gtest.h>

#include <string>

#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/AllocFailure.h"
#include "support/FakeSource.h"
#include "support/PageDump.h"
#include "support/PreparedPage.h"

namespace {

FakePage TextPage(const wchar_t* szText)
{
    FakePage page;
    page.glyphs = GlyphsFromText({szText}, 72, 700);
    return page;
}

// Opens a store on a source, as the core does, and releases it at the end.
class PageStoreTest : public CStoreTest {
protected:
    int State(int nPage) { return m_pStore->GetSlot(nPage)->nState; }

};

}  // namespace

TEST_F(PageStoreTest, PageCountBeforeAndAfterOpen)
{
    CQEVPageStore::Release();
    int nCount = -1;
    EXPECT_EQ(CQEVPageStore::Instance()->GetPageCount(&nCount), QEV_E_NODOCUMENT);
    CFakeSource empty;
    Open(&empty);
    EXPECT_EQ(m_pStore->GetPageCount(&nCount), QEV_OK);
    EXPECT_EQ(nCount, 0);
}

TEST_F(PageStoreTest, GetPageChecksTheRange)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b")});
    Open(&source);
    CQEVProxyPage* pProxy = reinterpret_cast<CQEVProxyPage*>(1);
    EXPECT_EQ(m_pStore->GetPage(0, &pProxy), QEV_E_INVALIDARG);
    EXPECT_EQ(pProxy, nullptr);
    EXPECT_EQ(m_pStore->GetPage(3, &pProxy), QEV_E_INVALIDARG);
    EXPECT_EQ(pProxy, nullptr);
    ASSERT_EQ(m_pStore->GetPage(2, &pProxy), QEV_OK);
    EXPECT_EQ(pProxy->GetPageNumber(), 2);
    // Getting a proxy does not load the page.
    EXPECT_EQ(State(2), PAGESTATE_NEVERLOADED);
    CQEVPageModel* pModel = reinterpret_cast<CQEVPageModel*>(1);
    EXPECT_EQ(m_pStore->GetPageModel(5, &pModel), QEV_OK);
    EXPECT_EQ(pModel, nullptr);
}

TEST_F(PageStoreTest, CacheLimitHasAFloorOfOne)
{
    CFakeSource source({TextPage(L"a")});
    Open(&source);
    EXPECT_EQ(m_pStore->GetCacheLimit(), 200u);
    for (unsigned n : {0u, 1u}) {
        m_pStore->SetCacheLimit(n);
        EXPECT_EQ(m_pStore->GetCacheLimit(), 1u);
    }
    m_pStore->SetCacheLimit(2);
    EXPECT_EQ(m_pStore->GetCacheLimit(), 2u);
}

TEST_F(PageStoreTest, SourceFailureIsReportedAndRetriedLater)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b")});
    source.FailObjectsOnPage(2);
    Open(&source);
    EXPECT_EQ(m_pStore->EnsureLoaded(2), QEV_E_SOURCE);
    EXPECT_EQ(State(2), PAGESTATE_NEVERLOADED);
    EXPECT_EQ(m_pStore->GetPagesInMemory(), 0);
    EXPECT_EQ(source.Outstanding(), 0);

    source.FailObjectsOnPage(0);
    EXPECT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    EXPECT_EQ(State(2), PAGESTATE_INMEMORY);
    // A load fetches the objects twice, and every fetch is released once.
    EXPECT_EQ(source.GetObjectsCalls(), 3);
    EXPECT_EQ(source.ReleaseCalls(), 2);
    EXPECT_EQ(source.Outstanding(), 0);
}

TEST_F(PageStoreTest, MissingPageBoxFailsTheLoad)
{
    FakePage page = TextPage(L"abc");
    page.hasPageBox = false;
    CFakeSource source({page});
    Open(&source);
    EXPECT_EQ(m_pStore->EnsureLoaded(1), QEV_E_FAIL);
    EXPECT_EQ(State(1), PAGESTATE_NEVERLOADED);
    EXPECT_EQ(source.GetObjectsCalls(), source.ReleaseCalls());
}

TEST_F(PageStoreTest, LeastRecentlyUsedPageIsEvicted)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b"), TextPage(L"c")});
    Open(&source);
    m_pStore->SetCacheLimit(2);
    ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    EXPECT_EQ(m_pStore->GetLruOrder(), (std::vector<int>{1, 2}));
    ASSERT_EQ(m_pStore->EnsureLoaded(3), QEV_OK);
    EXPECT_EQ(m_pStore->GetLruOrder(), (std::vector<int>{2, 3}));
    EXPECT_EQ(State(1), PAGESTATE_SWAPPED);
    ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
    EXPECT_EQ(m_pStore->GetLruOrder(), (std::vector<int>{3, 1}));
    EXPECT_EQ(State(2), PAGESTATE_SWAPPED);
    EXPECT_EQ(State(1), PAGESTATE_INMEMORY);
    EXPECT_EQ(m_pStore->GetPagesInMemory(), 2);
    // Touching a resident page only moves it to the back.
    ASSERT_EQ(m_pStore->EnsureLoaded(3), QEV_OK);
    EXPECT_EQ(m_pStore->GetLruOrder(), (std::vector<int>{1, 3}));
}

TEST_F(PageStoreTest, SwappedPageComesBackWithItsStatus)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b")});
    Open(&source);
    m_pStore->SetCacheLimit(1);
    CQEVPageModel* pModel = nullptr;
    ASSERT_EQ(m_pStore->GetPageModel(1, &pModel), QEV_OK);
    pModel->AddStatus(PAGESTATUS_FIGURE);
    pModel->SetPageType(2);
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    EXPECT_EQ(State(1), PAGESTATE_SWAPPED);
    ASSERT_EQ(m_pStore->GetPageModel(1, &pModel), QEV_OK);
    EXPECT_EQ(pModel->GetStatus(), static_cast<uint32_t>(PAGESTATUS_FIGURE));
    EXPECT_EQ(pModel->GetPageType(), 2);
    EXPECT_EQ(State(2), PAGESTATE_SWAPPED);
}

TEST_F(PageStoreTest, PinnedPageIsNeverEvicted)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b"), TextPage(L"c")});
    Open(&source);
    m_pStore->SetCacheLimit(1);
    ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
    {
        CQEVPagePin pin(m_pStore, 1);
        ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
        EXPECT_EQ(State(1), PAGESTATE_INMEMORY);
        EXPECT_EQ(m_pStore->GetPagesInMemory(), 2);
        // Page 2 is the only unpinned one, so it makes room for page 3.
        ASSERT_EQ(m_pStore->EnsureLoaded(3), QEV_OK);
        EXPECT_EQ(State(1), PAGESTATE_INMEMORY);
        EXPECT_EQ(State(2), PAGESTATE_SWAPPED);
    }
    // Without pins the store shrinks back to its limit at the next load.
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    EXPECT_EQ(m_pStore->GetPagesInMemory(), 1);
    EXPECT_EQ(State(2), PAGESTATE_INMEMORY);
}

TEST_F(PageStoreTest, UnloadRebuildsFromTheSource)
{
    CFakeSource source({TextPage(L"ab"), TextPage(L"c")});
    Open(&source);
    CQEVPageModel* pModel = nullptr;
    ASSERT_EQ(m_pStore->GetPageModel(1, &pModel), QEV_OK);
    pModel->AddStatus(PAGESTATUS_PARAGRAPH);
    ASSERT_EQ(m_pStore->UnloadPage(1), QEV_OK);
    EXPECT_EQ(State(1), PAGESTATE_NEVERLOADED);
    EXPECT_EQ(m_pStore->GetPagesInMemory(), 0);
    ASSERT_EQ(m_pStore->GetPageModel(1, &pModel), QEV_OK);
    EXPECT_EQ(pModel->GetStatus(), 0u);

    // A swapped-out page is rebuilt from the source too, not read back.
    m_pStore->SetCacheLimit(1);
    pModel->AddStatus(PAGESTATUS_PARAGRAPH);
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    ASSERT_EQ(State(1), PAGESTATE_SWAPPED);
    ASSERT_EQ(m_pStore->UnloadPage(1), QEV_OK);
    EXPECT_EQ(State(1), PAGESTATE_NEVERLOADED);
    ASSERT_EQ(m_pStore->GetPageModel(1, &pModel), QEV_OK);
    EXPECT_EQ(pModel->GetStatus(), 0u);
}

// A host that is done with a page lets it go without a swap file; the
// statistics count what was swapped, and a pinned page goes with its last pin.
TEST_F(PageStoreTest, ReleasedPagesWriteNoSwapFile)
{
    CFakeSource source({TextPage(L"a"), TextPage(L"b"), TextPage(L"c")});
    Open(&source);
    m_pStore->SetCacheLimit(1);
    for (int nPage = 1; nPage <= 3; ++nPage) {
        ASSERT_EQ(m_pStore->EnsureLoaded(nPage), QEV_OK);
        ASSERT_EQ(m_pStore->ReleasePage(nPage), QEV_OK);
        EXPECT_EQ(State(nPage), PAGESTATE_NEVERLOADED);
    }
    EXPECT_EQ(m_pStore->GetPagesInMemory(), 0);
    EXPECT_EQ(m_pStore->GetSwapStatistics().nPagesWritten, 0);

    // Pages that are not released are swapped as before, and counted.
    ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
    EXPECT_EQ(m_pStore->GetSwapStatistics().nPagesWritten, 2);
    EXPECT_EQ(m_pStore->GetSwapStatistics().nPagesRead, 1);
    EXPECT_GE(m_pStore->GetSwapStatistics().dSecondsWriting, 0.0);
    // A swapped-out page's file goes with it: it comes back from the source.
    ASSERT_EQ(State(2), PAGESTATE_SWAPPED);
    ASSERT_EQ(m_pStore->ReleasePage(2), QEV_OK);
    EXPECT_EQ(State(2), PAGESTATE_NEVERLOADED);
    const int nCalls = source.GetObjectsCalls();
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    EXPECT_GT(source.GetObjectsCalls(), nCalls);
    EXPECT_EQ(m_pStore->GetSwapStatistics().nPagesRead, 1);

    {
        CQEVPagePin pin(m_pStore, 2);
        ASSERT_EQ(m_pStore->ReleasePage(2), QEV_OK);
        EXPECT_EQ(State(2), PAGESTATE_INMEMORY);
    }
    EXPECT_EQ(State(2), PAGESTATE_NEVERLOADED);
    EXPECT_EQ(m_pStore->ReleasePage(0), QEV_E_INVALIDARG);
    EXPECT_EQ(m_pStore->ReleasePage(4), QEV_E_INVALIDARG);
}

TEST_F(PageStoreTest, StoredRecordsFollowTheSource)
{
    FakePage page = TextPage(L"ab");
    FakeGlyph flat;
    flat.code = L'z';
    flat.box = QEVRect(10, 10, 10, 0);  // zero width: neither character nor record
    page.glyphs.insert(page.glyphs.begin() + 1, flat);
    FakePath bare;
    bare.box = QEVRect(0, 10, 10, 0);
    bare.objIndex = 4;
    FakePath ruled = bare;
    ruled.objIndex = 5;
    FakePathOp op;
    op.type = 2;
    for (int i = 0; i < 7; ++i)
        op.operands[i] = i + 1.5;
    ruled.ops = {op, FakePathOp()};
    page.paths = {bare, ruled};
    FakeImage image;
    image.box = QEVRect(5, 5, 1, 1);
    image.objIndex = 9;
    page.images = {image};
    CFakeSource source({page});
    Open(&source);

    CQEVPageRecords* pRecords = nullptr;
    ASSERT_EQ(m_pStore->GetStoredRecords(1, &pRecords), QEV_OK);
    ASSERT_EQ(pRecords->texts.size(), 2u);
    EXPECT_EQ(pRecords->texts[0].wcUnicode, static_cast<uint32_t>(L'a'));
    EXPECT_EQ(pRecords->texts[1].wcUnicode, static_cast<uint32_t>(L'b'));
    EXPECT_EQ(pRecords->texts[1].Seq, 1);
    ASSERT_NE(pRecords->texts[0].pFontStyle, nullptr);
    EXPECT_EQ(pRecords->texts[0].pFontStyle, pRecords->texts[1].pFontStyle);
    ASSERT_EQ(pRecords->images.size(), 1u);
    EXPECT_EQ(pRecords->images[0].ObjIndex, 9);
    ASSERT_EQ(pRecords->paths.size(), 2u);
    EXPECT_EQ(pRecords->paths[0].OpType, 0);
    EXPECT_EQ(pRecords->paths[0].Operand0, 0.0);
    EXPECT_EQ(pRecords->paths[0].Operand6, 0.0);
    EXPECT_EQ(pRecords->paths[1].OpType, 2);
    EXPECT_EQ(pRecords->paths[1].Operand0, 1.5);
    EXPECT_EQ(pRecords->paths[1].Operand6, 7.5);
}

// Out of memory while a page comes back from its swap file and another goes
// out to make room: the exchange answers 4 (not a code of the read stream
// underneath), and a page is counted in memory exactly when it is in the
// eviction order (a page counted but not in the order could never be
// evicted, and every later load would fail). Both pages still come back as
// they were.
TEST_F(PageStoreTest, SwapExchangeUnderEveryAllocationFailure)
{
    CFakeSource source({TextPage(L"one"), TextPage(L"two")});
    Open(&source);
    m_pStore->SetCacheLimit(1);
    auto dump = [&](int nPage) {
        CQEVPageSlot* pSlot = m_pStore->GetSlot(nPage);
        return DumpPage(pSlot->pModel, pSlot->pRecords);
    };
    ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK);
    const std::string strTwo = dump(2);
    ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);    // page 2 out
    const std::string strOne = dump(1);
    for (long n = 0;; ++n) {
        int nCode;
        bool bRefused;
        {
            CAllocFailureGuard failing(n);
            nCode = m_pStore->EnsureLoaded(2);
            bRefused = AllocationWasRefused();
        }
        ASSERT_TRUE(nCode == QEV_OK || nCode == QEV_E_OUTOFMEMORY)
            << "code " << nCode << " at allocation " << n;
        int nResident = 0;
        for (int nPage = 1; nPage <= 2; ++nPage)
            nResident += State(nPage) == PAGESTATE_INMEMORY;
        ASSERT_EQ(m_pStore->GetPagesInMemory(), nResident) << "at allocation " << n;
        ASSERT_EQ(m_pStore->GetLruOrder().size(), static_cast<size_t>(nResident))
            << "at allocation " << n;
        ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK) << "at allocation " << n;
        ASSERT_EQ(dump(1), strOne) << "at allocation " << n;
        ASSERT_EQ(m_pStore->EnsureLoaded(2), QEV_OK) << "at allocation " << n;
        ASSERT_EQ(dump(2), strTwo) << "at allocation " << n;
        if (!bRefused)
            break;
        ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);    // page 2 out again
    }
}
