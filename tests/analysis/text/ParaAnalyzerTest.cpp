#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "algo/Geometry.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/text/ParaAnalyzer.h"
#include "support/AllocFailure.h"
#include "support/PageFixture.h"
#include "support/PreparedPage.h"
#include "support/StageScript.h"

namespace {

using Ids = std::vector<int>;

// A 612 x 792 page for the paragraph groups. Two frame glyphs, first in the
// source, set the type page to {60, 740, 552, 50} (a one-page document's
// type box is the box of its text); everything else goes inside. Every glyph
// and image gets an object id of its own, counted from 0 in the order added.
class CParaPage {
public:
    // Without the frame, a page without text has the page box as its type
    // page.
    explicit CParaPage(bool bFrame = true)
    {
        if (bFrame) {
            Glyph(L'x', QEVRect(60, 740, 66, 730));
            Glyph(L'x', QEVRect(546, 60, 552, 50));
        }
    }

    // Text art from the top-left corner (dLeft, dTop): each character other
    // than a blank a glyph 0.6 size wide and one size tall, rows 1.2 sizes
    // apart. The ids of its glyphs; all of them nShared when given (a text
    // object's glyphs share its id).
    Ids Text(const std::vector<std::wstring>& rows, double dLeft, double dTop, double dSize = 10.0,
             int nFont = 1, int nShared = -1)
    {
        Ids ids;
        MakeEmptyRect(&m_lastBox);
        for (size_t r = 0; r < rows.size(); ++r) {
            const double dBase = dTop - dSize - 1.2 * dSize * static_cast<double>(r);
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c] == L' ')
                    continue;
                const double x = dLeft + 0.6 * dSize * static_cast<double>(c);
                ids.push_back(Glyph(rows[r][c], QEVRect(x, dBase + dSize, x + 0.6 * dSize, dBase), dSize, nFont,
                                    nShared));
            }
        }
        return ids;
    }

    int Image(const QEVRect& box)
    {
        FakeImage image;
        image.box = box;
        image.objIndex = m_nNextId++;
        m_page.images.push_back(image);
        return image.objIndex;
    }

    void AddFont(int nId, const std::wstring& name)
    {
        FakeFont font;
        font.id = nId;
        font.name = name;
        m_page.fonts.push_back(font);
    }

    const FakePage& Page() const { return m_page; }
    // The box of the last Text.
    const QEVRect& LastBox() const { return m_lastBox; }

private:
    int Glyph(wchar_t c, const QEVRect& box, double dSize = 10.0, int nFont = 1, int nShared = -1)
    {
        FakeGlyph g;
        g.code = c;
        g.box = box;
        g.clip = box;
        g.baseLine = box.bottom;
        g.size = g.size2 = dSize;
        g.font = nFont;
        g.objIndex = nShared >= 0 ? nShared : m_nNextId++;
        m_page.glyphs.push_back(g);
        RectUnion(&m_lastBox, &box, &m_lastBox);
        return g.objIndex;
    }

    FakePage m_page;
    int m_nNextId = 0;
    QEVRect m_lastBox;
};

// Lines of n letters, for paragraphs of a given width.
std::wstring Letters(size_t n)
{
    return std::wstring(n, L'a');
}

std::vector<std::wstring> Rows(size_t nRows, size_t nLength)
{
    return std::vector<std::wstring>(nRows, Letters(nLength));
}

