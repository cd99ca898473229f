// Text lines: the join rule, line building inside a region, merging of
// short fragments and the reading order of the page's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <random>

#include "analysis/prepare/TextROAnalyzer.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PreparedPage.h"

namespace {

FakeGlyph Glyph(wchar_t code, double l, double t, double r, double b, double dSize)
{
    FakeGlyph g;
    g.code = code;
    g.box = QEVRect(l, t, r, b);
    g.size = g.size2 = dSize;
    return g;
}

// A row of words: each word is a run of glyphs 6 wide and 10 tall that
// touch, the words dGap apart; all glyphs of font size dSize.
std::vector<FakeGlyph> Words(const std::vector<std::wstring>& words, double dLeft, double dBottom, double dGap,
                             double dSize)
{
    std::vector<FakeGlyph> glyphs;
    double x = dLeft;
    for (const std::wstring& word : words) {
        for (wchar_t c : word) {
            glyphs.push_back(Glyph(c, x, dBottom + 10, x + 6, dBottom, dSize));
            x += 6;
        }
        x += dGap;
    }
    return glyphs;
}

class TextLineTest : public CStoreTest {
protected:
    // Opens a one-page document whose read direction is forced.
    CQEVPageModel* OpenPage(const FakePage& page, int nDirection)
    {
        m_source = CFakeSource({page});
        Open(&m_source);
        m_pStore->SetDefaultReadDirection(nDirection, true);
        return Model(1);
    }
    CQEVPageModel* PreparePage(const FakePage& page, int nDirection)
    {
        OpenPage(page, nDirection);
        return Prepare(1);
    }

    CFakeSource m_source;
};

// Moves every character of the page under one new region, appended to the
// root; the region's handle.
int MakeRegion(CQEVPageModel* pModel)
{
    const int nRoot = pModel->GetRootHandle();
    std::vector<int> chars;
    CQEVPageObjEnumerator objects = pModel->CreateObjEnumerator(nRoot, CONTENT_CHAR);
    while (objects.MoveNext()) {
        PageObj obj;
        objects.Current(&obj);
        chars.push_back(obj.nHandle);
    }
    int nRegion = 0;
    EXPECT_EQ(pModel->CreateNode(&nRegion, CONTENT_CC), QEV_OK);
    for (int h : chars) {
        EXPECT_EQ(pModel->Unlink(h), QEV_OK);
        EXPECT_EQ(pModel->AddChild(nRegion, h), QEV_OK);
    }
    EXPECT_EQ(pModel->AddChild(nRoot, nRegion), QEV_OK);
    return nRegion;
}

// The lines under a node, each as the Seq numbers of its characters in
// child order.
std::vector<std::vector<int>> LineSeqs(const CQEVPageModel* pModel, int nParent)
{
    std::vector<std::vector<int>> lines;
    for (int h = pModel->GetFirstChild(nParent); h; h = pModel->GetNextSibling(h)) {
        if (pModel->GetContent(h)->GetType() != CONTENT_TEXTLINE)
            continue;
        std::vector<int> seqs;
        for (int c = pModel->GetFirstChild(h); c; c = pModel->GetNextSibling(c))
            seqs.push_back(static_cast<const CQEVPageChar*>(pModel->GetContent(c))->GetSeq());
        lines.push_back(seqs);
    }
    return lines;
}

}  // namespace

// ---------------------------------------------------------------------------
// The join rule
// ---------------------------------------------------------------------------

