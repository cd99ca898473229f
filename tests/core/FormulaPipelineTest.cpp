// Formula detection in the pipeline: the formula stage through the core,
// with fixture models, on pages the core prepares itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QEVPageNode.h"
#include "core/Core.h"
#include "core/Strategy.h"
#include "formula/FormulaDetector.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "support/FormulaModels.h"
#include "support/PageFixture.h"
#include "support/StageScript.h"

namespace {

// One row of text art per line, 20 apart, from y 700 down, from dLeft.
std::vector<FakeGlyph> Lines(const std::vector<std::wstring>& rows, double dLeft = 72)
{
    std::vector<FakeGlyph> glyphs;
    for (size_t r = 0; r < rows.size(); ++r)
        Append(&glyphs, GlyphsFromText({rows[r]}, dLeft, 700 - 20.0 * static_cast<double>(r)));
    return glyphs;
}

// A page with a display formula and an embedded one: "p = a + b" on a line
// of its own, and "x=1" in a CJK sentence (which the line model takes too,
// but which starts with CJK text). Page by page the lines start further
// right, so that no text repeats along the left edge.
FakePage BothKinds(int nPage)
{
    const std::wstring page(1, static_cast<wchar_t>(L'A' + nPage));
    FakePage fake;
    fake.glyphs = Lines({page + L" words first", L"p = a + b", L"\u8BBEx=1\u4E3A\u6B63\u6570",
                         L"Page " + page + L" ends"},
                        72 + 30.0 * (nPage - 1));
    return fake;
}

// The shape of a host node's subtree: composites as name[children], chars
// as their text.
std::wstring Shape(IQEVPageNode* pNode)
{
    const uint32_t nType = pNode->GetType();
    if (nType == CONTENT_CHAR)
        return pNode->GetText();
    std::wstring out;
    switch (nType) {
    case CONTENT_ROOT: out = L"root"; break;
    case CONTENT_BODY: out = L"body"; break;
    case CONTENT_DECO: out = L"deco"; break;
    case CONTENT_TEXTLINE: out = L"line"; break;
    case CONTENT_FORMULA: out = L"formula"; break;
    case CONTENT_FORMULAEM: out = L"em"; break;
    default: out = L"?"; break;
    }
    out += L"[";
    IQEVPageNodeIterator* pChildren = nullptr;
    EXPECT_EQ(pNode->GetChildren(&pChildren), QEV_OK);
    while (pChildren && pChildren->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        EXPECT_EQ(pChildren->Next(&pChild), QEV_OK);
        out += Shape(pChild);
    }
    return out + L"]";
}

std::vector<std::string> Boxes(CQEVCore& core, int nPage, int nKind)
{
    int nCount = 0;
    QEVRect* pBoxes = nullptr;
    EXPECT_EQ(core.GetObjectBoxes(nPage, nKind, &nCount, &pBoxes), QEV_OK);
    std::vector<std::string> out;
    for (int i = 0; i < nCount; ++i)
        out.push_back(DescribeRect(pBoxes[i]));
    core.FreeRecords(reinterpret_cast<void**>(&pBoxes));
    return out;
}

// Points the core's formula detector at the fixture models (none: no
// model folder at all).
void UseModels(CQEVCore& core, const CFormulaModelFolder* pModels)
{
    ASSERT_NE(core.AnalyzersForTests().pFormulaDetector, nullptr);
    core.AnalyzersForTests().pFormulaDetector->SetModelFolder(pModels ? pModels->Path() : std::string());
}

void InitializeFormula(CQEVCore& core, const CFormulaModelFolder* pModels, bool bSamples = false)
{
    CQEVStrategy strategy;
    strategy.EnableFormula();
    if (bSamples)
        strategy.EnableFormulaSamples();
    ASSERT_EQ(core.Initialize(&strategy), QEV_OK);
    UseModels(core, pModels);
}

}  // namespace