Ids Concat(std::initializer_list<Ids> parts)
{
    Ids all;
    for (const Ids& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class ParaAnalyzerTest : public CStoreTest {
protected:
    // The pages as the source's document, with the main-font and type-page
    // analyzers made as Initialize makes them.
    void OpenPages(const std::vector<FakePage>& pages)
    {
        m_source = CFakeSource(pages);
        Open(&m_source);
        MakeDocumentAnalyzers(static_cast<int>(pages.size()), &m_mainFont, &m_typePage);
        m_analyzer.reset(new CQEVParaAnalyzer(m_mainFont.get(), m_typePage.get()));
    }
    void OpenPage(const CParaPage& page) { OpenPages({page.Page()}); }

    std::vector<const ParaGroupResult*> Groups(int nPage = 1) const
    {
        std::vector<const ParaGroupResult*> groups;
        m_analyzer->GetGroupIds(nPage, &groups);
        return groups;
    }
    std::vector<Ids> GroupIds(int nPage = 1) const
    {
        std::vector<Ids> ids;
        for (const ParaGroupResult* pGroup : Groups(nPage))
            ids.push_back(pGroup->ids);
        return ids;
    }
    std::vector<Ids> FootnoteIds(int nPage = 1) const
    {
        std::vector<const FootnoteRecord*> records;
        m_analyzer->GetGroupIds2(nPage, &records);
        std::vector<Ids> ids;
        for (const FootnoteRecord* pRecord : records)
            ids.push_back(pRecord->ids);
        return ids;
    }
    // The group that holds the id; null when none does.
    const ParaGroupResult* GroupWith(int nId) const
    {
        for (const ParaGroupResult* pGroup : Groups()) {
            if (std::find(pGroup->ids.begin(), pGroup->ids.end(), nId) != pGroup->ids.end())
                return pGroup;
        }
        return nullptr;
    }
    bool Grouped(const Ids& ids) const
    {
        return std::all_of(ids.begin(), ids.end(), [&](int n) { return GroupWith(n) != nullptr; });
    }

    CFakeSource m_source;
    std::unique_ptr<CQEVMainFontAnalyzer> m_mainFont;
    std::unique_ptr<CQEVTypePageAnalyzer> m_typePage;
    std::unique_ptr<CQEVParaAnalyzer> m_analyzer;
};

TEST_F(ParaAnalyzerTest, TheFrameSetsTheTypePage)
{
    CParaPage page;
    page.Text(Rows(3, 40), 72, 700);
    OpenPage(page);
    ASSERT_EQ(m_typePage->Analyze(nullptr), QEV_OK);
    QEVRect box;
    m_typePage->GetPageBox(1, &box);
    EXPECT_EQ(DescribeRect(box), DescribeRect(QEVRect(60, 740, 552, 50)));
}

// ---------------------------------------------------------------------------
// Image groups
// ---------------------------------------------------------------------------

TEST_F(ParaAnalyzerTest, ImagesInsideTheTypePageMergeWhenStackedAndOverlapping)
{
    CParaPage page;
    page.Text(Rows(3, 40), 72, 700);
    const int nInside = page.Image(QEVRect(400, 600, 500, 500));
    const int nHalfOut = page.Image(QEVRect(502, 400, 602, 300));      // 50 of its 100 wide inside
    const int nMostlyIn = page.Image(QEVRect(492, 250, 592, 200));     // 60 of 100
    const int nUpper = page.Image(QEVRect(100, 450, 200, 400));
    const int nLower = page.Image(QEVRect(150, 399, 250, 350));        // 1.0 below, overlapping across
    const int nApart = page.Image(QEVRect(100, 347, 200, 300));        // 3.0 below the lower one
    const int nBeside = page.Image(QEVRect(260, 450, 300, 400));       // touching nothing across
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);

    std::vector<Ids> images;
    for (const ParaGroupResult* pGroup : Groups()) {
        if (pGroup->nKind == PARAGROUP_IMAGE)
            images.push_back(pGroup->ids);
    }
    std::sort(images.begin(), images.end());
    std::vector<Ids> expected{{nInside}, {nMostlyIn}, {nUpper, nLower}, {nApart}, {nBeside}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(images, expected);
    EXPECT_EQ(GroupWith(nHalfOut), nullptr);
    // The merged group's box is both images'.
    EXPECT_EQ(DescribeRect(GroupWith(nUpper)->box), DescribeRect(QEVRect(100, 450, 250, 350)));
}

TEST_F(ParaAnalyzerTest, AnImageAcrossThePageGoesWhenThereIsText)
{
    for (bool bText : {true, false}) {
        CParaPage page(bText);
        if (bText)
            page.Text(Rows(3, 40), 72, 700);
        const int nBand = page.Image(QEVRect(0, 400, 612, 300));
        const int nTall = page.Image(QEVRect(300, 792, 320, 0));
        OpenPage(page);
        ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
        EXPECT_EQ(GroupWith(nBand) != nullptr, !bText);
        EXPECT_EQ(GroupWith(nTall) != nullptr, !bText);
    }
}

// ---------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------

TEST_F(ParaAnalyzerTest, SmallGroupsInsideAnImageAreLabelsWhenThereAreFive)
{
    for (int nLabels : {4, 5}) {
        CParaPage page;
        const Ids body = page.Text(Rows(4, 40), 72, 300);
        page.Image(QEVRect(100, 650, 500, 400));
        std::vector<Ids> labels;
        for (int k = 0; k < nLabels; ++k)
            labels.push_back(page.Text({L"lab"}, 120 + 70 * k, 600));
        OpenPage(page);
        ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
        EXPECT_TRUE(Grouped(body));
        for (const Ids& label : labels)
            EXPECT_EQ(Grouped(label), nLabels < 5) << nLabels << " labels";
    }
}

TEST_F(ParaAnalyzerTest, LabelsBesideAnImageMustStandAlone)
{
    CParaPage page;
    page.Text(Rows(4, 40), 72, 300);
    page.Image(QEVRect(100, 650, 300, 400));
    std::vector<Ids> alone, crowded;
    for (int k = 0; k < 5; ++k)
        alone.push_back(page.Text({L"lab"}, 310, 640 - 40 * k));    // 10 right of the image
    // A long line close beside a small group: that group is not alone.
    const Ids neighbour = page.Text({Letters(20)}, 335, 450);
    crowded.push_back(page.Text({L"lab"}, 310, 440));
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    for (const Ids& label : alone)
        EXPECT_FALSE(Grouped(label));
    EXPECT_TRUE(Grouped(crowded[0]));
    EXPECT_TRUE(Grouped(neighbour));
}

// ---------------------------------------------------------------------------
// Lines, blocks and paragraph groups
// ---------------------------------------------------------------------------

TEST_F(ParaAnalyzerTest, BlocksApartAreGroupsInReadingOrder)
{
    CParaPage page;
    // Right column first in the source; each column two paragraphs 2.5
    // line heights apart.
    const Ids r1 = page.Text(Rows(3, 30), 330, 700);
    const Ids r2 = page.Text(Rows(3, 30), 330, 639);
    const Ids l1 = page.Text(Rows(3, 30), 72, 700);
    const Ids l2 = page.Text(Rows(3, 30), 72, 639);
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    std::vector<Ids> text;
    for (const Ids& ids : GroupIds()) {
        if (ids.size() > 1)
            text.push_back(ids);
    }
    EXPECT_EQ(text, (std::vector<Ids>{l1, l2, r1, r2}));
}

TEST_F(ParaAnalyzerTest, TheLineHeightIsTheMostFrequentTheSmallerOnATie)
{
    // Four lines of height 10 (the frame's two among them) and four of
    // height 12: the line height is 10, so blocks end at gaps of 15 or more,
    // and two lines 16 apart are two groups. With a fifth line of height 12
    // the line height is 12: one block, and the lines are one paragraph.
    for (int nTall : {4, 5}) {
        CParaPage page;
        page.AddFont(2, L"Arial");
        const Ids upper = page.Text({Letters(40)}, 72, 700);
        const Ids lower = page.Text({Letters(40)}, 72, 674);
        page.Text(Rows(static_cast<size_t>(nTall), 4), 72, 400, 12.0, 2);
        OpenPage(page);
        ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
        EXPECT_EQ(GroupWith(upper[0]) == GroupWith(lower[0]), nTall == 5) << nTall;
    }
}

TEST_F(ParaAnalyzerTest, TheParagraphRuleCutsBlocksIntoGroups)
{
    // Two lines of one block; the second's start, end, font and size vary.
    struct Case {
        const char* szWhat;
        double dSecondLeft;
        size_t nSecondLength;
        int nFont;
        double dSize;
        bool bOneGroup;
    } cases[] = {
        {"aligned", 72, 40, 1, 10.0, true},
        {"indented less than 1.5 sizes", 84, 38, 1, 10.0, true},
        {"indented 1.5 sizes or more, not ending with the group", 90, 30, 1, 10.0, false},
        {"indented but ending with the group", 108, 34, 1, 10.0, true},
        {"reaching more than 3 sizes past the group", 72, 46, 1, 10.0, false},
        {"another font", 72, 40, 2, 10.0, false},
        {"a size 0.5 larger", 72, 40, 1, 10.5, true},
    };
    for (const Case& c : cases) {
        CParaPage page;
        page.AddFont(2, L"Arial");
        page.Text(Rows(6, 40), 72, 400);       // the page's main font
        const Ids first = page.Text({Letters(40)}, 72, 700);
        const Ids second = page.Text({Letters(c.nSecondLength)}, c.dSecondLeft, 700 - 12, c.dSize, c.nFont);
        OpenPage(page);
        ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK) << c.szWhat;
        EXPECT_EQ(GroupWith(first[0]) == GroupWith(second[0]), c.bOneGroup) << c.szWhat;
    }

    // A short line ends its group: the line after it starts another.
    CParaPage page;
    const Ids lines = page.Text({Letters(40), Letters(20), Letters(40)}, 72, 700);
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(GroupWith(lines[0]), GroupWith(lines[40]));
    EXPECT_NE(GroupWith(lines[0]), GroupWith(lines[60]));
}

// ---------------------------------------------------------------------------
// Typing
// ---------------------------------------------------------------------------

TEST_F(ParaAnalyzerTest, GroupsAreTypedAndReconciledWithTheirNeighbours)
{
    CParaPage page;
    page.AddFont(2, L"Arial");
    page.Text(Rows(8, 40), 72, 300);
    // An indented opening without a closing mark, continued by a group that
    // ends with a full stop: 1 then 2.
    const Ids opens = page.Text({L"  " + Letters(38), Letters(40), Letters(40)}, 72, 700);
    const Ids closes = page.Text({Letters(40), Letters(19) + L"."}, 72, 650);
    // A one-line group in a size above 1.5 document sizes: a heading.
    const Ids heading = page.Text({Letters(12)}, 72, 600, 16.0, 2);
    // A small caption by its label.
    const Ids caption = page.Text({L"\u56FE1-1" + Letters(10)}, 72, 560, 9.0);
    // An indented opening that the group after it does not continue: 0.
    const Ids alone = page.Text({L"  " + Letters(38), Letters(40)}, 72, 520);
    const Ids after = page.Text({Letters(40), Letters(40)}, 72, 480);
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(GroupWith(opens[0])->nKind, PARAGROUP_OPENS);
    EXPECT_EQ(GroupWith(closes[0])->nKind, PARAGROUP_CONTINUES);
    EXPECT_NE(GroupWith(opens[0]), GroupWith(closes[0]));
    EXPECT_EQ(GroupWith(heading[0])->nKind, PARAGROUP_HEADING);
    EXPECT_EQ(GroupWith(caption[0])->nKind, PARAGROUP_CAPTION);
    EXPECT_EQ(GroupWith(alone[0])->nKind, PARAGROUP_WHOLE);
    EXPECT_EQ(GroupWith(after[0])->nKind, PARAGROUP_WHOLE);
}

TEST_F(ParaAnalyzerTest, HeadingsOfOneStyleMerge)
{
    CParaPage page;
    page.AddFont(2, L"Arial");
    page.Text(Rows(8, 40), 72, 300);
    // Non-Latin text: a heading's non-Latin style is what the merge compares.
    const Ids first = page.Text({L"\u7B2C\u4E00\u7AE0"}, 72, 700, 16.0, 2);
    const Ids second = page.Text({std::wstring(12, L'\u4E2D')}, 72, 660, 16.0, 2);    // too far below to join
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    const ParaGroupResult* pHeading = GroupWith(first[0]);
    ASSERT_NE(pHeading, nullptr);
    EXPECT_EQ(pHeading, GroupWith(second[0]));
    EXPECT_EQ(pHeading->nKind, PARAGROUP_HEADING);
    EXPECT_EQ(pHeading->ids, Concat({first, second}));
}

// ---------------------------------------------------------------------------
// Captions and images
// ---------------------------------------------------------------------------

TEST_F(ParaAnalyzerTest, CaptionsGoToTheNearestImagesAndOneIsLeft)
{
    CParaPage page;
    page.Text(Rows(6, 40), 72, 300);
    const int nTop = page.Image(QEVRect(100, 700, 300, 600));
    const int nBottom = page.Image(QEVRect(300, 500, 500, 400));
    // Each image's caption a little below it; the third far away. The first
    // caption's glyphs share one object id, which its group holds once.
    const Ids topCaption = page.Text({L"\u56FE1-1" + Letters(8)}, 100, 595, 9.0, 1, 900);
    const Ids bottomCaption = page.Text({L"\u56FE1-2" + Letters(8)}, 300, 395, 9.0);
    const Ids farCaption = page.Text({L"\u56FE1-3" + Letters(8)}, 420, 120, 9.0);
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);

    const ParaGroupResult* pTop = GroupWith(nTop);
    ASSERT_NE(pTop, nullptr);
    EXPECT_EQ(pTop->nKind, PARAGROUP_IMAGE);
    EXPECT_EQ(pTop->ids, (Ids{nTop, 900}));
    EXPECT_EQ(DescribeRect(pTop->box), DescribeRect(QEVRect(100, 700, 300, 600)));
    EXPECT_TRUE(pTop->pChineseFont && pTop->pChineseFont->dSize == 9.0);
    const ParaGroupResult* pBottom = GroupWith(nBottom);
    ASSERT_NE(pBottom, nullptr);
    EXPECT_EQ(pBottom->ids, Concat({{nBottom}, bottomCaption}));
    EXPECT_EQ(GroupWith(farCaption[0])->nKind, PARAGROUP_CAPTION);
    EXPECT_EQ(GroupWith(farCaption[0])->ids, farCaption);
}

