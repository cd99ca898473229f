/*
 * Takes a CQEVCore through Open, Initialize and Close on small fake documents and checks the
 * analyzers, settings and codes that result. A strategy carries switches, Initialize turns them
 * into analyzers, and a helper reads those back as a string of letters to compare. The page store
 * behind an open document is reached through the static CQEVPageStore::Current, so the tests can
 * see when it is replaced or gone. Open has to come before Initialize and before the store
 * settings, and opening again starts from a clean state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Core.h"
#include "store/PageStore.h"
#include "core/Strategy.h"
#include "support/FakeSource.h"
#include "support/ScratchFolder.h"

namespace {

CFakeSource OnePageSource()
{
    FakePage page;
    page.glyphs = GlyphsFromText({L"Hello"}, 72, 700);
    return CFakeSource({page});
}

// Which analyzers exist, as letters in a fixed order: M main font, T type
// page, D decoration, F figure, R table region, P new paragraph, L list item,
// S formula structure, C table of contents, X formula detector, O reading
// order.
std::string Analyzers(const CQEVCore& core)
{
    CQEVCore::AnalyzerSet a = core.GetAnalyzerSet();
    std::string out;
    if (a.bMainFont) out += 'M';
    if (a.bTypePage) out += 'T';
    if (a.bDeco) out += 'D';
    if (a.bFigure) out += 'F';
    if (a.bTableRegion) out += 'R';
    if (a.bNewPara) out += 'P';
    if (a.bListItem) out += 'L';
    if (a.bFormulaStruct) out += 'S';
    if (a.bTOC) out += 'C';
    if (a.bFormulaDetector) out += 'X';
    if (a.bReadingOrder) out += 'O';
    // Never created by any switch.
    EXPECT_FALSE(a.bParaGroup);
    EXPECT_FALSE(a.bTable);
    EXPECT_FALSE(a.bSection);
    return out;
}

}  // namespace

TEST(CoreLifecycleTest, SwitchesDecideWhichAnalyzersExist)
{
    // One row: the name shown on failure, a function that turns on a single switch, and the
    // complete set of letters expected.
    struct Case {
        const char* szName;
        std::function<void(CQEVStrategy&)> enable;
        const char* szExpected;
    };
    // The strings include what a switch pulls in. With no switch there are already D and O;
    // EnableParagraph alone gives MTDFPLSO, so it brings main font, type page, figure, list item
    // and formula structure along with P. The last two rows add only M and T, with no analyzer of
    // their own.
    const Case cases[] = {
        {"none", [](CQEVStrategy&) {}, "DO"},
        {"main font", [](CQEVStrategy& s) { s.EnableMainFont(); }, "MDO"},
        {"type page", [](CQEVStrategy& s) { s.EnableTypePageBox(); }, "MTDO"},
        {"paragraph", [](CQEVStrategy& s) { s.EnableParagraph(); }, "MTDFPLSO"},
        {"toc", [](CQEVStrategy& s) { s.EnableTOC(); }, "MTDCO"},
        {"table region", [](CQEVStrategy& s) { s.EnableTableRegion(); }, "MTDFRO"},
        {"figure", [](CQEVStrategy& s) { s.EnableFigure(); }, "MTDFO"},
        {"formula", [](CQEVStrategy& s) { s.EnableFormula(); }, "MTDXO"},
        {"formula samples", [](CQEVStrategy& s) { s.EnableFormulaSamples(); }, "MTDO"},
        {"unused", [](CQEVStrategy& s) { s.EnableUnused(); }, "MTDO"},
    };
    CFakeSource source = OnePageSource();
    for (const Case& c : cases) {
        // A new core for each row, since Initialize adds to the analyzers a core already has.
        CQEVCore core;
        ASSERT_EQ(core.Open(&source), QEV_OK);
        CQEVStrategy strategy;
        c.enable(strategy);
        EXPECT_EQ(core.Initialize(&strategy), QEV_OK) << c.szName;
        EXPECT_EQ(Analyzers(core), c.szExpected) << c.szName;
    }
}

TEST(CoreLifecycleTest, InitializeAddsToExistingAnalyzers)
{
    CFakeSource source = OnePageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    CQEVStrategy figures;
    figures.EnableFigure();
    ASSERT_EQ(core.Initialize(&figures), QEV_OK);
    CQEVStrategy toc;
    toc.EnableTOC();
    // There is no Open between the two calls, so the sets merge: MTDFO and MTDCO give MTDFCO.
    ASSERT_EQ(core.Initialize(&toc), QEV_OK);
    // The figure analyzer stays although its switch is now off.
    EXPECT_EQ(Analyzers(core), "MTDFCO");
    // The switches are replaced by the latest strategy while the analyzers accumulate, so a switch
    // that is off does not prove its analyzer absent.
    EXPECT_FALSE(core.GetSwitches().IsFigureEnabled());
}

TEST(CoreLifecycleTest, InitializeRefusesNullAndEmptyDocuments)
{
    CFakeSource source = OnePageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    EXPECT_EQ(core.Initialize(nullptr), QEV_E_INVALIDARG);
    // Not even D and O, which a strategy without switches would give: the refusal comes with
    // nothing created.
    EXPECT_EQ(Analyzers(core), "");

    CFakeSource empty;
    // Open accepts a document without pages; it is Initialize that fails.
    ASSERT_EQ(core.Open(&empty), QEV_OK);
    CQEVStrategy strategy;
    strategy.EnableParagraph();
    EXPECT_EQ(core.Initialize(&strategy), QEV_E_FAIL);
    EXPECT_EQ(Analyzers(core), "");
}

TEST(CoreLifecycleTest, InitializeBeforeOpenFails)
{
    CQEVCore core;
    CQEVStrategy strategy;
    // The same code as for an empty document, not the QEV_E_NODOCUMENT that the store settings
    // answer.
    EXPECT_EQ(core.Initialize(&strategy), QEV_E_FAIL);
    EXPECT_EQ(Analyzers(core), "");
}

TEST(CoreLifecycleTest, OpenTwiceLeavesOneStoreNoAnalyzersAndNoSwitches)
{
    CFakeSource source = OnePageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    CQEVStrategy strategy;
    strategy.EnableParagraph();
    ASSERT_EQ(core.Initialize(&strategy), QEV_OK);
    CQEVPageStore* pFirst = CQEVPageStore::Current();
    ASSERT_NE(pFirst, nullptr);
    // Marks the first store. Comparing pointers would prove little, as a new store may land at the
    // old address, so the limit is what tells them apart.
    pFirst->SetCacheLimit(7);

    ASSERT_EQ(core.Open(&source), QEV_OK);
    CQEVPageStore* pSecond = CQEVPageStore::Current();
    ASSERT_NE(pSecond, nullptr);
    // A fresh store: the earlier settings are gone.
    EXPECT_EQ(pSecond->GetCacheLimit(), CQEVPageStore::kDefaultPageLimit);
    EXPECT_EQ(Analyzers(core), "");
    EXPECT_FALSE(core.GetSwitches().IsMainFontEnabled());
    EXPECT_FALSE(core.GetSwitches().IsParagraphEnabled());
}

// The page-store settings belong to the open document: before Open (and
// after Close) there is none, so they answer "no document" and neither
// make a folder nor hold for the document opened next.
TEST(CoreLifecycleTest, SettingsWithoutADocumentAnswerNoDocument)
{
    CScratchFolder folder;
    const std::string strSwap = folder.File("swap");
    const std::wstring wstrSwap = folder.WideFile("swap");
    CFakeSource source = OnePageSource();
    CQEVCore core;
    // Each round ends with Close, so the second one repeats the same checks on a core that had a
    // document and lost it.
    for (int nRound = 0; nRound < 2; ++nRound) {
        SCOPED_TRACE(nRound == 0 ? "before Open" : "after Close");
        // Checked only after Open below, where the limit must be the default and not this 3.
        core.SetPagesInMemory(3);
        EXPECT_EQ(core.SetTempDirectory(wstrSwap.c_str()), QEV_E_NODOCUMENT);
        EXPECT_FALSE(FileExists(strSwap));
        EXPECT_EQ(core.SetDefaultReadDirection(2, true), QEV_E_NODOCUMENT);
        EXPECT_EQ(core.ReleasePage(1), QEV_E_NODOCUMENT);
        QEVSwapStatistics statistics;
        // A non-zero start value shows that the call writes the structure even without a document.
        statistics.nPagesWritten = 7;
        core.GetSwapStatistics(&statistics);
        EXPECT_EQ(statistics.nPagesWritten, 0);
        ASSERT_EQ(core.Open(&source), QEV_OK);
        EXPECT_EQ(CQEVPageStore::Current()->GetCacheLimit(), CQEVPageStore::kDefaultPageLimit);
        int nDirection = -1;
        ASSERT_EQ(core.GetReadDirection(1, &nDirection), QEV_OK);
        // The direction 2 refused above must not reach this document, so page 1 reads 0.
        EXPECT_EQ(nDirection, 0);
        core.Close();
    }
    ASSERT_EQ(core.Open(&source), QEV_OK);
    core.SetPagesInMemory(3);
    EXPECT_EQ(CQEVPageStore::Current()->GetCacheLimit(), 3u);
    // Zero is raised to 1, so the limit keeps room for at least one page.
    core.SetPagesInMemory(0);
    EXPECT_EQ(CQEVPageStore::Current()->GetCacheLimit(), 1u);
    EXPECT_EQ(core.SetTempDirectory(wstrSwap.c_str()), QEV_OK);
    // The folder appears as soon as the setting is accepted, before any page has been analysed.
    EXPECT_TRUE(FileExists(strSwap));
    EXPECT_EQ(core.SetDefaultReadDirection(2, true), QEV_OK);
    EXPECT_EQ(core.ReleasePage(1), QEV_OK);
    // The document has one page, so 2 is out of range, while page 1 may be released although it
    // was never analysed.
    EXPECT_EQ(core.ReleasePage(2), QEV_E_INVALIDARG);
}

TEST(CoreLifecycleTest, SpareCoreDoesNotCloseAnotherCoresDocument)
{
    CFakeSource source = OnePageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    CQEVPageStore* pStore = CQEVPageStore::Current();
    {
        // This core never opened anything. Both its Close and its destructor at the end of the
        // block must leave the other core's store alone.
        CQEVCore spare;
        spare.Close();
    }
    EXPECT_EQ(CQEVPageStore::Current(), pStore);
    int nCount = -1;
    // Asks the store itself, since an unchanged pointer alone would not show that its document is
    // still open.
    EXPECT_EQ(pStore->GetPageCount(&nCount), QEV_OK);
    EXPECT_EQ(nCount, 1);
    core.Close();
    EXPECT_EQ(CQEVPageStore::Current(), nullptr);
}

TEST(CoreLifecycleTest, CloseIsSafeRepeatedlyAndWhenNeverOpened)
{
    CQEVCore core;
    // Covers Close with nothing opened yet; after the Open below, the first Close drops the store
    // and the second finds none.
    core.Close();
    core.Close();
    CFakeSource source = OnePageSource();
    ASSERT_EQ(core.Open(&source), QEV_OK);
    core.Close();
    core.Close();
    EXPECT_EQ(CQEVPageStore::Current(), nullptr);
}

TEST(CoreLifecycleTest, FixedAnswersOfAnalyzersNeverCreated)
{
    CFakeSource source = OnePageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    int* pIds = nullptr;
    int nCount = 0;
    QEVParaGroupPos* pMap = nullptr;
    QEVRect* pTables = nullptr;
    // The code does not depend on the page: 0, -3 and 99 get the same answer as page 1, though the
    // document has a single page. Initialize has not run either, so callers can expect these codes
    // at any such point.
    EXPECT_EQ(core.AnalyzeParaGroups(1, nullptr), QEV_E_NOPARAGROUP);
    EXPECT_EQ(core.GetParaGroups(1, &pIds, &nCount, &pMap, &nCount), QEV_E_NOPARAGROUP);
    EXPECT_EQ(core.FreeParaGroups(1), QEV_E_NOPARAGROUP);
    EXPECT_EQ(core.GetParaGroups2(-3, &pIds, &nCount), QEV_E_NOPARAGROUP);
    EXPECT_EQ(core.FreeParaGroups2(99), QEV_E_NOPARAGROUP);
    EXPECT_EQ(core.AnalyzeTables(1, nullptr), QEV_E_NOTABLE);
    EXPECT_EQ(core.GetTables(0, &pTables, &nCount), QEV_E_NOTABLE);
    EXPECT_EQ(core.FreeTables(1), QEV_E_NOTABLE);
    // Starts non-empty to show that the call clears the string and still reports success.
    std::wstring text = L"x";
    EXPECT_EQ(core.GetMessageText(&text), QEV_OK);
    EXPECT_TRUE(text.empty());
}
