#include "core/Core.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <set>

#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/table/TableAnalyzer.h"
#include "analysis/text/ParaAnalyzer.h"
#include "analysis/text/SectionAnalyzer.h"
#include "analysis/text/TOCAnalyzer.h"
#include "base/Boundary.h"
#include "base/StringUtil.h"
#include "core/PageExporter.h"
#include "core/PageNode.h"
#include "formula/FormulaDetector.h"
#include "formula/FormulaStructAnalyzer.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageResultCache.h"
#include "store/PageStore.h"

CQEVCore::CQEVCore()
    : m_pSource(nullptr),
      m_bMainFontDone(false),
      m_bTOCDone(false),
      m_bSectionsDone(false),
      m_pTOCIterator(nullptr),
      m_pSectionIterator(nullptr),
      m_pStageHook(nullptr)
{
}

CQEVCore::~CQEVCore()
{
    Close();
}

// ---------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------

// Every operation of the interface runs its body through CallGuarded
// (base/Boundary.h): no exception leaves the core, a failure that comes with
// a message keeps it for GetMessageText.

int CQEVCore::Open(IQEVDocumentSource* pSource)
{
    if (!pSource)
        return QEV_E_INVALIDARG;
    const int nCode = CallGuarded(
        [&]() -> int {
            Close();
            m_strMessage.clear();
            // Whatever document is open in the process goes, also one that
            // another core opened: the page store and font table are shared.
            CQEVFontTable::Release();
            CQEVPageStore::Release();
            m_pSource = pSource;
            CQEVPageStore* pStore = CQEVPageStore::Instance();
            if (!pStore)
                return QEV_E_OUTOFMEMORY;
            pStore->SetSource(pSource);
            int nOpen = pStore->Open();
            if (nOpen != QEV_OK)
                return nOpen;
            pStore->SetOwner(this);
            m_pResultCache.reset(new CQEVPageResultCache());
            return QEV_OK;
        },
        &m_strMessage);
    if (nCode != QEV_OK) {
        // Nothing of a document that could not be opened stays.
        CQEVPageStore::Release();
        m_pSource = nullptr;
    }
    return nCode;
}

void CQEVCore::Close()
{
    bool bOwnsDocument = false;
    if (CQEVPageStore* pStore = CQEVPageStore::Current())
        bOwnsDocument = pStore->GetOwner() == this;
    if (m_pSource) {
        m_pSource = nullptr;
        m_pResultCache.reset();
    }
    // A core that did not open the current document must not take it away
    // from the core that did.
    if (bOwnsDocument) {
        CQEVFontTable::Release();
        CQEVPageStore::Release();
    }
    DestroyAnalyzers(true);
    m_switches.Reset();
    for (auto& entry : m_pageNodes)
        delete entry.second;
    m_pageNodes.clear();
    m_bMainFontDone = false;
    m_bTOCDone = false;
    delete m_pTOCIterator;
    m_pTOCIterator = nullptr;
    delete m_pSectionIterator;
    m_pSectionIterator = nullptr;
}

int CQEVCore::Initialize(IQEVStrategy* pStrategy)
{
    if (!pStrategy)
        return QEV_E_INVALIDARG;
    m_switches.Reset();
    if (pStrategy->IsMainFontEnabled())
        m_switches.EnableMainFont();
    if (pStrategy->IsTypePageBoxEnabled())
        m_switches.EnableTypePageBox();
    if (pStrategy->IsParagraphEnabled())
        m_switches.EnableParagraph();
    if (pStrategy->IsTableRegionEnabled())
        m_switches.EnableTableRegion();
    if (pStrategy->IsTOCEnabled())
        m_switches.EnableTOC();
    if (pStrategy->IsFigureEnabled())
        m_switches.EnableFigure();
    if (pStrategy->IsFormulaEnabled())
        m_switches.EnableFormula();
    if (pStrategy->IsFormulaSamplesEnabled())
        m_switches.EnableFormulaSamples();
    return CreateAnalyzers();
}