TEST(JoinsLineTest, GapAndOverlapLimits)
{
    const CQEVTextLineParams params;
    const QEVRect a(0, 10, 6, 0);
    auto right = [](double dGap, double dRaise) { return QEVRect(6 + dGap, 10 + dRaise, 12 + dGap, dRaise); };
    auto below = [](double v) { return std::nextafter(v, -DBL_MAX); };
    const double dMinOverlap = 0.3 * 10;   // of the thinner box
    struct Case {
        const char* szName;
        QEVRect b;
        double dSizeA, dSizeB;
        bool bJoins;
    };
    const Case cases[] = {
        {"gap just under 2.5 sizes", right(below(2.5 * 10), 0), 10, 10, true},
        {"gap of 2.5 sizes", right(2.5 * 10, 0), 10, 10, false},
        {"the smaller size limits", right(below(2.5 * 4), 0), 10, 4, true},
        {"the smaller size limits, at the limit", right(2.5 * 4, 0), 10, 4, false},
        {"overlapping boxes", QEVRect(3, 10, 9, 0), 10, 10, true},
        {"overlap across of 0.3", right(1, 10 - dMinOverlap), 10, 10, false},
        {"overlap across past 0.3", right(1, below(10 - dMinOverlap)), 10, 10, true},
        {"no overlap across", right(1, 10), 10, 10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinsLine(a, c.dSizeA, c.b, c.dSizeB, true, params), c.bJoins) << c.szName;
        EXPECT_EQ(JoinsLine(c.b, c.dSizeB, a, c.dSizeA, true, params), c.bJoins) << c.szName << " (swapped)";
        // The same pair mirrored across the diagonal, on a vertical page.
        auto mirror = [](const QEVRect& r) { return QEVRect(r.bottom, r.right, r.top, r.left); };
        EXPECT_EQ(JoinsLine(mirror(a), c.dSizeA, mirror(c.b), c.dSizeB, false, params), c.bJoins)
            << c.szName << " (vertical)";
    }
}

// ---------------------------------------------------------------------------
// Building lines in a region
// ---------------------------------------------------------------------------

TEST_F(TextLineTest, SearchReachDecidesForEqualSizes)
{
    // Equal sizes: the search reaches 1.4 sizes, so the 2.5-size gap limit
    // never binds. 1 size apart joins, 2 sizes apart does not.
    FakePage page;
    page.glyphs = {Glyph(L'a', 0, 10, 6, 0, 10), Glyph(L'b', 16, 10, 22, 0, 10),
                   Glyph(L'c', 42, 10, 48, 0, 10)};
    CQEVPageModel* pModel = OpenPage(page, 0);
    int nRegion = MakeRegion(pModel);
    CQEVTextROAnalyzer analyzer;
    ASSERT_EQ(analyzer.BuildLines(pModel, nRegion, 0), QEV_OK);
    EXPECT_EQ(LineSeqs(pModel, nRegion), (std::vector<std::vector<int>>{{0, 1}, {2}}));
}

TEST_F(TextLineTest, GapLimitBindsWhenALargeGlyphReachesASmallOne)
{
    // The large glyph's search (1.4 x 20) reaches the small one; they join
    // only while the gap is under 2.5 x 4.
    for (double dGap : {9.0, 11.0}) {
        FakePage page;
        page.glyphs = {Glyph(L'A', 0, 20, 12, 0, 20), Glyph(L'x', 12 + dGap, 4, 15 + dGap, 0, 4)};
        CQEVPageModel* pModel = OpenPage(page, 0);
        int nRegion = MakeRegion(pModel);
        CQEVTextROAnalyzer analyzer;
        ASSERT_EQ(analyzer.BuildLines(pModel, nRegion, 0), QEV_OK);
        EXPECT_EQ(LineSeqs(pModel, nRegion).size(), dGap < 10 ? 1u : 2u) << "gap " << dGap;
    }
}

TEST_F(TextLineTest, TypePageBoxSeparatesInsideFromOutside)
{
    FakePage page;
    page.glyphs = {Glyph(L'a', 0, 10, 6, 0, 10), Glyph(L'b', 6, 10, 12, 0, 10), Glyph(L'c', 12, 10, 18, 0, 10)};
    CQEVPageModel* pModel = OpenPage(page, 0);
    pModel->SetTypePageBox(QEVRect(-1, 11, 12.5, -1));     // holds a and b
    int nRegion = MakeRegion(pModel);
    CQEVTextROAnalyzer analyzer;
    ASSERT_EQ(analyzer.BuildLines(pModel, nRegion, 0), QEV_OK);
    EXPECT_EQ(LineSeqs(pModel, nRegion), (std::vector<std::vector<int>>{{0, 1}, {2}}));
}

