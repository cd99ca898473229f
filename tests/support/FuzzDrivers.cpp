/*
 * Runs fuzz inputs through the library's public interfaces and its page store, and answers the
 * first broken expectation as text, or an empty string when there is none. One driver decodes the
 * input into a document, opens a core on it and analyses, walks, queries and exports its pages;
 * the other puts the input in place of page 1's swap file and loads that page again. A CFaults
 * object passed down by pointer collects the result, and loops stop once it holds something. Cores
 * are closed and deleted before the source and the scratch folder they use. The seed makers at the
 * end write starting inputs for both drivers from one set of fixture pages.
 */
#include "support/FuzzDrivers.h"

#include <cmath>
#include <cwchar>
#include <memory>

#include "base/StringUtil.h"
#include "model/FontTable.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "store/PageSwapFile.h"
#include "kob.h"
#include "support/FuzzDocument.h"
#include "support/PageDump.h"
#include "support/ScratchFolder.h"
#include "xml/XMLReader.h"

namespace {

// A walk longer than this is taken for one that does not end.
const size_t kMaxWalkNodes = 1000000;
// Deeper trees are walked no further (the library's trees are shallow; a
// damaged swap file may nest deeper, and this walker recurses).
const int kMaxWalkDepth = 256;

// The first fault reported wins; the rest would mostly be its echoes.
class CFaults {
public:
    // An empty text stands for "no fault yet", so a message given here must not be empty: Any()
    // would stay false, the loops would run on, and a later message would take its place.
    void Add(const std::string& strFault)
    {
        if (m_str.empty())
            m_str = strFault;
    }
    bool Any() const { return !m_str.empty(); }
    const std::string& Get() const { return m_str; }

private:
    std::string m_str;
};

std::string OnPage(const char* szWhat, int nPage)
{
    return std::string(szWhat) + " (page " + std::to_string(nPage) + ")";
}

// Only a code below zero counts as a fault. A positive code passes as an ordinary refusal, which a
// fuzzed document may well cause, so callers that depend on success compare with QEV_OK
// themselves. Calls that concern no single page pass 0 as the page.
void CheckCode(CFaults* pFaults, const char* szOperation, int nPage, int nCode)
{
    if (nCode < 0)
        pFaults->Add(OnPage(szOperation, nPage) + " answered the negative code " +
                     std::to_string(nCode));
}

// Counts what the library asks of it and always lets a stage end, so a
// pump loop cannot spin on it.
class CCountingProgress : public IQEVProgress {
public:
    // A negative count is kept as 0, so AllStagesDone is true at once. The stage and step counters
    // start again here, but the call count and the weight sum do not: one object serves every page
    // and edit of a document and adds up over all of them.
    void SetStages(int nCount, const float* pWeights) override
    {
        m_nStages = nCount > 0 ? nCount : 0;
        m_nStage = 0;
        m_nSteps = 0;
        Touch(nCount, pWeights);
    }
    // Leaves the step counter alone; the weights are only read.
    void SetSubSteps(int nCount, const float* pWeights) override { Touch(nCount, pWeights); }
    void NextStage() override
    {
        ++m_nStage;
        m_nSteps = 0;
        ++m_nCalls;
    }
    void Step() override
    {
        ++m_nSteps;
        ++m_nCalls;
    }
    void Start() override {}
    bool AllStagesDone() override { return m_nStage >= m_nStages; }
    // Three steps end a stage. After SetStages(2), the third Step makes this true, NextStage sets
    // the steps back to 0, and the second NextStage makes AllStagesDone true. A pump that steps
    // until told to stop therefore comes to an end.
    bool IsStageDone() override { return m_nSteps >= 3; }

    long Calls() const { return m_nCalls; }
    float WeightSum() const { return m_fSum; }

private:
    // Reads all nCount weights, so that an array shorter than its count shows up under a memory
    // checker. A null array is accepted and adds nothing.
    void Touch(int nCount, const float* pWeights)
    {
        for (int i = 0; i < nCount && pWeights; ++i)
            m_fSum += pWeights[i];
    }

