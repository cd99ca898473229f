// The whitespace cover: obstacle-free rectangles between the characters.
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <random>

#include "analysis/prepare/GeometricAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/CoverOracle.h"
#include "support/PreparedPage.h"

namespace {

// Two columns of 10 full rows of 20 glyphs (6 x 9.6 on a 12 pitch) with a
// gutter of the given width between them.
FakePage TwoColumns(double dGutter)
{
    std::vector<std::wstring> rows(10, std::wstring(20, L'x'));
    FakePage page;
    page.glyphs = GlyphsFromText(rows, 72, 700);
    Append(&page.glyphs, GlyphsFromText(rows, 72 + 120 + dGutter, 700));
    return page;
}

class WhitespaceCoverTest : public CStoreTest {
protected:
    // Loads page 1 into the analyzer with the page store's tolerances and
    // runs the cover.
    void Cover(CQEVGeometricAnalyzer* pAnalyzer, bool bDropDuplicates = true)
    {
        pAnalyzer->Reset();
        ASSERT_EQ(pAnalyzer->LoadPage(1), QEV_OK);
        pAnalyzer->SetPageTolerances(Model(1)->GetClipBox());
        pAnalyzer->Params().m_bDropDuplicates = bDropDuplicates;
        ASSERT_EQ(pAnalyzer->FindWhitespace(), QEV_OK);
    }
};

bool SameRects(const std::vector<QEVRect>& a, const std::vector<QEVRect>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom)
            return false;
    return true;
}

}  // namespace

TEST_F(WhitespaceCoverTest, WideGutterIsOneRectangle)
{
    CFakeSource source({TwoColumns(40)});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    Cover(&analyzer);
    const std::vector<QEVRect>& rects = Model(1)->GetWhiteSpaceRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_DOUBLE_EQ(rects[0].left, 192.0);
    EXPECT_DOUBLE_EQ(rects[0].right, 232.0);
    EXPECT_DOUBLE_EQ(rects[0].top, analyzer.GetGlyphBounds().top);
    EXPECT_DOUBLE_EQ(rects[0].bottom, analyzer.GetGlyphBounds().bottom);
}

TEST_F(WhitespaceCoverTest, NarrowGutterIsNone)
{
    // 6 units is less than 1.4 glyph widths.
    CFakeSource source({TwoColumns(6)});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    Cover(&analyzer);
    EXPECT_TRUE(Model(1)->GetWhiteSpaceRects().empty());
}

TEST_F(WhitespaceCoverTest, EmptyAndSingleGlyphPages)
{
    FakePage one;
    one.glyphs = GlyphsFromText({L"x"}, 72, 700);
    CFakeSource source({FakePage(), one});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    Cover(&analyzer);
    // No characters: the one candidate is the empty accumulator itself.
    const std::vector<QEVRect>& rects = Model(1)->GetWhiteSpaceRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].left, DBL_MAX);
    EXPECT_EQ(rects[0].top, 0.0);
    EXPECT_EQ(rects[0].right, 0.0);
    EXPECT_EQ(rects[0].bottom, DBL_MAX);

    analyzer.Reset();
    ASSERT_EQ(analyzer.LoadPage(2), QEV_OK);
    ASSERT_EQ(analyzer.FindWhitespace(), QEV_OK);
    EXPECT_TRUE(analyzer.GetWhitespaceRects().empty());
}