// ---------------------------------------------------------------------------
// Page-store settings
// ---------------------------------------------------------------------------

// The settings act on the process-wide store of the open document, and go
// with it: without one there is nothing to set, and nothing is made.

void CQEVCore::SetPagesInMemory(unsigned int nPages)
{
    if (CQEVPageStore* pStore = CQEVPageStore::Current())
        pStore->SetCacheLimit(nPages);
}

int CQEVCore::ReleasePage(int nPage)
{
    return CallGuarded(
        [&]() -> int {
            CQEVPageStore* pStore = CQEVPageStore::Current();
            if (!pStore)
                return QEV_E_NODOCUMENT;
            return pStore->ReleasePage(nPage);
        },
        &m_strMessage);
}

void CQEVCore::GetSwapStatistics(QEVSwapStatistics* pStatistics)
{
    if (!pStatistics)
        return;
    const CQEVPageStore* pStore = CQEVPageStore::Current();
    *pStatistics = pStore ? pStore->GetSwapStatistics() : QEVSwapStatistics();
}

int CQEVCore::SetTempDirectory(const wchar_t* szPath)
{
    if (!szPath)
        return QEV_E_INVALIDARG;
    return CallGuarded(
        [&]() -> int {
            CQEVPageStore* pStore = CQEVPageStore::Current();
            if (!pStore)
                return QEV_E_NODOCUMENT;
            std::string strPath = WStringToUtf8(szPath);
            struct stat st;
            if (stat(strPath.c_str(), &st) != 0) {
                if (mkdir(strPath.c_str(), 0700) != 0 && errno != EEXIST)
                    return QEV_E_FAIL;
            } else if (!S_ISDIR(st.st_mode)) {
                return QEV_E_FAIL;
            }
            pStore->SetTempFolder(szPath);
            return QEV_OK;
        },
        &m_strMessage);
}

int CQEVCore::SetDefaultReadDirection(int nDirection, bool bForce)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_NODOCUMENT;
    return pStore->SetDefaultReadDirection(nDirection, bForce);
}

// ---------------------------------------------------------------------------
// Operations of analyzers the core never creates
// ---------------------------------------------------------------------------

// The paragraph-group operations answer for the analyzer in the slot: the
// core never fills it, so they answer 5000. With an analyzer there (only the
// tests' hook puts one), AnalyzeParaGroups runs it on a page and copies its
// two results into the result cache, and the other four hand out or drop
// the cached arrays of that page (5 for any other page).

namespace {

// The ids of every record in order, as one list.
template <class TRecord>
std::vector<int> Concatenate(const std::vector<const TRecord*>& records)
{
    std::vector<int> ids;
    for (const TRecord* pRecord : records)
        ids.insert(ids.end(), pRecord->ids.begin(), pRecord->ids.end());
    return ids;
}

// Where each element sits among the groups: entry e of group g at position
// p is {g, p}, every other entry {-1, -1}, up to the largest id (a later
// group's entry replaces an earlier one's). Negative ids have no entry; a
// length beyond the int range cannot be handed out and counts as memory
// that cannot be had.
std::vector<QEVParaGroupPos> ElementMap(const std::vector<const ParaGroupResult*>& groups)
{
    long long nLargest = -1;
    for (const ParaGroupResult* pGroup : groups) {
        for (int nId : pGroup->ids)
            nLargest = std::max<long long>(nLargest, nId);
    }
    if (nLargest + 1 > INT_MAX)
        throw std::bad_alloc();
    std::vector<QEVParaGroupPos> map(static_cast<size_t>(nLargest + 1), QEVParaGroupPos{-1, -1});
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<int>& ids = groups[g]->ids;
        for (size_t p = 0; p < ids.size(); ++p) {
            if (ids[p] >= 0)
                map[static_cast<size_t>(ids[p])] = QEVParaGroupPos{static_cast<int>(g), static_cast<int>(p)};
        }
    }
    return map;
}

template <class T>
T* DataOrNull(std::vector<T>& v)
{
    return v.empty() ? nullptr : v.data();
}

}  // namespace