    int m_nStages = 0;
    int m_nStage = 0;
    int m_nSteps = 0;
    long m_nCalls = 0;
    float m_fSum = 0.0f;
};

// What a walk of a page's nodes saw.
struct WalkResult {
    // Counts over the whole recursion and not per subtree, which is what lets it bound the walk. A
    // result handed to two walks, as in UseLoadedPage, keeps adding up.
    size_t nNodes = 0;
    size_t nChars = 0;
    size_t nCharsOutsideLines = 0;   // neither in a text line nor taken in by a table
    double dSum = 0.0;      // of every box edge read, so that no read is dropped
};

// The box must not be null. A NaN edge turns the sum into NaN from then on; that does not matter,
// because the sum is compared with nothing.
void ReadBox(const QEVRect* pBox, WalkResult* pWalk)
{
    pWalk->dSum += pBox->left + pBox->top + pBox->right + pBox->bottom;
}

// A null style is taken as "no font", and so are a null font record and null names, which a
// document may well hold. Measuring a name reads it up to its terminator, so a name that was freed
// or not terminated is touched here.
void ReadFont(const FontStyle* pStyle, WalkResult* pWalk)
{
    if (!pStyle)
        return;
    pWalk->dSum += pStyle->dSize + pStyle->dSize2 + pStyle->nId;
    if (const FontInfo* pFont = pStyle->pFont) {
        pWalk->dSum += static_cast<double>(pFont->FontID) + pFont->Word1 + pFont->Word2;
        if (pFont->Name)
            pWalk->dSum += static_cast<double>(std::wcslen(pFont->Name));
        if (pFont->Name2)
            pWalk->dSum += static_cast<double>(std::wcslen(pFont->Name2));
    }
}

// Reads everything a node offers for its type, then walks its children. A
// node from Next lives until the next Next, so each child is walked before
// the iterator moves on.
void WalkNode(IQEVPageNode* pNode, uint32_t nParentType, int nDepth, WalkResult* pWalk,
              CFaults* pFaults)
{
    // Counted before the node is read, so that an iterator that keeps handing out children is cut
    // off after a million nodes in the whole walk.
    if (++pWalk->nNodes > kMaxWalkNodes) {
        pFaults->Add("the node walk does not end");
        return;
    }
    const uint32_t nType = pNode->GetType();
    const QEVRect* pBox = pNode->GetBBox();
    const wchar_t* szText = pNode->GetText();
    // Every node type owes both answers, also those that have no text of their own, so a null is
    // reported and nothing of the node is read further.
    if (!pBox || !szText) {
        pFaults->Add("a node answered a null box or text");
        return;
    }
    ReadBox(pBox, pWalk);
    pWalk->dSum += static_cast<double>(std::wcslen(szText)) + pNode->IsFirst() + pNode->IsLast();
    const QEVRect* pClip = nullptr;
    // GetType alone decides the downcast. The casts are static and check nothing, so a case label
    // has to name a type whose nodes really implement the interface it casts to.
    switch (nType) {
    case CONTENT_CHAR: {
        IQEVPageCharNode* pChar = static_cast<IQEVPageCharNode*>(pNode);
        ReadFont(pChar->GetFont(), pWalk);
        pWalk->dSum += static_cast<double>(pChar->GetID()) + pChar->GetOffset();
        pClip = pChar->GetClipBox();
        // Counts every character, wherever it hangs. One directly under the root adds to both
        // counters, one in a text line or table only to this one; the first is held against the
        // document, the second against the result of the analysis.
        ++pWalk->nChars;
        // A table takes in the loose characters that lie in it.
        if (nParentType != CONTENT_TEXTLINE && nParentType != CONTENT_TABLE)
            ++pWalk->nCharsOutsideLines;
        break;
    }
    case CONTENT_IMAGE:
        pWalk->dSum += static_cast<IQEVPageImageNode*>(pNode)->GetID();
        pClip = static_cast<IQEVPageImageNode*>(pNode)->GetClipBox();
        break;
    case CONTENT_PATH:
        pWalk->dSum += static_cast<IQEVPagePathNode*>(pNode)->GetID();
        pClip = static_cast<IQEVPagePathNode*>(pNode)->GetClipBox();
        break;
    case CONTENT_COMPIMAGE:
        pWalk->dSum += static_cast<IQEVPageCompImageNode*>(pNode)->GetImageType();
        break;
    case CONTENT_TABLE: {
        const wchar_t* szTitle = static_cast<IQEVPageTableNode*>(pNode)->GetTitle();
        if (!szTitle)
            pFaults->Add("a table node answered a null title");
        else
            pWalk->dSum += static_cast<double>(std::wcslen(szTitle));
        break;
    }
    case CONTENT_PARA: {
        IQEVPageParaNode* pPara = static_cast<IQEVPageParaNode*>(pNode);
        pWalk->dSum += static_cast<double>(pPara->GetParaType()) + pPara->GetIndentLevel();
        ReadFont(pPara->GetChineseFont(), pWalk);
        ReadFont(pPara->GetLatinFont(), pWalk);
        break;
    }
    case CONTENT_TOCENTRY: {
        IQEVPageTOCEntryNode* pEntry = static_cast<IQEVPageTOCEntryNode*>(pNode);
        pWalk->dSum += pEntry->GetDstPage();
        IQEVPageNode* pTarget = nullptr;
        // A failing code or a null target is accepted, as is a success without a target. Only the
        // type and box of the target are read: walking it would leave this subtree, could lead
        // back to this entry, and would count its characters twice.
        int nCode = pEntry->GetTarget(&pTarget);
        if (nCode == QEV_OK && pTarget) {
            pWalk->dSum += pTarget->GetType();
            ReadBox(pTarget->GetBBox(), pWalk);
        }
        break;
    }
    case CONTENT_TOCITEM:
        pWalk->dSum += static_cast<IQEVPageTOCItemNode*>(pNode)->GetItemType();
        break;
    default:
        break;
    }
    // The pointer is set by the three leaf cases only, so a null here is a fault for characters,
    // images and paths and the normal state for the other types.
    if (pClip)
        ReadBox(pClip, pWalk);
    else if (nType == CONTENT_CHAR || nType == CONTENT_IMAGE || nType == CONTENT_PATH)
        pFaults->Add("a leaf node answered a null clip box");

    // The node itself has been read and counted by now; its children are passed over without a
    // fault. With the root at depth 0, nodes at depth 256 are the last ones read.
    if (nDepth >= kMaxWalkDepth)
        return;
    IQEVPageNodeIterator* pChildren = nullptr;
    int nCode = pNode->GetChildren(&pChildren);
    // Running out of memory is the one failure accepted here. A success with a null iterator
    // passes for a node without children.
    if (nCode != QEV_OK) {
        if (nCode != QEV_E_OUTOFMEMORY)
            pFaults->Add("GetChildren answered " + std::to_string(nCode));
        return;
    }
    while (pChildren && pChildren->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        nCode = pChildren->Next(&pChild);
        // The code and the pointer must agree: a failure with a node and a success without one are
        // both faults. A plain failure without a node only ends the walk of these children.
        if (nCode != QEV_OK || !pChild) {
            if (pChild)
                pFaults->Add("a failed Next handed out a node");
            else if (nCode == QEV_OK)
                pFaults->Add("Next succeeded without a node");
            break;
        }
        WalkNode(pChild, nType, nDepth + 1, pWalk, pFaults);
        // Unwinds the whole recursion after the first fault. The counts are then incomplete, but
        // what callers conclude from them comes later and is dropped by CFaults.
        if (pFaults->Any())
            return;
    }
}

// Walks a page from its root node; false when the page node is not there.
bool WalkPage(IQEVCore* pCore, int nPage, WalkResult* pWalk, CFaults* pFaults)
{
    IQEVPageNode* pRoot = nullptr;
    int nCode = pCore->GetPageNode(nPage, &pRoot);
    CheckCode(pFaults, "GetPageNode", nPage, nCode);
    // A page that cannot be had is no fault in itself, since callers also ask for pages outside
    // the document; false tells them not to compare the counts.
    if (nCode != QEV_OK)
        return false;
    if (!pRoot) {
        pFaults->Add(OnPage("GetPageNode succeeded without a node", nPage));
        return false;
    }
    if (pRoot->GetType() != CONTENT_ROOT)
        pFaults->Add(OnPage("the page node is not the root", nPage));
    // The root has no parent, so it goes in with type 0, which stands for none.
    WalkNode(pRoot, 0, 0, pWalk, pFaults);
    return true;
}

// Every kind of GetObjectBoxes, and the kinds just outside: the array must
// agree with its count. Returns the number of characters (-1 when the query
// failed).
long QueryObjectBoxes(IQEVCore* pCore, int nPage, double* pSum, CFaults* pFaults)
{
    long nChars = -1;
    for (int nKind = -1; nKind <= 9; ++nKind) {
        // A start value that gives away a call which succeeds without setting the count: it would
        // still be -7 and be reported as negative. After a failed call that touches nothing, -7
        // and the null array agree, so the check below stays quiet.
        int nCount = -7;
        QEVRect* pBoxes = nullptr;
        int nCode = pCore->GetObjectBoxes(nPage, nKind, &nCount, &pBoxes);
        CheckCode(pFaults, "GetObjectBoxes", nPage, nCode);
        if (nCode == QEV_OK && nCount < 0)
            pFaults->Add(OnPage("GetObjectBoxes answered a negative count", nPage));
        // Applies to failed calls too: a positive count needs an array, and a count of zero or
        // less must come without one.
        if ((nCount > 0) != (pBoxes != nullptr))
            pFaults->Add(OnPage("GetObjectBoxes: the array does not agree with the count", nPage));
        for (int i = 0; pBoxes && i < nCount; ++i)
            *pSum += pBoxes[i].left + pBoxes[i].top + pBoxes[i].right + pBoxes[i].bottom;
        // FreeRecords wants the address of a void pointer, so it gets a copy; pBoxes keeps the old
        // address and must not be used from here on. The call is also made when there was no
        // array, with null.
        void* pRecords = pBoxes;
        pCore->FreeRecords(&pRecords);
        if (pRecords)
            pFaults->Add("FreeRecords left the pointer set");
        // Kind 0 holds the characters. The result stays -1 when this query fails, so that a
        // failure can be told from a page with 0 characters.
        if (nKind == 0 && nCode == QEV_OK)
            nChars = nCount;
    }
    return nChars;
}

// The tester's two-call queries: the second call may copy no more than the
// first one counted.
void QueryTester(IQEVTester* pTester, int nPage, double* pSum, CFaults* pFaults)
{
    // The three queries share one signature, so a table of member pointers lets a single loop put
    // each through the same two calls. The text lines and path segments fill other record types
    // and have to be written out below.
    typedef int (IQEVTester::*BoxQuery)(int, QEVRect*, int*);
    const BoxQuery queries[] = {&IQEVTester::GetCharBoxes, &IQEVTester::GetImageBoxes,
                                &IQEVTester::GetPageRects};
    for (BoxQuery query : queries) {
        int nCount = 0;
        int nCode = (pTester->*query)(nPage, nullptr, &nCount);
        CheckCode(pFaults, "a tester query", nPage, nCode);
        if (nCode != QEV_OK || nCount <= 0)
            continue;
        // Exactly as many records as were counted, with no slack, so that a second call that
        // writes more runs off the end of the heap block where a memory checker sees it.
        std::vector<QEVRect> buffer(static_cast<size_t>(nCount));
        int nRoom = nCount;
        nCode = (pTester->*query)(nPage, buffer.data(), &nRoom);
        CheckCode(pFaults, "a tester query", nPage, nCode);
        for (const QEVRect& r : buffer)
            *pSum += r.left + r.top + r.right + r.bottom;
    }
    int nLines = 0;
    int nCode = pTester->GetTextlineBoxes(nPage, nullptr, &nLines);
    CheckCode(pFaults, "GetTextlineBoxes", nPage, nCode);
    if (nCode == QEV_OK && nLines > 0) {
        std::vector<QEVTextlineRecord> lines(static_cast<size_t>(nLines));
        pTester->GetTextlineBoxes(nPage, lines.data(), &nLines);
    }
    int nSegments = 0;
    pTester->GetPathSegments(nPage, nullptr, &nSegments);
    if (nSegments > 0) {
        std::vector<QEVSegment> segments(static_cast<size_t>(nSegments));
        pTester->GetPathSegments(nPage, segments.data(), &nSegments);
    }
    // Called after the queries above, so that they read the page in the state the caller left it
    // in.
    CheckCode(pFaults, "AnalysePage", nPage, pTester->AnalysePage(nPage));
}

// Both exports of a page into the folder; the files' bytes, empty for an
// export that failed.
void ExportPage(IQEVCore* pCore, int nPage, const CScratchFolder& folder, const std::string& strTag,
                std::string* pLogical, std::string* pPhysical, CFaults* pFaults)
{
    const std::string strLog = "log" + strTag + ".xml";
    const std::string strPhy = "phy" + strTag + ".xml";
    int nCode = pCore->ExportLogicalXML(nPage, folder.WideFile(strLog).c_str());
    CheckCode(pFaults, "ExportLogicalXML", nPage, nCode);
    // Cleared before the read, because callers pass the same strings again: after a failed export,
    // the bytes of an earlier one would otherwise pass for this page's. Files with the same tag
    // are simply written over.
    pLogical->clear();
    if (nCode == QEV_OK && !ReadFileBytes(folder.File(strLog), pLogical))
        pFaults->Add(OnPage("a logical export succeeded without a file", nPage));
    nCode = pCore->ExportPhysicalXML(nPage, folder.WideFile(strPhy).c_str());
    CheckCode(pFaults, "ExportPhysicalXML", nPage, nCode);
    pPhysical->clear();
    if (nCode == QEV_OK && !ReadFileBytes(folder.File(strPhy), pPhysical))
        pFaults->Add(OnPage("a physical export succeeded without a file", nPage));
}

// The document's sections, read to their ends.
void QuerySections(IQEVCore* pCore, CFaults* pFaults)
{
    CheckCode(pFaults, "AnalyzeSections", 0, pCore->AnalyzeSections());
    IQEVSectionIterator* pSections = nullptr;
    int nCode = pCore->GetSectionIterator(&pSections);
    CheckCode(pFaults, "GetSectionIterator", 0, nCode);
    size_t nSeen = 0;
    double dSum = 0.0;
    // The loop needs a successful GetSectionIterator, and a Next that fails ends it without a
    // fault. The node limit serves as the bound here too.
    while (nCode == QEV_OK && pSections && pSections->HasNext()) {
        IQEVSection* pSection = nullptr;
        if (pSections->Next(&pSection) != QEV_OK || !pSection)
            break;
        if (++nSeen > kMaxWalkNodes) {
            pFaults->Add("the section iterator does not end");
            break;
        }
        const wchar_t* szName = pSection->GetName();
        const wchar_t* szEnd = pSection->GetEndText();
        if (!szName || !szEnd) {
            pFaults->Add("a section answered a null text");
            break;
        }
        dSum += static_cast<double>(std::wcslen(szName) + std::wcslen(szEnd)) +
                static_cast<double>(pSection->GetLevel()) + pSection->GetStartPage() +
                pSection->GetEndPage();
    }
    if (std::isnan(dSum))
        dSum = 0.0;
}

// Characters the library must keep: one per glyph with a usable box.
size_t ExpectedChars(const FuzzPage& page)
{
    // Adds the answer of IsBuildableRect straight to the count, which relies on it being 0 or 1. A
    // page of ten glyphs, two of them with unusable boxes, gives 8.
    size_t n = 0;
    for (const PhyText& t : page.texts)
        n += IsBuildableRect(&t.BBox);
    return n;
}

// Everything a host may ask about one page after analysing it.
void QueryPage(IQEVCore* pCore, IQEVTester* pTester, const FuzzDocument& doc, int nPage,
               bool bAnalysed, const CScratchFolder& folder, CFaults* pFaults)
{
    // Pages count from 1, the vector from 0. Pages outside the document get all the same calls,
    // which must answer without a negative code, but there are no records to compare their
    // characters with.
    const bool bInDocument = nPage >= 1 && nPage <= static_cast<int>(doc.pages.size());
    double dSum = 0.0;
    int nValue = 0;
    CheckCode(pFaults, "GetPageType", nPage, pCore->GetPageType(nPage, &nValue));
    CheckCode(pFaults, "GetReadDirection", nPage, pCore->GetReadDirection(nPage, &nValue));
    QEVRect box;
    CheckCode(pFaults, "GetTypePageBox", nPage, pCore->GetTypePageBox(nPage, &box));

    long nChars = QueryObjectBoxes(pCore, nPage, &dSum, pFaults);
    // Compared only when the query succeeded, so a page whose objects the source refuses to hand
    // over is not blamed for characters that never reached the library.
    if (nChars >= 0 && bInDocument &&
        static_cast<size_t>(nChars) != ExpectedChars(doc.pages[static_cast<size_t>(nPage - 1)]))
        pFaults->Add(OnPage("characters were lost or made up", nPage));

    WalkResult walk;
    if (WalkPage(pCore, nPage, &walk, pFaults) && bInDocument) {
        if (walk.nChars != ExpectedChars(doc.pages[static_cast<size_t>(nPage - 1)]))
            pFaults->Add(OnPage("the node walk lost or made up characters", nPage));
        // Only a successful analysis promises that characters end up in lines or tables; before
        // that, loose ones are normal.
        if (bAnalysed && walk.nCharsOutsideLines != 0)
            pFaults->Add(OnPage("an analysed page has characters outside text lines and tables", nPage));
    }
    QueryTester(pTester, nPage, &dSum, pFaults);
    std::string strLog, strPhy;
    ExportPage(pCore, nPage, folder, std::to_string(nPage), &strLog, &strPhy, pFaults);
    if (std::isnan(dSum + walk.dSum))
        dSum = 0.0;     // read for the sanitizers only
}

void RunDocument(IQEVCore* pCore, IQEVTester* pTester, const FuzzDocument& doc,
                 const CScratchFolder& folder, CFaults* pFaults)
{
    // With a limit of 1, the second page of a document pushes the first out to its swap file; with
    // 200, the one or two pages all stay in memory. The limit and the folder are set before the
    // first page is loaded.
    pCore->SetPagesInMemory(doc.flags & F_PAGELIMIT1 ? 1 : 200);
    CheckCode(pFaults, "SetTempDirectory", 0,
              pCore->SetTempDirectory(Utf8ToWString(folder.Path().c_str()).c_str()));
    // The low byte is the direction and bit 8 the switch: 0x102 asks for direction 2 with true, 2
    // for direction 2 with false.
    if (doc.flags & F_DEFAULTDIRECTION)
        CheckCode(pFaults, "SetDefaultReadDirection", 0,
                  pCore->SetDefaultReadDirection(doc.defaultDirection & 0xFF,
                                                 (doc.defaultDirection & 0x100) != 0));
    IQEVStrategy* pStrategy = CreateStrategy();
    if (!pStrategy) {
        pFaults->Add("CreateStrategy failed");
        return;
    }
    if (doc.flags & F_ALLSWITCHES) {
        pStrategy->EnableMainFont();
        pStrategy->EnableTypePageBox();
        pStrategy->EnableParagraph();
        pStrategy->EnableTOC();
        pStrategy->EnableTableRegion();
        pStrategy->EnableFigure();
        pStrategy->EnableFormula();
        pStrategy->EnableFormulaSamples();
        pStrategy->EnableUnused();
    }
    CheckCode(pFaults, "Initialize", 0, pCore->Initialize(pStrategy));
    // Given up before the first analysis, so the analyses below run without the caller's strategy
    // pointer.
    DeleteStrategy(&pStrategy);

    const int nPages = static_cast<int>(doc.pages.size());
    // Pages the source claims beyond the ones it has fail to load; two of
    // them are enough.
    int nLast = nPages;
    // With two pages, a claim of 1000 gives 4, a claim of 3 gives 3, and a claim of 1 leaves 2, so
    // that pages the source has are visited even when it denies them.
    if (doc.flags & F_PAGECOUNT && doc.pageCount > nLast)
        nLast = doc.pageCount < nPages + 2 ? doc.pageCount : nPages + 2;
    CCountingProgress progress;
    IQEVProgress* pProgress = doc.flags & F_PROGRESS ? &progress : nullptr;
    // Starts one page before the document and ends one past the last page chosen above, so both
    // ends of the range are tried: two pages without a claim give 0, 1, 2 and 3.
    for (int nPage = 0; nPage <= nLast + 1 && !pFaults->Any(); ++nPage) {
        int nCode = pCore->AnalyzePage(nPage, pProgress);
        CheckCode(pFaults, "AnalyzePage", nPage, nCode);
        QueryPage(pCore, pTester, doc, nPage, nCode == QEV_OK, folder, pFaults);
    }
    if (progress.Calls() > 10000000)
        pFaults->Add("the progress pump does not end");
    if (!pFaults->Any())
        QuerySections(pCore, pFaults);

    // A page that goes out to its swap file and comes back is the same page.
    if (nPages == 2 && !pFaults->Any()) {
        std::string strLogBefore, strPhyBefore, strLogAfter, strPhyAfter;
        ExportPage(pCore, 1, folder, "-before", &strLogBefore, &strPhyBefore, pFaults);
        double dSum = 0.0;
        QueryObjectBoxes(pCore, 2, &dSum, pFaults);      // page 2 in, page 1 out with a limit of 1
        ExportPage(pCore, 1, folder, "-after", &strLogAfter, &strPhyAfter, pFaults);
        // An empty string is a failed export and says nothing about the page, so only two
        // successful ones are compared. Under the limit of 200 page 1 does not leave memory, and
        // the exports still have to agree.
        if (!strLogBefore.empty() && !strLogAfter.empty() && strLogBefore != strLogAfter)
            pFaults->Add("the logical export of page 1 changed on a trip through its swap file");
        if (!strPhyBefore.empty() && !strPhyAfter.empty() && strPhyBefore != strPhyAfter)
            pFaults->Add("the physical export of page 1 changed on a trip through its swap file");
    }

    // The host changes its mind about a page, then asks again.
    for (const FuzzEdit& edit : doc.edits) {
        if (pFaults->Any())
            break;
        // The page number comes from the input as it is and may lie outside the document. The
        // edits come after the swap comparison, which needs page 1 unchanged between its two
        // exports, and each is followed by a new analysis and the full set of queries.
        CheckCode(pFaults, "SetReadDirection", edit.page,
                  pCore->SetReadDirection(edit.page, edit.direction));
        CheckCode(pFaults, "SetTypePageBox", edit.page,
                  pCore->SetTypePageBox(edit.page, &edit.typePageBox));
        int nCode = pCore->AnalyzePage(edit.page, pProgress);
        CheckCode(pFaults, "AnalyzePage", edit.page, nCode);
        QueryPage(pCore, pTester, doc, edit.page, nCode == QEV_OK, folder, pFaults);
    }
}

}  // namespace

