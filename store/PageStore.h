// The process-wide owner of the open document's pages.
//
// The store holds the host's document source, one slot and one proxy page per
// page, the page models that are in memory with the page's own copies of the
// source records, and a least-recently-used order that bounds how many pages
// stay in memory: beyond the limit the least recently used page is written to
// its swap file and read back when it is asked for again. It also owns the
// three analyzers that prepare a page's text once (read direction,
// whitespace and regions, text lines).
//
// Pages that an operation is working on are pinned: analyzers hold pointers
// into a page while they work, so a pinned page is never chosen for
// eviction, even with a limit of one page (the store then holds more pages
// than the limit until the pins are released).
#ifndef KOB_STORE_PAGESTORE_H
#define KOB_STORE_PAGESTORE_H

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "QEVDocumentSource.h"
#include "QEVTypes.h"
#include "model/PageRecords.h"
#include "store/ProxyPage.h"

class CQEVPageModel;
class CQEVReadDirectionAnalyzer;
class CQEVGeometricAnalyzer;
class CQEVTextROAnalyzer;

enum {
    PAGESTATE_NEVERLOADED = 0,
    PAGESTATE_INMEMORY = 1,
    PAGESTATE_SWAPPED = 2,
};

struct CQEVPageSlot {
    int nState = PAGESTATE_NEVERLOADED;
    CQEVPageModel* pModel = nullptr;        // owned; null unless in memory
    CQEVPageRecords* pRecords = nullptr;    // owned; null unless in memory
    int nPins = 0;                          // operations working on the page
    bool bDiscardWhenUnpinned = false;      // unload once the last pin goes
    int nFailedPrepare = 0;                 // code of a failed preparation awaiting that unload
    bool bInLru = false;
    std::list<int>::iterator lruPos;        // the page's entry in the LRU order
};

class CQEVPageStore {
public:
    static constexpr unsigned kDefaultPageLimit = 200;

    // The process-wide store, created on first use; null when it cannot be
    // allocated.
    static CQEVPageStore* Instance();
    // The store if it exists, without creating one.
    static CQEVPageStore* Current();
    // Destroys the store: every page, the preparation analyzers and the swap
    // files.
    static void Release();

    void SetSource(IQEVDocumentSource* pSource) { m_pSource = pSource; }
    IQEVDocumentSource* GetSource() const { return m_pSource; }
    // Opens the document: page count, slots and proxy pages.
    int Open();
    // Which core opened the current document (not owned).
    void SetOwner(const void* pOwner) { m_pOwner = pOwner; }
    const void* GetOwner() const { return m_pOwner; }

    // QEV_E_NODOCUMENT before any Open, else the page count (0 for an open
    // empty document).
    int GetPageCount(int* pCount) const;
    // The page's proxy, without loading the page; 2 outside 1..count.
    int GetPage(int nPage, CQEVProxyPage** ppProxy);
    void SetCacheLimit(unsigned nPages);
    unsigned GetCacheLimit() const { return m_nLimit; }
    void SetTempFolder(const std::wstring& strFolder);
    const std::wstring& GetTempFolder() const { return m_strTempFolder; }
    int SetDefaultReadDirection(int nDirection, bool bForce);

    // Makes the page resident and most recently used.
    int EnsureLoaded(int nPage);
    // Discards the page so that the next access rebuilds it from the source.
    // A swapped-out page's swap file is discarded as well.
    int UnloadPage(int nPage);
    // The same for a host that is done with the page; a pinned page goes
    // once its last pin does. 2 for a page outside the document.
    int ReleasePage(int nPage);
    // The once-per-page preparation steps.
    int PrepareReadDirection(int nPage);
    int PreparePage(int nPage);

    // Null model and 0 for a page outside the document; else EnsureLoaded's
    // code and the model.
    int GetPageModel(int nPage, CQEVPageModel** ppModel);
    int GetStoredRecords(int nPage, CQEVPageRecords** ppRecords);
    int GetPageBox(int nPage, QEVRect* pBox);

