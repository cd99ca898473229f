// Page preparation through the page store: read direction, whitespace,
// regions and text lines, as a page's life begins.
#include <gtest/gtest.h>

#include <cfloat>
#include <random>

#include "analysis/prepare/GeometricAnalyzer.h"
#include "analysis/prepare/TextROAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "kob.h"
#include "support/AllocFailure.h"
#include "support/NodeLines.h"
#include "support/PreparedPage.h"

namespace {

class PreparePageTest : public CStoreTest {};

FakePage TwoColumnPage()
{
    FakePage page;
    page.glyphs = GlyphsFromText({L"alpha one", L"beta two", L"gamma three", L"delta", L"epsilon", L"zeta"}, 72, 700);
    Append(&page.glyphs, GlyphsFromText({L"eta four", L"theta five", L"iota six", L"kappa", L"lambda", L"mu"}, 300, 700));
    FakeImage image;
    image.box = QEVRect(72, 500, 200, 400);
    page.images.push_back(image);
    FakePath path;
    path.box = QEVRect(72, 390, 500, 389);
    page.paths.push_back(path);
    return page;
}

// Whether every character is still a direct child of the root, as built.
bool IsAsBuilt(const CQEVPageModel* pModel)
{
    size_t nChars = 0;
    for (int h = pModel->GetFirstChild(pModel->GetRootHandle()); h; h = pModel->GetNextSibling(h))
        nChars += pModel->GetContent(h)->GetType() == CONTENT_CHAR;
    return nChars * 2 == pModel->GetGlyphText().size();
}

// A dense page as real documents have them: three columns of words in
// several sizes, glyphs cut by their clip boxes or clipped away entirely,
// zero-width spaces, a heading across the columns, images and rules.
FakePage DensePage(unsigned nSeed)
{
    std::mt19937 rng(nSeed);
    FakePage page;
    FakeGlyph heading;
    for (int k = 0; k < 30; ++k) {
        heading.code = static_cast<wchar_t>(L'A' + k % 26);
        heading.box = QEVRect(72 + 14 * k, 760, 84 + 14 * k, 742);
        heading.size = heading.size2 = 18;
        page.glyphs.push_back(heading);
    }
    for (int c = 0; c < 3; ++c) {
        double yBase = 720;
        while (yBase > 80) {
            double x = 72 + 160 * c;
            const double dSize = rng() % 9 == 0 ? 7 : 9;
            while (x < 72 + 160 * c + 140) {
                FakeGlyph g;
                const double w = dSize * (0.3 + 0.05 * (rng() % 10));
                g.code = static_cast<wchar_t>(rng() % 11 == 0 ? L' ' : L'a' + rng() % 26);
                g.box = QEVRect(x, yBase + 0.75 * dSize, x + (g.code == L' ' && rng() % 2 ? 0 : w), yBase - 0.25 * dSize);
                g.size = g.size2 = dSize;
                if (rng() % 40 == 0)
                    g.leafClip = QEVRect(x + 500, yBase + 20, x + 520, yBase - 20);    // clipped away
                else if (rng() % 25 == 0)
                    g.leafClip = QEVRect(x - 1, yBase + 2, x + w + 1, yBase - 5);      // cut at the top
                page.glyphs.push_back(g);
                x += w;
            }
            yBase -= 1.2 * 9;
        }
    }
    FakeImage image;
    image.box = QEVRect(400, 300, 540, 200);
    page.images.push_back(image);
    for (int k = 0; k < 3; ++k) {
        FakePath rule;
        rule.box = QEVRect(72, 735 - k * 300, 540, 735 - k * 300);
        page.paths.push_back(rule);
    }
    return page;
}

}  // namespace

TEST_F(PreparePageTest, TwoColumnsGiveLinesInReadingOrderAfterImagesAndPaths)
{
    CFakeSource source({TwoColumnPage()});
    Open(&source);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
    EXPECT_EQ(LineTexts(pModel),
              (std::vector<std::wstring>{L"alphaone", L"betatwo", L"gammathree", L"delta", L"epsilon", L"zeta",
                                         L"etafour", L"thetafive", L"iotasix", L"kappa", L"lambda", L"mu"}));
    std::vector<uint32_t> types = RootChildTypes(pModel);
    ASSERT_EQ(types.size(), 14u);
    EXPECT_EQ(types[0], CONTENT_IMAGE);
    EXPECT_EQ(types[1], CONTENT_PATH);
    EXPECT_EQ(pModel->GetReadDirection(), 0);
    EXPECT_EQ(pModel->GetStatus(), static_cast<uint32_t>(PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE));
    EXPECT_FALSE(pModel->GetWhiteSpaceRects().empty());

    // A second preparation changes nothing.
    EXPECT_EQ(m_pStore->PreparePage(1), QEV_OK);
    EXPECT_EQ(LineTexts(pModel).size(), 12u);
}