std::string RunSourceInput(const uint8_t* pData, size_t nSize)
{
    const FuzzDocument doc = DecodeFuzzDocument(pData, nSize);
    // The source and the folder are declared before the core is made and live to the end of the
    // function, so both are still there while the core closes and is deleted.
    CFuzzSource source(doc);
    CScratchFolder folder;
    CFaults faults;
    if (folder.Path().empty())
        return "no scratch folder";
    IQEVCore* pCore = CreateQevCore();
    IQEVTester* pTester = CreateTester();
    if (!pCore || !pTester) {
        faults.Add("the factories failed");
    } else {
        int nCode = pCore->Open(&source);
        CheckCode(&faults, "Open", 0, nCode);
        if (nCode == QEV_OK)
            RunDocument(pCore, pTester, doc, folder, &faults);
        pCore->Close();
    }
    DeleteTester(&pTester);
    DeleteQevCore(&pCore);
    // Asked only now that the core is closed and deleted: a fetch still open at this point has
    // nobody left to release it. An earlier fault still wins over both checks.
    if (source.IsHolding())
        faults.Add("a fetch of page objects was never released");
    if (!source.GetFault().empty())
        faults.Add(source.GetFault());
    return faults.Get();
}

// ---------------------------------------------------------------------------
// The swap target
// ---------------------------------------------------------------------------