TEST_F(ParaAnalyzerTest, AnImageBesideACaptionMustBeWider)
{
    // A small-font text below an image, too large for a caption by its area
    // and without a label: a caption only when the image is wider.
    for (double dExtra : {0.0, 1.0}) {
        CParaPage page;
        page.Text(Rows(6, 40), 72, 300);
        const Ids text = page.Text(Rows(3, 80), 72, 595, 9.0);
        const int nImage = page.Image(QEVRect(72, 700, page.LastBox().right + dExtra, 600));
        OpenPage(page);
        ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
        EXPECT_EQ(GroupWith(text[0]) == GroupWith(nImage), dExtra > 0) << dExtra;
    }
}

TEST_F(ParaAnalyzerTest, ImageBoxesAreRestoredAfterTheOrdering)
{
    CParaPage page;
    page.Text(Rows(6, 40), 72, 300);
    const QEVRect box(100.3, 700.7, 333.1, 611.9);
    const int nImage = page.Image(box);
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    const QEVRect& r = GroupWith(nImage)->box;
    EXPECT_NEAR(r.left, box.left, 1e-9);
    EXPECT_NEAR(r.top, box.top, 1e-9);
    EXPECT_NEAR(r.right, box.right, 1e-9);
    EXPECT_NEAR(r.bottom, box.bottom, 1e-9);
}