// A page whose box does not start at the origin ({-300, 400, 300, -400},
// a crop box moved by its media box) is prepared as the same page at the
// origin, moved: the same lines, and every line and region box moved with
// it, also those wholly below or left of the origin.
TEST_F(PreparePageTest, PageAwayFromTheOriginGivesTheSameBoxesMoved)
{
    const double dx = -300, dy = -400;
    FakePage atOrigin = TwoColumnPage();
    atOrigin.pageBox = QEVRect(0, 800, 600, 0);
    Append(&atOrigin.glyphs, GlyphsFromText({L"low left", L"corner"}, 72, 200));
    FakePage moved = atOrigin;
    auto move = [&](QEVRect* r) {
        if (!(r->left == DBL_MAX && r->bottom == DBL_MAX))   // an empty clip stays empty
            *r = QEVRect(r->left + dx, r->top + dy, r->right + dx, r->bottom + dy);
    };
    move(&moved.pageBox);
    for (FakeGlyph& g : moved.glyphs)
        move(&g.box);
    for (FakeImage& image : moved.images)
        move(&image.box);
    for (FakePath& path : moved.paths)
        move(&path.box);

    struct Result {
        std::vector<std::wstring> texts;
        std::vector<QEVRect> lines;
        std::vector<QEVRect> regions;
    };
    auto prepare = [&](const FakePage& page, Result* pResult) {
        CFakeSource source({page});
        Open(&source);
        CQEVPageModel* pModel = Prepare(1);
        ASSERT_NE(pModel, nullptr);
        pResult->texts = LineTexts(pModel);
        pResult->lines = pModel->CollectBoxes(CONTENT_TEXTLINE);
        pResult->regions = pModel->GetRegionRects();
        TearDown();
    };
    Result expected, actual;
    prepare(atOrigin, &expected);
    prepare(moved, &actual);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(actual.texts, expected.texts);
    ASSERT_EQ(actual.lines.size(), expected.lines.size());
    ASSERT_EQ(actual.regions.size(), expected.regions.size());
    EXPECT_GE(expected.regions.size(), 2u);
    for (std::vector<QEVRect>* pBoxes : {&expected.lines, &expected.regions})
        for (QEVRect& r : *pBoxes)
            move(&r);
    auto expectSame = [](const QEVRect& a, const QEVRect& b) {
        EXPECT_NEAR(a.left, b.left, 1e-9);
        EXPECT_NEAR(a.top, b.top, 1e-9);
        EXPECT_NEAR(a.right, b.right, 1e-9);
        EXPECT_NEAR(a.bottom, b.bottom, 1e-9);
    };
    for (size_t i = 0; i < actual.lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        expectSame(actual.lines[i], expected.lines[i]);
    }
    for (size_t i = 0; i < actual.regions.size(); ++i) {
        SCOPED_TRACE("region " + std::to_string(i));
        expectSame(actual.regions[i], expected.regions[i]);
    }
}

TEST_F(PreparePageTest, VerticalChineseColumns)
{
    // Columns read from right to left, each from top to bottom, in source
    // order.
    const std::vector<std::wstring> columns = {L"\x4E2D\x6587\x7AD6\x6392\x6D4B\x8BD5\x6587\x5B57",
                                               L"\x7B2C\x4E8C\x5217\x6587\x5B57\x6D4B\x8BD5\x4E00",
                                               L"\x7B2C\x4E09\x5217\x4E5F\x662F\x6587\x5B57\x4E8C",
                                               L"\x7B2C\x56DB\x5217\x6587\x5B57\x7ED3\x675F\x4E09"};
    FakePage page;
    for (size_t c = 0; c < columns.size(); ++c)
        for (size_t k = 0; k < columns[c].size(); ++k) {
            FakeGlyph g;
            g.code = columns[c][k];
            double x = 500 - 16.0 * c, y = 700 - 12.0 * k;
            g.box = QEVRect(x, y, x + 11, y - 11);
            g.size = 11;
            g.size2 = 11;
            page.glyphs.push_back(g);
        }
    CFakeSource source({page});
    Open(&source);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(pModel->GetReadDirection(), 2);
    EXPECT_EQ(LineTexts(pModel), columns);
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
}

TEST_F(PreparePageTest, DensePagesKeepEveryCharacterAndRepeat)
{
    for (unsigned nSeed : {1u, 2u, 3u}) {
        FakePage page = DensePage(nSeed);
        CFakeSource source({page});
        Open(&source);
        CQEVPageModel* pModel = Prepare(1);
        ASSERT_NE(pModel, nullptr);
        EXPECT_TRUE(EveryCharOnOneLine(pModel)) << "seed " << nSeed;
        EXPECT_GT(pModel->GetGlyphText().size() / 2, 2000u);
        std::vector<std::wstring> lines = LineTexts(pModel);
        EXPECT_GT(lines.size(), 150u);
        // Rebuilt and prepared again: the same lines.
        m_pStore->UnloadPage(1);
        pModel = Prepare(1);
        ASSERT_NE(pModel, nullptr);
        EXPECT_EQ(LineTexts(pModel), lines) << "seed " << nSeed;
    }
}

