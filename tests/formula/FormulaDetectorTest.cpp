#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "formula/FormulaDetector.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/AllocFailure.h"
#include "support/FormulaModels.h"
#include "support/PageFixture.h"

namespace {

const QEVRect kTypePage(72, 720, 540, 72);

// The glyphs of a text, 6 wide and 10 high, touching, from dLeft on a
// bottom line at dBottom, in one size.
std::vector<FakeGlyph> Row(const std::wstring& text, double dLeft, double dBottom, double dSize = 10.0,
                           double dWidth = 6.0, double dHeight = 10.0)
{
    std::vector<FakeGlyph> glyphs;
    for (size_t i = 0; i < text.size(); ++i) {
        FakeGlyph g;
        g.code = text[i];
        const double x = dLeft + dWidth * static_cast<double>(i);
        g.box = QEVRect(x, dBottom + dHeight, x + dWidth, dBottom);
        g.size = g.size2 = dSize;
        g.baseLine = dBottom;
        glyphs.push_back(g);
    }
    return glyphs;
}

// The shape of a subtree: composites as name[children], chars as their
// codes.
std::wstring Shape(const CQEVPageModel* pModel, int nHandle)
{
    const IQEVPageContent* pContent = pModel->GetContent(nHandle);
    if (pContent->GetType() == CONTENT_CHAR)
        return pContent->GetText();
    std::wstring name;
    switch (pContent->GetType()) {
    case CONTENT_BODY: name = L"body"; break;
    case CONTENT_TEXTLINE: name = L"line"; break;
    case CONTENT_FORMULA: name = L"formula"; break;
    case CONTENT_FORMULAEM: name = L"em"; break;
    case CONTENT_PARA: name = L"para"; break;
    case CONTENT_IMAGE: return L"image";
    default: name = L"?"; break;
    }
    std::wstring out = name + L"[";
    for (int h = pModel->GetFirstChild(nHandle); h; h = pModel->GetNextSibling(h))
        out += Shape(pModel, h);
    return out + L"]";
}

class FormulaDetectorTest : public CFixtureTest {
protected:
    void SetUp() override
    {
        m_detector.SetAnalyzers(&m_mainFont, &m_typePage, &m_deco);
        m_deco.SetTypePageAnalyzer(&m_typePage);
        m_typePage.SetMainFontAnalyzer(&m_mainFont);
    }
    // A one-page document of the fixture, its type page kTypePage.
    void OpenPage(CPageFixture page)
    {
        page.SetTypePageBox(kTypePage);
        OpenFixture({page});
        m_mainFont.SetPageCount(1);
        m_typePage.SetPageCount(1);
    }
    void UseModels(const CFormulaModelFolder& models) { m_detector.SetModelFolder(models.Path()); }
    std::wstring Body() { return Shape(Model(1), m_handles[0].nBody); }
    int Boxes(int nKind, QEVRect* pFirst = nullptr)
    {
        int nCount = 0;
        QEVRect* pBoxes = nullptr;
        EXPECT_EQ(Model(1)->GetObjectBoxes(nKind, &nCount, &pBoxes), QEV_OK);
        if (pFirst && nCount > 0)
            *pFirst = pBoxes[0];
        delete[] pBoxes;
        return nCount;
    }

    CQEVMainFontAnalyzer m_mainFont;
    CQEVTypePageAnalyzer m_typePage;
    CQEVDecoAnalyzer m_deco;
    CQEVFormulaDetector m_detector;
};

}  // namespace

TEST_F(FormulaDetectorTest, ACandidateTheLineModelTakesBecomesAFormulaInItsPlace)
{
    CPageFixture page;
    page.Line(Row(L"Plain", 72, 700));
    page.Line(Row(L"x=a+b", 72, 680));
    page.Line(Row(L"More", 72, 660));
    OpenPage(page);
    const CFormulaModelFolder models(true, true);
    UseModels(models);

    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    EXPECT_EQ(Body(), L"body[line[Plain]formula[line[x=a+b]]line[More]]");
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_FORMULA);
    QEVRect box;
    ASSERT_EQ(Boxes(6, &box), 1);
    EXPECT_EQ(DescribeRect(box), DescribeRect(QEVRect(72, 690, 102, 680)));
    EXPECT_EQ(Boxes(7), 0);
    // The sample lists are the samples operation's.
    EXPECT_TRUE(m_detector.GetLineBoxes().empty());

    // Done once: a second call changes nothing, even with other models.
    const int nHandles = Model(1)->GetTree()->GetNextHandle();
    const CFormulaModelFolder none(false, false);
    UseModels(none);
    EXPECT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    EXPECT_EQ(Body(), L"body[line[Plain]formula[line[x=a+b]]line[More]]");
    EXPECT_EQ(Model(1)->GetTree()->GetNextHandle(), nHandles);
}