TEST_F(ParaAnalyzerTest, ImagePlacementCodes)
{
    // Placement against the type page {60, 740, 552, 50}, s = 30.
    struct Case {
        double dLeft, dRight;
        bool bTextRight;
        int nCode;
    } cases[] = {
        {226, 386, false, 1},   // 166 free either side
        {70, 300, false, 0},    // more room on the right
        {300, 540, false, 2},   // more room on the left
        {70, 300, true, 3},     // a paragraph 20 to its right
    };
    for (const Case& c : cases) {
        CParaPage page;
        page.Text(Rows(6, 40), 72, 300);
        const int nImage = page.Image(QEVRect(c.dLeft, 700, c.dRight, 600));
        if (c.bTextRight)
            page.Text(Rows(3, 30), c.dRight + 20, 690);
        OpenPage(page);
        ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
        EXPECT_EQ(GroupWith(nImage)->nPlacement, c.nCode) << c.dLeft;
    }
}

TEST(ImageCaptionMatcherTest, WeightsAreCentreDistancesInsideTheLists)
{
    ParaGroup image, caption;
    image.box = QEVRect(0, 10, 10, 0);
    caption.box = QEVRect(30, 50, 40, 40);
    const std::vector<ParaGroup*> images{&image}, captions{&caption};
    CImageCaptionMatcher matcher(&images, &captions);
    EXPECT_EQ(matcher.GetWeight(0, 0), 50);
    EXPECT_EQ(matcher.GetWeight(1, 0), 2147483647);
    EXPECT_EQ(matcher.GetWeight(0, 1), 2147483647);
    EXPECT_EQ(matcher.GetWeight(-1, 0), 2147483647);
}

