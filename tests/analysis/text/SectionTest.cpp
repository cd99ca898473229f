/*
 * Tests how font sizes are clustered into heading levels and how a document is cut into sections
 * by its headings. Fake pages are built from rows of text with a font size, and a stage hook
 * replaces the paragraph stage by a simple one that makes a paragraph of each row. A harness opens
 * the source, installs the hook, and reads the sections back as plain values that can be compared.
 * The hook and the progress recorder write to one shared log, so the tests can also check which
 * stages ran, in what order, and whether a second call did any work.
 */
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "analysis/text/SectionAnalyzer.h"
#include "core/Core.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "core/Strategy.h"
#include "support/FakeSource.h"
#include "support/StageScript.h"

namespace {

struct Row {
    std::wstring text;
    double dSize;
};

// One row of glyphs per paragraph, each row its own source object.
FakePage PageOf(const std::vector<Row>& rows)
{
    FakePage page;
    double dTop = 700;
    int nObject = 0;
    for (const Row& row : rows) {
        std::vector<FakeGlyph> glyphs =
            GlyphsFromText({row.text}, 72, dTop, 0.6 * row.dSize, 1.2 * row.dSize, row.dSize);
        for (FakeGlyph& g : glyphs) {
            // The row number travels with the glyph; BuildParagraphs reads it back through GetID
            // to tell the rows apart.
            g.objIndex = nObject;
            page.glyphs.push_back(g);
        }
        // The step follows the size of the row just placed: a row of size 20 at 700 puts the next
        // one at 670.
        dTop -= 1.5 * row.dSize;
        ++nObject;
    }
    return page;
}

// Stands in for the paragraph analysis: each source object (row) becomes
// one paragraph, a heading when it starts with a digit, with the font of its
// first character.
int BuildParagraphs(int nPage)
{
    CQEVPageModel* pModel = nullptr;
    int nCode = CQEVPageStore::Current()->GetPageModel(nPage, &pModel);
    if (nCode != QEV_OK)
        return nCode;
    // A page that already has its paragraphs is left alone; running the steps below again would
    // wrap the characters a second time.
    if (pModel->GetStatus() & PAGESTATUS_PARAGRAPH)
        return QEV_OK;
    // Keeps the rows in the order in which their first character is met, since the map alone would
    // sort them by number.
    std::vector<int> order;
    std::map<int, std::vector<int> > rows;
    // The handles are all collected before the tree is changed, so the enumeration never walks
    // over nodes that are being moved.
    CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_CHAR);
    while (chars.MoveNext()) {
        PageObj obj;
        chars.Current(&obj);
        int nRow = static_cast<CQEVPageChar*>(obj.pContent)->GetID();
        if (!rows.count(nRow))
            order.push_back(nRow);
        rows[nRow].push_back(obj.nHandle);
    }
    for (int nRow : order) {
        int nPara = 0;
        EXPECT_EQ(pModel->CreateNode(&nPara, CONTENT_PARA), QEV_OK);
        for (int nChar : rows[nRow]) {
            // The character is taken from its old parent before it is given to the paragraph.
            EXPECT_EQ(pModel->Unlink(nChar), QEV_OK);
            EXPECT_EQ(pModel->AddChild(nPara, nChar), QEV_OK);
        }
        EXPECT_EQ(pModel->AddChild(pModel->GetRootHandle(), nPara), QEV_OK);
        EXPECT_EQ(pModel->RefreshNode(nPara), QEV_OK);
        CQEVPagePara* pPara = static_cast<CQEVPagePara*>(pModel->GetContent(nPara));
        // A row is in the map only if it has at least one character, so front() is valid. The font
        // carries the size from which the heading levels are formed.
        pPara->SetLatinFont(
            static_cast<CQEVPageChar*>(pModel->GetContent(rows[nRow].front()))->GetFont());
        // "1.Intro" gets type 4 and counts as a heading, "alpha" gets type 0. The text is read
        // only after RefreshNode has been called on the paragraph.
        pPara->SetParaType(std::iswdigit(pPara->GetText()[0]) ? 4 : 0);
    }
    pModel->AddStatus(PAGESTATUS_PARAGRAPH);
    return QEV_OK;
}

// A two-chapter document: chapter 1 with two sections, the second starting
// in the middle of page 2; chapter 2 at the top of page 3.
CFakeSource ChapterSource()
{
    return CFakeSource({
        PageOf({{L"1.Intro", 20}, {L"alpha", 10}, {L"1.1.Scope", 14}, {L"beta", 10}}),
        PageOf({{L"gamma", 10}, {L"1.2.Terms", 14}, {L"delta", 10}}),
        PageOf({{L"2.Method", 20}, {L"epsilon", 10}}),
        PageOf({{L"zeta", 10}}),
    });
}

