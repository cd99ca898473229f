/*
 * Checks the queries of CQEVCore that work on single pages, the table of contents, sections and
 * formulas, plus the exports and the temporary folder. A small fake source stands in for a
 * document. The usual path is Open on that source, then Initialize with a strategy where the query
 * depends on an analyzer, then the query, whose return code and out values are compared. Some
 * tests also look past the core into the current page store, to see status bits, pins or the
 * folder name it holds.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "base/StringUtil.h"
#include "core/Core.h"
#include "core/PageExporter.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "core/Strategy.h"
#include "support/FakeSource.h"

namespace {

// Later expectations rest on this content: page 1 has ten glyphs and one image, page 2 has three
// glyphs, and neither has a path. Tests that open the source hand the core its address, so they
// declare it before the core, and it is destroyed after it.
CFakeSource TwoPageSource()
{
    std::vector<FakePage> pages(2);
    pages[0].glyphs = GlyphsFromText({L"Hello", L"world"}, 72, 700);
    FakeImage image;
    // The edges are left, top, right, bottom with y growing upwards, so the top of 300 is above
    // the bottom of 200.
    image.box = QEVRect(100, 300, 200, 200);
    pages[0].images.push_back(image);
    pages[1].glyphs = GlyphsFromText({L"Two"}, 72, 700);
    return CFakeSource(pages);
}

// A null function gives a strategy with nothing switched on. ASSERT_EQ needs a void function and
// on failure returns from this helper only, so the calling test carries on. Tests call it a second
// time on the same core to bring in an analyzer.
void InitializeWith(CQEVCore& core, std::function<void(CQEVStrategy&)> enable)
{
    CQEVStrategy strategy;
    if (enable)
        enable(strategy);
    ASSERT_EQ(core.Initialize(&strategy), QEV_OK);
}

// The process id keeps test runs side by side from sharing files. An unset or empty TMPDIR falls
// back to /tmp, so process 41 gets "/tmp/kob-core-query-41-f.mml" for "f.mml". Nothing is created
// here; that is left to the code under test.
std::string TempPath(const char* szName)
{
    const char* szDir = std::getenv("TMPDIR");
    std::string strDir = szDir && *szDir ? szDir : "/tmp";
    return strDir + "/kob-core-query-" + std::to_string(getpid()) + "-" + szName;
}

// Every operation that works on one page, as a call that answers a code.
struct PageOperation {
    const char* szName;
    // Takes the core and a page number counted from 1.
    std::function<int(CQEVCore&, int)> call;
};

// The table suits calls that are expected to fail: two entries also check that their out values
// were cleared, which would not hold for a page that loads. The other entries drop what they fetch
// and answer the code alone.
std::vector<PageOperation> PageOperations()
{
    // Both values are static so that the lambdas can use them without a capture and still find
    // them after this function has returned.
    static const QEVRect box(10, 20, 30, 0);
    static const std::wstring strPath = Utf8ToWString(TempPath("export.xml").c_str());
    return {
        {"GetPageType", [](CQEVCore& c, int n) { int v; return c.GetPageType(n, &v); }},
        {"GetReadDirection", [](CQEVCore& c, int n) { int v; return c.GetReadDirection(n, &v); }},
        {"GetTypePageBox", [](CQEVCore& c, int n) { QEVRect r; return c.GetTypePageBox(n, &r); }},
        {"SetTypePageBox", [](CQEVCore& c, int n) { return c.SetTypePageBox(n, &box); }},
        {"SetReadDirection", [](CQEVCore& c, int n) { return c.SetReadDirection(n, 1); }},
        {"GetPageNode",
         [](CQEVCore& c, int n) {
             // The core's address is just a non-null start value and is not dereferenced. A null
             // afterwards proves that the failing call wrote the pointer.
             IQEVPageNode* pNode = reinterpret_cast<IQEVPageNode*>(&c);
             int nCode = c.GetPageNode(n, &pNode);
             EXPECT_EQ(pNode, nullptr);
             return nCode;
         }},
        {"GetObjectBoxes",
         [](CQEVCore& c, int n) {
             // Starts at 5 so that the 0 below must come from the failing call.
             int nCount = 5;
             QEVRect* pBoxes = nullptr;
             int nCode = c.GetObjectBoxes(n, 0, &nCount, &pBoxes);
             EXPECT_EQ(nCount, 0);
             EXPECT_EQ(pBoxes, nullptr);
             return nCode;
         }},
        {"ExportLogicalXML", [](CQEVCore& c, int n) { return c.ExportLogicalXML(n, strPath.c_str()); }},
        {"ExportPhysicalXML",
         [](CQEVCore& c, int n) { return c.ExportPhysicalXML(n, strPath.c_str()); }},
        {"AnalyzePage", [](CQEVCore& c, int n) { return c.AnalyzePage(n, nullptr); }},
    };
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// not as an error.
std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts direct children without descending into them. A Next that fails ends the count early.
int ChildCount(IQEVPageNode* pNode)
{
    IQEVPageNodeIterator* pChildren = nullptr;
    EXPECT_EQ(pNode->GetChildren(&pChildren), QEV_OK);
    int nCount = 0;
    IQEVPageNode* pChild = nullptr;
    while (pChildren->HasNext() && pChildren->Next(&pChild) == QEV_OK)
        ++nCount;
    return nCount;
}

}  // namespace

// The document has pages 1 and 2, so 0 and 3 are the nearest numbers outside it and -1 covers
// negative input.
TEST(CoreQueryTest, PageOperationsRejectPagesOutsideTheDocument)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    InitializeWith(core, nullptr);
    for (const PageOperation& op : PageOperations())
        for (int nPage : {-1, 0, 3})
            EXPECT_EQ(op.call(core, nPage), QEV_E_INVALIDARG) << op.szName << " page " << nPage;
}

TEST(CoreQueryTest, PageOperationsAnswerTheLoadCode)
{
    CFakeSource source = TwoPageSource();
    // Set before Open, which still succeeds: the objects of a page are fetched when an operation
    // needs them. That operations as plain as SetReadDirection answer the source's code shows that
    // they load the page first.
    source.FailObjectsOnPage(2);
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    InitializeWith(core, nullptr);
    for (const PageOperation& op : PageOperations())
        EXPECT_EQ(op.call(core, 2), QEV_E_SOURCE) << op.szName;
}

// Neither Open nor Initialize has run. Page 1 would be a valid number in an open document, and the
// code differs from the one for a bad page number.
TEST(CoreQueryTest, PageOperationsOnAClosedCoreFail)
{
    CQEVCore core;
    for (const PageOperation& op : PageOperations())
        EXPECT_EQ(op.call(core, 1), QEV_E_FAIL) << op.szName;
}

// Page 1 exists and the source does not fail, so the refusals come from the null argument.
// Initialize is left out, which shows that these checks need no strategy.
TEST(CoreQueryTest, NullOutPointersAndInputsAreRefused)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    int nValue = 0;
    QEVRect* pBoxes = nullptr;
    IQEVPageNode** ppNodes = nullptr;
    QEVTOCEntryRecord* pEntries = nullptr;
    EXPECT_EQ(core.GetPageType(1, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetReadDirection(1, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetTypePageBox(1, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetPageNode(1, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetObjectBoxes(1, 0, nullptr, &pBoxes), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetObjectBoxes(1, 0, &nValue, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetTOCEntryIterator(nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetTOCEntryNodes(nullptr, &nValue), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetTOCEntryNodes(&ppNodes, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetTOCEntries(nullptr, &nValue), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetTOCEntries(&pEntries, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetSectionIterator(nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.ExportLogicalXML(1, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.ExportPhysicalXML(1, nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(core.ExportFormulaMathML(nullptr, "f.xml"), QEV_E_INVALIDARG);
    // Freeing accepts both a null address and the address of a null pointer, so a host may free
    // the result of a query that found nothing.
    core.FreeRecords(nullptr);
    void* pNothing = nullptr;
    core.FreeRecords(&pNothing);
    EXPECT_EQ(pNothing, nullptr);
}

TEST(CoreQueryTest, PropertiesOfAPageNeverAnalysed)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    int nType = 0;
    EXPECT_EQ(core.GetPageType(1, &nType), QEV_OK);
    EXPECT_EQ(nType, 3);
    QEVRect box(1, 2, 3, 4);
    EXPECT_EQ(core.GetTypePageBox(1, &box), QEV_OK);
    // The start values 1 to 4 differ from all four results, so each edge was written. With left
    // beyond right and bottom above top, the box encloses nothing.
    EXPECT_EQ(box.left, DBL_MAX);
    EXPECT_EQ(box.top, 0.0);
    EXPECT_EQ(box.right, 0.0);
    EXPECT_EQ(box.bottom, DBL_MAX);

    // The read direction is decided on first request.
    ASSERT_EQ(core.SetDefaultReadDirection(2, true), QEV_OK);
    // The model is taken straight from the store, because asking the core for the direction would
    // set the very bit that has to be seen clear first.
    CQEVPageModel* pModel = nullptr;
    ASSERT_EQ(CQEVPageStore::Current()->GetPageModel(2, &pModel), QEV_OK);
    EXPECT_FALSE(pModel->GetStatus() & PAGESTATUS_READDIRECTION);
    int nDirection = -1;
    EXPECT_EQ(core.GetReadDirection(2, &nDirection), QEV_OK);
    EXPECT_EQ(nDirection, 2);
    EXPECT_TRUE(pModel->GetStatus() & PAGESTATUS_READDIRECTION);
}

TEST(CoreQueryTest, MainFontsAreNullUntilAnalysed)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    EXPECT_EQ(core.GetMainLatinFont(), nullptr);
    EXPECT_EQ(core.GetMainNonLatinFont(), nullptr);
    // Switching the analysis on is not enough: no page has been analysed yet, so both fonts stay
    // null.
    InitializeWith(core, [](CQEVStrategy& s) { s.EnableMainFont(); });
    EXPECT_EQ(core.GetMainLatinFont(), nullptr);
    EXPECT_EQ(core.GetMainNonLatinFont(), nullptr);
}

TEST(CoreQueryTest, ObjectBoxesOfOneKind)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    int nCount = 0;
    QEVRect* pBoxes = nullptr;
    ASSERT_EQ(core.GetObjectBoxes(1, 0, &nCount, &pBoxes), QEV_OK);
    // "Hello" and "world" give five boxes each, in text order, so index 5 is the first glyph of
    // the second row. Kind 0 selects glyphs, and kind 1 below selects images.
    ASSERT_EQ(nCount, 10);
    EXPECT_EQ(pBoxes[0].left, 72);   // "H"
    EXPECT_EQ(pBoxes[5].left, 72);   // "w" on the second row
    EXPECT_LT(pBoxes[5].top, pBoxes[0].top);
    // The host owns the returned array and gives it back through FreeRecords, which takes the
    // pointer's address so that it can null it as well.
    core.FreeRecords(reinterpret_cast<void**>(&pBoxes));
    EXPECT_EQ(pBoxes, nullptr);

    ASSERT_EQ(core.GetObjectBoxes(1, 1, &nCount, &pBoxes), QEV_OK);
    ASSERT_EQ(nCount, 1);
    EXPECT_EQ(pBoxes[0].right, 200);
    core.FreeRecords(reinterpret_cast<void**>(&pBoxes));

    // No paths: a null array.
    ASSERT_EQ(core.GetObjectBoxes(1, 2, &nCount, &pBoxes), QEV_OK);
    EXPECT_EQ(nCount, 0);
    EXPECT_EQ(pBoxes, nullptr);

    EXPECT_EQ(core.GetObjectBoxes(1, 9, &nCount, &pBoxes), QEV_E_INVALIDARG);
    EXPECT_EQ(core.GetObjectBoxes(1, -1, &nCount, &pBoxes), QEV_E_INVALIDARG);
}

// A page has one root node at a time for the host. Asking for the same page again retires the
// earlier node, while nodes of other pages stay usable.
TEST(CoreQueryTest, PageNodeIsTheRefreshedRootAndReplacesTheOneBefore)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    IQEVPageNode* pFirst = nullptr;
    IQEVPageNode* pOther = nullptr;
    ASSERT_EQ(core.GetPageNode(1, &pFirst), QEV_OK);
    ASSERT_EQ(core.GetPageNode(2, &pOther), QEV_OK);
    EXPECT_EQ(pFirst->GetType(), CONTENT_ROOT);
    const QEVRect* pBox = pFirst->GetBBox();
    EXPECT_EQ(pBox->left, 72);
    EXPECT_EQ(pBox->right, 200);      // the image
    EXPECT_EQ(pBox->bottom, 200);
    // The first row gives 700 - 12 + 9.6 = 697.6, well above the image's top of 300. Text
    // therefore sets the left and top edges and the image the right and bottom ones.
    EXPECT_DOUBLE_EQ(pBox->top, 700 - 12 + 0.8 * 12);

    IQEVPageNode* pSecond = nullptr;
    ASSERT_EQ(core.GetPageNode(1, &pSecond), QEV_OK);
    // Compares addresses only; pFirst must not be dereferenced once the second request has been
    // made.
    EXPECT_NE(pSecond, pFirst);       // made before the first was deleted
    // The other page's node is untouched.
    EXPECT_EQ(pOther->GetType(), CONTENT_ROOT);
    EXPECT_EQ(pOther->GetBBox()->left, 72);
    EXPECT_TRUE(pOther->IsFirst());

    // A failed request keeps what the host holds.
    source.FailObjectsOnPage(2);
    // Without unloading, the page would be answered from memory and the source's failure would not
    // show.
    CQEVPageStore::Current()->UnloadPage(2);
    // Starts as a live node, so the null below shows that the failing call cleared the out
    // pointer.
    IQEVPageNode* pFailed = pSecond;
    EXPECT_EQ(core.GetPageNode(2, &pFailed), QEV_E_SOURCE);
    EXPECT_EQ(pFailed, nullptr);
    // Pages count from 1, so 0 matches none and ends the failure before the old node of the
    // unloaded page is walked. Its three children are the glyphs of "Two".
    source.FailObjectsOnPage(0);
    EXPECT_EQ(pOther->GetType(), CONTENT_ROOT);
    EXPECT_EQ(ChildCount(pOther), 3);
}

TEST(CoreQueryTest, TableOfContentsQueriesWithoutAnyEntries)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    InitializeWith(core, nullptr);
    QEVTOCEntryRecord* pEntries = reinterpret_cast<QEVTOCEntryRecord*>(&core);
    int nCount = 7;
    // Without an analyzer this query answers a code of its own, while the node query below
    // succeeds with an empty result. Both still clear the pointer they were given.
    EXPECT_EQ(core.GetTOCEntries(&pEntries, &nCount), QEV_E_NOTOC);
    EXPECT_EQ(pEntries, nullptr);
    IQEVPageNode** ppNodes = reinterpret_cast<IQEVPageNode**>(&core);
    EXPECT_EQ(core.GetTOCEntryNodes(&ppNodes, &nCount), QEV_OK);
    EXPECT_EQ(ppNodes, nullptr);
    EXPECT_EQ(nCount, 0);
    IQEVTOCEntryIterator* pIterator = nullptr;
    ASSERT_EQ(core.GetTOCEntryIterator(&pIterator), QEV_OK);
    EXPECT_FALSE(pIterator->HasNext());
    IQEVPageNode* pNode = nullptr;
    // Running past the end answers QEV_E_OUTOFMEMORY and a null node, so that code does not mean a
    // lack of memory here. Callers should ask HasNext first.
    EXPECT_EQ(pIterator->Next(&pNode), QEV_E_OUTOFMEMORY);
    EXPECT_EQ(pNode, nullptr);

    // With a TOC analyzer: an empty result array.
    InitializeWith(core, [](CQEVStrategy& s) { s.EnableTOC(); });
    // Set back to 7 because the node query above left it at 0, which would hide a count that was
    // not written.
    nCount = 7;
    EXPECT_EQ(core.GetTOCEntries(&pEntries, &nCount), QEV_OK);
    EXPECT_EQ(pEntries, nullptr);
    EXPECT_EQ(nCount, 0);
    // The iterator handed out before the analyzer existed asks it now.
    EXPECT_FALSE(pIterator->HasNext());
}

TEST(CoreQueryTest, SectionIteratorBeforeAnySectionAnalysis)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    IQEVSectionIterator* pFirst = nullptr;
    ASSERT_EQ(core.GetSectionIterator(&pFirst), QEV_OK);
    EXPECT_FALSE(pFirst->HasNext());
    IQEVSection* pSection = reinterpret_cast<IQEVSection*>(&core);
    EXPECT_EQ(pFirst->Next(&pSection), QEV_E_OUTOFMEMORY);
    EXPECT_EQ(pSection, nullptr);
    IQEVSectionIterator* pSecond = nullptr;
    ASSERT_EQ(core.GetSectionIterator(&pSecond), QEV_OK);
    // A second request makes an iterator of its own instead of handing out the first again.
    EXPECT_NE(pSecond, pFirst);
}

TEST(CoreQueryTest, ExportsLoadThePageAndHandItToTheExporter)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    std::string strCore = TempPath("core.xml");
    std::string strDirect = TempPath("direct.xml");
    std::wstring wstrCore = Utf8ToWString(strCore.c_str());
    std::wstring wstrDirect = Utf8ToWString(strDirect.c_str());

    // Taken after Open, so the rise measured below belongs to the export alone.
    int nLoads = source.GetObjectsCalls();
    int nCode = core.ExportLogicalXML(1, wstrCore.c_str());
    EXPECT_GT(source.GetObjectsCalls(), nLoads);
    CQEVPageModel* pModel = nullptr;
    ASSERT_EQ(CQEVPageStore::Current()->GetPageModel(1, &pModel), QEV_OK);
    // The same model goes through the exporter directly into a second file. Equal codes and equal
    // bytes show that the core adds nothing of its own.
    EXPECT_EQ(nCode, CQEVPageLogExporter().Export(wstrDirect.c_str(), pModel));
    // Two unreadable files would both read as empty and compare equal, so this first makes sure
    // that there is content.
    EXPECT_NE(ReadFile(strCore).find("<Page"), std::string::npos);
    EXPECT_EQ(ReadFile(strCore), ReadFile(strDirect));

    nCode = core.ExportPhysicalXML(1, wstrCore.c_str());
    EXPECT_EQ(nCode, CQEVPagePhyExporter().Export(wstrDirect.c_str(), pModel));
    EXPECT_EQ(ReadFile(strCore), ReadFile(strDirect));
    // A pin left behind by either export would show here as a count above 0.
    EXPECT_EQ(CQEVPageStore::Current()->GetSlot(1)->nPins, 0);
    unlink(strCore.c_str());
    unlink(strDirect.c_str());
}

TEST(CoreQueryTest, FormulaListsAreProcessWideAndRefilledFromTheDetector)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    InitializeWith(core, nullptr);

    std::vector<QEVRect>* pRegions = core.GetFormulaRegionBoxes();
    std::vector<QEVRect>* pEmbedded = core.GetEmbeddedFormulaBoxes();
    std::vector<QEVRect>* pLines = nullptr;
    std::vector<std::vector<double> >* pFeatures = nullptr;
    core.GetFormulaLineSamples(&pLines, &pFeatures);
    ASSERT_NE(pRegions, nullptr);
    ASSERT_NE(pEmbedded, nullptr);
    ASSERT_NE(pLines, nullptr);
    ASSERT_NE(pFeatures, nullptr);
    EXPECT_NE(pRegions, pEmbedded);
    EXPECT_NE(pRegions, pLines);

    // Without a detector the lists keep what they hold.
    pRegions->assign(1, QEVRect(1, 2, 3, 0));
    pLines->assign(2, QEVRect());
    pFeatures->assign(1, std::vector<double>(3, 1.0));
    EXPECT_EQ(core.GetFormulaRegionBoxes(), pRegions);
    EXPECT_EQ(pRegions->size(), 1u);
    std::vector<QEVRect>* pLinesAgain = nullptr;
    core.GetFormulaLineSamples(&pLinesAgain, nullptr);
    EXPECT_EQ(pLinesAgain, pLines);
    EXPECT_EQ(pLines->size(), 2u);

    // With one, every query refills its list from it (same address).
    InitializeWith(core, [](CQEVStrategy& s) { s.EnableFormula(); });
    EXPECT_EQ(core.GetFormulaRegionBoxes(), pRegions);
    EXPECT_TRUE(pRegions->empty());
    // Either out pointer may be null. The features are refilled too, although only the lines are
    // asked for.
    core.GetFormulaLineSamples(&pLinesAgain, nullptr);
    EXPECT_TRUE(pLines->empty());
    EXPECT_TRUE(pFeatures->empty());
}

TEST(CoreQueryTest, FormulaStructureOperationsNeedTheParagraphSwitch)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    InitializeWith(core, nullptr);
    // Same edge order as QEVRect: left, top, right, bottom.
    const double box[4] = {10, 20, 30, 0};
    const std::string strPath = TempPath("f.mml");
    // With the paragraph switch off these two calls have no lasting effect: the page set here is
    // not remembered, as the QEV_E_INVALIDARG after the second Initialize shows.
    core.LoadFormulaGlyphMap(L"doc.pdf");
    core.SetFormulaPage(1);
    EXPECT_EQ(core.ExportFormulaMathML(box, strPath), QEV_E_FAIL);
    struct stat st;
    // A non-zero result from stat means that the refused export left no file behind.
    EXPECT_NE(stat(strPath.c_str(), &st), 0);

    InitializeWith(core, [](CQEVStrategy& s) { s.EnableParagraph(); });
    // Before any page is set, no page holds the formula.
    EXPECT_EQ(core.ExportFormulaMathML(box, strPath), QEV_E_INVALIDARG);
    EXPECT_NE(stat(strPath.c_str(), &st), 0);
    core.SetFormulaPage(1);
    // The box ends at x 30, left of the text at 72, and the page was never analysed. Once a page
    // is set, the export still succeeds and writes a file.
    EXPECT_EQ(core.ExportFormulaMathML(box, strPath), QEV_OK);
    EXPECT_EQ(stat(strPath.c_str(), &st), 0);
    unlink(strPath.c_str());
}

TEST(CoreQueryTest, TempDirectoryIsMadeOneLevelDeep)
{
    CFakeSource source = TwoPageSource();
    CQEVCore core;
    ASSERT_EQ(core.Open(&source), QEV_OK);
    std::string strDir = TempPath("swap");
    std::wstring wstrDir = Utf8ToWString(strDir.c_str());
    EXPECT_EQ(core.SetTempDirectory(wstrDir.c_str()), QEV_OK);
    struct stat st;
    EXPECT_EQ(stat(strDir.c_str(), &st), 0);
    EXPECT_EQ(CQEVPageStore::Current()->GetTempFolder(), wstrDir);
    // An existing folder is taken as it is.
    EXPECT_EQ(core.SetTempDirectory(wstrDir.c_str()), QEV_OK);
    // Removes the folder on disk only; the store keeps its name, which the last check relies on.
    rmdir(strDir.c_str());

    std::wstring wstrDeep = Utf8ToWString((TempPath("missing") + "/below").c_str());
    // The parent "missing" does not exist and only the last level is created, so the call fails
    // and the folder set before stays in force.
    EXPECT_EQ(core.SetTempDirectory(wstrDeep.c_str()), QEV_E_FAIL);
    EXPECT_EQ(CQEVPageStore::Current()->GetTempFolder(), wstrDir);
}