std::vector<FakePage> SwapFixturePages()
{
    // Others count on the order of these pages: MakeSwapSeeds names them by position,
    // MakeSourceSeeds picks them by index, and the swap driver overwrites the first. Adding or
    // moving a page means changing those places too.
    std::vector<FakePage> pages(3);
    // Two columns of text, a picture and a rule.
    FakePage& text = pages[0];
    text.glyphs = GlyphsFromText({L"alpha one", L"beta two", L"gamma"}, 72, 700);
    Append(&text.glyphs, GlyphsFromText({L"eta four", L"theta five"}, 300, 700));
    FakeImage image;
    image.box = QEVRect(72, 500, 200, 400);
    image.clip = QEVRect(0, 792, 612, 0);
    text.images.push_back(image);
    FakePath rule;
    // The box reaches one unit above and one below the line at y 390 that the two operations draw.
    rule.box = QEVRect(72, 391, 500, 389);
    rule.ops.push_back(FakePathOp{PATHOP_MOVE, {72, 390, 0, 0, 0, 0, 0}});
    rule.ops.push_back(FakePathOp{PATHOP_LINE, {500, 390, 0, 0, 0, 0, 0}});
    rule.endType = PATHEND_STROKE;
    rule.strokeColor = 0xFF000000u;
    text.paths.push_back(rule);

    // Two fonts and sizes, markup and surrogates among the codes, a clipped
    // glyph, a filled rectangle.
    FakePage& mixed = pages[1];
    FakeFont second;
    second.id = 2;
    second.name = L"ABCDEF+Song";
    second.name2 = L"Song";
    mixed.fonts.push_back(second);
    mixed.glyphs = GlyphsFromText({L"<a&b\"c>", L"x y z"}, 100, 600, 7.0, 14.0, 12.0);
    // Every third glyph (0, 3, 6 and so on) takes font 2, so the style changes inside a row and
    // not just between rows.
    for (size_t i = 0; i < mixed.glyphs.size(); i += 3)
        mixed.glyphs[i].font = 2;
    FakeGlyph high;
    // A high surrogate with no low one after it, which in UTF-16 is no character by itself.
    high.code = 0xD835;
    high.box = QEVRect(100, 560, 107, 548);
    high.baseLine = 548;
    // Cuts the upper 4 of the box's 12 units, so the leaf clip and the box differ.
    high.leafClip = QEVRect(100, 556, 107, 548);
    mixed.glyphs.push_back(high);
    FakePath box;
    box.box = QEVRect(90, 620, 200, 540);
    // The operands are left, bottom, width and height: 90 + 110 = 200 and 540 + 80 = 620 give the
    // right and top of the box above.
    box.ops.push_back(FakePathOp{PATHOP_RECT, {90, 540, 110, 80, 0, 0, 0}});
    box.endType = PATHEND_FILL;
    box.fillColor = 0x80FF0000u;
    box.fillOpacity = 0.5;
    box.strokeOpacity = 0;
    mixed.paths.push_back(box);

    // A column of vertical text.
    FakePage& vertical = pages[2];
    vertical.glyphs = Transposed(GlyphsFromText({L"tate", L"gaki"}, 400, 700, 10.0, 12.0, 10.0));
    return pages;
}