TEST_F(FormulaDetectorTest, AFormulaInsideCJKTextBecomesAnEmbeddedFormulaInPlace)
{
    CPageFixture page;
    const int nLine = page.Line(Row(L"\u8BBEx=1\u4E3A\u6B63\u6570", 72, 700));
    OpenPage(page);
    const CFormulaModelFolder models(false, false);
    UseModels(models);

    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    EXPECT_EQ(Body(), L"body[line[\u8BBEem[x=1]\u4E3A\u6B63\u6570]]");
    const CQEVPageModel* pModel = Model(1);
    const int nRebuilt = pModel->GetFirstChild(m_handles[0].nBody);
    EXPECT_NE(nRebuilt, m_handles[0].Element(nLine));
    EXPECT_EQ(std::wstring(pModel->GetContent(nRebuilt)->GetText()), L"\u8BBEx=1\u4E3A\u6B63\u6570");
    EXPECT_EQ(DescribeRect(*pModel->GetContent(nRebuilt)->GetBox()), DescribeRect(QEVRect(72, 710, 114, 700)));
    QEVRect box;
    ASSERT_EQ(Boxes(7, &box), 1);
    EXPECT_EQ(DescribeRect(box), DescribeRect(QEVRect(78, 710, 96, 700)));
    EXPECT_EQ(Boxes(6), 0);
    // The region query's strips: no regions, the type page.
    ASSERT_EQ(m_detector.GetRegionBoxes().size(), 1u);
    EXPECT_EQ(DescribeRect(m_detector.GetRegionBoxes()[0]), DescribeRect(kTypePage));
}

TEST_F(FormulaDetectorTest, AFlatLineStartingWithCJKIsNoIsolatedFormula)
{
    CPageFixture page;
    page.Line(Row(L"\u8BBEx=1\u4E3A\u6B63\u6570", 72, 700));
    page.Line(Row(L"x=a+b", 72, 680));
    OpenPage(page);
    const CFormulaModelFolder models(true, false);
    UseModels(models);

    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    // The CJK line is back among the candidates and gets its embedded
    // formula by the word rule; the other line is the model's.
    EXPECT_EQ(Body(), L"body[line[\u8BBEem[x=1]\u4E3A\u6B63\u6570]formula[line[x=a+b]]]");
}