TEST_F(WhitespaceCoverTest, AcceptanceBoundaries)
{
    // Glyphs 6 wide and 9.6 tall: the mean glyph width and height.
    FakePage page;
    page.glyphs = GlyphsFromText({L"xxxx"}, 0, 100);
    CFakeSource source({page});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    analyzer.Reset();
    ASSERT_EQ(analyzer.LoadPage(1), QEV_OK);
    ASSERT_DOUBLE_EQ(analyzer.GetMeanGlyphWidth(), 6.0);
    ASSERT_NEAR(analyzer.GetMeanGlyphHeight(), 9.6, 1e-9);
    analyzer.SetTolerances(100, 50);
    const double dMeanH = analyzer.GetMeanGlyphHeight();

    const QEVRect wide10(0, 10, 10, 0), narrow2(0, 10, 2, 0);
    const QEVRect* none[4] = {nullptr, nullptr, nullptr, nullptr};
    const QEVRect* left10[4] = {nullptr, &wide10, nullptr, nullptr};
    const QEVRect* right2[4] = {nullptr, nullptr, &narrow2, nullptr};
    const QEVRect* top10[4] = {&wide10, nullptr, nullptr, nullptr};
    const QEVRect* bottom2[4] = {nullptr, nullptr, nullptr, &narrow2};
    auto box = [](double w, double h) { return QEVRect(0, h, w, 0); };
    auto above = [](double v) { return std::nextafter(v, DBL_MAX); };
    struct Case {
        const char* szName;
        QEVRect box;
        const QEVRect* const* pSides;
        bool bAccepted;
    };
    const Case cases[] = {
        {"tall without side glyphs", box(0.5, 1), none, true},
        {"tall at 1.4 x side width", box(1.4 * 10, 60), left10, false},
        {"tall past 1.4 x side width", box(above(1.4 * 10), 60), left10, true},
        {"tall not above the y tolerance", box(above(1.4 * 10), 50), left10, false},
        {"tall, narrow side glyph raised to the mean width", box(1.4 * 6, 60), right2, false},
        {"tall past 1.4 mean widths", box(above(1.4 * 6), 60), right2, true},
        {"wide without top or bottom glyphs", box(1, 0.5), none, true},
        {"wide at 1.6 x top width", box(200, 1.6 * 10), top10, false},
        {"wide past 1.6 x top width", box(200, above(1.6 * 10)), top10, true},
        {"wide not above the x tolerance", box(100, above(1.6 * 10)), top10, false},
        {"wide, narrow glyph raised to the mean height", box(200, 1.6 * dMeanH), bottom2, false},
        {"wide past 1.6 mean heights", box(200, above(1.6 * dMeanH)), bottom2, true},
        {"square counts as wide", box(20, 20), left10, true},
        {"NaN", QEVRect(0, NAN, 10, 0), none, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analyzer.AcceptRegion(c.box, c.pSides), c.bAccepted) << c.szName;
}

TEST(UncoveredAreaTest, PiecesAndSlivers)
{
    const QEVRect box(0, 100, 100, 0);
    // A cover of 80 % leaves exactly a fifth: not "mostly covered" (0.2 A > R
    // is false); 81 % is.
    EXPECT_DOUBLE_EQ(UncoveredArea(box, {QEVRect(0, 100, 80, 0)}, 6, 9.6), 2000.0);
    EXPECT_DOUBLE_EQ(UncoveredArea(box, {QEVRect(0, 100, 81, 0)}, 6, 9.6), 1900.0);
    // The part left of a 5-unit strip is a sliver narrower than a glyph.
    EXPECT_DOUBLE_EQ(UncoveredArea(box, {QEVRect(5, 100, 100, 0)}, 6, 9.6), 0.0);
    // A hole in the middle leaves four parts; a rectangle outside changes
    // nothing; a second cover cuts the pieces left by the first.
    EXPECT_DOUBLE_EQ(UncoveredArea(box, {QEVRect(40, 60, 60, 40)}, 6, 9.6), 10000.0 - 400.0);
    EXPECT_DOUBLE_EQ(UncoveredArea(box, {QEVRect(200, 100, 300, 0)}, 6, 9.6), 10000.0);
    EXPECT_DOUBLE_EQ(UncoveredArea(box, {QEVRect(0, 100, 50, 0), QEVRect(50, 100, 100, 50)}, 6, 9.6), 2500.0);
}

TEST_F(WhitespaceCoverTest, DroppingDuplicatesChangesNothing)
{
    // Random pages of words in ragged lines and columns, some glyphs clipped
    // away (an inverted effective box) or cut: the cover with and without
    // dropping repeated candidates is the same list of rectangles.
    std::mt19937 rng(11);
    size_t nDropped = 0;
    for (int nRound = 0; nRound < 12; ++nRound) {
        FakePage page;
        const int nColumns = 1 + static_cast<int>(rng() % 3);
        for (int c = 0; c < nColumns; ++c) {
            std::vector<std::wstring> rows;
            for (int r = 0; r < 6 + static_cast<int>(rng() % 8); ++r) {
                std::wstring row;
                for (int k = 0; k < 8 + static_cast<int>(rng() % 14); ++k)
                    row += rng() % 5 == 0 ? L' ' : L'x';
                rows.push_back(row);
            }
            Append(&page.glyphs, GlyphsFromText(rows, 40 + c * (150 + rng() % 40), 700));
        }
        for (FakeGlyph& g : page.glyphs) {
            if (rng() % 17 == 0)
                g.leafClip = QEVRect(g.box.right + 5, g.box.top, g.box.right + 20, g.box.bottom);  // clipped away
            else if (rng() % 13 == 0)
                g.leafClip = QEVRect(g.box.left, g.box.top - 4, g.box.right + 1, g.box.bottom - 1);  // cut
        }
        CFakeSource source({page});
        Open(&source);
        CQEVGeometricAnalyzer fast, literal;
        Cover(&fast, true);
        m_pStore->UnloadPage(1);
        Cover(&literal, false);
        EXPECT_TRUE(SameRects(fast.GetWhitespaceRects(), literal.GetWhitespaceRects())) << "round " << nRound;
        EXPECT_EQ(literal.GetDuplicatesDropped(), 0u);
        nDropped += fast.GetDuplicatesDropped();
    }
    EXPECT_GT(nDropped, 0u);
}

TEST_F(WhitespaceCoverTest, SkippingHopelessCandidatesChangesNothing)
{
    // Random pages of ragged paragraphs in one to three columns, now and
    // then with a short column, a lone glyph in the margin or the text
    // turned on its side: the cover with and without skipping hopeless
    // candidates is the same list of rectangles, from fewer candidates.
    std::mt19937 rng(23);
    size_t nSkipped = 0, nQueuedFast = 0, nQueuedAll = 0;
    for (int nRound = 0; nRound < 16; ++nRound) {
        FakePage page;
        const int nColumns = 1 + static_cast<int>(rng() % 3);
        const int nWidth = 60 / nColumns;
        for (int c = 0; c < nColumns; ++c) {
            std::vector<std::wstring> rows;
            const int nRows = rng() % 4 == 0 ? 12 : 40 + static_cast<int>(rng() % 16);
            for (int r = 0; r < nRows; ++r) {
                std::wstring row;
                const bool bBreak = rng() % 8 == 0;     // a paragraph's last line, then a blank one
                const int nChars = bBreak ? 5 + static_cast<int>(rng() % 30) : nWidth - static_cast<int>(rng() % 3);
                for (int k = 0; k < nChars && k < nWidth; ++k)
                    row += rng() % 6 == 0 ? L' ' : L'x';
                rows.push_back(row);
                if (bBreak)
                    rows.push_back(L"");
            }
            Append(&page.glyphs, GlyphsFromText(rows, 40 + c * (6.0 * nWidth + 24), 740));
        }
        if (rng() % 3 == 0)
            Append(&page.glyphs, GlyphsFromText({L"x"}, 580, 400));
        if (rng() % 4 == 0)
            page.glyphs = Transposed(page.glyphs);
        CFakeSource source({page});
        Open(&source);
        CQEVGeometricAnalyzer fast, all;
        Cover(&fast);
        m_pStore->UnloadPage(1);
        all.Params().m_bSkipHopeless = false;
        Cover(&all);
        EXPECT_TRUE(SameRects(fast.GetWhitespaceRects(), all.GetWhitespaceRects())) << "round " << nRound;
        EXPECT_EQ(all.GetHopelessSkipped(), 0u);
        nSkipped += fast.GetHopelessSkipped();
        nQueuedFast += fast.GetCandidatesQueued();
        nQueuedAll += all.GetCandidatesQueued();
    }
    EXPECT_GT(nSkipped, 2000u);
    EXPECT_LT(3 * nQueuedFast, nQueuedAll);
}

namespace {

// Glyph boxes of short ragged lines in one or two columns (small: the
// literal cover grows fast with the glyphs), with the awkward
// boxes real pages bring: glyphs clipped away (inverted), cut, flat or
// thin, repeated exactly or up to rounding, and (more rarely) boxes with
// infinite or NaN edges.
std::vector<QEVRect> AwkwardGlyphs(std::mt19937& rng, bool bNonFinite)
{
    std::vector<QEVRect> boxes;
    const int nColumns = 1 + static_cast<int>(rng() % 2);
    for (int c = 0; c < nColumns; ++c) {
        const double dLeft = 40 + c * (60 + rng() % 40);
        const int nRows = 2 + static_cast<int>(rng() % 5);
        for (int r = 0; r < nRows; ++r) {
            double x = dLeft;
            const double y = 700 - 12.0 * r;
            const int nChars = 3 + static_cast<int>(rng() % 8);
            for (int k = 0; k < nChars; ++k) {
                // Widths of 3 to 12 (the acceptance test reads the widths of
                // the glyphs bounding a gap), spaces of one to three glyphs.
                const double w = 3.0 * (1 + rng() % 4);
                if (rng() % 5 == 0) {
                    x += w * (1 + rng() % 3);
                    continue;
                }
                QEVRect b(x, y + 9.6, x + w, y);
                x += w;
                switch (rng() % 24) {
                case 0: std::swap(b.left, b.right); break;                      // clipped away
                case 1: std::swap(b.top, b.bottom); break;
                case 2: b.top -= 4; b.right += 1; break;                        // cut
                case 3: b.right = b.left; break;                                // thin
                case 4: b.top = b.bottom; break;                                // flat
                case 5: b.left += 1e-9; b.right -= 1e-9; break;                 // near-coincident
                case 6: if (!boxes.empty()) b = boxes.back(); break;            // repeated
                default: break;
                }
                boxes.push_back(b);
            }
        }
    }
    if (bNonFinite) {
        const double kInf = std::numeric_limits<double>::infinity();
        const double kNaN = std::numeric_limits<double>::quiet_NaN();
        for (QEVRect& b : boxes) {
            switch (rng() % 60) {
            case 0: b.left = -kInf; break;
            case 1: b.right = kInf; break;
            case 2: b.top = kNaN; break;
            case 3: b.left = kNaN; b.right = kNaN; break;
            default: break;
            }
        }
    }
    return boxes;
}

}  // namespace

TEST_F(WhitespaceCoverTest, AgreesWithTheLiteralCoverOnAwkwardGlyphs)
{
    std::mt19937 rng(5);
    size_t nRects = 0;
    for (int nRound = 0; nRound < 200; ++nRound) {
        const std::vector<QEVRect> boxes = AwkwardGlyphs(rng, nRound % 3 == 2);
        for (bool bDrop : {true, false}) {
            CQEVGeometricAnalyzer analyzer;
            analyzer.Reset();
            analyzer.LoadBoxes(boxes.data(), boxes.size());
            analyzer.SetTolerances(0.2 * 200, 0.08 * 120);
            analyzer.Params().m_bDropDuplicates = bDrop;
            ASSERT_EQ(analyzer.FindWhitespace(), QEV_OK);
            const std::vector<QEVRect> expected =
                LiteralCover(boxes, analyzer.GetGlyphBounds(), analyzer.GetMeanGlyphWidth(),
                             analyzer.GetMeanGlyphHeight(), analyzer.Params());
            ASSERT_TRUE(SameRects(analyzer.GetWhitespaceRects(), expected))
                << "round " << nRound << (bDrop ? " dropping duplicates" : "") << ": "
                << analyzer.GetWhitespaceRects().size() << " rectangles, expected " << expected.size();
            nRects += expected.size();
        }
    }
    EXPECT_GT(nRects, 200u);
}

TEST_F(WhitespaceCoverTest, LoadPageDetachesEveryCharacter)
{
    CFakeSource source({TwoColumns(40)});
    Open(&source);
    CQEVGeometricAnalyzer analyzer;
    analyzer.Reset();
    ASSERT_EQ(analyzer.LoadPage(1), QEV_OK);
    EXPECT_EQ(analyzer.GetGlyphs().size(), 400u);
    CQEVPageModel* pModel = Model(1);
    CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_CHAR);
    EXPECT_FALSE(chars.MoveNext());
    EXPECT_DOUBLE_EQ(analyzer.GetGlyphBounds().left, 72.0);
    EXPECT_DOUBLE_EQ(analyzer.GetGlyphBounds().right, 352.0);

    // A page that cannot be loaded gives the load code.
    CQEVGeometricAnalyzer other;
    other.Reset();
    source.FailObjectsOnPage(1);
    m_pStore->UnloadPage(1);
    EXPECT_EQ(other.LoadPage(1), QEV_E_SOURCE);
    EXPECT_EQ(other.LoadPage(5), QEV_E_INVALIDARG);
}