TEST_F(PreparePageTest, FailureAfterDetachingUnloadsThePage)
{
    // Every allocation of the preparation is made to fail in turn. A failed
    // preparation reports 4 and leaves either an untouched page or none (it
    // is rebuilt from the source); the next attempt always succeeds.
    CFakeSource source({TwoColumnPage()});
    Open(&source);
    int nUnloaded = 0;
    for (long n = 0;; ++n) {
        ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
        int nCode;
        bool bRefused;
        {
            CAllocFailureGuard failing(n);
            nCode = m_pStore->PreparePage(1);
            bRefused = AllocationWasRefused();
        }
        if (nCode == QEV_OK) {
            ASSERT_FALSE(bRefused) << "an allocation failure was swallowed at " << n;
            EXPECT_TRUE(EveryCharOnOneLine(Model(1)));
            break;
        }
        ASSERT_EQ(nCode, QEV_E_OUTOFMEMORY) << "at allocation " << n;
        if (m_pStore->GetSlot(1)->nState == PAGESTATE_NEVERLOADED)
            ++nUnloaded;
        else
            ASSERT_TRUE(IsAsBuilt(Model(1))) << "at allocation " << n;
        ASSERT_EQ(m_pStore->PreparePage(1), QEV_OK) << "retry after allocation " << n;
        ASSERT_TRUE(EveryCharOnOneLine(Model(1))) << "retry after allocation " << n;
        m_pStore->UnloadPage(1);
    }
    EXPECT_GT(nUnloaded, 100);
}

TEST_F(PreparePageTest, RetryWhilePinnedGetsTheSameFailure)
{
    CFakeSource source({TwoColumnPage()});
    Open(&source);
    // Find an allocation whose failure comes after the characters left the
    // root, with the page pinned by the caller.
    for (long n = 0; n < 100000; ++n) {
        ASSERT_EQ(m_pStore->EnsureLoaded(1), QEV_OK);
        CQEVPagePin pin(m_pStore, 1);
        int nCode;
        {
            CAllocFailureGuard failing(n);
            nCode = m_pStore->PreparePage(1);
        }
        ASSERT_NE(nCode, QEV_OK) << "no failure after the characters were taken";
        if (!m_pStore->GetSlot(1)->bDiscardWhenUnpinned)
            continue;
        // Still pinned: the page stays, and a retry does not report success
        // on a page without characters.
        EXPECT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_INMEMORY);
        EXPECT_EQ(m_pStore->PreparePage(1), QEV_E_OUTOFMEMORY);
        break;
    }
    // The pin is gone: the page was unloaded and prepares from scratch.
    EXPECT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_NEVERLOADED);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
}

TEST_F(PreparePageTest, UnloadablePageGivesTheLoadCode)
{
    CFakeSource source({TwoColumnPage()});
    source.FailObjectsOnPage(1);
    Open(&source);
    EXPECT_EQ(m_pStore->PreparePage(1), QEV_E_SOURCE);
    EXPECT_EQ(m_pStore->PreparePage(2), QEV_E_INVALIDARG);
    CQEVGeometricAnalyzer geometric;
    geometric.Reset();
    EXPECT_EQ(geometric.LoadPage(1), QEV_E_SOURCE);
    EXPECT_EQ(geometric.Analyze(), QEV_E_FAIL);     // nothing loaded
    CQEVTextROAnalyzer lines;
    EXPECT_EQ(lines.AnalyzePage(nullptr), QEV_E_INVALIDARG);
}

TEST(PreparePagePublicTest, HostSeesTheLinesInReadingOrder)
{
    // As a host does it: core, strategy, analysis, page nodes.
    CFakeSource source({TwoColumnPage()});
    IQEVCore* pCore = CreateQevCore();
    IQEVStrategy* pStrategy = CreateStrategy();
    ASSERT_NE(pCore, nullptr);
    ASSERT_NE(pStrategy, nullptr);
    ASSERT_EQ(pCore->Open(&source), QEV_OK);
    ASSERT_EQ(pCore->Initialize(pStrategy), QEV_OK);
    ASSERT_EQ(pCore->AnalyzePage(1, nullptr), QEV_OK);
    std::vector<std::wstring> texts;
    for (const NodeLine& line : NodeLines(pCore, 1))
        texts.push_back(line.strText);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"alphaone", L"betatwo", L"gammathree", L"delta", L"epsilon",
                                                L"zeta", L"etafour", L"thetafive", L"iotasix", L"kappa",
                                                L"lambda", L"mu"}));
    pCore->Close();
    DeleteQevCore(&pCore);
    DeleteStrategy(&pStrategy);
}