TEST(FormulaDetectorCJKTest, CJKProse)
{
    const struct {
        std::wstring text;
        double spread;
        bool prose;
    } kCases[] = {
        {L"\u8BBEx=1", 0.0, true},                 // starts with CJK
        {L"x=1\u4E3A\u6B63\u6570\u3002", 0.0, true},   // ends with CJK and a stop
        {L"x=1\u4E3A\u6B63\u6570;", 0.0, true},
        {L"x=1\u4E3A\u6B63\u6570;;", 0.0, false},  // two stops
        {L"x\u4E3Ay", 0.0, false},                 // CJK inside only
        {L"\u8BBEx=1", 0.5, false},                // spread out: a formula after all
        {L"x=1\u2026", 0.2, true},                 // general punctuation counts as CJK
        {L"x=1", 0.0, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CQEVFormulaDetector::IsCJKProse(c.text, c.spread), c.prose) << testing::PrintToString(c.text);
}

TEST_F(FormulaDetectorTest, OnlyTheColumnLineHoldingTheFormulaIsRebuilt)
{
    // The two columns' lines at one height make one record.
    CPageFixture page;
    page.Line(Row(L"\u8BBEx=1\u4E3A\u6B63\u6570", 72, 700));
    const int nRight = page.Line(Row(L"\u53F3\u8FB9\u7684\u6587\u5B57", 320, 700));
    page.Line(Row(L"\u4EE4y=2\u4E3A\u6574", 72, 680));
    page.Line(Row(L"\u4EE4z=3\u4E3A\u6574", 320, 680));
    OpenPage(page);
    const CFormulaModelFolder models(false, false);
    UseModels(models);
    const int nRightHandle = m_handles[0].Element(nRight);

    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    // In the second row both lines hold a formula, far apart: two lines.
    EXPECT_EQ(Body(), L"body[line[\u8BBEem[x=1]\u4E3A\u6B63\u6570]line[\u53F3\u8FB9\u7684\u6587\u5B57]"
                      L"line[\u4EE4em[y=2]\u4E3A\u6574]line[\u4EE4em[z=3]\u4E3A\u6574]]");
    const CQEVPageModel* pModel = Model(1);
    EXPECT_EQ(pModel->GetNextSibling(pModel->GetFirstChild(m_handles[0].nBody)), nRightHandle);
    EXPECT_EQ(pModel->GetParent(nRightHandle), m_handles[0].nBody);
}

TEST_F(FormulaDetectorTest, ColumnsSetAtDifferentHeightsKeepTheirLines)
{
    // Each right line overlaps the left lines above and below it, so the
    // five lines chain into one record; their chars, sorted by left edge,
    // would make one word "xyz===123" of all three left lines.
    CPageFixture page;
    page.Line(Row(L"\u8BBEx=1\u4E3A\u6B63", 72, 700));
    page.Line(Row(L"\u53F3\u8FB9\u7684\u5B57", 320, 693));
    page.Line(Row(L"\u5176y=2\u4E3A\u6574", 72, 686));
    page.Line(Row(L"\u5DE6\u8FB9\u7684\u5B57", 320, 679));
    page.Line(Row(L"\u4EE4z=3\u4E3A\u6570", 72, 672));
    OpenPage(page);
    const CFormulaModelFolder models(false, false);
    UseModels(models);

    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    EXPECT_EQ(Body(), L"body[line[\u8BBEem[x=1]\u4E3A\u6B63]line[\u53F3\u8FB9\u7684\u5B57]"
                      L"line[\u5176em[y=2]\u4E3A\u6574]line[\u5DE6\u8FB9\u7684\u5B57]"
                      L"line[\u4EE4em[z=3]\u4E3A\u6570]]");
}

TEST_F(FormulaDetectorTest, LinesSharingAnEmbeddedFormulaBecomeOneLine)
{
    // A sum with its limits on lines of their own, in CJK text:
    //
    //              n                  y 671..677
    //     设 S = SUM a 为 和           sum y 650..670, the rest 655..665
    //            k=1                  y 643..649
    const wchar_t kSum = 0x2211;
    CPageFixture page;
    page.Line(Row(L"n", 100, 671, 6, 4, 6));
    std::vector<FakeGlyph> middle = Row(L"\u8BBES=", 72, 655);
    std::vector<FakeGlyph> sum = Row(std::wstring(1, kSum), 90, 650, 10, 14, 20);
    std::vector<FakeGlyph> rest = Row(L"a\u4E3A\u548C", 104, 655);
    Append(&middle, sum);
    Append(&middle, rest);
    page.Line(middle);
    page.Line(Row(L"k=1", 92, 643, 6, 4, 6));
    page.Line(Row(L"x\u4E3A\u548C", 72, 600));
    OpenPage(page);
    const CFormulaModelFolder models(false, false);
    UseModels(models);

    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    // The formula stands where its first char in line order stood: the
    // upper limit, which comes first.
    EXPECT_EQ(Body(), L"body[line[em[nS=\u2211ak=1]\u8BBE\u4E3A\u548C]line[x\u4E3A\u548C]]");
}

// The training entry measures the candidates as detection does and cuts
// them into the words detection would cut, line group by line group,
// without a model and without changing the page.
TEST_F(FormulaDetectorTest, TrainingSamplesAreTheCandidatesAndTheirWords)
{
    // The five lines chain into one record, as above; then a plain line and
    // a second candidate. Each line is a text object of the source.
    const wchar_t* const kTexts[] = {L"\u8BBEx=1\u4E3A\u6B63", L"\u53F3\u8FB9\u7684\u5B57",
                                     L"\u5176y=2\u4E3A\u6574", L"\u5DE6\u8FB9\u7684\u5B57",
                                     L"\u4EE4z=3\u4E3A\u6570", L"Plain", L"sin(ab)+c"};
    const double kLefts[] = {72, 320, 72, 320, 72, 72, 72};
    const double kBottoms[] = {700, 693, 686, 679, 672, 640, 620};
    CPageFixture page;
    for (int k = 0; k < 7; ++k) {
        std::vector<FakeGlyph> glyphs = Row(kTexts[k], kLefts[k], kBottoms[k]);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i].objIndex = k;
            glyphs[i].offset = static_cast<int>(i);
        }
        page.Line(glyphs);
    }
    OpenPage(page);
    m_detector.SetModelFolder("");
    const std::wstring before = Body();
    ASSERT_EQ(m_detector.CollectFeatureSamples(1), QEV_OK);

    std::vector<FormulaLineSample> lines;
    std::vector<FormulaWordSample> words;
    ASSERT_EQ(m_detector.CollectTrainingSamples(1, &lines, &words), QEV_OK);
    EXPECT_EQ(Body(), before);
    EXPECT_FALSE(Model(1)->GetStatus() & PAGESTATUS_FORMULA);

    // The candidates with the features the samples query gives, and their
    // chars by source key, text line by text line.
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(m_detector.GetLineBoxes().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(DescribeRect(lines[i].box), DescribeRect(m_detector.GetLineBoxes()[i]));
        EXPECT_EQ(lines[i].features, m_detector.GetLineFeatures()[i]);
    }
    ASSERT_EQ(lines[0].chars.size(), 26u);
    ASSERT_EQ(lines[1].chars.size(), 9u);
    std::vector<std::pair<int, int> > keys;
    for (const FormulaSampleChar& c : lines[1].chars)
        keys.emplace_back(c.nObjIndex, c.nOffset);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int> >{{6, 0}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6},
                                                        {6, 7}, {6, 8}}));

    // Words of two chars or more only (the one-char words, each CJK char
    // here, are scored by rule), each line group's words apart, with what
    // the word rule says.
    struct Want {
        size_t nLine;
        int nObjIndex;
        size_t nChars;
        bool bByRule;
    };
    const Want kWant[] = {{0, 0, 3, true}, {0, 2, 3, true}, {0, 4, 3, true},
                          {1, 6, 3, true}, {1, 6, 4, false}, {1, 6, 2, true}};
    ASSERT_EQ(words.size(), sizeof kWant / sizeof kWant[0]);
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(words[i].nLine, kWant[i].nLine);
        ASSERT_EQ(words[i].chars.size(), kWant[i].nChars);
        for (const FormulaSampleChar& c : words[i].chars)
            EXPECT_EQ(c.nObjIndex, kWant[i].nObjIndex);
        EXPECT_EQ(words[i].features.size(), 12u);
        EXPECT_EQ(words[i].bByRule, kWant[i].bByRule);
    }
}