// ---------------------------------------------------------------------------
// Footnotes
// ---------------------------------------------------------------------------

TEST_F(ParaAnalyzerTest, ASmallLastBlockAtTheBottomIsCutIntoFootnotes)
{
    CParaPage page;
    const Ids body = page.Text(Rows(6, 40), 72, 700);
    // 8-unit glyphs, rows 9.6 apart, the last ending at 54.8: within 30 of
    // the type page's bottom.
    const Ids notes = page.Text({L"x" + Letters(30), L"\u2460" + Letters(30), Letters(20), L"\u2461" + Letters(10)},
                                72, 93.2, 8.0);
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    const Ids first(notes.begin() + 31, notes.begin() + 82);
    const Ids second(notes.begin() + 82, notes.end());
    EXPECT_EQ(FootnoteIds(), (std::vector<Ids>{first, second}));
    EXPECT_TRUE(Grouped(body));
    // The block left the groups, the row before the first marker too.
    for (int nId : notes)
        EXPECT_EQ(GroupWith(nId), nullptr);
}

TEST_F(ParaAnalyzerTest, NoFootnotesFromFigureLabelsNearImagesOrBlocksWithoutMarkers)
{
    struct Case {
        const char* szWhat;
        std::wstring first;
        bool bImage;
        std::wstring marker;
    } cases[] = {
        {"starts with the figure character", L"\u56FE" + Letters(20), false, L"\u2460"},
        {"near an image", L"\u2460" + Letters(20), true, L"\u2461"},
        {"without markers", Letters(20), false, L"a"},
    };
    for (const Case& c : cases) {
        CParaPage page;
        page.Text(Rows(6, 40), 72, 700);
        if (c.bImage)
            page.Image(QEVRect(300, 150, 500, 85));   // 10 above the block's top
        const Ids notes = page.Text({c.first, c.marker + Letters(20)}, 72, 74, 8.0);
        OpenPage(page);
        ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK) << c.szWhat;
        EXPECT_TRUE(FootnoteIds().empty()) << c.szWhat;
        EXPECT_TRUE(Grouped(notes)) << c.szWhat;
    }
}