// Holds everything a section test needs around one core. The core keeps working with the source
// passed in, so tests declare the source first and it outlives this object. Members are destroyed
// in reverse order, so the core goes before the script it calls, and the script before the log it
// writes to.
struct SectionCore {
    explicit SectionCore(CFakeSource* pSource) : script(&log)
    {
        EXPECT_EQ(core.Open(pSource), QEV_OK);
        core.SetStageHook(&script);
        script.SetAction(QEVSTAGE_PARAGRAPH, BuildParagraphs);
    }
    // Takes the hook away before any member is destroyed, so the core's own destruction cannot
    // reach the script.
    ~SectionCore() { core.SetStageHook(nullptr); }

    struct Found {
        std::wstring strName;
        int nLevel, nStart, nEnd;
        std::wstring strEndText;
        bool operator==(const Found& o) const
        {
            return strName == o.strName && nLevel == o.nLevel && nStart == o.nStart &&
                   nEnd == o.nEnd && strEndText == o.strEndText;
        }
    };
    // Walks the iterator to its end and copies each section into plain values. It also checks, on
    // every call, that one step past the end reports QEV_E_OUTOFMEMORY and leaves the pointer
    // null.
    std::vector<Found> Sections()
    {
        std::vector<Found> found;
        IQEVSectionIterator* pIterator = nullptr;
        EXPECT_EQ(core.GetSectionIterator(&pIterator), QEV_OK);
        while (pIterator->HasNext()) {
            IQEVSection* pSection = nullptr;
            EXPECT_EQ(pIterator->Next(&pSection), QEV_OK);
            found.push_back({pSection->GetName(), pSection->GetLevel(), pSection->GetStartPage(),
                             pSection->GetEndPage(), pSection->GetEndText()});
        }
        IQEVSection* pPast = nullptr;
        EXPECT_EQ(pIterator->Next(&pPast), QEV_E_OUTOFMEMORY);
        EXPECT_EQ(pPast, nullptr);
        return found;
    }

    std::vector<std::string> log;
    CStageScript script;
    CQEVCore core;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SectionCore. The first section prints as {L"1.Intro" L1 1-2 L"delta"}.
void PrintTo(const SectionCore::Found& f, std::ostream* pOut)
{
    *pOut << "{" << testing::PrintToString(f.strName) << " L" << f.nLevel << " " << f.nStart
          << "-" << f.nEnd << " " << testing::PrintToString(f.strEndText) << "}";
}

}  // namespace

TEST(SectionTest, SizeLevelsFromClusteredSizes)
{
    struct Case {
        std::vector<double> sizes;
        // The keys are sizes with the fraction dropped, so 23.5 is found under 23, and 19.5 and
        // 19.0 share the key 19.
        std::map<int, int> levels;
        int nCount;
    };
    // In the twelve-size case the range is 30 - 8 = 22 and a ninth of it about 2.44: 28 is within
    // that of 30 and joins level 1, while 26 is 4 below and opens level 2. The sizes pair up this
    // way into six levels.
    const Case cases[] = {
        {{24, 23.5, 18, 12, 11.5, 10}, {{24, 1}, {23, 1}, {18, 2}, {12, 3}, {11, 3}, {10, 4}}, 4},
        // The anchor is the level's first size: 18.5 is 1.5 below 20.
        {{20, 19.5, 19.0, 18.5}, {{20, 1}, {19, 1}, {18, 2}}, 2},
        // Twelve levels are too many: again with a ninth of the range.
        {{30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8},
         {{30, 1}, {28, 1}, {26, 2}, {24, 2}, {22, 3}, {20, 3}, {18, 4}, {16, 4}, {14, 5}, {12, 5},
          {10, 6}, {8, 6}},
         6},
        {{12}, {{12, 1}}, 1},
    };
    for (const Case& c : cases) {
        CQEVSectionAnalyzer analyzer;
        EXPECT_EQ(analyzer.ClusterSizes(c.sizes), QEV_OK);
        EXPECT_EQ(analyzer.GetSizeLevels(), c.levels);
        EXPECT_EQ(analyzer.GetLevelCount(), c.nCount);
    }
    // No sizes at all is a failure, not a success with zero levels.
    CQEVSectionAnalyzer empty;
    EXPECT_EQ(empty.ClusterSizes({}), QEV_E_FAIL);
}

TEST(SectionTest, SectionsRunToTheNextHeadingOfTheSameOrAHigherLevel)
{
    CFakeSource source = ChapterSource();
    SectionCore s(&source);
    ASSERT_EQ(s.core.AnalyzeSections(), QEV_OK);
    // Sizes 20 and 14 give levels 1 and 2. Chapter 1 encloses both of its sections, so it ends on
    // the same text as 1.2, and the last chapter runs to the end of the document.
    const std::vector<SectionCore::Found> expected = {
        // Chapter 2 opens page 3: chapter 1 ends with page 2.
        {L"1.Intro", 1, 1, 2, L"delta"},
        // 1.2 is in the middle of page 2: 1.1 ends there, before it.
        {L"1.1.Scope", 2, 1, 2, L"gamma"},
        {L"1.2.Terms", 2, 2, 2, L"delta"},
        {L"2.Method", 1, 3, 4, L"zeta"},
    };
    EXPECT_EQ(s.Sections(), expected);
}