TEST_F(FormulaDetectorTest, PagesWithoutBodyTextSucceedWithoutFormulas)
{
    CPageFixture blank;
    blank.SplitBodyAndDeco();
    CPageFixture figure;
    figure.Image(QEVRect(100, 600, 400, 300));
    CPageFixture inParagraphs;
    const int nLine = inParagraphs.Line(Row(L"x=1", 72, 700));
    inParagraphs.Group(CONTENT_PARA, {nLine});
    const CFormulaModelFolder models(true, true);
    for (const CPageFixture& page : {blank, figure, inParagraphs}) {
        OpenPage(page);
        UseModels(models);
        const std::wstring before = Body();
        EXPECT_EQ(m_detector.CollectFeatureSamples(1), QEV_OK);
        EXPECT_TRUE(m_detector.GetLineBoxes().empty());
        EXPECT_EQ(m_detector.DetectFormulas(1), QEV_OK) << before;
        EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_FORMULA) << before;
        EXPECT_EQ(Body(), before);
    }
}

TEST_F(FormulaDetectorTest, WithoutModelsDetectionFailsAndSamplesDoNot)
{
    CPageFixture page;
    page.Line(Row(L"x=a+b", 72, 700));
    page.Line(Row(L"Plain", 72, 680));
    page.Line(Row(L"y=2", 72, 660));
    OpenPage(page);
    m_detector.SetModelFolder("");
    const std::wstring before = Body();
    EXPECT_EQ(m_detector.DetectFormulas(1), QEV_E_FAIL);
    EXPECT_FALSE(Model(1)->GetStatus() & PAGESTATUS_FORMULA);
    EXPECT_EQ(Body(), before);

    // One box and 13 values per candidate, top first; the plain line is
    // none.
    ASSERT_EQ(m_detector.CollectFeatureSamples(1), QEV_OK);
    ASSERT_EQ(m_detector.GetLineBoxes().size(), 2u);
    EXPECT_EQ(DescribeRect(m_detector.GetLineBoxes()[0]), DescribeRect(QEVRect(72, 710, 102, 700)));
    EXPECT_EQ(DescribeRect(m_detector.GetLineBoxes()[1]), DescribeRect(QEVRect(72, 670, 90, 660)));
    ASSERT_EQ(m_detector.GetLineFeatures().size(), 2u);
    EXPECT_EQ(m_detector.GetLineFeatures()[0].size(), 13u);
    EXPECT_EQ(m_detector.GetLineFeatures()[1].size(), 13u);
    EXPECT_TRUE(m_detector.GetEmbeddedBoxes().empty());
    EXPECT_EQ(Body(), before);

    // Once the candidates are formulas, no line is left to sample.
    const CFormulaModelFolder models(true, true);
    UseModels(models);
    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    ASSERT_EQ(m_detector.CollectFeatureSamples(1), QEV_OK);
    EXPECT_TRUE(m_detector.GetLineBoxes().empty());
    EXPECT_TRUE(m_detector.GetLineFeatures().empty());
}