TEST(FormulaPipelineTest, BothKindsShowThroughTheNodesAndTheBoxes)
{
    CFakeSource source({BothKinds(1)});
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    const CFormulaModelFolder models(true, false);
    InitializeFormula(core, &models);

    ASSERT_EQ(core.AnalyzePage(1, nullptr), QEV_OK);
    IQEVPageNode* pRoot = nullptr;
    ASSERT_EQ(core.GetPageNode(1, &pRoot), QEV_OK);
    EXPECT_EQ(Shape(pRoot), L"root[body[line[Bwordsfirst]formula[line[p=a+b]]"
                            L"line[\u8BBEem[x=1]\u4E3A\u6B63\u6570]line[PageBends]]deco[]]");
    EXPECT_EQ(Boxes(core, 1, 6), std::vector<std::string>{DescribeRect(QEVRect(72, 677.6, 126, 668))});
    EXPECT_EQ(Boxes(core, 1, 7), std::vector<std::string>{DescribeRect(QEVRect(78, 657.6, 96, 648))});
    // The pipeline builds no list of embedded formulas.
    EXPECT_TRUE(core.GetEmbeddedFormulaBoxes()->empty());
    ASSERT_EQ(core.GetFormulaRegionBoxes()->size(), 1u);

    // A second run finds the page done.
    ASSERT_EQ(core.AnalyzePage(1, nullptr), QEV_OK);
    ASSERT_EQ(core.GetPageNode(1, &pRoot), QEV_OK);
    EXPECT_EQ(Shape(pRoot), L"root[body[line[Bwordsfirst]formula[line[p=a+b]]"
                            L"line[\u8BBEem[x=1]\u4E3A\u6B63\u6570]line[PageBends]]deco[]]");
}

TEST(FormulaPipelineTest, PagesWithoutTextGoOnToTheLaterStages)
{
    std::vector<FakePage> pages(2);
    FakeImage image;
    image.box = QEVRect(100, 600, 400, 300);
    pages[1].images.push_back(image);
    CFakeSource source(pages);
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    CQEVStrategy strategy;
    strategy.EnableFormula();
    strategy.EnableFigure();
    ASSERT_EQ(core.Initialize(&strategy), QEV_OK);
    const CFormulaModelFolder models(true, true);
    UseModels(core, &models);
    std::vector<std::string> log;
    CStageScript script(&log);
    script.PassAll();
    core.SetStageHook(&script);
    for (int nPage = 1; nPage <= 2; ++nPage) {
        EXPECT_EQ(core.AnalyzePage(nPage, nullptr), QEV_OK) << "page " << nPage;
        CQEVPageModel* pModel = nullptr;
        ASSERT_EQ(CQEVPageStore::Current()->GetPageModel(nPage, &pModel), QEV_OK);
        EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_FORMULA);
        EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_FIGURE);
    }
    EXPECT_EQ(JoinLog(log), "MainFont TypePage:1 Formula:1 Figure:1 ReadingOrder:1 "
                            "TypePage:2 Formula:2 Figure:2 ReadingOrder:2");
    EXPECT_EQ(Boxes(core, 2, 4), std::vector<std::string>{DescribeRect(image.box)});
    core.SetStageHook(nullptr);
}

TEST(FormulaPipelineTest, WithoutModelsEveryPageFails)
{
    std::vector<FakePage> pages{BothKinds(1), FakePage()};
    CFakeSource source(pages);
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    InitializeFormula(core, nullptr);
    EXPECT_EQ(core.AnalyzePage(1, nullptr), QEV_E_FAIL);
    EXPECT_EQ(core.AnalyzePage(2, nullptr), QEV_E_FAIL);
    EXPECT_TRUE(Boxes(core, 1, 6).empty());
}