int CQEVCore::AnalyzeParaGroups(int nPage, IQEVProgress* pProgress)
{
    if (!m_analyzers.pParaGroup)
        return QEV_E_NOPARAGROUP;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel*) -> int {
        CQEVParaAnalyzer* pAnalyzer = m_analyzers.pParaGroup.get();
        m_pResultCache->SelectParaGroupPage(nPage);
        m_pResultCache->SelectSecondPage(nPage);
        int nCode = pAnalyzer->AnalyzePage(nPage, pProgress);
        if (nCode != QEV_OK && nCode != QEV_E_FAIL)
            return nCode;   // 1 is a page without groups, which may have footnotes
        std::vector<const ParaGroupResult*> groups;
        std::vector<const FootnoteRecord*> footnotes;
        pAnalyzer->GetGroupIds(nPage, &groups);
        pAnalyzer->GetGroupIds2(nPage, &footnotes);
        std::vector<int> ids = Concatenate(groups);
        std::vector<QEVParaGroupPos> map = ElementMap(groups);
        std::vector<int> second = Concatenate(footnotes);
        m_pResultCache->paraGroupIds.swap(ids);
        m_pResultCache->elementToGroup.swap(map);
        m_pResultCache->secondIds.swap(second);
        return groups.empty() && footnotes.empty() ? QEV_E_FAIL : QEV_OK;
    });
}

int CQEVCore::CheckCachedPage(int nPage, int nCachedPage)
{
    CQEVPageStore* pStore = m_pSource ? CQEVPageStore::Current() : nullptr;
    int nPages = 0;
    if (!pStore || !m_pResultCache || pStore->GetPageCount(&nPages) != QEV_OK)
        return QEV_E_FAIL;
    if (nPage < 1 || nPage > nPages)
        return QEV_E_INVALIDARG;
    return nPage == nCachedPage ? QEV_OK : QEV_E_PAGEMISMATCH;
}

int CQEVCore::GetParaGroups(int nPage, int** ppIds, int* pCount, QEVParaGroupPos** ppMap, int* pMapLength)
{
    if (!m_analyzers.pParaGroup)
        return QEV_E_NOPARAGROUP;
    if (!ppIds || !pCount || !ppMap || !pMapLength)
        return QEV_E_INVALIDARG;
    *ppIds = nullptr;
    *pCount = 0;
    *ppMap = nullptr;
    *pMapLength = 0;
    const int nCode = CheckCachedPage(nPage, m_pResultCache ? m_pResultCache->nParaGroupPage : 0);
    if (nCode != QEV_OK)
        return nCode;
    *ppIds = DataOrNull(m_pResultCache->paraGroupIds);
    *pCount = static_cast<int>(m_pResultCache->paraGroupIds.size());
    *ppMap = DataOrNull(m_pResultCache->elementToGroup);
    *pMapLength = static_cast<int>(m_pResultCache->elementToGroup.size());
    return QEV_OK;
}

int CQEVCore::FreeParaGroups(int nPage)
{
    if (!m_analyzers.pParaGroup)
        return QEV_E_NOPARAGROUP;
    const int nCode = CheckCachedPage(nPage, m_pResultCache ? m_pResultCache->nParaGroupPage : 0);
    if (nCode != QEV_OK)
        return nCode;
    std::vector<int>().swap(m_pResultCache->paraGroupIds);
    std::vector<QEVParaGroupPos>().swap(m_pResultCache->elementToGroup);
    return QEV_OK;
}

int CQEVCore::GetParaGroups2(int nPage, int** ppIds, int* pCount)
{
    if (!m_analyzers.pParaGroup)
        return QEV_E_NOPARAGROUP;
    if (!ppIds || !pCount)
        return QEV_E_INVALIDARG;
    *ppIds = nullptr;
    *pCount = 0;
    const int nCode = CheckCachedPage(nPage, m_pResultCache ? m_pResultCache->nSecondPage : 0);
    if (nCode != QEV_OK)
        return nCode;
    *ppIds = DataOrNull(m_pResultCache->secondIds);
    *pCount = static_cast<int>(m_pResultCache->secondIds.size());
    return QEV_OK;
}