// ---------------------------------------------------------------------------
// The page pass
// ---------------------------------------------------------------------------

TEST_F(ParaAnalyzerTest, APageIsAnalysedOnce)
{
    CParaPage page;
    page.Text(Rows(6, 40), 72, 700);
    page.Image(QEVRect(100, 400, 300, 300));
    OpenPage(page);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    const std::vector<const ParaGroupResult*> before = Groups();
    const std::vector<Ids> ids = GroupIds();
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(Groups(), before);
    EXPECT_EQ(GroupIds(), ids);

    m_analyzer->Clear();
    EXPECT_TRUE(Groups().empty());
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(GroupIds(), ids);
}

TEST_F(ParaAnalyzerTest, AnEmptyPageGivesOneAndStoresNothing)
{
    FakePage empty;
    OpenPages({empty});
    EXPECT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_E_FAIL);
    std::vector<const ParaGroupResult*> groups;
    std::vector<const FootnoteRecord*> records;
    EXPECT_FALSE(m_analyzer->GetGroupIds(1, &groups));
    EXPECT_FALSE(m_analyzer->GetGroupIds2(1, &records));
    EXPECT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_E_FAIL);   // nothing kept: analysed again
    EXPECT_NE(m_analyzer->AnalyzePage(2, nullptr), QEV_OK);       // no such page
}

