/*
 * Drives a CQEVCore over in-memory pages and checks which analysis stages run, in what order, and
 * which codes and progress calls come out. A stage script hooked into the core and a recording
 * progress object write to one shared log, so a test compares a whole run with one string. The
 * script can answer for a stage or let the real analyzer work. Later tests change a page's type
 * page box or read direction and check through the current page store that the page is rebuilt and
 * its earlier analyses repeated. The core has to be opened, then initialised, before it analyses a
 * page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/Core.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "core/Strategy.h"
#include "support/FakeSource.h"
#include "support/PageFixture.h"
#include "support/StageScript.h"

namespace {

// The core counts pages from 1, so pages[0] is page 1, and 0 and 4 are the nearest numbers outside
// this document.
CFakeSource ThreePageSource()
{
    std::vector<FakePage> pages(3);
    pages[0].glyphs = GlyphsFromText({L"First page"}, 72, 700);
    pages[1].glyphs = GlyphsFromText({L"Second"}, 72, 700);
    pages[2].glyphs = GlyphsFromText({L"Third"}, 72, 700);
    return CFakeSource(pages);
}

// Asks the store on each call. Tests fetch the model again after a change, because a rebuild or a
// swap can leave an earlier pointer stale.
CQEVPageModel* Model(int nPage)
{
    CQEVPageModel* pModel = nullptr;
    EXPECT_EQ(CQEVPageStore::Current()->GetPageModel(nPage, &pModel), QEV_OK);
    return pModel;
}

// A core open on a source, initialised with the given switches, with a
// stage script and a progress object sharing one log.
struct Pipeline {
    // Without enable the strategy has no switch set, which Initialize still accepts. Failures are
    // recorded with EXPECT, as ASSERT cannot be used in a constructor.
    explicit Pipeline(CFakeSource* pSource, std::function<void(CQEVStrategy&)> enable = nullptr)
        : script(&log), progress(&log)
    {
        EXPECT_EQ(core.Open(pSource), QEV_OK);
        CQEVStrategy strategy;
        if (enable)
            enable(strategy);
        EXPECT_EQ(core.Initialize(&strategy), QEV_OK);
        core.SetStageHook(&script);
    }
    ~Pipeline() { core.SetStageHook(nullptr); }

    // Also empties the log, so a second call covers only what happened since the first.
    std::string TakeLog()
    {
        std::string out = JoinLog(log);
        log.clear();
        return out;
    }

    // Must stay ahead of script and progress: both are given its address in the constructor, and
    // members are destroyed in reverse order, so the log outlives them. The core comes last and
    // goes first. The source belongs to the test and has to outlive the Pipeline.
    std::vector<std::string> log;
    CStageScript script;
    CRecordingProgress progress;
    CQEVCore core;
};

// A composite under the root, so that a rebuilt page can be told from the
// page as it was.
int AddParagraph(CQEVPageModel* pModel)
{
    int nHandle = 0;
    EXPECT_EQ(pModel->CreateNode(&nHandle, CONTENT_PARA), QEV_OK);
    EXPECT_EQ(pModel->AddChild(pModel->GetRootHandle(), nHandle), QEV_OK);
    return nHandle;
}

bool HasComposite(CQEVPageModel* pModel, uint32_t nType)
{
    CQEVPageObjEnumerator objects = pModel->CreateObjEnumerator(pModel->GetRootHandle(), nType);
    return objects.MoveNext();
}

// The texts of the page's objects of one type, in tree order, each as
// describe gives it (by default its text).
std::vector<std::wstring> Texts(CQEVPageModel* pModel, uint32_t nType,
                                const std::function<std::wstring(const IQEVPageContent*)>& describe =
                                    [](const IQEVPageContent* p) { return std::wstring(p->GetText()); })
{
    std::vector<std::wstring> texts;
    CQEVPageObjEnumerator objects = pModel->CreateObjEnumerator(pModel->GetRootHandle(), nType);
    while (objects.MoveNext()) {
        PageObj obj;
        objects.Current(&obj);
        texts.push_back(describe(obj.pContent));
    }
    return texts;
}

}  // namespace

// Document-wide stages are logged by name alone, page stages with the page number, as in
// TypePage:1.
TEST(PipelineTest, SwitchesDecideStagesWeightsAndProgressCalls)
{
    // Each pump is "Step NextStage" (one step per stage); after the reading
    // order one NextStage; the run stops asking once every announced stage
    // has ended.
    struct Case {
        const char* szName;
        std::function<void(CQEVStrategy&)> enable;
        const char* szLog;
    };
    // SetStages shows the number of announced stages and their weights. For the TOC case these are
    // 10 for the main font, 4 for the type page, 30 for the TOC and 0.1 for the reading order. The
    // formula samples case announces four weights but logs five NextStage calls, as the samples
    // stage has no weight of its own.
    const Case cases[] = {
        {"reading order only", [](CQEVStrategy&) {},
         "SetStages(1:0.1) Start ReadingOrder:1 NextStage"},
        {"main fonts", [](CQEVStrategy& s) { s.EnableMainFont(); },
         "SetStages(2:10,0.1) Start MainFont Step NextStage ReadingOrder:1 NextStage"},
        {"toc", [](CQEVStrategy& s) { s.EnableTOC(); },
         "SetStages(4:10,4,30,0.1) Start MainFont Step NextStage TypePage:1 Step NextStage "
         "TOC Step NextStage ReadingOrder:1 NextStage"},
        {"formula is announced after the toc but runs third",
         [](CQEVStrategy& s) { s.EnableFormula(); s.EnableTOC(); },
         "SetStages(5:10,4,30,30,0.1) Start MainFont Step NextStage TypePage:1 Step NextStage "
         "Formula:1 Step NextStage TOC Step NextStage ReadingOrder:1 NextStage"},
        {"formula samples pump without a weight",
         [](CQEVStrategy& s) { s.EnableFormula(); s.EnableFormulaSamples(); },
         "SetStages(4:10,4,30,0.1) Start MainFont Step NextStage TypePage:1 Step NextStage "
         "Formula:1 Step NextStage FormulaSamples:1 Step NextStage ReadingOrder:1 NextStage"},
        {"formula samples need the detector", [](CQEVStrategy& s) { s.EnableFormulaSamples(); },
         "SetStages(3:10,4,0.1) Start MainFont Step NextStage TypePage:1 Step NextStage "
         "ReadingOrder:1 NextStage"},
        {"paragraphs", [](CQEVStrategy& s) { s.EnableParagraph(); },
         "SetStages(5:10,4,2,2,0.1) Start MainFont Step NextStage TypePage:1 Step NextStage "
         "Figure:1 Step NextStage Paragraph:1 Step NextStage ReadingOrder:1 NextStage"},
        {"everything",
         [](CQEVStrategy& s) {
             // A Figure stage runs although EnableFigure is not called, because paragraphs and
             // table regions both switch it on. The order of these calls does not set the stage
             // order: the TOC is enabled third and runs seventh.
             s.EnableParagraph(); s.EnableTableRegion(); s.EnableTOC(); s.EnableFormula();
         },
         "SetStages(8:10,4,2,2,2,30,30,0.1) Start MainFont Step NextStage TypePage:1 Step "
         "NextStage Formula:1 Step NextStage Figure:1 Step NextStage TableRegion:1 Step "
         "NextStage Paragraph:1 Step NextStage TOC Step NextStage ReadingOrder:1 NextStage"},
    };
    CFakeSource source = ThreePageSource();
    for (const Case& c : cases) {
        // Each case needs a new core, since the main-font and TOC stages run once per document and
        // would be absent from later logs.
        Pipeline p(&source, c.enable);
        EXPECT_EQ(p.core.AnalyzePage(1, &p.progress), QEV_OK) << c.szName;
        EXPECT_EQ(p.TakeLog(), c.szLog) << c.szName;
    }
}

TEST(PipelineTest, PumpAddsOnlyTheStepsAStageDidNotMake)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableMainFont(); });
    // With 3 given to the progress object, the main-font stage ends up with three Step entries:
    // one made by the action below and two added by the pump.
    CRecordingProgress progress(&p.log, 3);
    p.script.SetAction(QEVSTAGE_MAINFONT, [&](int) {
        progress.Step();
        return 0;
    });
    EXPECT_EQ(p.core.AnalyzePage(2, &progress), QEV_OK);
    EXPECT_EQ(p.TakeLog(),
              "SetStages(2:10,0.1) Start MainFont Step Step Step NextStage ReadingOrder:2 NextStage");
}

// Five stages are announced, and five NextStage calls appear whichever stage fails: the run makes
// up the calls for the stages it skips. A type page failure, for example, has one NextStage from
// the main font and four after the failure. The failing stage gets no Step.
TEST(PipelineTest, FailingStageStopsTheRunAndProgressStillEnds)
{
    struct Case {
        QEVStage nFailing;
        const char* szLog;
    };
    const Case cases[] = {
        {QEVSTAGE_MAINFONT, "SetStages(5:10,4,2,2,0.1) Start MainFont NextStage NextStage "
                            "NextStage NextStage NextStage"},
        {QEVSTAGE_TYPEPAGE, "SetStages(5:10,4,2,2,0.1) Start MainFont Step NextStage TypePage:1 "
                            "NextStage NextStage NextStage NextStage"},
        {QEVSTAGE_READINGORDER, "SetStages(5:10,4,2,2,0.1) Start MainFont Step NextStage "
                                "TypePage:1 Step NextStage Figure:1 Step NextStage Paragraph:1 "
                                "Step NextStage ReadingOrder:1 NextStage"},
    };
    CFakeSource source = ThreePageSource();
    for (const Case& c : cases) {
        Pipeline p(&source, [](CQEVStrategy& s) { s.EnableParagraph(); });
        p.script.Answer(c.nFailing, 77);
        EXPECT_EQ(p.core.AnalyzePage(1, &p.progress), 77) << StageName(c.nFailing);
        EXPECT_EQ(p.TakeLog(), c.szLog) << StageName(c.nFailing);
        EXPECT_TRUE(p.progress.AllStagesDone());
        // Without progress the same stop.
        EXPECT_EQ(p.core.AnalyzePage(2, nullptr), 77);
    }
}

TEST(PipelineTest, RunReturnsTheFirstCodeAnAnalyzerAnswers)
{
    // Whatever the analyzers answer: the run ends with the first non-zero
    // code, and no stage runs after it.
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) {
        s.EnableParagraph(); s.EnableTableRegion(); s.EnableTOC(); s.EnableFormula();
    });
    // PassAll lets the real analyzers run, and Codes lists their answers in order. The checks
    // below hold for either outcome: answers of 0, 0, 5 would require AnalyzePage to return 5 and
    // the list to end at three entries.
    p.script.PassAll();
    int nCode = p.core.AnalyzePage(1, &p.progress);
    const std::vector<int>& codes = p.script.Codes();
    ASSERT_FALSE(codes.empty());
    size_t nFirstFailure = 0;
    while (nFirstFailure < codes.size() && codes[nFirstFailure] == QEV_OK)
        ++nFirstFailure;
    if (nFirstFailure == codes.size()) {
        EXPECT_EQ(nCode, QEV_OK);
        EXPECT_EQ(codes.size(), 8u);  // every stage, the reading order last
    } else {
        EXPECT_EQ(nCode, codes[nFirstFailure]);
        EXPECT_EQ(nFirstFailure + 1, codes.size());
    }
    EXPECT_TRUE(p.progress.AllStagesDone());
}

TEST(PipelineTest, DocumentWideStagesRunOncePerDocument)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableTOC(); });
    // A failed main-font run is not counted as done.
    p.script.Answer(QEVSTAGE_MAINFONT, 9);
    EXPECT_EQ(p.core.AnalyzePage(1, nullptr), 9);
    p.script.Answer(QEVSTAGE_MAINFONT, 0);
    EXPECT_EQ(p.core.AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(p.core.AnalyzePage(2, nullptr), QEV_OK);
    // The first call adds one MainFont entry and stops with 9. The second repeats it and goes on
    // through page 1 and the TOC. The third adds just the two page stages of page 2.
    EXPECT_EQ(p.TakeLog(),
              "MainFont MainFont TypePage:1 TOC ReadingOrder:1 TypePage:2 ReadingOrder:2");
    // The TOC ran inside the pipeline: its own operation has nothing to do.
    EXPECT_EQ(p.core.RunTOCAnalysis(nullptr), QEV_OK);
    // The main-font operation always asks its analyzer (it has its own
    // memory of being done).
    EXPECT_EQ(p.core.RunMainFontAnalysis(nullptr), QEV_OK);
    EXPECT_EQ(p.TakeLog(), "MainFont");
}

TEST(PipelineTest, DocumentWideOperationsWithoutTheirAnalyzers)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source);
    EXPECT_EQ(p.core.RunMainFontAnalysis(nullptr), QEV_E_NOMAINFONT);
    EXPECT_EQ(p.core.RunTOCAnalysis(nullptr), QEV_E_NOTOC);
    EXPECT_EQ(p.TakeLog(), "");

    // A TOC run that answers 3 is not counted as done, so the next call asks again; after the 0
    // the third call returns QEV_OK without asking, which leaves two entries. The operation runs
    // the TOC alone: the main-font and type-page stages that EnableTOC switches on are absent from
    // the log.
    Pipeline toc(&source, [](CQEVStrategy& s) { s.EnableTOC(); });
    toc.script.Answer(QEVSTAGE_TOC, 3);
    EXPECT_EQ(toc.core.RunTOCAnalysis(nullptr), 3);
    toc.script.Answer(QEVSTAGE_TOC, 0);
    EXPECT_EQ(toc.core.RunTOCAnalysis(nullptr), QEV_OK);
    EXPECT_EQ(toc.core.RunTOCAnalysis(nullptr), QEV_OK);
    EXPECT_EQ(toc.TakeLog(), "TOC TOC");
}

TEST(PipelineTest, AnalyzePageOutOfOrderOrOutOfRange)
{
    CFakeSource source = ThreePageSource();
    // No stage script writes here, so the log would hold progress calls. It stays empty because
    // these calls are refused before the progress object is touched.
    std::vector<std::string> log;
    CRecordingProgress progress(&log);
    CQEVCore core;
    EXPECT_EQ(core.AnalyzePage(1, &progress), QEV_E_FAIL);  // not open
    ASSERT_EQ(core.Open(&source), QEV_OK);
    EXPECT_EQ(core.AnalyzePage(1, &progress), QEV_E_FAIL);  // not initialised
    source.OverridePageCount(-1);
    CQEVStrategy strategy;
    // A negative page count makes Initialize fail and leaves the core unusable for analysis, but a
    // later Initialize on the same open core can succeed.
    EXPECT_EQ(core.Initialize(&strategy), QEV_E_FAIL);
    EXPECT_EQ(core.AnalyzePage(1, &progress), QEV_E_FAIL);  // initialisation failed
    source.OverridePageCount(0);
    ASSERT_EQ(core.Initialize(&strategy), QEV_OK);
    EXPECT_EQ(core.AnalyzePage(0, &progress), QEV_E_INVALIDARG);
    EXPECT_EQ(core.AnalyzePage(4, &progress), QEV_E_INVALIDARG);
    EXPECT_TRUE(log.empty());
}

TEST(PipelineTest, AnalysedPageStaysInMemoryWhileOtherPagesLoad)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableTOC(); });
    // With room for one page, loading pages 2 and 3 inside the TOC stage would push page 1 out if
    // the running analysis did not pin it.
    p.core.SetPagesInMemory(1);
    CQEVPageStore* pStore = CQEVPageStore::Current();
    p.script.SetAction(QEVSTAGE_TOC, [&](int) {
        // The document-wide stage looks at every page.
        for (int n = 2; n <= 3; ++n)
            EXPECT_EQ(pStore->EnsureLoaded(n), QEV_OK);
        // Checked inside the stage, because the pin is gone again once AnalyzePage has returned.
        EXPECT_EQ(pStore->GetSlot(1)->nState, PAGESTATE_INMEMORY);
        return 0;
    });
    ASSERT_EQ(pStore->EnsureLoaded(1), QEV_OK);
    EXPECT_EQ(p.core.AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(pStore->GetSlot(1)->nPins, 0);
}

TEST(PipelineTest, SetTypePageBoxOnAPageWithoutAnalysis)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableParagraph(); s.EnableTableRegion(); });
    // Setting the direction on the model does not count as an analysis. The box change therefore
    // has no stage to repeat, although paragraphs, table regions and figures are enabled, and it
    // keeps the direction.
    Model(1)->SetReadDirection(2);
    // The arguments are left, top, right, bottom, and y grows upwards: this box is 500 wide and
    // 710 high.
    const QEVRect box(50, 750, 550, 40);
    EXPECT_EQ(p.core.SetTypePageBox(1, &box), QEV_OK);
    CQEVPageModel* pModel = Model(1);
    EXPECT_EQ(pModel->GetStatus(), PAGESTATUS_READDIRECTION | PAGESTATUS_TYPEPAGEBOX);
    EXPECT_EQ(pModel->GetReadDirection(), 2);
    EXPECT_EQ(pModel->GetTypePageBox().left, 50);
    EXPECT_EQ(pModel->GetTypePageBox().bottom, 40);
    EXPECT_EQ(p.TakeLog(), "");
}

TEST(PipelineTest, SetTypePageBoxRebuildsThePageAndRunsItsAnalysesAgain)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableParagraph(); s.EnableTableRegion(); });
    CQEVPageModel* pModel = Model(1);
    AddParagraph(pModel);
    // These bits stand for analyses that have already run. The box change repeats their stages in
    // pipeline order, figures, table regions, then paragraphs, whatever the order of the bits
    // here. Main font, type page and reading order are not repeated.
    pModel->AddStatus(PAGESTATUS_PARAGRAPH | PAGESTATUS_TABLE | PAGESTATUS_FIGURE);
    pModel->SetReadDirection(3);
    // Taken after Model(1) has loaded the page, so the difference below counts the rebuild alone.
    int nLoads = source.GetObjectsCalls();

    const QEVRect box(50, 750, 550, 40);
    EXPECT_EQ(p.core.SetTypePageBox(1, &box), QEV_OK);
    EXPECT_EQ(p.TakeLog(), "Figure:1 TableRegion:1 Paragraph:1");
    EXPECT_EQ(source.GetObjectsCalls(), nLoads + 2);  // built again from the source
    pModel = Model(1);
    // The paragraph was added by hand and is not in the source, so its absence shows a rebuilt
    // page, while the read direction was carried over.
    EXPECT_FALSE(HasComposite(pModel, CONTENT_PARA));
    EXPECT_EQ(pModel->GetReadDirection(), 3);
    EXPECT_EQ(pModel->GetTypePageBox().right, 550);
}

TEST(PipelineTest, SetTypePageBoxOnASwappedOutPageRebuildsFromTheSource)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableFigure(); });
    p.core.SetPagesInMemory(1);
    CQEVPageModel* pModel = Model(1);
    AddParagraph(pModel);
    pModel->AddStatus(PAGESTATUS_FIGURE);
    // With a limit of one page, loading page 2 swaps page 1 out. Its figure bit is still honoured
    // later, as the repeated Figure stage shows.
    Model(2);
    CQEVPageStore* pStore = CQEVPageStore::Current();
    ASSERT_EQ(pStore->GetSlot(1)->nState, PAGESTATE_SWAPPED);

    const QEVRect box(50, 750, 550, 40);
    EXPECT_EQ(p.core.SetTypePageBox(1, &box), QEV_OK);
    EXPECT_EQ(p.TakeLog(), "Figure:1");
    pModel = Model(1);
    EXPECT_FALSE(HasComposite(pModel, CONTENT_PARA));
    // The figure bit is missing because the scripted stage only answers; the bit appears when the
    // real analyzer runs, as in the figure stage test below.
    EXPECT_EQ(pModel->GetStatus(), PAGESTATUS_READDIRECTION | PAGESTATUS_TYPEPAGEBOX);
    EXPECT_EQ(pStore->GetSlot(1)->nPins, 0);
}

TEST(PipelineTest, SetReadDirectionPreparesThePageAgainAndKeepsTheBoxWithoutItsBit)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableParagraph(); });
    CQEVPageModel* pModel = Model(1);
    pModel->SetTypePageBox(QEVRect(60, 700, 500, 80));
    // Figures are enabled too, but without their bit only the paragraph stage runs again.
    pModel->AddStatus(PAGESTATUS_TYPEPAGEBOX | PAGESTATUS_PARAGRAPH);
    AddParagraph(pModel);

    EXPECT_EQ(p.core.SetReadDirection(1, 2), QEV_OK);
    EXPECT_EQ(p.TakeLog(), "Paragraph:1");
    pModel = Model(1);
    EXPECT_FALSE(HasComposite(pModel, CONTENT_PARA));
    EXPECT_EQ(pModel->GetReadDirection(), 2);
    // Unlike a box change, a new direction leaves the text structure prepared. The box keeps its
    // values but loses its bit, and the paragraph bit is gone because the scripted stage does no
    // work.
    EXPECT_EQ(pModel->GetStatus(), PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE);
    EXPECT_EQ(pModel->GetTypePageBox().left, 60);
    EXPECT_EQ(pModel->GetTypePageBox().top, 700);

    // A page without a box keeps none.
    EXPECT_EQ(p.core.SetReadDirection(2, 1), QEV_OK);
    EXPECT_EQ(Model(2)->GetTypePageBox().left, QEVRect().left);
    EXPECT_EQ(Model(2)->GetReadDirection(), 1);
}

TEST(PipelineTest, ChangingAPageReportsArgumentAndLoadErrors)
{
    CFakeSource source = ThreePageSource();
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableFigure(); });
    const QEVRect box(50, 750, 550, 40);
    EXPECT_EQ(p.core.SetTypePageBox(1, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(p.core.SetTypePageBox(0, &box), QEV_E_INVALIDARG);
    EXPECT_EQ(p.core.SetTypePageBox(4, &box), QEV_E_INVALIDARG);
    EXPECT_EQ(p.core.SetReadDirection(0, 1), QEV_E_INVALIDARG);
    EXPECT_EQ(p.core.SetReadDirection(4, 1), QEV_E_INVALIDARG);
    // Page 2 is in range but can no longer be read, so both operations pass on the source's
    // failure, and no stage runs.
    source.FailObjectsOnPage(2);
    EXPECT_EQ(p.core.SetTypePageBox(2, &box), QEV_E_SOURCE);
    EXPECT_EQ(p.core.SetReadDirection(2, 1), QEV_E_SOURCE);
    EXPECT_EQ(p.TakeLog(), "");
}

TEST(PipelineTest, TheParagraphStageBuildsParagraphsAndRunsAgainAfterANewBox)
{
    // Two paragraphs of two lines and a list item; the figure stage answers
    // for itself, the paragraph stage and the reading order do the work.
    std::vector<FakePage> pages(1);
    pages[0].glyphs = GlyphsFromText({L"    A first paragraph that runs over", L"two lines.", L"",
                                      L"1. an item", L"", L"    Another paragraph over", L"two lines."},
                                     72, 700);
    CFakeSource source(pages);
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableParagraph(); });
    p.script.PassThrough(QEVSTAGE_PARAGRAPH);
    p.script.PassThrough(QEVSTAGE_READINGORDER);
    // Gives each paragraph as type, colon and text. The downcast relies on the enumeration being
    // limited to CONTENT_PARA. In the expected values the type is 0 for the two plain paragraphs
    // and 8 for the list item, and the spaces of the rows are gone.
    auto paragraphs = [](CQEVPageModel* pModel) {
        return Texts(pModel, CONTENT_PARA, [](const IQEVPageContent* pPara) {
            const int nType = static_cast<const CQEVPagePara*>(pPara)->GetParaType();
            return std::to_wstring(nType) + L":" + pPara->GetText();
        });
    };
    const std::vector<std::wstring> expected{L"0:Afirstparagraphthatrunsovertwolines.", L"8:1.anitem",
                                             L"0:Anotherparagraphovertwolines."};
    ASSERT_EQ(p.core.AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(paragraphs(Model(1)), expected);
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_LISTITEM);
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_PARAGRAPH);

    // The re-run leaves the list items first; the next analysis orders them.
    const QEVRect box(50, 750, 550, 40);
    ASSERT_EQ(p.core.SetTypePageBox(1, &box), QEV_OK);
    // The box change repeats the paragraph stage but not the reading order, so the list item stays
    // in front until AnalyzePage runs again. The extra parentheses keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(paragraphs(Model(1)), (std::vector<std::wstring>{expected[1], expected[0], expected[2]}));
    ASSERT_EQ(p.core.AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(paragraphs(Model(1)), expected);
}

TEST(PipelineTest, TheFigureStageBuildsFiguresAndRunsAgainAfterANewBox)
{
    // An image between two blocks of text; the figure stage and the
    // reading order do the work.
    std::vector<std::wstring> rows(20, std::wstring(40, L'x'));
    // The end of the range is exclusive: rows 5 to 14 become empty, which leaves five rows of text
    // above the gap and five below, with the image in it.
    std::fill(rows.begin() + 5, rows.begin() + 15, std::wstring());
    std::vector<FakePage> pages(1);
    pages[0].glyphs = GlyphsFromText(rows, 72, 700);
    FakeImage image;
    image.box = QEVRect(100, 630, 300, 530);
    pages[0].images.push_back(image);
    CFakeSource source(pages);
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableFigure(); });
    p.script.PassThrough(QEVSTAGE_FIGURE);
    p.script.PassThrough(QEVSTAGE_READINGORDER);
    ASSERT_EQ(p.core.AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(Model(1)->CollectBoxes(CONTENT_COMPIMAGE).size(), 1u);
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_FIGURE);

    // A type page above the image: the page is built again, the image falls
    // into the Deco and no figure is left.
    const QEVRect box(50, 750, 550, 635);
    ASSERT_EQ(p.core.SetTypePageBox(1, &box), QEV_OK);
    // The bit records that the stage ran, not that it found something: it is set although no
    // figure remains.
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_FIGURE);
    EXPECT_EQ(Model(1)->CollectBoxes(CONTENT_COMPIMAGE).size(), 0u);
    EXPECT_EQ(Model(1)->CollectBoxes(CONTENT_IMAGE).size(), 1u);
}

TEST(PipelineTest, TheTableStageMakesTablesAndRunsAgainAfterANewBoxOrDirection)
{
    // Three rows of three cells, a rule under the first row and one between
    // the first two columns (both inside the type page, which on a page of
    // its own is the box of its text); the figure stage answers for itself.
    std::vector<FakePage> pages(1);
    pages[0].glyphs = GlyphsFromText({L"abc             def             ghi", L"", L"jkl             mno             pqr",
                                      L"", L"stu             vwx             yz"},
                                     110, 600);
    // A glyph column is about 6 wide, so abc ends near 128 and def begins well to the right of
    // 170, where the vertical rule stands. Both rules are 0.5 thick.
    pages[0].paths = {ThinPath(QEVRect(100, 584.5, 400, 584)), ThinPath(QEVRect(170, 597, 170.5, 540))};
    CFakeSource source(pages);
    Pipeline p(&source, [](CQEVStrategy& s) { s.EnableTableRegion(); });
    p.script.PassThrough(QEVSTAGE_TABLEREGION);
    p.script.PassThrough(QEVSTAGE_READINGORDER);
    const std::vector<std::wstring> expected{L"abcdefghijklmnopqrstuvwxyz"};
    ASSERT_EQ(p.core.AnalyzePage(1, nullptr), QEV_OK);
    EXPECT_EQ(Texts(Model(1), CONTENT_TABLE), expected);
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_TABLE);

    const QEVRect box(50, 750, 550, 40);
    ASSERT_EQ(p.core.SetTypePageBox(1, &box), QEV_OK);
    EXPECT_EQ(Texts(Model(1), CONTENT_TABLE), expected);
    // Read as vertical text, a table must be 0.3 of the page tall: no table,
    // but the stage ran again.
    ASSERT_EQ(p.core.SetReadDirection(1, 2), QEV_OK);
    EXPECT_EQ(Texts(Model(1), CONTENT_TABLE), std::vector<std::wstring>());
    EXPECT_TRUE(Model(1)->GetStatus() & PAGESTATUS_TABLE);
}