namespace {

// The swap target's document, opened on a core with a page limit of 1, its
// pages loaded (and, when asked, prepared) in order, so that every page but
// the last is swapped out and the font table holds the fixture's styles in
// the same order every time.
class CSwapFixture {
public:
    // Leaves early on a fault, with the store and the dumps still null, so a caller has to look at
    // pFaults before it uses the fixture. When all goes well, the last page is in memory and the
    // others are in their files.
    CSwapFixture(bool bPrepare, CFaults* pFaults)
        : m_source(SwapFixturePages()), m_nPages(static_cast<int>(m_source.Pages().size()))
    {
        m_pCore = CreateQevCore();
        if (!m_pCore || m_folder.Path().empty() || m_pCore->Open(&m_source) != QEV_OK) {
            pFaults->Add("the swap fixture cannot be opened");
            return;
        }
        m_pCore->SetPagesInMemory(1);
        m_pCore->SetTempDirectory(Utf8ToWString(m_folder.Path().c_str()).c_str());
        IQEVStrategy* pStrategy = CreateStrategy();
        if (!pStrategy || m_pCore->Initialize(pStrategy) != QEV_OK)
            pFaults->Add("the swap fixture cannot be initialised");
        DeleteStrategy(&pStrategy);
        m_pStore = CQEVPageStore::Current();
        // The pages are the same in every run: their dumps are made once.
        static std::vector<std::string> s_dumps[2];
        std::vector<std::string>& dumps = s_dumps[bPrepare ? 1 : 0];
        for (int nPage = 1; nPage <= PageCount() && !pFaults->Any(); ++nPage) {
            int nCode = bPrepare ? m_pStore->PreparePage(nPage) : m_pStore->EnsureLoaded(nPage);
            if (nCode != QEV_OK) {
                pFaults->Add(OnPage("a fixture page does not load", nPage));
                break;
            }
            // The list outlives the fixture and fills in page order: with one dump made, 1 < 2
            // adds page 2, and a later fixture finds three and adds none. The dump is taken while
            // the page is in memory, before the next load pushes it out. DumpAtLoad thus answers
            // what the first fixture of this kind saw.
            if (dumps.size() < static_cast<size_t>(nPage))
                dumps.push_back(Dump(nPage));
        }
        m_pDumps = &dumps;
    }
    // The core goes in the destructor's body, before the members are destroyed, because it still
    // uses the source and the folder.
    ~CSwapFixture()
    {
        if (m_pCore)
            m_pCore->Close();
        DeleteQevCore(&m_pCore);
    }
    CSwapFixture(const CSwapFixture&) = delete;
    CSwapFixture& operator=(const CSwapFixture&) = delete;

    int PageCount() const { return m_nPages; }
    IQEVCore* Core() const { return m_pCore; }
    CQEVPageStore* Store() const { return m_pStore; }
    const CScratchFolder& Folder() const { return m_folder; }
    // The page as it was when the fixture loaded it.
    const std::string& DumpAtLoad(int nPage) const
    {
        return (*m_pDumps)[static_cast<size_t>(nPage - 1)];
    }

    // The page's dump, loading it; empty when it does not load.
    std::string Dump(int nPage)
    {
        // Loading has a side effect: with a limit of 1, the page that was in memory goes out. The
        // slot's pointers are therefore taken after the load and used at once. An empty answer
        // differs from a real dump, so comparisons catch a failed load as well.
        if (m_pStore->EnsureLoaded(nPage) != QEV_OK)
            return std::string();
        CQEVPageSlot* pSlot = m_pStore->GetSlot(nPage);
        return DumpPage(pSlot->pModel, pSlot->pRecords);
    }