int CQEVCore::FreeParaGroups2(int nPage)
{
    if (!m_analyzers.pParaGroup)
        return QEV_E_NOPARAGROUP;
    const int nCode = CheckCachedPage(nPage, m_pResultCache ? m_pResultCache->nSecondPage : 0);
    if (nCode != QEV_OK)
        return nCode;
    std::vector<int>().swap(m_pResultCache->secondIds);
    return QEV_OK;
}

// The table operations answer for the analyzer in the slot: the core never
// fills it, so they answer 7000. With an analyzer there, AnalyzeTables runs
// it on a page and copies its table boxes into the result cache (1 when
// there are none); GetTables hands out a copy of that page's boxes, which
// the host releases with FreeRecords, and FreeTables drops the cache's own
// (5 for any other page).

int CQEVCore::AnalyzeTables(int nPage, void*)
{
    if (!m_analyzers.pTable)
        return QEV_E_NOTABLE;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel*) -> int {
        // The page's new tables replace whatever the cache held.
        m_pResultCache->nTablePage = nPage;
        m_pResultCache->tables.clear();
        const int nCode = m_analyzers.pTable->AnalyzePage(nPage);
        if (nCode != QEV_OK)
            return nCode;
        m_analyzers.pTable->GetPageResult(nPage, &m_pResultCache->tables);
        return m_pResultCache->tables.empty() ? QEV_E_FAIL : QEV_OK;
    });
}

int CQEVCore::GetTables(int nPage, QEVRect** ppTables, int* pCount)
{
    if (!m_analyzers.pTable)
        return QEV_E_NOTABLE;
    if (!ppTables || !pCount)
        return QEV_E_INVALIDARG;
    *ppTables = nullptr;
    *pCount = 0;
    return CallGuarded(
        [&]() -> int {
            const int nCode = CheckCachedPage(nPage, m_pResultCache ? m_pResultCache->nTablePage : 0);
            if (nCode != QEV_OK)
                return nCode;
            const std::vector<QEVRect>& tables = m_pResultCache->tables;
            if (tables.empty())
                return QEV_OK;
            QEVRect* pCopy = new QEVRect[tables.size()];
            std::copy(tables.begin(), tables.end(), pCopy);
            *ppTables = pCopy;
            *pCount = static_cast<int>(tables.size());
            return QEV_OK;
        },
        &m_strMessage);
}

int CQEVCore::FreeTables(int nPage)
{
    if (!m_analyzers.pTable)
        return QEV_E_NOTABLE;
    const int nCode = CheckCachedPage(nPage, m_pResultCache ? m_pResultCache->nTablePage : 0);
    if (nCode != QEV_OK)
        return nCode;
    std::vector<QEVRect>().swap(m_pResultCache->tables);
    return QEV_OK;
}

int CQEVCore::GetMessageText(std::wstring* pText)
{
    if (!pText)
        return QEV_E_INVALIDARG;
    return CallGuarded([&] {
        *pText = m_strMessage;
        return QEV_OK;
    });
}

namespace {

// The TOC analyzer's pages, looked up when the entries are collected: an
// iterator handed out before the analyzer exists, or after it went, sees
// the core's analyzer of that moment (none: no pages).
class CQEVCoreTOCPages : public IQEVTOCPageList {
public:
    explicit CQEVCoreTOCPages(const std::unique_ptr<CQEVTOCAnalyzer>* ppAnalyzer)
        : m_ppAnalyzer(ppAnalyzer) {}
    CQEVTOCPageEnumerator CreatePageEnumerator() const override
    {
        if (*m_ppAnalyzer)
            return (*m_ppAnalyzer)->CreatePageEnumerator();
        return CQEVTOCPageEnumerator(&m_none);
    }

private:
    const std::unique_ptr<CQEVTOCAnalyzer>* m_ppAnalyzer;
    std::set<int> m_none;
};

// The switches a section analysis initialises the core with.
CQEVStrategy& ParagraphsOnly()
{
    static CQEVStrategy s_strategy = [] {
        CQEVStrategy strategy;
        strategy.EnableParagraph();
        return strategy;
    }();
    return s_strategy;
}

}  // namespace