TEST_F(TextLineTest, RegionWithoutCharactersGetsNoLine)
{
    CQEVPageModel* pModel = OpenPage(FakePage(), 0);
    int nRegion = MakeRegion(pModel);
    CQEVTextROAnalyzer analyzer;
    EXPECT_EQ(analyzer.BuildLines(pModel, nRegion, 0), QEV_OK);
    EXPECT_EQ(analyzer.MergeShortLines(pModel, nRegion, 0), QEV_OK);
    EXPECT_EQ(pModel->GetFirstChild(nRegion), 0);
    EXPECT_EQ(analyzer.AnalyzePage(nullptr), QEV_E_INVALIDARG);
}

TEST_F(TextLineTest, VerticalPageBuildsColumns)
{
    // Text art rows mirrored into columns; the page decides vertical itself.
    std::vector<std::wstring> rows = {L"first column..", L"second column.", L"third column..", L"fourth column.",
                                      L"fifth column.."};
    FakePage page;
    page.glyphs = Transposed(GlyphsFromText(rows, 100, 700));
    m_source = CFakeSource({page});
    Open(&m_source);
    CQEVPageModel* pModel = Prepare(1);
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(pModel->GetReadDirection(), 2);
    EXPECT_EQ(LineTexts(pModel), (std::vector<std::wstring>{L"firstcolumn..", L"secondcolumn.", L"thirdcolumn..",
                                                              L"fourthcolumn.", L"fifthcolumn.."}));
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
}

// ---------------------------------------------------------------------------
// Against a slow, obviously correct grouping
// ---------------------------------------------------------------------------

namespace {

struct OracleChar {
    QEVRect box;
    double dSize;
};

// Closed boxes meeting on both axes (touching counts).
bool Meets(const QEVRect& a, const QEVRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// Every pair is compared: i and j are on one line when one's search box
// meets the other's box, both lie on the same side of the type-page box,
// and they overlap across the reading direction by more than 0.3 of the
// thinner one with a gap along it under 2.5 of the smaller size. Lines are
// the connected groups, numbered by their first character, characters in
// order.
std::vector<std::vector<int>> OracleLines(const std::vector<OracleChar>& chars, bool bHorizontal,
                                          const QEVRect& typePage)
{
    const size_t n = chars.size();
    auto search = [&](size_t i) {
        QEVRect s = chars[i].box;
        double along = 1.4 * chars[i].dSize, across = 0.2 * chars[i].dSize;
        double dx = bHorizontal ? along : across, dy = bHorizontal ? across : along;
        return QEVRect(s.left - dx, s.top + dy, s.right + dx, s.bottom - dy);
    };
    auto inside = [&](size_t i) {
        const QEVRect& b = chars[i].box;
        return b.left > typePage.left - 1e-5 && b.top < typePage.top + 1e-5 && b.right < typePage.right + 1e-5 &&
               b.bottom > typePage.bottom - 1e-5;
    };
    auto joins = [&](size_t i, size_t j) {
        const QEVRect &a = chars[i].box, &b = chars[j].box;
        double thin, overlap, gap;
        if (bHorizontal) {
            thin = std::min(a.top - a.bottom, b.top - b.bottom);
            overlap = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
            gap = std::max(a.left, b.left) - std::min(a.right, b.right);
        } else {
            thin = std::min(a.right - a.left, b.right - b.left);
            overlap = std::min(a.right, b.right) - std::max(a.left, b.left);
            gap = std::max(a.bottom, b.bottom) - std::min(a.top, b.top);
        }
        return overlap > 0.3 * thin && gap < 2.5 * std::min(chars[i].dSize, chars[j].dSize);
    };
    std::vector<size_t> group(n);
    for (size_t i = 0; i < n; ++i)
        group[i] = i;
    bool bChanged = true;
    while (bChanged) {   // spread the smallest member index through each group
        bChanged = false;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                if (i == j || inside(i) != inside(j) || !joins(i, j))
                    continue;
                if (!Meets(chars[j].box, search(i)) && !Meets(chars[i].box, search(j)))
                    continue;
                size_t g = std::min(group[i], group[j]);
                if (group[i] != g || group[j] != g) {
                    group[i] = group[j] = g;
                    bChanged = true;
                }
            }
    }
    std::map<size_t, size_t> lineOf;
    std::vector<std::vector<int>> lines;
    for (size_t i = 0; i < n; ++i) {
        auto it = lineOf.find(group[i]);
        if (it == lineOf.end()) {
            it = lineOf.emplace(group[i], lines.size()).first;
            lines.emplace_back();
        }
        lines[it->second].push_back(static_cast<int>(i));
    }
    return lines;
}

}  // namespace