    std::string SwapFileName(int nPage) const
    {
        std::string strName;
        CQEVPageSwapFile* pSwap = CQEVPageSwapFile::GetInstance();
        if (pSwap)
            pSwap->MakeTempFileName(nPage, &strName);
        return strName;
    }

private:
    // Has to stay ahead of m_nPages, whose initialiser reads it: members are initialised in the
    // order of their declaration.
    CFakeSource m_source;
    int m_nPages;
    CScratchFolder m_folder;
    IQEVCore* m_pCore = nullptr;
    CQEVPageStore* m_pStore = nullptr;
    const std::vector<std::string>* m_pDumps = nullptr;
};

// The codes a failed reload may give: the file cannot be opened, the
// reader's codes, an attribute that is missing, misnamed or malformed,
// other damaged data, no memory, and the save of the page that made room
// for it.
bool IsReloadCode(int nCode)
{
    // The list is closed: a code that is not named here, positive or negative, is reported by
    // RunSwapInput. A reader code that a damaged file can cause has to be added when it is
    // introduced.
    switch (nCode) {
    case QEV_E_FAIL:
    case QEV_E_OUTOFMEMORY:
    case QEV_E_TEMPFILE:
    case QEV_E_SWAPDATA:
    case QEV_E_STREAMOPEN:
    case XMLREADER_E_ENCODING:
    case XMLREADER_E_NOTOPEN:
    case XMLREADER_E_DECLARATION:
    case XMLREADER_E_UNDECODABLE:
    case XMLREADER_E_ENCODINGMISMATCH:
    case XMLREADER_E_BADCHAR:
    case XMLREADER_E_UNTERMINATED:
    case XMLREADER_E_ENDTAG:
    case XMLREADER_E_NONAME:
    case XMLREADER_E_UNCLOSEDTAG:
    case XMLREADER_E_ATTRIBUTE:
    case XMLREADER_E_NOSTREAM:
    case XMLREADER_E_EMPTYCDATA:
    case XMLREADER_E_ROOTCLOSED:
        return true;
    default:
        return false;
    }
}

// The other pages are as the fixture loaded them.
void CheckOtherPages(CSwapFixture* pFixture, CFaults* pFaults)
{
    // Starts at 2 because page 1 is the one whose file was replaced. Each Dump loads its page, so
    // afterwards page 1 is out and the last page is in memory.
    for (int nPage = 2; nPage <= pFixture->PageCount(); ++nPage) {
        if (pFixture->Dump(nPage) != pFixture->DumpAtLoad(nPage))
            pFaults->Add(OnPage("loading page 1 from a swap file changed another page", nPage));
    }
}

// A page the loader accepted: it goes out and comes back unchanged, and the
// host can walk, query, export and analyse it.
void UseLoadedPage(CSwapFixture* pFixture, CFaults* pFaults)
{
    CQEVPageStore* pStore = pFixture->Store();
    const std::string strLoaded = pFixture->Dump(1);
    int nCode = pStore->EnsureLoaded(2);    // page 1 out again
    // Page 1 has made a trip only if it really went out. If page 2 loads while page 1 stays in
    // memory, nothing is compared. When page 2 does not load, the codes of a failed save or of
    // exhausted memory are accepted.
    if (nCode == QEV_OK && pStore->GetSlot(1)->nState == PAGESTATE_SWAPPED) {
        nCode = pStore->EnsureLoaded(1);
        if (nCode != QEV_OK)
            pFaults->Add("a page written back from a loaded swap file does not load again (code " +
                         std::to_string(nCode) + ")");
        else if (pFixture->Dump(1) != strLoaded)
            pFaults->Add("a page loaded from a swap file changed on its next trip");
    } else if (nCode != QEV_OK && nCode != QEV_E_TEMPFILE && nCode != QEV_E_OUTOFMEMORY) {
        pFaults->Add("writing a loaded page back answered " + std::to_string(nCode));
    }
    // The other pages, before the host's analyses go on to them.
    if (!pFaults->Any())
        CheckOtherPages(pFixture, pFaults);
    if (pFaults->Any())
        return;

    IQEVCore* pCore = pFixture->Core();
    double dSum = 0.0;
    // Nothing from here on is compared with the fixture's characters, since the input decides what
    // page 1 holds; the calls only have to answer consistently. The walk and the exports run once
    // on the page as loaded and once after its analysis.
    QueryObjectBoxes(pCore, 1, &dSum, pFaults);
    WalkResult walk;
    WalkPage(pCore, 1, &walk, pFaults);
    std::string strLog, strPhy;
    ExportPage(pCore, 1, pFixture->Folder(), "1", &strLog, &strPhy, pFaults);
    CheckCode(pFaults, "AnalyzePage", 1, pCore->AnalyzePage(1, nullptr));
    WalkPage(pCore, 1, &walk, pFaults);
    ExportPage(pCore, 1, pFixture->Folder(), "1", &strLog, &strPhy, pFaults);
    int nValue = 0;
    CheckCode(pFaults, "GetReadDirection", 1, pCore->GetReadDirection(1, &nValue));
    QuerySections(pCore, pFaults);
    if (std::isnan(dSum + walk.dSum))
        dSum = 0.0;
}

}  // namespace

std::string RunSwapInput(const uint8_t* pData, size_t nSize, int* pLoadCode)
{
    CFaults faults;
    CSwapFixture fixture(false, &faults);
    if (faults.Any())
        return faults.Get();
    CQEVPageStore* pStore = fixture.Store();
    CQEVPageSlot* pSlot = pStore->GetSlot(1);
    const std::string strFile = fixture.SwapFileName(1);
    // The input is read only if the store has to fetch page 1 from its file, so the run makes no
    // sense with the page in memory.
    if (pSlot->nState != PAGESTATE_SWAPPED || strFile.empty())
        return "page 1 of the swap fixture is not swapped out";
    const std::string strInput(reinterpret_cast<const char*>(pData), nSize);
    if (!WriteFileBytes(strFile, strInput))
        return "the swap file cannot be replaced";

    const int nCode = pStore->EnsureLoaded(1);
    // Set only once the load has been tried; the returns above leave the caller's value as it was.
    if (pLoadCode)
        *pLoadCode = nCode;
    if (nCode == QEV_OK) {
        // A successful load must fill the slot completely: state, model and records together. The
        // page number is compared as well, because it is 1 here whatever the file says.
        if (pSlot->nState != PAGESTATE_INMEMORY || !pSlot->pModel || !pSlot->pRecords)
            faults.Add("a successful load left no page in the slot");
        else if (pSlot->pModel->GetPageNumber() != 1)
            faults.Add("a loaded page has another page's number");
        else
            UseLoadedPage(&fixture, &faults);
        return faults.Get();
    }

    if (!IsReloadCode(nCode))
        faults.Add("a failed load answered the unexpected code " + std::to_string(nCode));
    // A failed load must be undone completely: still swapped out, with neither a model nor records
    // left behind, and below, with the file still registered and its bytes unchanged.
    if (pSlot->nState != PAGESTATE_SWAPPED || pSlot->pModel || pSlot->pRecords)
        faults.Add("a failed load changed the slot");
    CQEVPageSwapFile* pSwap = CQEVPageSwapFile::Current();
    std::string strAfter;
    if (!pSwap || !pSwap->HasFile(1) || !ReadFileBytes(strFile, &strAfter) || strAfter != strInput)
        faults.Add("a failed load did not keep the swap file for a later attempt");
    if (faults.Any())
        return faults.Get();
    CheckOtherPages(&fixture, &faults);
    // Discarded, the page is built from the source again, as it was.
    if (pStore->UnloadPage(1) != QEV_OK || fixture.Dump(1) != fixture.DumpAtLoad(1))
        faults.Add("page 1 is not rebuilt from the source after a failed load");
    return faults.Get();
}