int CQEVCore::AnalyzeSections()
{
    if (!m_pSource)
        return QEV_E_FAIL;
    return CallGuarded(
        [&]() -> int {
            if (m_pSection && m_bSectionsDone)
                return QEV_OK;
            if (!m_pSection) {
                m_pSection.reset(new CQEVSectionAnalyzer());
                m_pSection->SetCore(this, &ParagraphsOnly());
                // The flag survives Close; it speaks for the sections of the
                // analyzer that made them, not for a new one.
                m_bSectionsDone = false;
            }
            int nCode = m_pSection->Analyze();
            if (nCode == QEV_OK)
                m_bSectionsDone = true;
            return nCode;
        },
        &m_strMessage);
}

// ---------------------------------------------------------------------------
// Page queries. Each loads the page first and answers the load code when it
// cannot be loaded.
// ---------------------------------------------------------------------------

int CQEVCore::LoadPage(int nPage, CQEVPageStore** ppStore, CQEVPageModel** ppModel)
{
    *ppStore = nullptr;
    *ppModel = nullptr;
    CQEVPageStore* pStore = m_pSource ? CQEVPageStore::Current() : nullptr;
    if (!pStore)
        return QEV_E_FAIL;  // no document open on this core
    CQEVProxyPage* pProxy = nullptr;
    int nCode = pStore->GetPage(nPage, &pProxy);
    if (nCode != QEV_OK)
        return nCode;
    CQEVPageModel* pModel = nullptr;
    nCode = pStore->GetPageModel(nPage, &pModel);
    if (nCode != QEV_OK)
        return nCode;
    if (!pModel)
        return QEV_E_INVALIDARG;
    *ppStore = pStore;
    *ppModel = pModel;
    return QEV_OK;
}

template <class TBody>
int CQEVCore::WithPage(int nPage, TBody&& body)
{
    return CallGuarded(
        [&]() -> int {
            CQEVPageStore* pStore = nullptr;
            CQEVPageModel* pModel = nullptr;
            int nCode = LoadPage(nPage, &pStore, &pModel);
            if (nCode != QEV_OK)
                return nCode;
            CQEVPagePin pin(pStore, nPage);
            return body(pStore, pModel);
        },
        &m_strMessage);
}

// ---------------------------------------------------------------------------
// Changing a page's read direction or type-page box
//
// Both rebuild the page from the source, so that nothing an earlier analysis
// built on the old value survives, then set the new value and run again the
// figure, table-region and paragraph analyses the page had before. A page
// that is swapped out is read back first (its status says what to re-run)
// and its swap file is discarded with it.
// ---------------------------------------------------------------------------

int CQEVCore::RebuildPage(CQEVPageStore* pStore, int nPage, CQEVPageModel** ppModel)
{
    *ppModel = nullptr;
    int nCode = pStore->UnloadPage(nPage);
    if (nCode == QEV_OK)
        nCode = pStore->EnsureLoaded(nPage);
    if (nCode == QEV_OK)
        nCode = pStore->GetPageModel(nPage, ppModel);
    return nCode;
}

