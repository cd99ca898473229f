/*
 * Checks how a page model is built from source records, read, changed and reached through its
 * proxy, and how the font table interns fonts and styles. A page test fills a FakePage, wraps it
 * in a CFakeSource, opens the store on it and fetches page 1 as a model or a proxy. The store and
 * the font table are singletons, so both are released around a test to keep its state from leaking
 * into the next. The font tests use no fixture and release the table themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "model/FontTable.h"
#include "algo/Geometry.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"

namespace {

class PageModelTest : public ::testing::Test {
protected:
    // Both singletons are dropped first, so pages and style ids start afresh, and the source is
    // set before the store opens. The source is a local of the test body and is already destroyed
    // when TearDown releases the store, so that release must not call it. A failed ASSERT here
    // leaves this helper but not the calling test.
    void Open(CFakeSource* pSource)
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        m_pStore = CQEVPageStore::Instance();
        m_pStore->SetSource(pSource);
        ASSERT_EQ(m_pStore->Open(), QEV_OK);
    }
    void TearDown() override
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
    }
    CQEVPageModel* Model(int nPage)
    {
        CQEVPageModel* pModel = nullptr;
        EXPECT_EQ(m_pStore->GetPageModel(nPage, &pModel), QEV_OK);
        return pModel;
    }
    // Types of the root's children, in order.
    std::vector<uint32_t> RootChildTypes(CQEVPageModel* pModel)
    {
        std::vector<uint32_t> types;
        // Handle 0 ends the walk: it belongs to the root, which is nobody's child or sibling, so
        // it can double as the end mark.
        for (int h = pModel->GetFirstChild(pModel->GetRootHandle()); h;
             h = pModel->GetNextSibling(h))
            types.push_back(pModel->GetContent(h)->GetType());
        return types;
    }

    CQEVPageStore* m_pStore = nullptr;
};

// Compares bytes, which is stricter than comparing doubles: 0.0 and -0.0 differ, and no rounding
// is tolerated.
bool SameBits(const QEVRect& a, const QEVRect& b)
{
    return std::memcmp(&a, &b, sizeof(QEVRect)) == 0;
}

}  // namespace

TEST_F(PageModelTest, BuildPutsCharactersImagesAndPathsUnderTheRoot)
{
    FakePage page;
    page.glyphs = GlyphsFromText({L"abc"}, 72, 700);
    page.glyphs[1].box.right = page.glyphs[1].box.left;  // zero width: dropped
    FakeImage image;
    image.box = QEVRect(10, 20, 30, 5);
    page.images = {image};
    FakePath path;
    path.box = QEVRect(0, 10, 100, 0);
    page.paths = {path, path};
    CFakeSource source({page});
    Open(&source);

    CQEVPageModel* pModel = Model(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(RootChildTypes(pModel),
              (std::vector<uint32_t>{CONTENT_CHAR, CONTENT_CHAR, CONTENT_IMAGE, CONTENT_PATH,
                                     CONTENT_PATH}));
    EXPECT_EQ(pModel->GetRootHandle(), 0);
    EXPECT_EQ(pModel->GetContent(0)->GetType(), static_cast<uint32_t>(CONTENT_ROOT));
    // Two cells per character: {code, 0}.
    EXPECT_EQ(pModel->GetGlyphText(), (std::vector<wchar_t>{L'a', 0, L'c', 0}));
    int hSecond = pModel->GetNextSibling(pModel->GetFirstChild(0));
    EXPECT_STREQ(pModel->GetContent(hSecond)->GetText(), L"c");
    // Rectangles are given as left, top, right, bottom with y growing upwards, so the top edge,
    // 792, is the larger number.
    EXPECT_TRUE(SameBits(pModel->GetClipBox(), QEVRect(0, 792, 612, 0)));
    EXPECT_EQ(pModel->GetPageType(), 3);
    EXPECT_EQ(pModel->GetStatus(), 0u);
    EXPECT_EQ(source.Outstanding(), 0);
}

TEST_F(PageModelTest, CharacterFieldsComeFromTheRecord)
{
    FakePage page;
    FakeGlyph g;
    g.code = L'Q';
    g.box = QEVRect(10, 20, 20, 10);
    // Box and clip meet at left max(10, 15) = 15, top min(20, 25) = 20, right min(20, 30) = 20 and
    // bottom max(10, 5) = 10. The clip box itself is kept unchanged.
    g.leafClip = QEVRect(15, 25, 30, 5);
    g.objIndex = 7;
    g.offset = 3;
    g.baseLine = 11.5;
    g.font = 4;
    g.size = 9.5;
    g.size2 = 8.0;
    page.glyphs = {g};
    // The page's font must carry the id the glyph refers to, or the style would not resolve to a
    // name.
    page.fonts[0].id = 4;
    CFakeSource source({page});
    Open(&source);

    CQEVPageModel* pModel = Model(1);
    auto* pChar = static_cast<CQEVPageChar*>(pModel->GetContent(pModel->GetFirstChild(0)));
    EXPECT_TRUE(SameBits(*pChar->GetBox(), QEVRect(15, 20, 20, 10)));
    EXPECT_TRUE(SameBits(*pChar->GetClipBox(), QEVRect(15, 25, 30, 5)));
    EXPECT_EQ(pChar->GetID(), 7);
    EXPECT_EQ(pChar->GetOffset(), 3);
    EXPECT_EQ(pChar->GetSeq(), 0);
    EXPECT_EQ(pChar->GetBaseLine(), 11.5);
    ASSERT_NE(pChar->GetFont(), nullptr);
    EXPECT_EQ(pChar->GetFont()->pFont->FontID, 4);
    EXPECT_STREQ(pChar->GetFont()->pFont->Name, L"Times");
    EXPECT_EQ(pChar->GetFont()->dSize, 9.5);
    EXPECT_EQ(pChar->GetFont()->dSize2, 8.0);
    EXPECT_EQ(pChar->GetPLID(), 0u);
}

TEST_F(PageModelTest, PathBoxIsClippedOnlyByAValidClipBox)
{
    FakePage page;
    FakePath open;
    open.box = QEVRect(0, 50, 100, 0);
    FakePath clipped = open;
    clipped.clip = QEVRect(20, 40, 200, 10);
    FakePath infinite = open;
    // A clip with an infinite edge is ignored as a whole. Its finite edges alone would have cut
    // the box to 20, 40, 100, 10, the result for the valid clip, yet 0, 50, 100, 0 is expected.
    infinite.clip = QEVRect(20, 40, std::numeric_limits<double>::infinity(), 10);
    page.paths = {open, clipped, infinite};
    CFakeSource source({page});
    Open(&source);

    CQEVPageModel* pModel = Model(1);
    int h = pModel->GetFirstChild(0);
    EXPECT_TRUE(SameBits(*pModel->GetContent(h)->GetBox(), QEVRect(0, 50, 100, 0)));
    h = pModel->GetNextSibling(h);
    EXPECT_TRUE(SameBits(*pModel->GetContent(h)->GetBox(), QEVRect(20, 40, 100, 10)));
    h = pModel->GetNextSibling(h);
    EXPECT_TRUE(SameBits(*pModel->GetContent(h)->GetBox(), QEVRect(0, 50, 100, 0)));
}

TEST_F(PageModelTest, NonFiniteGlyphBoxesAreNotCharacters)
{
    FakePage page;
    page.glyphs = GlyphsFromText({L"ab"}, 72, 700);
    FakeGlyph bad;
    bad.box = QEVRect(0, 10, std::numeric_limits<double>::infinity(), 0);
    FakeGlyph nan;
    nan.box = QEVRect(0, std::nan(""), 10, 0);
    page.glyphs.push_back(bad);
    page.glyphs.push_back(nan);
    CFakeSource source({page});
    Open(&source);
    CQEVPageModel* pModel = Model(1);
    EXPECT_EQ(RootChildTypes(pModel).size(), 2u);
    // Counting the stored records as well shows that the bad glyphs are rejected before storage,
    // not merely left out of the tree.
    CQEVPageRecords* pRecords = nullptr;
    ASSERT_EQ(m_pStore->GetStoredRecords(1, &pRecords), QEV_OK);
    EXPECT_EQ(pRecords->texts.size(), 2u);
}

TEST_F(PageModelTest, ObjectBoxesByKind)
{
    FakePage page;
    page.glyphs = GlyphsFromText({L"ab"}, 72, 700);
    FakeImage image;
    image.box = QEVRect(1, 2, 3, 0);
    page.images = {image};
    CFakeSource source({page});
    Open(&source);
    CQEVPageModel* pModel = Model(1);

    int nCount = -1;
    QEVRect* pBoxes = nullptr;
    ASSERT_EQ(pModel->GetObjectBoxes(0, &nCount, &pBoxes), QEV_OK);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(pBoxes[1].left, 78.0);
    // The caller owns the array and frees it with delete[].
    delete[] pBoxes;
    ASSERT_EQ(pModel->GetObjectBoxes(1, &nCount, &pBoxes), QEV_OK);
    EXPECT_EQ(nCount, 1);
    delete[] pBoxes;
    // A kind without objects on the page is a success with count 0 and a null array. An unknown
    // kind leaves the same empty outputs but returns an error.
    EXPECT_EQ(pModel->GetObjectBoxes(3, &nCount, &pBoxes), QEV_OK);
    EXPECT_EQ(nCount, 0);
    EXPECT_EQ(pBoxes, nullptr);
    for (int nKind : {-1, 9}) {
        EXPECT_EQ(pModel->GetObjectBoxes(nKind, &nCount, &pBoxes), QEV_E_INVALIDARG);
        EXPECT_EQ(nCount, 0);
        EXPECT_EQ(pBoxes, nullptr);
    }
}

TEST_F(PageModelTest, ProxyAnswersNeutralValuesWhenThePageCannotBeLoaded)
{
    CFakeSource source({FakePage()});
    source.FailObjectsOnPage(1);
    Open(&source);
    CQEVProxyPage* pProxy = nullptr;
    // Getting the proxy succeeds although the page cannot load; the failure shows up when the
    // proxy is resolved.
    ASSERT_EQ(m_pStore->GetPage(1, &pProxy), QEV_OK);
    int nCode = 0;
    EXPECT_EQ(pProxy->Resolve(&nCode), nullptr);
    EXPECT_EQ(nCode, QEV_E_SOURCE);
    EXPECT_EQ(pProxy->GetStatus(), 0u);
    EXPECT_EQ(pProxy->GetRootHandle(), 0);
    EXPECT_EQ(pProxy->GetContent(0), nullptr);
    EXPECT_FALSE(IsValidRect(pProxy->GetClipBox()));
    EXPECT_TRUE(pProxy->GetWhiteSpaceRects().empty());
    int hNew = 0;
    // Calls that return a code pass on the load error, while the plain getters above can only give
    // a neutral value.
    EXPECT_EQ(pProxy->CreateNode(&hNew, CONTENT_TEXTLINE), QEV_E_SOURCE);
    EXPECT_EQ(pProxy->SetTypePageBox(QEVRect(0, 1, 1, 0)), QEV_E_SOURCE);
    CQEVPageObjEnumerator objects = pProxy->EnumerateObjects(0, CONTENT_CHAR);
    EXPECT_FALSE(objects.MoveNext());
    EXPECT_EQ(source.Outstanding(), 0);
}

TEST_F(PageModelTest, ProxyForwardsToTheModel)
{
    CFakeSource source({FakePage()});
    Open(&source);
    CQEVProxyPage* pProxy = nullptr;
    ASSERT_EQ(m_pStore->GetPage(1, &pProxy), QEV_OK);
    pProxy->AddStatus(PAGESTATUS_FIGURE | PAGESTATUS_PATH);
    EXPECT_TRUE(pProxy->HasStatus(PAGESTATUS_PATH));
    EXPECT_FALSE(pProxy->HasStatus(PAGESTATUS_TABLE));
    pProxy->SetReadDirection(2);
    pProxy->SetPageType(2);
    ASSERT_EQ(pProxy->SetTypePageBox(QEVRect(1, 9, 8, 2)), QEV_OK);
    CQEVPageModel* pModel = Model(1);
    EXPECT_EQ(pModel->GetReadDirection(), 2);
    EXPECT_EQ(pModel->GetPageType(), 2);
    EXPECT_TRUE(SameBits(pModel->GetTypePageBox(), QEVRect(1, 9, 8, 2)));
    int hLine = 0;
    ASSERT_EQ(pProxy->CreateNode(&hLine, CONTENT_TEXTLINE), QEV_OK);
    // The root has handle 0 and the page has no objects, so the first node made is 1.
    EXPECT_EQ(hLine, 1);
    ASSERT_EQ(pProxy->AddChild(0, hLine), QEV_OK);
    // Zero has two meanings here: as a parent it is the root's handle, as a first child it means
    // there is none.
    EXPECT_EQ(pProxy->GetParent(hLine), 0);
    EXPECT_EQ(pProxy->GetFirstChild(0), hLine);
    EXPECT_EQ(pProxy->Unlink(hLine), QEV_OK);
    EXPECT_EQ(pProxy->GetFirstChild(0), 0);
}

// ---------------------------------------------------------------------------
// Font table
// ---------------------------------------------------------------------------

TEST(FontTableTest, StylesAreInternedByScaledKeys)
{
    CQEVFontTable::Release();
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    ASSERT_NE(pTable, nullptr);
    const double kNaN = std::nan("");
    // The values a and b are the first metric of two styles that agree otherwise. The first row
    // implies a scale of 10000, so 10.0 and 10.01 give 100000 and 100100, hence two styles. NaN
    // and values too large for the key share one saturated key whatever their sign, and that key
    // differs from the one for 10.0.
    struct Case {
        double a, b;
        bool bShared;
    } cases[] = {
        {10.00001, 10.00002, true},  // both 100000 after scaling
        {10.0, 10.01, false},
        {kNaN, kNaN, true},          // saturating keys: no undefined behaviour
        {1e12, 2e12, true},
        {-1e12, 1e12, true},
        {kNaN, 10.0, false},
    };
    for (const Case& c : cases) {
        const FontStyle* pA = nullptr;
        const FontStyle* pB = nullptr;
        ASSERT_EQ(pTable->InternStyle(1, c.a, 5.0, &pA), QEV_OK);
        ASSERT_EQ(pTable->InternStyle(1, c.b, 5.0, &pB), QEV_OK);
        EXPECT_EQ(pA == pB, c.bShared) << c.a << " vs " << c.b;
    }
    // Another font or another second metric is another style.
    const FontStyle* p1 = nullptr;
    const FontStyle* p2 = nullptr;
    const FontStyle* p3 = nullptr;
    pTable->InternStyle(1, 12.0, 5.0, &p1);
    pTable->InternStyle(2, 12.0, 5.0, &p2);
    pTable->InternStyle(1, 12.0, 6.0, &p3);
    EXPECT_NE(p1, p2);
    EXPECT_NE(p1, p3);
    CQEVFontTable::Release();
}

TEST(FontTableTest, StyleIdsFollowInterningOrder)
{
    CQEVFontTable::Release();
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    const FontStyle* pFirst = nullptr;
    const FontStyle* pSecond = nullptr;
    const FontStyle* pAgain = nullptr;
    pTable->InternStyle(3, 10.0, 10.0, &pFirst);
    pTable->InternStyle(3, 11.0, 11.0, &pSecond);
    // Repeating the first request hands back the first style and uses up no id, so 2 is the
    // highest id and a lookup of 3 gives null, as does 0.
    pTable->InternStyle(3, 10.0, 10.0, &pAgain);
    EXPECT_EQ(pFirst->nId, 1u);
    EXPECT_EQ(pSecond->nId, 2u);
    EXPECT_EQ(pAgain, pFirst);
    EXPECT_EQ(pTable->GetStyleById(2), pSecond);
    EXPECT_EQ(pTable->GetStyleById(0), nullptr);
    EXPECT_EQ(pTable->GetStyleById(3), nullptr);
    // A font that was never registered gets an entry without names.
    ASSERT_NE(pFirst->pFont, nullptr);
    EXPECT_EQ(pFirst->pFont->FontID, 3);
    // The name is null here, whereas a registered font with a null name gets an empty string; code
    // reading names must cope with both.
    EXPECT_EQ(pFirst->pFont->Name, nullptr);
    CQEVFontTable::Release();
}

TEST(FontTableTest, FirstRegistrationOfAnIdWins)
{
    CQEVFontTable::Release();
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    EXPECT_EQ(pTable->AddFont(nullptr), QEV_E_INVALIDARG);
    FontInfo first{5, L"Alpha", nullptr, 1, 2};
    FontInfo second{5, L"Beta", L"B", 3, 4};
    ASSERT_EQ(pTable->AddFont(&first), QEV_OK);
    // Registering a known id again succeeds but changes nothing: Name2 stays empty rather than
    // becoming B, and Word2 stays 2 rather than 4.
    ASSERT_EQ(pTable->AddFont(&second), QEV_OK);
    const FontInfo* pFont = pTable->FindFont(5);
    ASSERT_NE(pFont, nullptr);
    EXPECT_STREQ(pFont->Name, L"Alpha");
    EXPECT_STREQ(pFont->Name2, L"");  // a null name is interned as ""
    EXPECT_NE(pFont->Name, first.Name);  // the table's own copy
    EXPECT_EQ(pFont->Word2, 2u);
    // Names are interned once across fonts.
    FontInfo other{6, L"Alpha", nullptr, 0, 0};
    ASSERT_EQ(pTable->AddFont(&other), QEV_OK);
    // Comparing pointers, not text, proves the sharing. The entry for font 5 must not move when
    // font 6 is added, since pFont is read again here.
    EXPECT_EQ(pTable->FindFont(6)->Name, pFont->Name);
    CQEVFontTable::Release();
}