// ---------------------------------------------------------------------------
// Seeds
// ---------------------------------------------------------------------------

namespace {

FuzzDocument OnePage(const FakePage& page, uint8_t nFlags = 0)
{
    FuzzDocument doc;
    doc.flags = nFlags;
    doc.pages.push_back(FuzzPageFromFake(page));
    return doc;
}

// Glyphs whose fields follow from their boxes, so that they encode compactly.
std::vector<PhyText> CompactTexts(const std::vector<FakeGlyph>& glyphs)
{
    std::vector<PhyText> texts;
    int nSeq = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const QEVRect& b = glyphs[i].box;
        PhyText t = PhyText();
        t.ObjIndex = static_cast<int>(i);
        t.Offset = 0;
        // Only boxes wider and higher than 1e-6 use up a number. A good box, an empty one and
        // another good one get 0, -1 and 1; a NaN edge fails the comparison and gives -1 too.
        t.Seq = b.right - b.left > 1e-6 && b.top - b.bottom > 1e-6 ? nSeq++ : -1;
        t.wcUnicode = static_cast<uint16_t>(glyphs[i].code);
        t.XPos = b.left;
        t.YPos = b.bottom;
        t.BaseLine = b.bottom;
        t.BBox = b;
        t.LeafClipBox = b;
        t.FontID = glyphs[i].font;
        t.FontSize = b.top - b.bottom;
        t.FontSize2 = t.FontSize;
        texts.push_back(t);
    }
    return texts;
}

FuzzPage CompactTextPage(const std::vector<std::wstring>& rows, double dLeft, double dTop)
{
    FakePage fake;
    FuzzPage page = FuzzPageFromFake(fake);
    // 6 by 10 glyphs on 12.5 lines: every edge on the format's fixed-point grid.
    std::vector<FakeGlyph> glyphs = GlyphsFromText(rows, dLeft, dTop, 6.0, 12.5);
    // Sets the height to 10 whatever the helper chose. It has to come before CompactTexts, which
    // takes the font size from the box. The line step fits the grid because 12.5 is 200
    // sixteenths.
    for (FakeGlyph& g : glyphs)
        g.box.top = g.box.bottom + 10.0;
    page.texts = CompactTexts(glyphs);
    return page;
}

}  // namespace

std::vector<std::pair<std::string, std::string> > MakeSourceSeeds()
{
    std::vector<std::pair<std::string, std::string> > seeds;
    auto add = [&](const std::string& strName, const FuzzDocument& doc) {
        seeds.emplace_back(strName, EncodeFuzzDocument(doc));
    };
    const std::vector<FakePage> fixture = SwapFixturePages();

    FuzzDocument columns;
    columns.pages.push_back(CompactTextPage({L"alpha one two", L"beta three", L"gamma four"}, 72, 700));
    FuzzPage right = CompactTextPage({L"delta five", L"epsilon six", L"zeta"}, 320, 700);
    // Each column was numbered from 0, so ObjIndex and Seq of the right column repeat those of the
    // left one on the joined page.
    columns.pages[0].texts.insert(columns.pages[0].texts.end(), right.texts.begin(),
                                  right.texts.end());
    add("two-columns", columns);

    add("text-image-rule", OnePage(fixture[0]));
    add("fonts-markup-surrogate", OnePage(fixture[1]));
    add("vertical-column", OnePage(fixture[2], F_DEFAULTDIRECTION));

    // The limit of 1 together with a second page is what makes RunDocument's swap comparison
    // really go through a file.
    FuzzDocument swapping = OnePage(fixture[0], F_PAGELIMIT1 | F_PROGRESS);
    swapping.pages.push_back(FuzzPageFromFake(fixture[1]));
    add("two-pages-limit-1", swapping);

    FuzzDocument switches = OnePage(fixture[1], F_ALLSWITCHES | F_HOSTEDITS);
    // Two edits, because the format reads exactly two under F_HOSTEDITS. The second sets direction
    // 0 and a default box on the same page, so it follows up on the first.
    switches.edits.push_back(FuzzEdit{1, 2, QEVRect(50, 750, 550, 50)});
    switches.edits.push_back(FuzzEdit{1, 0, QEVRect()});
    add("all-switches-host-edits", switches);

    // The values a PDF can carry: a NaN box, an infinite one, an inverted
    // one, an enormous one, a zero-size one, a glyph of an unknown font, a
    // font without names, a path without operations and one with a NaN
    // operand, an image with a NaN box.
    FuzzDocument hostile;
    hostile.pages.push_back(CompactTextPage({L"abc def"}, 72, 700));
    FuzzPage& page = hostile.pages[0];
    const double dNaN = std::nan("");
    // The edges are left, top, right and bottom. In the fourth box each edge is finite, but the
    // width of 2e308 exceeds the largest double and becomes infinite. The last one is an ordinary
    // box.
    const QEVRect boxes[] = {QEVRect(dNaN, 10, 20, 0),       QEVRect(0, HUGE_VAL, 10, 0),
                             QEVRect(30, 0, 20, 10),         QEVRect(-1e308, 1e308, 1e308, -1e308),
                             QEVRect(40, 700, 40, 700),      QEVRect(50, 710, 56, 700)};
    for (const QEVRect& b : boxes) {
        // A copy and not a reference, as the push_back below may move the vector's elements.
        // ObjIndex and Seq stay those of the first glyph, so the page also has duplicates of them.
        PhyText t = page.texts[0];
        t.BBox = b;
        t.LeafClipBox = QEVRect(dNaN, dNaN, dNaN, dNaN);
        t.FontID = 99;
        t.FontSize = -1;
        page.texts.push_back(t);
    }
    FuzzFont anonymous;
    anonymous.id = 3;
    page.fonts.push_back(anonymous);
    // The last glyph is the one with the ordinary box, so the font without names is used by a
    // glyph that is not refused for its box.
    page.texts.back().FontID = 3;
    FuzzPath empty;
    empty.record.BBox = QEVRect(0, 0, 0, 0);
    page.paths.push_back(empty);
    FuzzPath nan;
    nan.record.BBox = QEVRect(10, 20, 30, dNaN);
    nan.ops.push_back(PathOP{dNaN, 1, 2, 3, 4, 5, 6, PATHOP_CURVE, nullptr});
    page.paths.push_back(nan);
    PhyImage image;
    image.ObjIndex = -5;
    image.BBox = QEVRect(dNaN, 5, 1e308, -HUGE_VAL);
    image.ClipBox = QEVRect(1, 1, 1, 1);
    page.images.push_back(image);
    page.box = QEVRect(0, dNaN, HUGE_VAL, 0);
    add("hostile-values", hostile);

    FuzzDocument failing;
    failing.flags = F_PAGECOUNT | F_PAGELIMIT1;
    // One more than the document has, so page 3 is claimed without records behind it; RunDocument
    // then goes through pages 0 to 4.
    failing.pageCount = 3;
    failing.pages.push_back(FuzzPageFromFake(fixture[2]));
    failing.pages.push_back(FuzzPageFromFake(fixture[0]));
    failing.pages[0].flags = P_NOPAGEBOX;
    failing.pages[1].flags = P_OBJECTSFAIL;
    failing.pages[1].objectsCode = 3;
    add("failing-source", failing);

    FuzzDocument nothing;
    nothing.pages.emplace_back();
    add("empty-page", nothing);
    return seeds;
}