int CQEVCore::SetTypePageBox(int nPage, const QEVRect* pBox)
{
    if (!pBox)
        return QEV_E_INVALIDARG;
    const QEVRect box = *pBox;
    return WithPage(nPage, [&](CQEVPageStore* pStore, CQEVPageModel* pModel) -> int {
        const int nDirection = pModel->GetReadDirection();
        const uint32_t nStatus = pModel->GetStatus();
        int nCode = RebuildPage(pStore, nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        pModel->SetReadDirection(nDirection);
        pModel->AddStatus(PAGESTATUS_READDIRECTION);
        pModel->SetTypePageBox(box);
        pModel->AddStatus(PAGESTATUS_TYPEPAGEBOX);
        RerunPageStages(nPage, nStatus);
        return QEV_OK;
    });
}

int CQEVCore::SetReadDirection(int nPage, int nDirection)
{
    return WithPage(nPage, [&](CQEVPageStore* pStore, CQEVPageModel* pModel) -> int {
        const QEVRect typePageBox = pModel->GetTypePageBox();
        const uint32_t nStatus = pModel->GetStatus();
        int nCode = RebuildPage(pStore, nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        pModel->SetReadDirection(nDirection);
        pModel->AddStatus(PAGESTATUS_READDIRECTION);
        // The text structure again, in the new direction (the read-direction
        // detection is skipped: the bit is set).
        nCode = pStore->PreparePage(nPage);
        if (nCode != QEV_OK)
            return nCode;
        // The box goes back without its bit: the next stage that needs it
        // computes it again for the new direction.
        if (nStatus & PAGESTATUS_TYPEPAGEBOX)
            pModel->SetTypePageBox(typePageBox);
        RerunPageStages(nPage, nStatus);
        return QEV_OK;
    });
}

int CQEVCore::GetPageType(int nPage, int* pType)
{
    if (!pType)
        return QEV_E_INVALIDARG;
    *pType = 0;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        *pType = pModel->GetPageType();
        return QEV_OK;
    });
}

int CQEVCore::GetReadDirection(int nPage, int* pDirection)
{
    if (!pDirection)
        return QEV_E_INVALIDARG;
    *pDirection = 0;
    return WithPage(nPage, [&](CQEVPageStore* pStore, CQEVPageModel* pModel) -> int {
        if (!(pModel->GetStatus() & PAGESTATUS_READDIRECTION)) {
            // A direction that could not be decided is not an answer.
            int nCode = pStore->PrepareReadDirection(nPage);
            if (nCode != QEV_OK)
                return nCode;
        }
        *pDirection = pModel->GetReadDirection();
        return QEV_OK;
    });
}

int CQEVCore::GetTypePageBox(int nPage, QEVRect* pBox)
{
    if (!pBox)
        return QEV_E_INVALIDARG;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        *pBox = pModel->GetTypePageBox();
        return QEV_OK;
    });
}

const FontStyle* CQEVCore::GetMainNonLatinFont()
{
    return CallGuardedOr<const FontStyle*>(
        nullptr,
        [&] { return m_analyzers.pMainFont ? m_analyzers.pMainFont->GetMainNonLatinFont() : nullptr; },
        &m_strMessage);
}

const FontStyle* CQEVCore::GetMainLatinFont()
{
    return CallGuardedOr<const FontStyle*>(
        nullptr, [&] { return m_analyzers.pMainFont ? m_analyzers.pMainFont->GetMainLatinFont() : nullptr; },
        &m_strMessage);
}

// ---------------------------------------------------------------------------
// Nodes and iterators handed to the host. A new object is made before the
// one it replaces is deleted, so a failed request leaves the host with what
// it held.
// ---------------------------------------------------------------------------

int CQEVCore::GetPageNode(int nPage, IQEVPageNode** ppNode)
{
    if (!ppNode)
        return QEV_E_INVALIDARG;
    *ppNode = nullptr;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        const int nRoot = pModel->GetRootHandle();
        int nCode = pModel->RefreshNode(nRoot);
        if (nCode != QEV_OK)
            return nCode;
        std::unique_ptr<IQEVPageNode> pNode(new CQEVPageNode(nPage, nRoot, CONTENT_ROOT));
        IQEVPageNode*& pSlot = m_pageNodes[nPage];
        delete pSlot;
        pSlot = pNode.release();
        *ppNode = pSlot;
        return QEV_OK;
    });
}