TEST(FormulaPipelineTest, SamplesAreTakenAfterTheCommitOnEveryRun)
{
    CFakeSource source({BothKinds(1)});
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    const CFormulaModelFolder models(false, false);
    InitializeFormula(core, &models, true);
    for (int nRun = 0; nRun < 2; ++nRun) {
        ASSERT_EQ(core.AnalyzePage(1, nullptr), QEV_OK);
        std::vector<QEVRect>* pBoxes = nullptr;
        std::vector<std::vector<double> >* pFeatures = nullptr;
        core.GetFormulaLineSamples(&pBoxes, &pFeatures);
        // Both candidates hold an embedded formula by the word rule; their
        // rebuilt lines are measured, top first.
        ASSERT_EQ(pBoxes->size(), 2u) << "run " << nRun;
        EXPECT_EQ(DescribeRect((*pBoxes)[0]), DescribeRect(QEVRect(72, 677.6, 126, 668)));
        EXPECT_EQ(DescribeRect((*pBoxes)[1]), DescribeRect(QEVRect(72, 657.6, 114, 648)));
        ASSERT_EQ(pFeatures->size(), 2u);
        EXPECT_EQ((*pFeatures)[0].size(), 13u);
        EXPECT_EQ((*pFeatures)[1].size(), 13u);
    }
    EXPECT_EQ(Boxes(core, 1, 7).size(), 2u);
}

// The samples are taken from the Body's own lines: once the paragraphs hold
// them, a page has none to sample, and the stage still succeeds.
TEST(FormulaPipelineTest, APageWhoseLinesSitInParagraphsHasNoSamples)
{
    CFakeSource source({BothKinds(1)});
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    CQEVStrategy strategy;
    strategy.EnableFormulaSamples();
    strategy.EnableFormula();
    strategy.EnableParagraph();
    ASSERT_EQ(core.Initialize(&strategy), QEV_OK);
    const CFormulaModelFolder models(false, false);
    UseModels(core, &models);
    std::vector<QEVRect>* pBoxes = nullptr;
    std::vector<std::vector<double> >* pFeatures = nullptr;
    ASSERT_EQ(core.AnalyzePage(1, nullptr), QEV_OK);
    core.GetFormulaLineSamples(&pBoxes, &pFeatures);
    EXPECT_EQ(pBoxes->size(), 2u);
    EXPECT_GT(Boxes(core, 1, 8).size(), 0u);
    ASSERT_EQ(core.AnalyzePage(1, nullptr), QEV_OK);
    core.GetFormulaLineSamples(&pBoxes, &pFeatures);
    EXPECT_TRUE(pBoxes->empty());
    EXPECT_TRUE(pFeatures->empty());
}

// Pages with formula nodes go to their swap files and come back: with two
// pages in memory, the results are those of a run that keeps every page.
TEST(FormulaPipelineTest, SwappedPagesKeepTheirFormulas)
{
    const CFormulaModelFolder models(true, false);
    auto run = [&](unsigned nPagesInMemory) {
        CFakeSource source({BothKinds(1), BothKinds(2), BothKinds(3), BothKinds(4)});
        CQEVCore core;
        EXPECT_EQ(core.Open(&source), QEV_OK);
        if (nPagesInMemory)
            core.SetPagesInMemory(nPagesInMemory);
        InitializeFormula(core, &models);
        for (int nPage = 1; nPage <= 4; ++nPage)
            EXPECT_EQ(core.AnalyzePage(nPage, nullptr), QEV_OK);
        if (nPagesInMemory) {
            EXPECT_EQ(CQEVPageStore::Current()->GetSlot(1)->nState, PAGESTATE_SWAPPED);
        }
        std::vector<std::wstring> results;
        for (int nPage = 1; nPage <= 4; ++nPage) {
            IQEVPageNode* pRoot = nullptr;
            EXPECT_EQ(core.GetPageNode(nPage, &pRoot), QEV_OK);
            std::wstring result = Shape(pRoot);
            for (int nKind : {6, 7}) {
                for (const std::string& box : Boxes(core, nPage, nKind))
                    result += L" " + std::wstring(box.begin(), box.end());
            }
            results.push_back(result);
        }
        return results;
    };
    const std::vector<std::wstring> all = run(0);
    ASSERT_EQ(all.size(), 4u);
    for (size_t k = 0; k < all.size(); ++k) {
        EXPECT_NE(all[k].find(L"formula[line["), std::wstring::npos) << k << ": " << all[k];
        EXPECT_NE(all[k].find(L"em[x=1]"), std::wstring::npos) << k << ": " << all[k];
    }
    EXPECT_EQ(run(2), all);
}