TEST_F(TextLineTest, BuildLinesAgreesWithAllPairsOnRandomPages)
{
    // Coordinates on a grid of 0.5 (so that boxes touch exactly or are
    // clearly apart for both), mixed sizes, sometimes a type-page box.
    std::mt19937 rng(5);
    const double sizes[] = {2, 4, 10};
    for (int nRound = 0; nRound < 60; ++nRound) {
        const bool bHorizontal = nRound % 3 != 2;
        FakePage page;
        std::vector<OracleChar> chars;
        const int n = 20 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            double x = 0.5 * (rng() % 160), y = 0.5 * (rng() % 160);
            double w = 0.5 * (2 + rng() % 12), h = 0.5 * (2 + rng() % 20);
            double s = sizes[rng() % 3];
            FakeGlyph g = Glyph(L'a' + static_cast<wchar_t>(i % 26), x, y + h, x + w, y, s);
            page.glyphs.push_back(g);
            chars.push_back(OracleChar{g.box, s});
        }
        CQEVPageModel* pModel = OpenPage(page, bHorizontal ? 0 : 2);
        QEVRect typePage;   // empty: contains nothing
        if (nRound % 4 == 1) {
            typePage = QEVRect(10, 70, 60, 10);
            pModel->SetTypePageBox(typePage);
        }
        int nRegion = MakeRegion(pModel);
        CQEVTextROAnalyzer analyzer;
        ASSERT_EQ(analyzer.BuildLines(pModel, nRegion, bHorizontal ? 0 : 2), QEV_OK);
        EXPECT_EQ(LineSeqs(pModel, nRegion), OracleLines(chars, bHorizontal, typePage)) << "round " << nRound;
    }
}

// ---------------------------------------------------------------------------
// Short fragments
// ---------------------------------------------------------------------------