int CQEVCore::GetTOCEntryIterator(IQEVTOCEntryIterator** ppIterator)
{
    if (!ppIterator)
        return QEV_E_INVALIDARG;
    *ppIterator = nullptr;
    return CallGuarded(
        [&]() -> int {
            std::unique_ptr<IQEVTOCPageList> pPages(new CQEVCoreTOCPages(&m_analyzers.pTOC));
            CQEVTOCEntryIterator* pIterator = new CQEVTOCEntryIterator(std::move(pPages));
            delete m_pTOCIterator;
            m_pTOCIterator = pIterator;
            *ppIterator = pIterator;
            return QEV_OK;
        },
        &m_strMessage);
}

int CQEVCore::GetTOCEntryNodes(IQEVPageNode*** pppNodes, int* pCount)
{
    if (!pppNodes || !pCount)
        return QEV_E_INVALIDARG;
    *pppNodes = nullptr;
    *pCount = 0;
    IQEVTOCEntryIterator* pIterator = nullptr;
    int nCode = GetTOCEntryIterator(&pIterator);
    if (nCode != QEV_OK)
        return nCode;
    return CallGuarded(
        [&]() -> int {
            while (pIterator->HasNext()) {
                IQEVPageNode* pNode = nullptr;
                int nNext = pIterator->Next(&pNode);
                if (nNext != QEV_OK)
                    return nNext;
            }
            *pppNodes = m_pTOCIterator->GetNodes();
            *pCount = *pppNodes ? m_pTOCIterator->GetCount() : 0;
            return QEV_OK;
        },
        &m_strMessage);
}

int CQEVCore::GetTOCEntries(QEVTOCEntryRecord** ppEntries, int* pCount)
{
    if (!ppEntries || !pCount)
        return QEV_E_INVALIDARG;
    *ppEntries = nullptr;
    *pCount = 0;
    if (!m_analyzers.pTOC)
        return QEV_E_NOTOC;
    return CallGuarded(
        [&] {
            m_analyzers.pTOC->GetResults(ppEntries, pCount);
            return QEV_OK;
        },
        &m_strMessage);
}

int CQEVCore::GetSectionIterator(IQEVSectionIterator** ppIterator)
{
    if (!ppIterator)
        return QEV_E_INVALIDARG;
    *ppIterator = nullptr;
    return CallGuarded(
        [&]() -> int {
            CQEVSectionIterator* pIterator = new CQEVSectionIterator(m_pSection.get());
            delete m_pSectionIterator;
            m_pSectionIterator = pIterator;
            *ppIterator = pIterator;
            return QEV_OK;
        },
        &m_strMessage);
}

// ---------------------------------------------------------------------------
// Object boxes and exports
// ---------------------------------------------------------------------------

int CQEVCore::GetObjectBoxes(int nPage, int nKind, int* pCount, QEVRect** ppBoxes)
{
    if (!pCount || !ppBoxes)
        return QEV_E_INVALIDARG;
    *pCount = 0;
    *ppBoxes = nullptr;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        return pModel->GetObjectBoxes(nKind, pCount, ppBoxes);
    });
}

void CQEVCore::FreeRecords(void** ppRecords)
{
    if (ppRecords && *ppRecords) {
        delete[] static_cast<QEVRect*>(*ppRecords);
        *ppRecords = nullptr;
    }
}

template <class TExporter>
int CQEVCore::ExportPage(int nPage, const wchar_t* szPath)
{
    if (!szPath)
        return QEV_E_INVALIDARG;
    return WithPage(nPage, [&](CQEVPageStore*, CQEVPageModel* pModel) -> int {
        TExporter exporter;
        return exporter.Export(szPath, pModel);
    });
}

int CQEVCore::ExportLogicalXML(int nPage, const wchar_t* szPath)
{
    return ExportPage<CQEVPageLogExporter>(nPage, szPath);
}

int CQEVCore::ExportPhysicalXML(int nPage, const wchar_t* szPath)
{
    return ExportPage<CQEVPagePhyExporter>(nPage, szPath);
}