    // Pinning: a pinned page is never evicted.
    void Pin(int nPage);
    void Unpin(int nPage);
    // Unloads the page once the last operation working on it lets go, at
    // once when none does: for a page that an analysis left half rewritten.
    void DiscardWhenUnpinned(int nPage);

    // Inspection, for the swap file and for tests.
    CQEVPageSlot* GetSlot(int nPage);
    int GetPagesInMemory() const { return m_nInMemory; }
    std::vector<int> GetLruOrder() const { return std::vector<int>(m_lru.begin(), m_lru.end()); }
    // Pages written to and read back from swap files, and the time it took.
    const QEVSwapStatistics& GetSwapStatistics() const { return m_swapStatistics; }

private:
    CQEVPageStore();
    ~CQEVPageStore();
    CQEVPageStore(const CQEVPageStore&) = delete;
    CQEVPageStore& operator=(const CQEVPageStore&) = delete;

    bool IsValidPage(int nPage) const { return nPage >= 1 && nPage <= m_nPageCount; }
    int LoadPage(int nPage);
    int ReloadFromSwap(int nPage);
    int SavePage(int nPage);
    int EvictIfFull();
    void Touch(int nPage);
    void DropFromLru(int nPage);
    void FreeSlot(CQEVPageSlot& slot);
    int CopySourceRecords(int nPage, CQEVPageRecords* pRecords);

    IQEVDocumentSource* m_pSource;
    std::vector<CQEVPageSlot> m_slots;
    std::vector<CQEVProxyPage> m_proxies;
    int m_nPageCount;
    int m_nInMemory;
    unsigned m_nLimit;
    std::wstring m_strTempFolder;
    std::unique_ptr<CQEVReadDirectionAnalyzer> m_pReadDirection;
    std::unique_ptr<CQEVGeometricAnalyzer> m_pGeometric;
    std::unique_ptr<CQEVTextROAnalyzer> m_pTextRO;
    std::list<int> m_lru;       // least recently used at the front
    QEVSwapStatistics m_swapStatistics;
    bool m_bOpened;
    const void* m_pOwner;
};

// The open document's page, loaded, for the analyzers: QEV_E_NODOCUMENT
// without a store, 2 for a page outside the document, else the load code;
// *ppModel is null unless the result is 0.
int LoadPageModel(int nPage, CQEVPageModel** ppModel);

// Pins a page for the lifetime of the guard.
class CQEVPagePin {
public:
    CQEVPagePin(CQEVPageStore* pStore, int nPage) : m_pStore(pStore), m_nPage(nPage)
    {
        if (m_pStore)
            m_pStore->Pin(m_nPage);
    }
    ~CQEVPagePin()
    {
        if (m_pStore)
            m_pStore->Unpin(m_nPage);
    }
    CQEVPagePin(const CQEVPagePin&) = delete;
    CQEVPagePin& operator=(const CQEVPagePin&) = delete;

private:
    CQEVPageStore* m_pStore;
    int m_nPage;
};

// A stage's own page: loaded as LoadPageModel loads it and, once loaded,
// pinned for the guard's lifetime, since the stages load other pages (the
// main fonts' samples, the contents' targets) while they work on it.
class CQEVPinnedPage {
public:
    explicit CQEVPinnedPage(int nPage)
        : m_nCode(LoadPageModel(nPage, &m_pModel)),
          m_pin(m_nCode == QEV_OK ? CQEVPageStore::Current() : nullptr, nPage)
    {
    }
    CQEVPinnedPage(const CQEVPinnedPage&) = delete;
    CQEVPinnedPage& operator=(const CQEVPinnedPage&) = delete;

    // The load code; the model is null unless it is 0.
    int Code() const { return m_nCode; }
    CQEVPageModel* Model() const { return m_pModel; }

private:
    CQEVPageModel* m_pModel = nullptr;
    int m_nCode;
    CQEVPagePin m_pin;
};

#endif
