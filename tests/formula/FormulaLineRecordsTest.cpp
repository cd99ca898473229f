/*
 * Checks how the formula detector gathers text lines into line records, measures the gaps between
 * records and marks those that may hold a formula. The plain tests build lines and records in
 * memory with CFormulaRecordBuilder and call one detector step on them, while the page tests lay
 * out a fixture page, open it and run BuildLineRecords. A record grows as lines join it, gaps are
 * taken between neighbouring records from the top down, and MarkLineRules then sets the state from
 * text and styles. Boxes have y upwards, so a top is greater than its bottom.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "formula/FormulaDetector.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FormulaRecordBuilder.h"
#include "support/PageFixture.h"

namespace {

const wchar_t kSum = 0x2211;
// The product sign is in none of the default parameter sets, as FormulaParamsTest.cpp checks, yet
// the joining cases expect it to take limits just as the sum does.
const wchar_t kProduct = 0x220F;

// Only the pointer to the style is stored, so a style passed in must outlive the glyph.
TestGlyph Glyph(wchar_t code, double l, double t, double r, double b, const FontStyle* pStyle = nullptr)
{
    TestGlyph g;
    g.code = code;
    g.box = QEVRect(l, t, r, b);
    g.style = pStyle;
    return g;
}

// A line holding a sign 30 high (y 100 to 130) between two letters 10 high.
std::vector<TestGlyph> SignLine(wchar_t sign)
{
    // The sign alone reaches y 100 and y 130, so it sets the height of the whole line, and the
    // letters at 105 to 115 bring the line no closer to its neighbours.
    return {Glyph(L's', 30, 115, 40, 105), Glyph(sign, 50, 130, 70, 100), Glyph(L'a', 80, 115, 90, 105)};
}

// A limits line of the given height whose top lies dDepth below the sign,
// inside the sign's box grown by 0.4 x 30 = 12 below, to y 88. (A sign line
// closer to the line than 0.25 of its own height joins by that alone.)
std::vector<TestGlyph> LimitsBelow(double dHeight, double dLeft = 52, double dDepth = 5)
{
    // The bottom follows from the wanted top: with a height of 17.7 and the default depth of 5 the
    // row stands at 100 - 5 - 17.7 = 77.3 and its top at 95.
    return GlyphRow(L"k=1", dLeft, 100 - dDepth - dHeight, 5, dHeight);
}

}  // namespace

TEST(FormulaLineRecordsTest, JoiningARecord)
{
    // In the gap cases the lines are 10 high: a top at 98 leaves 2 below the record's bottom of
    // 100 and joins, a top at 97 leaves 3 and does not. For limits the bound is 0.6 x 30 = 18, so
    // a height of 17.7 passes and 18.3 fails. The default depth of 5 exceeds a quarter of either
    // height (4.425 and 4.575), which leaves the decision to the limits rule.
    const struct {
        const char* name;
        std::vector<std::vector<TestGlyph> > record;
        // When the sign line is the one that joins, nearness is measured by its own height, 0.25 x
        // 30 = 7.5. A depth of 10 therefore leaves the decision to the limits rule, while a depth
        // of 7 joins even limits that are too tall.
        std::vector<TestGlyph> line;
        bool joins;
    } kCases[] = {
        {"overlapping lines", {GlyphRow(L"ab", 0, 100, 5, 10)}, GlyphRow(L"cd", 200, 105, 5, 10), true},
        {"a gap of 0.2 h", {GlyphRow(L"ab", 0, 100, 5, 10)}, GlyphRow(L"cd", 0, 88, 5, 10), true},
        {"a gap of 0.3 h", {GlyphRow(L"ab", 0, 100, 5, 10)}, GlyphRow(L"cd", 0, 87, 5, 10), false},
        // The record holds the sign, the line is its limits, and the other
        // way round.
        {"limits 0.59 of the sum", {SignLine(kSum)}, LimitsBelow(0.59 * 30), true},
        {"limits 0.61 of the sum", {SignLine(kSum)}, LimitsBelow(0.61 * 30), false},
        {"the sum under its limits", {LimitsBelow(0.59 * 30, 52, 10)}, SignLine(kSum), true},
        {"the sum under tall limits", {LimitsBelow(0.61 * 30, 52, 10)}, SignLine(kSum), false},
        {"the sum near tall limits", {LimitsBelow(0.61 * 30, 52, 7)}, SignLine(kSum), true},
        {"limits 0.59 of the product", {SignLine(kProduct)}, LimitsBelow(0.59 * 30), true},
        {"the product under its limits", {LimitsBelow(0.59 * 30, 52, 10)}, SignLine(kProduct), true},
        {"limits 0.59 of a plain letter", {SignLine(L'S')}, LimitsBelow(0.59 * 30), false},
        {"limits below the grown box", {SignLine(kSum)}, GlyphRow(L"k", 52, 87 - 10, 5, 10), false},
        {"limits beside the grown box", {SignLine(kSum)}, LimitsBelow(10, 200), false},
    };
    for (const auto& c : kCases) {
        CFormulaRecordBuilder b;
        const FormulaLineRecord record = b.Record(c.record);
        EXPECT_EQ(CQEVFormulaDetector::JoinsLineRecord(b.Line(c.line), record), c.joins) << c.name;
    }
}

TEST(FormulaLineRecordsTest, GroupingPassesAgainForLinesThatJoinLater)
{
    CFormulaRecordBuilder b;
    std::vector<FormulaTextLine> lines;
    lines.push_back(b.Line(GlyphRow(L"a", 0, 100, 5, 10)));   // y 100..110
    lines.push_back(b.Line(GlyphRow(L"b", 0, 80, 5, 10)));    // 10 below a: joins through c only
    lines.push_back(b.Line(GlyphRow(L"c", 0, 92, 5, 10)));    // overlaps a, 2 above b
    lines.push_back(b.Line(GlyphRow(L"d", 0, 40, 5, 10)));
    std::vector<FormulaLineRecord> records;
    // The first pass finds b 10 below a and leaves it out. Then c joins by its overlap at y 100 to
    // 102 and takes the record's bottom down to 92, only 2 above the top of b, so a further pass
    // can bring b in. A single pass would end with three records instead of two.
    CQEVFormulaDetector::GroupTextLines(&lines, &records);
    ASSERT_EQ(records.size(), 2u);
    // The text follows the order of joining, not that of the input, so c stands before b.
    EXPECT_EQ(records[0].strText, L"acb");
    EXPECT_EQ(records[0].textLines.size(), 3u);
    EXPECT_EQ(records[0].chars.size(), 3u);
    EXPECT_EQ(records[0].box.bottom, 80);
    EXPECT_EQ(records[0].box.top, 110);
    EXPECT_EQ(records[1].strText, L"d");
    EXPECT_EQ(records[0].nState, FORMULALINE_CANDIDATE);
    EXPECT_EQ(records[0].pFeatures, nullptr);
}

TEST(FormulaLineRecordsTest, TopsSortDownwardsAndTiesKeepTheirOrder)
{
    CFormulaRecordBuilder b;
    std::vector<FormulaLineRecord> records;
    records.push_back(b.Record({GlyphRow(L"low", 0, 40, 5, 10)}));
    records.push_back(b.Record({GlyphRow(L"first", 0, 70, 5, 10)}));
    records.push_back(b.Record({GlyphRow(L"second", 0, 75, 5, 5)}));
    // The tops 70 + 10 and 75 + 5 are both 80. The stable sort keeps their order only if the
    // comparison is false both ways for equal tops, whatever the bottoms are.
    std::stable_sort(records.begin(), records.end(), CQEVFormulaDetector::CompareLineTop);
    EXPECT_EQ(records[0].strText, L"first");
    EXPECT_EQ(records[1].strText, L"second");
    EXPECT_EQ(records[2].strText, L"low");
}

TEST(FormulaLineRecordsTest, GapsAndTheModalGap)
{
    const struct {
        const char* name;
        std::vector<double> gaps;   // between consecutive records, top down
        // Gaps are counted by their whole part: 12, 8.5, 12.2 and 8 make two twelves and two
        // eights, and the tie goes to 8. A gap of 1e300 fits no 32-bit int, and converting it
        // unchecked would be undefined, so the largest int is expected.
        double modal;
    } kCases[] = {
        {"12.9 and 12.1 are both 12", {12.9, 12.1}, 12},
        {"ties go to the smaller gap", {12, 8.5, 12.2, 8}, 8},
        {"the most frequent", {3, 20, 20.5, 3.2, 20.9}, 20},
        {"one record", {}, 0},
        {"a huge gap saturates", {1e300}, 2147483647.0},
    };
    FontStyle mainFont{nullptr, 10.0, 10.0, 1};
    CQEVFormulaDetector detector;
    detector.SetPage(nullptr, QEVRect(0, 1000, 500, 0), &mainFont);
    for (const auto& c : kCases) {
        CFormulaRecordBuilder b;
        std::vector<FormulaLineRecord> records;
        // Lines 10 high, the lowest at y 0, the others above it.
        double dBottom = 0;
        // The sum gives the bottom of the highest record: gaps of 12.9 and 12.1 start at 45, and
        // the next records stand at 22.1 and 0.
        for (double g : c.gaps)
            dBottom += g + 10;
        records.push_back(b.Record({GlyphRow(L"x", 0, dBottom, 5, 10)}));
        for (double g : c.gaps) {
            dBottom = dBottom - g - 10;
            records.push_back(b.Record({GlyphRow(L"x", 0, dBottom, 5, 10)}));
        }
        // No expected value is negative, so a call that leaves the result unwritten fails the
        // comparison.
        double dModal = -1;
        detector.ComputeLineGaps(&records, &dModal);
        EXPECT_EQ(dModal, c.modal) << c.name;
        // The outer sides of the first and last record have no neighbour and take the modal gap
        // instead.
        EXPECT_EQ(records.front().dGapToPrev, c.modal) << c.name;
        EXPECT_EQ(records.back().dGapToNext, c.modal) << c.name;
        for (size_t i = 0; i + 1 < records.size(); ++i) {
            // The positions are rounded sums, so the tolerance grows with the gap, but the two
            // records on either side of one gap must hold exactly the same value.
            EXPECT_NEAR(records[i].dGapToNext, c.gaps[i], 1e-9 * c.gaps[i]) << c.name << " " << i;
            EXPECT_EQ(records[i + 1].dGapToPrev, records[i].dGapToNext) << c.name << " " << i;
        }
    }
}

TEST(FormulaLineRecordsTest, LineRules)
{
    FontStyle roman{nullptr, 10.0, 10.0, 1};
    FontStyle italic{nullptr, 10.0, 10.0, 2};
    auto text = [&](const std::wstring& s) { return GlyphRow(s, 0, 100, 5, 10, &roman); };
    std::vector<TestGlyph> sinx = text(L"sinx");
    // Only the x changes style, which ends the name although a letter follows. In "since" the next
    // letter shares the style of "sin", so the name does not count there, and in "the max" nothing
    // follows the name at all.
    sinx[3].style = &italic;
    const struct {
        const char* name;
        std::vector<TestGlyph> glyphs;
        int32_t state;
    } kCases[] = {
        {"a digit", text(L"page 7"), FORMULALINE_CANDIDATE},
        {"alpha", text(L"angle \u03B1"), FORMULALINE_CANDIDATE},
        {"an operator", text(L"a\u2212b"), FORMULALINE_CANDIDATE},
        {"a bracket", text(L"see [a]"), FORMULALINE_CANDIDATE},
        {"sin before x in another style", sinx, FORMULALINE_CANDIDATE},
        {"sin in since", text(L"since then"), FORMULALINE_PLAIN},
        {"a name at the very end", text(L"the max"), FORMULALINE_PLAIN},
        {"a name before a blank", text(L"max of"), FORMULALINE_CANDIDATE},
        {"a name before a bracket", text(L"max("), FORMULALINE_CANDIDATE},
        {"a later name counts after an earlier fails", text(L"since ln "), FORMULALINE_CANDIDATE},
        {"plain words", text(L"Plain words only."), FORMULALINE_PLAIN},
        {"a hyphen is no operator", text(L"well-known"), FORMULALINE_PLAIN},
    };
    for (const auto& c : kCases) {
        CFormulaRecordBuilder b;
        std::vector<FormulaLineRecord> records;
        records.push_back(b.Record({c.glyphs}));
        CQEVFormulaDetector::MarkLineRules(&records);
        EXPECT_EQ(records[0].nState, c.state) << c.name;
    }
}

namespace {

class FormulaLineRecordsPageTest : public CFixtureTest {
protected:
    // The records of page 1, built by a detector bound to the page.
    int Build(const QEVRect& typePageBox, std::vector<FormulaLineRecord>* pRecords)
    {
        CQEVProxyPage* pPage = nullptr;
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns int.
        EXPECT_EQ(m_pStore->GetPage(1, &pPage), QEV_OK);
        // The type page box comes from the caller rather than from the fixture, so one page can be
        // built again with a smaller box.
        m_detector.SetPage(pPage, typePageBox, nullptr);
        return m_detector.BuildLineRecords(pRecords);
    }

    // Kept in the fixture so that a test can read the page metrics after Build has returned.
    CQEVFormulaDetector m_detector;
};

// The bottom of each box serves as the baseline, and the style is not carried over to the page
// glyphs.
std::vector<FakeGlyph> Glyphs(const std::vector<TestGlyph>& glyphs)
{
    std::vector<FakeGlyph> out;
    for (const TestGlyph& t : glyphs) {
        FakeGlyph g;
        g.code = t.code;
        g.box = t.box;
        g.baseLine = t.box.bottom;
        out.push_back(g);
    }
    return out;
}

}  // namespace

TEST_F(FormulaLineRecordsPageTest, TwoColumnsAndASumWithItsLimits)
{
    // Two columns; in the left one a sum whose limits stand on lines of
    // their own above and below it:
    //
    //     Some text here        More text there      y 700
    //          n                                      y 660..668
    //     x = SUM a                                   sum y 630..655
    //         k=1                                     y 617..625
    //     Value 2               and the rest          y 590
    const QEVRect typePage(100, 720, 500, 100);
    CPageFixture page;
    page.SetTypePageBox(typePage);
    page.Line(Glyphs(GlyphRow(L"Some text here", 100, 690, 6, 10)));
    page.Line(Glyphs(GlyphRow(L"More text there", 320, 690, 6, 10)));
    page.Line(Glyphs(GlyphRow(L"n", 127, 660, 6, 8)));
    page.Line(Glyphs({Glyph(L'x', 100, 647, 106, 637), Glyph(L'=', 108, 647, 114, 637),
                      Glyph(kSum, 120, 655, 140, 630), Glyph(L'a', 142, 647, 148, 637)}));
    // This row lies 630 - 625 = 5 below the sum, more than a quarter of its own height of 8, so it
    // joins as limits: 8 is under 0.6 x 25 = 15, and 5 is within 0.4 x 25 = 10. The n joins more
    // simply, since its distance of 5 is under 0.25 x 25 = 6.25.
    page.Line(Glyphs(GlyphRow(L"k=1", 121, 617, 6, 8)));
    page.Line(Glyphs(GlyphRow(L"Value 2", 100, 580, 6, 10)));
    page.Line(Glyphs(GlyphRow(L"and the rest", 320, 580, 6, 10)));
    OpenFixture({page});

    std::vector<FormulaLineRecord> records;
    ASSERT_EQ(Build(typePage, &records), QEV_OK);
    ASSERT_EQ(records.size(), 3u);
    // Lines at one height share a record however far apart their columns are, and their texts meet
    // without a separator.
    EXPECT_EQ(records[0].strText, L"Some text hereMore text there");
    EXPECT_EQ(records[1].strText, L"nx=\u2211ak=1");
    EXPECT_EQ(records[1].textLines.size(), 3u);
    EXPECT_EQ(records[1].chars.size(), 8u);
    EXPECT_EQ(records[2].strText, L"Value 2and the rest");
    EXPECT_EQ(records[0].box.left, 100);
    EXPECT_EQ(records[0].box.right, 410);

    // Gaps: 690 - 668 = 22 and 617 - 590 = 27; on equal counts 22 wins.
    EXPECT_EQ(m_detector.GetPageMetrics().dModalLineGap, 22);
    // The first record has no predecessor, so this is the modal gap, which here happens to equal
    // the real gap below it.
    EXPECT_EQ(records[0].dGapToPrev, 22);
    EXPECT_EQ(records[0].dGapToNext, 22);
    EXPECT_EQ(records[1].dGapToNext, 27);
    EXPECT_EQ(records[2].dGapToNext, 22);

    CQEVFormulaDetector::MarkLineRules(&records);
    EXPECT_EQ(records[0].nState, FORMULALINE_PLAIN);
    EXPECT_EQ(records[1].nState, FORMULALINE_CANDIDATE);
    // The digit in "Value 2" is enough to make the whole record a candidate, right column
    // included.
    EXPECT_EQ(records[2].nState, FORMULALINE_CANDIDATE);
}

TEST_F(FormulaLineRecordsPageTest, OnlyTheBodysOwnLinesInsideTheTypePage)
{
    const QEVRect typePage(100, 720, 500, 100);
    CPageFixture page;
    page.SetTypePageBox(typePage);
    page.Line(Glyphs(GlyphRow(L"header", 100, 730, 6, 10)), FixturePlace::Deco);
    // The left edge may pass the type page by a tiny tolerance: 0.9e-5 is accepted and 2e-5 on the
    // next line is not.
    page.Line(Glyphs(GlyphRow(L"just inside", 100 - 0.9e-5, 690, 6, 10)));
    page.Line(Glyphs(GlyphRow(L"just outside", 100 - 2e-5, 650, 6, 10)));
    const int nNested = page.Line(Glyphs(GlyphRow(L"in a paragraph", 100, 610, 6, 10)));
    // Grouping puts the line inside a paragraph, so it is no longer one of the body's own lines
    // and gives no record, although its box fits.
    page.Group(CONTENT_PARA, {nNested});
    page.Line(Glyphs(GlyphRow(L"last", 100, 570, 6, 10)));
    OpenFixture({page});

    std::vector<FormulaLineRecord> records;
    ASSERT_EQ(Build(typePage, &records), QEV_OK);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].strText, L"just inside");
    EXPECT_EQ(records[1].strText, L"last");
    // One record only: the modal gap is 0 on both sides.
    std::vector<FormulaLineRecord> none;
    // Only "last", at y 570 to 580, fits between 560 and 600.
    ASSERT_EQ(Build(QEVRect(100, 600, 500, 560), &none), QEV_OK);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].dGapToPrev, 0);
    EXPECT_EQ(none[0].dGapToNext, 0);
    // The vector still holds the record of the build before, so an empty result also shows that
    // building clears old records.
    EXPECT_EQ(Build(QEVRect(100, 300, 500, 200), &none), QEV_OK);
    EXPECT_TRUE(none.empty());
}

TEST_F(FormulaLineRecordsPageTest, APageWithoutABodyHasNoRecords)
{
    CPageFixture page;
    // The line lies well inside the box passed to Build, so it is its place outside a body that
    // keeps it out.
    page.TextLine(L"x = 1", 100, 700, FixturePlace::Root);
    OpenFixture({page});
    std::vector<FormulaLineRecord> records;
    EXPECT_EQ(Build(QEVRect(0, 792, 612, 0), &records), QEV_OK);
    EXPECT_TRUE(records.empty());
}

TEST(FormulaLineRecordsTest, WordsCopyTheirFeaturesAndAppendTheirChars)
{
    CFormulaRecordBuilder b;
    FormulaWordRecord word = b.Word(GlyphRow(L"ab", 10, 0, 5, 10));
    EXPECT_EQ(word.strText, L"ab");
    EXPECT_EQ(word.box.left, 10);
    EXPECT_EQ(word.box.right, 20);
    word.pFeatures.reset(new CQEVWordFeatures);
    word.pFeatures->GetVector() = {1.0, 2.0};
    word.nMark = FORMULAWORD_CANDIDATE;

    FormulaWordRecord copy(word);
    ASSERT_NE(copy.pFeatures, nullptr);
    // The copy must own features of its own: equal values behind a different pointer.
    EXPECT_NE(copy.pFeatures.get(), word.pFeatures.get());
    EXPECT_EQ(copy.pFeatures->GetVector(), word.pFeatures->GetVector());
    EXPECT_EQ(copy.nMark, FORMULAWORD_CANDIDATE);
    FormulaWordRecord assigned;
    assigned = word;
    EXPECT_EQ(assigned.pFeatures->GetVector(), (std::vector<double>{1.0, 2.0}));
    FormulaWordRecord& self = assigned;
    // An assignment that dropped its old features before copying would lose them here.
    assigned = self;
    EXPECT_EQ(assigned.strText, L"ab");
    EXPECT_EQ(assigned.pFeatures->GetVector().size(), 2u);

    // A word appended to itself doubles, whatever its chars' storage does.
    for (int k = 0; k < 4; ++k)
        word.AppendWord(word);
    // Four doublings take the 2 chars to 4, 8, 16 and 32.
    EXPECT_EQ(word.chars.size(), 32u);
    EXPECT_EQ(word.strText, L"abababababababababababababababab");
}