// ---------------------------------------------------------------------------
// Formula operations
//
// The formula box lists are process-wide: every call of a query refills its
// list from the core's formula detector (when there is one) and answers the
// same address, so a host's pointer stays valid while its content follows
// the last call.
// ---------------------------------------------------------------------------

namespace {

std::vector<QEVRect>& FormulaLineBoxes()
{
    static std::vector<QEVRect> s_boxes;
    return s_boxes;
}

std::vector<std::vector<double> >& FormulaLineFeatures()
{
    static std::vector<std::vector<double> > s_features;
    return s_features;
}

std::vector<QEVRect>& FormulaRegionBoxes()
{
    static std::vector<QEVRect> s_boxes;
    return s_boxes;
}

std::vector<QEVRect>& EmbeddedFormulaBoxes()
{
    static std::vector<QEVRect> s_boxes;
    return s_boxes;
}

// Empties a list and fills it with a copy; a failure leaves it empty.
template <class T>
void Refill(std::vector<T>* pList, const std::vector<T>& source, std::wstring* pMessage)
{
    pList->clear();
    if (CallGuarded(
            [&] {
                *pList = source;
                return QEV_OK;
            },
            pMessage) != QEV_OK)
        pList->clear();
}

}  // namespace

void CQEVCore::LoadFormulaGlyphMap(const std::wstring& strPdfPath)
{
    if (!m_analyzers.pFormulaStruct)
        return;
    CallGuarded(
        [&] {
            m_analyzers.pFormulaStruct->GetGlyphMapper()->Load(strPdfPath);
            return QEV_OK;
        },
        &m_strMessage);
}

void CQEVCore::SetFormulaPage(int nPage)
{
    if (!m_analyzers.pFormulaStruct)
        return;
    CallGuarded(
        [&] {
            m_analyzers.pFormulaStruct->SetPage(nPage);
            return QEV_OK;
        },
        &m_strMessage);
}

int CQEVCore::ExportFormulaMathML(const double box[4], const std::string& strPath)
{
    if (!box)
        return QEV_E_INVALIDARG;
    if (!m_analyzers.pFormulaStruct)
        return QEV_E_FAIL;  // the paragraph switch was off
    CQEVFormulaStructAnalyzer* pAnalyzer = m_analyzers.pFormulaStruct.get();
    return CallGuarded(
        [&] {
            // A page whose glyphs cannot be had is reported and writes nothing.
            const int nCode = pAnalyzer->Analyze(QEVRect(box[0], box[1], box[2], box[3]));
            return nCode != QEV_OK ? nCode : pAnalyzer->ExportMathML(strPath);
        },
        &m_strMessage);
}

void CQEVCore::GetFormulaLineSamples(std::vector<QEVRect>** ppBoxes,
                                     std::vector<std::vector<double> >** ppFeatures)
{
    std::vector<QEVRect>& boxes = FormulaLineBoxes();
    std::vector<std::vector<double> >& features = FormulaLineFeatures();
    if (m_analyzers.pFormulaDetector) {
        Refill(&boxes, m_analyzers.pFormulaDetector->GetLineBoxes(), &m_strMessage);
        Refill(&features, m_analyzers.pFormulaDetector->GetLineFeatures(), &m_strMessage);
    }
    if (ppBoxes)
        *ppBoxes = &boxes;
    if (ppFeatures)
        *ppFeatures = &features;
}

std::vector<QEVRect>* CQEVCore::GetFormulaRegionBoxes()
{
    std::vector<QEVRect>& boxes = FormulaRegionBoxes();
    if (m_analyzers.pFormulaDetector)
        Refill(&boxes, m_analyzers.pFormulaDetector->GetRegionBoxes(), &m_strMessage);
    return &boxes;
}

std::vector<QEVRect>* CQEVCore::GetEmbeddedFormulaBoxes()
{
    std::vector<QEVRect>& boxes = EmbeddedFormulaBoxes();
    if (m_analyzers.pFormulaDetector)
        Refill(&boxes, m_analyzers.pFormulaDetector->GetEmbeddedBoxes(), &m_strMessage);
    return &boxes;
}