TEST_F(FormulaDetectorTest, AModelFileIsReadAgainWhenItChanges)
{
    CPageFixture page;
    page.Line(Row(L"x=a+b", 72, 700));
    OpenPage(page);
    const CFormulaModelFolder models(false, false);
    UseModels(models);
    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    EXPECT_EQ(Boxes(6), 0);

    // The same folder, its line model replaced by one that says yes.
    std::string strYes;
    ASSERT_TRUE(ReadFileBytes(std::string(KOB_TEST_DATA_DIR) + "/svm/csvc-always-formula.model", &strYes));
    ASSERT_TRUE(WriteFileBytes(models.Path() + "SVMModel/DataSet.model", strYes + "\n"));
    OpenPage(page);
    ASSERT_EQ(m_detector.DetectFormulas(1), QEV_OK);
    EXPECT_EQ(Boxes(6), 1);
}

TEST_F(FormulaDetectorTest, RunningOutOfMemoryCommitsNothingOrDropsThePage)
{
    CPageFixture page;
    page.Line(Row(L"x=a+b", 72, 700));
    page.Line(Row(L"\u8BBEx=1\u4E3A\u6B63\u6570", 72, 680));
    const CFormulaModelFolder models(true, false);
    bool bDone = false;
    bool bDropped = false;
    for (long n = 0; n < 100000 && !bDone; ++n) {
        OpenPage(page);
        UseModels(models);
        const std::wstring before = Body();
        int nCode = QEV_OK;
        {
            CAllocFailureGuard guard(n);
            nCode = m_detector.DetectFormulas(1);
        }
        if (nCode == QEV_OK) {
            EXPECT_EQ(Body(), L"body[formula[line[x=a+b]]line[\u8BBEem[x=1]\u4E3A\u6B63\u6570]]")
                << "allocation " << n;
            bDone = true;
        } else {
            ASSERT_EQ(nCode, QEV_E_OUTOFMEMORY) << "allocation " << n;
            if (m_pStore->GetSlot(1)->nState == PAGESTATE_NEVERLOADED) {
                bDropped = true;
            } else {
                EXPECT_EQ(Body(), before) << "allocation " << n;
                EXPECT_FALSE(Model(1)->GetStatus() & PAGESTATUS_FORMULA);
            }
        }
        TearDown();
    }
    EXPECT_TRUE(bDone);
    EXPECT_TRUE(bDropped);
}

TEST(FormulaRegionsTest, RegionStrips)
{
    const struct {
        const char* name;
        std::vector<QEVRect> regions;
        std::vector<double> cuts;   // strip edges from left to right
    } kCases[] = {
        // 400 wide from 100: a quarter is 100. 150 cuts nothing, 300 and
        // 420 cut, and 500 lies within a quarter of 420.
        {"three regions", {QEVRect(380, 700, 460, 600), QEVRect(100, 700, 200, 600), QEVRect(250, 700, 350, 600)},
         {100, 300, 500}},
        {"no centre far from the left", {QEVRect(100, 700, 280, 600), QEVRect(120, 500, 200, 400)}, {100, 500}},
        {"no regions", {}, {100, 500}},
        {"a last cut far from the right", {QEVRect(250, 700, 350, 600)}, {100, 300, 500}},
    };
    const QEVRect typePage(100, 720, 500, 100);
    for (const auto& c : kCases) {
        std::vector<QEVRect> strips;
        CQEVFormulaDetector::CutRegionStrips(typePage, c.regions, &strips);
        std::vector<double> cuts;
        for (const QEVRect& s : strips) {
            EXPECT_EQ(s.top, 720) << c.name;
            EXPECT_EQ(s.bottom, 100) << c.name;
            if (cuts.empty())
                cuts.push_back(s.left);
            EXPECT_EQ(s.left, cuts.back()) << c.name;
            cuts.push_back(s.right);
        }
        EXPECT_EQ(cuts, c.cuts) << c.name;
    }
}