TEST_F(TextLineTest, ShortFragmentMergesAcrossTheMeanCharacter)
{
    // Font size 2 keeps the line search short (2.8 units), so words 4 apart
    // stay separate lines; a fragment's search reaches one mean character.
    struct Case {
        const char* szName;
        std::vector<FakeGlyph> glyphs;
        std::vector<std::wstring> lines;
    };
    std::vector<FakeGlyph> halfRaised = Words({L"abcde"}, 0, 0, 0, 2);
    halfRaised.push_back(Glyph(L'x', 34, 15, 40, 5, 2));    // overlaps the word's height by half
    std::vector<FakeGlyph> moreThanHalf = Words({L"abcde"}, 0, 0, 0, 2);
    moreThanHalf.push_back(Glyph(L'x', 34, 14.9, 40, 4.9, 2));
    const Case cases[] = {
        {"fragment of one merges", Words({L"abcde", L"f"}, 0, 0, 4, 2), {L"abcdef"}},
        {"five characters never merge", Words({L"abcde", L"fghij"}, 0, 0, 4, 2), {L"abcde", L"fghij"}},
        {"beyond one mean character", Words({L"abcde", L"fg"}, 0, 0, 7, 2), {L"abcde", L"fg"}},
        {"overlap across of exactly half stays", halfRaised, {L"abcde", L"x"}},
        {"overlap across of more than half merges", moreThanHalf, {L"abcdex"}},
    };
    for (const Case& c : cases) {
        FakePage page;
        page.glyphs = c.glyphs;
        CQEVPageModel* pModel = PreparePage(page, 0);
        ASSERT_NE(pModel, nullptr) << c.szName;
        EXPECT_EQ(LineTexts(pModel), c.lines) << c.szName;
        EXPECT_TRUE(EveryCharOnOneLine(pModel)) << c.szName;
    }
}

TEST_F(TextLineTest, TwoAdjacentFragmentsKeepTheirCharacters)
{
    // "ab" merges into "cd"; then "cd" finds "ab" first, which is already in
    // its own set: it stays, and keeps all four characters.
    FakePage page;
    page.glyphs = Words({L"ab", L"cd"}, 0, 0, 4, 2);
    CQEVPageModel* pModel = PreparePage(page, 0);
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(LineTexts(pModel), (std::vector<std::wstring>{L"cdab"}));
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
}

TEST_F(TextLineTest, MergedSetsKeepALiveReceiver)
{
    // On one row: W, a word Z of five, Y, X, four apart. X merges into Y;
    // Y (holding X) merges into Z, and the union makes Y's slot the root of
    // the set; W then merges into the set, whose receiving line is Z, not
    // the detached Y. Z's characters come first in the source.
    std::vector<FakeGlyph> w = Words({L"w"}, 0, 0, 0, 2);
    std::vector<FakeGlyph> z = Words({L"zzzzz"}, 10, 0, 0, 2);
    std::vector<FakeGlyph> y = Words({L"y"}, 44, 0, 0, 2);
    std::vector<FakeGlyph> x = Words({L"x"}, 54, 0, 0, 2);
    FakePage page;
    page.glyphs = z;
    Append(&page.glyphs, x);
    Append(&page.glyphs, y);
    Append(&page.glyphs, w);
    CQEVPageModel* pModel = PreparePage(page, 0);
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(LineTexts(pModel), (std::vector<std::wstring>{L"zzzzzyxw"}));
    EXPECT_TRUE(EveryCharOnOneLine(pModel));
}

// ---------------------------------------------------------------------------
// Reading order
// ---------------------------------------------------------------------------

TEST_F(TextLineTest, LinesFollowTheSourceOrderNotTheGeometry)
{
    // The source lists the bottom line first.
    FakePage page;
    page.glyphs = GlyphsFromText({L"", L"", L"bottom"}, 72, 700);
    Append(&page.glyphs, GlyphsFromText({L"top"}, 72, 700));
    CQEVPageModel* pModel = PreparePage(page, 0);
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(LineTexts(pModel), (std::vector<std::wstring>{L"bottom", L"top"}));
}

TEST_F(TextLineTest, EqualMeanPositionsKeepTheOrderFound)
{
    // Line one holds Seq 0 and 3, line two 1 and 2: both means are 1.
    FakePage page;
    page.glyphs = {Glyph(L'a', 0, 22, 6, 12, 10), Glyph(L'c', 0, 10, 6, 0, 10), Glyph(L'd', 6, 10, 12, 0, 10),
                   Glyph(L'b', 6, 22, 12, 12, 10)};
    CQEVPageModel* pModel = PreparePage(page, 0);
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(LineTexts(pModel), (std::vector<std::wstring>{L"ab", L"cd"}));
}