TEST(SectionTest, SectionAnalysisLeavesTheCoreOnParagraphsOnly)
{
    CFakeSource source = ChapterSource();
    SectionCore s(&source);
    CQEVStrategy strategy;
    // Both options are on so that their absence from the log below means something: the section
    // run logs neither a TableRegion nor a TOC stage.
    strategy.EnableTOC();
    strategy.EnableTableRegion();
    ASSERT_EQ(s.core.Initialize(&strategy), QEV_OK);
    ASSERT_EQ(s.core.AnalyzeSections(), QEV_OK);
    EXPECT_EQ(JoinLog(s.log),
              "MainFont TypePage:1 Figure:1 Paragraph:1 ReadingOrder:1 "
              "TypePage:2 Figure:2 Paragraph:2 ReadingOrder:2 "
              "TypePage:3 Figure:3 Paragraph:3 ReadingOrder:3 "
              "TypePage:4 Figure:4 Paragraph:4 ReadingOrder:4");
    s.log.clear();

    // The main fonts are done; their stage is still announced and pumped.
    CRecordingProgress progress(&s.log);
    EXPECT_EQ(s.core.AnalyzePage(2, &progress), QEV_OK);
    EXPECT_EQ(JoinLog(s.log),
              "SetStages(5:10,4,2,2,0.1) Start Step NextStage TypePage:2 Step NextStage Figure:2 "
              "Step NextStage Paragraph:2 Step NextStage ReadingOrder:2 NextStage");
    s.log.clear();

    // Until the host initialises the core again.
    ASSERT_EQ(s.core.Initialize(&strategy), QEV_OK);
    EXPECT_EQ(s.core.AnalyzePage(2, nullptr), QEV_OK);
    EXPECT_EQ(JoinLog(s.log),
              "TypePage:2 Figure:2 TableRegion:2 TOC ReadingOrder:2");
}

TEST(SectionTest, SectionsAreAnalysedOnce)
{
    CFakeSource source = ChapterSource();
    SectionCore s(&source);
    ASSERT_EQ(s.core.AnalyzeSections(), QEV_OK);
    s.log.clear();
    EXPECT_EQ(s.core.AnalyzeSections(), QEV_OK);
    // An empty log shows that the second call answered from the first one's result without running
    // a stage.
    EXPECT_TRUE(s.log.empty());
    EXPECT_EQ(s.Sections().size(), 4u);
}

TEST(SectionTest, DocumentWithoutHeadingsHasNoSections)
{
    // Neither row starts with a digit, so no paragraph becomes a heading; that is a success with
    // an empty list.
    CFakeSource source({PageOf({{L"plain", 10}, {L"text", 12}})});
    SectionCore s(&source);
    EXPECT_EQ(s.core.AnalyzeSections(), QEV_OK);
    EXPECT_TRUE(s.Sections().empty());
}

TEST(SectionTest, DocumentWithoutCharactersFailsEveryTime)
{
    CFakeSource chapters = ChapterSource();
    CFakeSource empty({FakePage(), FakePage()});
    SectionCore s(&chapters);
    ASSERT_EQ(s.core.AnalyzeSections(), QEV_OK);
    // A new document: the done flag of the old one must not answer for it.
    ASSERT_EQ(s.core.Open(&empty), QEV_OK);
    EXPECT_EQ(s.core.AnalyzeSections(), QEV_E_FAIL);
    // Asked twice because a failure must not be remembered as done, which would turn the second
    // answer into QEV_OK.
    EXPECT_EQ(s.core.AnalyzeSections(), QEV_E_FAIL);
    EXPECT_TRUE(s.Sections().empty());
}

TEST(SectionTest, FailedReinitialisationIsTheAnswer)
{
    CFakeSource source = ChapterSource();
    SectionCore s(&source);
    source.OverridePageCount(-1);  // the core finds no pages to analyse
    EXPECT_EQ(s.core.AnalyzeSections(), QEV_E_FAIL);
    EXPECT_TRUE(s.log.empty());
    // Zero lifts the override, as the four sections found afterwards show; the earlier failure
    // does not stick to the core.
    source.OverridePageCount(0);
    EXPECT_EQ(s.core.AnalyzeSections(), QEV_OK);
    EXPECT_EQ(s.Sections().size(), 4u);
}

TEST(SectionTest, SectionsNeedAnOpenDocument)
{
    CQEVCore core;
    EXPECT_EQ(core.AnalyzeSections(), QEV_E_FAIL);
}