namespace {

// Moves the node under a new parent, at the end.
void Move(CQEVPageModel* pModel, int nNode, int nParent)
{
    // Handle 0 stands for no node, so a node or parent that could not be made is passed over. The
    // node is taken out of its old place first; if that fails, it stays there.
    if (nNode && nParent && pModel->Unlink(nNode) == QEV_OK)
        pModel->AddChild(nParent, nNode);
}

// A parent of 0 leaves the new node unattached, so a parent that was not made does not stop the
// rest.
int NewNode(CQEVPageModel* pModel, uint32_t nType, int nParent)
{
    int nHandle = 0;
    if (pModel->CreateNode(&nHandle, nType) == QEV_OK && nParent)
        pModel->AddChild(nParent, nHandle);
    return nHandle;
}

// Gives a prepared page one node of every composite type that analyses
// which this build lacks would make (body, paragraph, table, caption,
// figure, path group, table-of-contents entry and item, formulas,
// decoration), so that the swap seeds show the loader every element.
void DressPage(CQEVPageModel* pModel)
{
    const int nRoot = pModel->GetRootHandle();
    // The root's children are collected before anything is added or moved, because both change the
    // sibling chain this loop follows.
    std::vector<int> lines, leaves;
    for (int h = pModel->GetFirstChild(nRoot); h; h = pModel->GetNextSibling(h)) {
        const uint32_t nType = pModel->GetContent(h)->GetType();
        (nType == CONTENT_TEXTLINE ? lines : leaves).push_back(h);
    }
    const int nBody = NewNode(pModel, CONTENT_BODY, nRoot);
    const int nPara = NewNode(pModel, CONTENT_PARA, nBody);
    if (CQEVPagePara* pPara = static_cast<CQEVPagePara*>(pModel->GetContent(nPara))) {
        const FontStyle* pStyle = CQEVFontTable::Instance()->GetStyleById(1);
        pPara->SetChineseFont(pStyle);
        pPara->SetLatinFont(pStyle);
        pPara->SetParaType(2);
        pPara->SetIndentLevel(1);
    }
    const int nTable = NewNode(pModel, CONTENT_TABLE, nBody);
    // The angle brackets, the ampersand and the quotes all need escaping in XML, so the seed shows
    // the loader escaped text.
    if (CQEVPageTable* pTable = static_cast<CQEVPageTable*>(pModel->GetContent(nTable)))
        pTable->SetTitle(L"Table <1> & \"2\"");
    const int nCaption = NewNode(pModel, CONTENT_TEXTCAPTION, nBody);
    const int nEntry = NewNode(pModel, CONTENT_TOCENTRY, nBody);
    if (CQEVPageTOCEntry* pEntry = static_cast<CQEVPageTOCEntry*>(pModel->GetContent(nEntry))) {
        pEntry->SetDstPage(2);
        pEntry->SetDstObj(1);
    }
    const int nItem = NewNode(pModel, CONTENT_TOCITEM, nEntry);
    if (CQEVPageTOCItem* pItem = static_cast<CQEVPageTOCItem*>(pModel->GetContent(nItem)))
        pItem->SetItemType(1);
    NewNode(pModel, CONTENT_FORMULA, nBody);
    NewNode(pModel, CONTENT_FORMULAEM, nPara);
    const int nFigure = NewNode(pModel, CONTENT_COMPIMAGE, nBody);
    if (CQEVPageCompImage* pFigure = static_cast<CQEVPageCompImage*>(pModel->GetContent(nFigure)))
        pFigure->SetImageType(3);
    const int nPaths = NewNode(pModel, CONTENT_PATHLINE, nBody);
    NewNode(pModel, CONTENT_PATHNONLINE, nBody);
    const int nDeco = NewNode(pModel, CONTENT_DECO, nRoot);
    const int nTargets[] = {nPara, nTable, nCaption, nItem, nDeco};
    for (size_t i = 0; i < lines.size(); ++i)
        Move(pModel, lines[i], nTargets[i % 5]);
    // Images go into the figure; everything else that was not a text line, paths and loose
    // characters alike, goes into the path group.
    for (int h : leaves)
        Move(pModel, h, pModel->GetContent(h)->GetType() == CONTENT_IMAGE ? nFigure : nPaths);
    // Once, from the root and after the last move, so that it works on the finished tree.
    pModel->RefreshNode(nRoot);
}

}  // namespace

std::vector<std::pair<std::string, std::string> > MakeSwapSeeds()
{
    std::vector<std::pair<std::string, std::string> > seeds;
    static const char* const kNames[] = {"text-image-rule", "fonts-markup-surrogate",
                                         "vertical-column"};
    for (bool bPrepare : {false, true}) {
        CFaults faults;
        CSwapFixture fixture(bPrepare, &faults);
        // Ends with the seeds made so far; a fixture that failed has no usable store.
        if (faults.Any())
            break;
        // Every page but the last is out in its file; the last one goes
        // out when page 1 comes back in its place.
        for (int nPage = 1; nPage <= fixture.PageCount(); ++nPage) {
            // The files of pages 1 and 2 exist already and are read as they are. At page 3, page 1
            // is loaded, which sends page 3 out and writes its file. This also leaves page 1 in
            // memory, which the dressing below relies on.
            if (nPage == fixture.PageCount())
                fixture.Store()->EnsureLoaded(1);
            std::string strBytes;
            if (ReadFileBytes(fixture.SwapFileName(nPage), &strBytes))
                seeds.emplace_back(std::string(bPrepare ? "prepared-" : "built-") +
                                       kNames[nPage - 1],
                                   strBytes);
        }
        if (!bPrepare)
            continue;
        // Page 1 again, dressed in every composite type, goes out once more.
        DressPage(fixture.Store()->GetSlot(1)->pModel);
        // Loading page 2 pushes the dressed page 1 out, which writes the file read next. It
        // replaces the plain one, whose bytes were taken in the loop above.
        fixture.Store()->EnsureLoaded(2);
        std::string strBytes;
        if (ReadFileBytes(fixture.SwapFileName(1), &strBytes))
            seeds.emplace_back(std::string("dressed-") + kNames[0], strBytes);
    }
    return seeds;
}