TEST_F(ParaAnalyzerTest, ProgressSeesOneSubStepThenEight)
{
    CParaPage page;
    page.Text(Rows(6, 40), 72, 700);
    OpenPage(page);
    std::vector<std::string> log;
    CRecordingProgress progress(&log, 100);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, &progress), QEV_OK);
    EXPECT_EQ(JoinLog(log), "SubSteps(1) Start Step SubSteps(8) Start Step Step Step Step Step Step Step Step");
}

TEST_F(ParaAnalyzerTest, WithoutADocumentMainFontOnlyImagesAreGrouped)
{
    // The main font is counted on the pages around the centre; page 1 lies
    // outside them, so no sampled page has characters.
    std::vector<FakePage> pages(25);
    CParaPage withImage;
    withImage.Text(Rows(6, 40), 72, 700);
    const int nImage = withImage.Image(QEVRect(100, 400, 300, 300));
    CParaPage textOnly;
    textOnly.Text(Rows(6, 40), 72, 700);
    pages[0] = withImage.Page();
    pages[24] = textOnly.Page();
    OpenPages(pages);
    ASSERT_EQ(m_analyzer->AnalyzePage(1, nullptr), QEV_OK);
    ASSERT_EQ(m_mainFont->GetMainFont(), nullptr);
    EXPECT_EQ(GroupIds(), (std::vector<Ids>{{nImage}}));
    EXPECT_EQ(m_analyzer->AnalyzePage(25, nullptr), QEV_E_FAIL);
}

TEST_F(ParaAnalyzerTest, OutOfMemoryLeavesTheResultsAsTheyWere)
{
    CParaPage page;
    page.Text(Rows(3, 12), 72, 700);
    page.Text({L"\u56FE1-1"}, 100, 495, 9.0);
    page.Image(QEVRect(100, 600, 300, 500));
    page.Text({L"\u2460" + Letters(3), L"\u2461" + Letters(3)}, 72, 74, 8.0);
    OpenPages({page.Page(), page.Page()});
    ASSERT_EQ(m_analyzer->AnalyzePage(2, nullptr), QEV_OK);
    const std::vector<Ids> groups = GroupIds(2);
    const std::vector<Ids> footnotes = FootnoteIds(2);
    ASSERT_FALSE(footnotes.empty());
    m_analyzer->Clear();

    // Every allocation fails in turn, until the call runs without a refusal.
    for (long n = 0;; ++n) {
        int nCode;
        bool bRefused;
        {
            CAllocFailureGuard guard(n);
            nCode = m_analyzer->AnalyzePage(2, nullptr);
            bRefused = AllocationWasRefused();
        }
        if (!bRefused) {
            EXPECT_EQ(nCode, QEV_OK);
            EXPECT_EQ(GroupIds(2), groups);
            EXPECT_EQ(FootnoteIds(2), footnotes);
            EXPECT_GT(n, 100);
            break;
        }
        ASSERT_EQ(nCode, QEV_E_OUTOFMEMORY) << "failing after " << n << " allocations";
        ASSERT_TRUE(GroupIds(2).empty()) << n;
        ASSERT_TRUE(FootnoteIds(2).empty()) << n;
    }
}

}  // namespace
