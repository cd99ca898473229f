/*
 * Manages which of the document's pages are in memory. Page accesses go through EnsureLoaded,
 * which either marks a resident page as recently used or makes room, brings the page in and enters
 * it in the order. Bringing it in means building it from the source the first time and reading it
 * from the swap file after an eviction. A slot's state, its two owned pointers, its entry in the
 * order and the resident count must change together, and the helpers here each handle only part of
 * that. SetSource and then Open must come before any page access, since the page count is zero
 * until then.
 */
#include "store/PageStore.h"

#include <chrono>

#include <cmath>
#include <new>

#include "algo/Geometry.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageSwapFile.h"
#include "model/SourceObjects.h"

namespace {
CQEVPageStore* g_pStore = nullptr;

}  // namespace

// After a failed allocation the pointer stays null, so the next call tries again.
CQEVPageStore* CQEVPageStore::Instance()
{
    if (!g_pStore) {
        try {
            g_pStore = new CQEVPageStore();
        } catch (const std::bad_alloc&) {
            g_pStore = nullptr;
        }
    }
    return g_pStore;
}

CQEVPageStore* CQEVPageStore::Current()
{
    return g_pStore;
}

// Frees every page model and proxy with the store, so pointers obtained from it must no longer be
// used. A later Instance call starts with a new, unopened store.
void CQEVPageStore::Release()
{
    delete g_pStore;
    g_pStore = nullptr;
}

int CQEVPageStore::Open()
{
    if (!m_pSource)
        return QEV_E_INVALIDARG;
    try {
        int nCount = m_pSource->GetPageCount();
        // A negative count becomes an open document without pages, for which every page number is
        // out of range.
        if (nCount < 0)
            nCount = 0;
        // Everything that can run out of memory is built in locals first. If an allocation fails,
        // the document opened before is still complete; the old pages are freed only after that
        // point.
        std::vector<CQEVPageSlot> slots(static_cast<size_t>(nCount));
        std::vector<CQEVProxyPage> proxies;
        proxies.reserve(static_cast<size_t>(nCount));
        for (int i = 1; i <= nCount; ++i)
            proxies.emplace_back(i, this);
        for (CQEVPageSlot& slot : m_slots)
            FreeSlot(slot);
        m_slots.swap(slots);
        // GetPage hands out pointers into this vector, so proxies obtained before an Open are
        // invalid after it.
        m_proxies.swap(proxies);
        m_lru.clear();
        m_nPageCount = nCount;
        m_nInMemory = 0;
        m_bOpened = true;
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVPageStore::GetPageCount(int* pCount) const
{
    if (!pCount)
        return QEV_E_INVALIDARG;
    *pCount = 0;
    if (!m_bOpened)
        return QEV_E_NODOCUMENT;
    *pCount = m_nPageCount;
    return QEV_OK;
}

int CQEVPageStore::GetPage(int nPage, CQEVProxyPage** ppProxy)
{
    if (!ppProxy)
        return QEV_E_INVALIDARG;
    *ppProxy = nullptr;
    if (!IsValidPage(nPage))
        return QEV_E_INVALIDARG;
    *ppProxy = &m_proxies[static_cast<size_t>(nPage - 1)];
    return QEV_OK;
}

void CQEVPageStore::SetCacheLimit(unsigned nPages)
{
    // Zero must become 1: with a limit of 0 the first load would find 0 >= 0 and an empty order in
    // EvictIfFull and fail. Lowering the limit evicts nothing by itself. With 200 pages resident
    // and a new limit of 3, the next load of a page not in memory evicts 198 unpinned pages and
    // then adds its own.
    m_nLimit = nPages >= 2 ? nPages : 1;
}

void CQEVPageStore::SetTempFolder(const std::wstring& strFolder)
{
    if (!strFolder.empty())
        m_strTempFolder = strFolder;
}

// Null for a page outside the document, which makes Pin and Unpin do nothing for such a page.
CQEVPageSlot* CQEVPageStore::GetSlot(int nPage)
{
    return IsValidPage(nPage) ? &m_slots[static_cast<size_t>(nPage - 1)] : nullptr;
}

void CQEVPageStore::Pin(int nPage)
{
    if (CQEVPageSlot* pSlot = GetSlot(nPage))
        ++pSlot->nPins;
}

void CQEVPageStore::Unpin(int nPage)
{
    CQEVPageSlot* pSlot = GetSlot(nPage);
    // Pins nest, so only the step from 1 to 0 can unload. PreparePage holds one pin while
    // PrepareReadDirection takes a second: the count goes 2, 1, 0, and a marked page goes at the
    // last step. Pointers into the page are invalid from then on.
    if (pSlot && pSlot->nPins > 0 && --pSlot->nPins == 0 && pSlot->bDiscardWhenUnpinned) {
        pSlot->bDiscardWhenUnpinned = false;
        UnloadPage(nPage);
    }
}

void CQEVPageStore::DiscardWhenUnpinned(int nPage)
{
    CQEVPageSlot* pSlot = GetSlot(nPage);
    if (!pSlot)
        return;
    if (pSlot->nPins > 0)
        pSlot->bDiscardWhenUnpinned = true;
    else
        UnloadPage(nPage);
}

void CQEVPageStore::Touch(int nPage)
{
    CQEVPageSlot& slot = m_slots[static_cast<size_t>(nPage - 1)];
    // Splicing moves the existing node without allocating and keeps lruPos valid.
    if (slot.bInLru)
        m_lru.splice(m_lru.end(), m_lru, slot.lruPos);
    else {
        m_lru.push_back(nPage);
        slot.lruPos = std::prev(m_lru.end());
        slot.bInLru = true;
    }
}

void CQEVPageStore::DropFromLru(int nPage)
{
    CQEVPageSlot& slot = m_slots[static_cast<size_t>(nPage - 1)];
    if (slot.bInLru) {
        m_lru.erase(slot.lruPos);
        slot.bInLru = false;
    }
}

// Leaves the state, the order and the resident count to the caller. The pointers are nulled so
// that freeing the slot again does no harm.
void CQEVPageStore::FreeSlot(CQEVPageSlot& slot)
{
    delete slot.pModel;
    slot.pModel = nullptr;
    delete slot.pRecords;
    slot.pRecords = nullptr;
}

int CQEVPageStore::EnsureLoaded(int nPage)
{
    if (!IsValidPage(nPage))
        return QEV_E_INVALIDARG;
    CQEVPageSlot& slot = m_slots[static_cast<size_t>(nPage - 1)];
    try {
        if (slot.nState == PAGESTATE_INMEMORY) {
            Touch(nPage);
            return QEV_OK;
        }
        // The page's entry in the order is made before anything changes: a
        // page that is in memory and counted but not in the order could
        // never be evicted, and the next eviction would find none.
        std::list<int> entry(1, nPage);
        // The page being loaded is not resident yet, so eviction cannot pick
        // it; pinning it keeps a nested load (none today) from doing so
        // either.
        CQEVPagePin pin(this, nPage);
        int nCode = EvictIfFull();
        if (nCode != QEV_OK)
            return nCode;
        nCode = slot.nState == PAGESTATE_SWAPPED ? ReloadFromSwap(nPage) : LoadPage(nPage);
        if (nCode != QEV_OK)
            return nCode;
        slot.nState = PAGESTATE_INMEMORY;
        ++m_nInMemory;
        // Moves the node allocated above, so nothing can throw between counting the page and
        // entering it in the order.
        m_lru.splice(m_lru.end(), entry);
        slot.lruPos = std::prev(m_lru.end());
        slot.bInLru = true;
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVPageStore::EvictIfFull()
{
    // Evict least recently used, unpinned pages until there is room for one
    // more. Pinned pages are skipped; when every resident page is pinned the
    // store temporarily holds more pages than its limit.
    auto it = m_lru.begin();
    // Stops one below the limit, leaving room for the page about to load. With limit 3 and the
    // order 4 (pinned), 7, 9, page 4 is skipped and 7 is written out; the count is then 2 and 9
    // stays.
    while (m_nInMemory >= static_cast<int>(m_nLimit)) {
        while (it != m_lru.end() && m_slots[static_cast<size_t>(*it - 1)].nPins > 0)
            ++it;
        if (it == m_lru.end()) {
            if (m_lru.empty())
                return QEV_E_FAIL;  // pages counted in memory but none in the order
            return QEV_OK;
        }
        int nVictim = *it;
        // Advances before DropFromLru erases the victim's node, which would invalidate the
        // iterator.
        ++it;
        // The victim leaves the order only once it is safely written: on a
        // failure (a code or an exception) it stays in memory and in place.
        int nCode = SavePage(nVictim);
        if (nCode != QEV_OK)
            return nCode;
        CQEVPageSlot& slot = m_slots[static_cast<size_t>(nVictim - 1)];
        DropFromLru(nVictim);
        FreeSlot(slot);
        slot.nState = PAGESTATE_SWAPPED;
        --m_nInMemory;
    }
    return QEV_OK;
}

namespace {

double SecondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int CQEVPageStore::SavePage(int nPage)
{
    CQEVPageSwapFile* pSwap = CQEVPageSwapFile::GetInstance();
    if (!pSwap)
        return QEV_E_OUTOFMEMORY;
    const double dStart = SecondsNow();
    const int nCode = pSwap->SavePage(&m_slots[static_cast<size_t>(nPage - 1)]);
    // Time spent on a failed write counts too, but the page counter rises only on success.
    m_swapStatistics.dSecondsWriting += SecondsNow() - dStart;
    m_swapStatistics.nPagesWritten += nCode == QEV_OK ? 1 : 0;
    return nCode;
}

int CQEVPageStore::ReloadFromSwap(int nPage)
{
    CQEVPageSwapFile* pSwap = CQEVPageSwapFile::GetInstance();
    if (!pSwap)
        return QEV_E_OUTOFMEMORY;
    CQEVPageSlot& slot = m_slots[static_cast<size_t>(nPage - 1)];
    const double dStart = SecondsNow();
    int nCode = pSwap->LoadPage(&slot, nPage);
    m_swapStatistics.dSecondsReading += SecondsNow() - dStart;
    m_swapStatistics.nPagesRead += nCode == QEV_OK ? 1 : 0;
    // Clears anything a failed read left in the slot. The state stays swapped, so the next access
    // tries the swap file again.
    if (nCode != QEV_OK)
        FreeSlot(slot);
    return nCode;
}

int CQEVPageStore::LoadPage(int nPage)
{
    try {
        std::unique_ptr<CQEVPageModel> pModel(new CQEVPageModel());
        std::unique_ptr<CQEVPageRecords> pRecords(new CQEVPageRecords());
        int nCode = pModel->CreateContentTree();
        if (nCode != QEV_OK)
            return nCode;
        pModel->SetPageNumber(nPage);
        nCode = pModel->Build(m_pSource);
        if (nCode == QEV_OK)
            nCode = CopySourceRecords(nPage, pRecords.get());
        if (nCode != QEV_OK)
            return nCode;
        // The slot receives the model and records only when both are complete; on any earlier
        // return the local owners free them and the slot stays empty.
        CQEVPageSlot& slot = m_slots[static_cast<size_t>(nPage - 1)];
        slot.pModel = pModel.release();
        slot.pRecords = pRecords.release();
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

// Copies the fields by value because the source's lists are released when the local fetch object
// goes out of scope. On an error the records may be partly filled, and LoadPage then drops them.
int CQEVPageStore::CopySourceRecords(int nPage, CQEVPageRecords* pRecords)
{
    CQEVSourceObjects objects(m_pSource);
    int nCode = objects.Fetch(nPage);
    if (nCode != QEV_OK)
        return nCode;
    CQEVFontTable* pFonts = CQEVFontTable::Instance();
    if (!pFonts)
        return QEV_E_OUTOFMEMORY;
    // The records stay as long as the page does: room for exactly those
    // that are kept, without the slack of growing one at a time.
    pRecords->texts.reserve(CountRecords(objects.pTexts, [](const PhyText& t) { return IsBuildableRect(&t.BBox); }));
    // Images and paths are counted without a box test, matching their loops below; the text count
    // uses the same test as its loop. The filters must stay in step for the reserved sizes to be
    // exact.
    pRecords->images.reserve(CountRecords(objects.pImages));
    pRecords->paths.reserve(CountRecords(objects.pPaths));
    for (QEVTextList* pNode = objects.pTexts; pNode; pNode = pNode->pNext) {
        const PhyText* pText = pNode->pData;
        if (!pText || !IsBuildableRect(&pText->BBox))
            continue;
        CQEVStoredText stored;
        stored.ObjIndex = pText->ObjIndex;
        stored.Offset = pText->Offset;
        stored.Seq = pText->Seq;
        stored.wcUnicode = pText->wcUnicode;
        stored.XPos = pText->XPos;
        stored.YPos = pText->YPos;
        stored.BaseLine = pText->BaseLine;
        stored.BBox = pText->BBox;
        stored.ClipBox = pText->ClipBox;
        // The font ID and both sizes are kept as one style pointer from the font table.
        nCode = pFonts->InternStyle(pText->FontID, pText->FontSize, pText->FontSize2,
                                    &stored.pFontStyle);
        if (nCode != QEV_OK)
            return nCode;
        pRecords->texts.push_back(stored);
    }
    for (QEVImageList* pNode = objects.pImages; pNode; pNode = pNode->pNext) {
        if (!pNode->pData)
            continue;
        CQEVStoredImage stored;
        stored.ObjIndex = pNode->pData->ObjIndex;
        stored.BBox = pNode->pData->BBox;
        pRecords->images.push_back(stored);
    }
    for (QEVPathList* pNode = objects.pPaths; pNode; pNode = pNode->pNext) {
        const PhyPath* pPath = pNode->pData;
        if (!pPath)
            continue;
        CQEVStoredPath stored;
        stored.ObjIndex = pPath->ObjIndex;
        // Only the operation that Ops points to is copied; a path without one keeps the default
        // operands.
        if (const PathOP* pOp = pPath->Ops) {
            stored.Operand0 = pOp->Operand0;
            stored.Operand1 = pOp->Operand1;
            stored.Operand2 = pOp->Operand2;
            stored.Operand3 = pOp->Operand3;
            stored.Operand4 = pOp->Operand4;
            stored.Operand5 = pOp->Operand5;
            stored.Operand6 = pOp->Operand6;
            stored.OpType = pOp->OpType;
        }
        stored.EndType = pPath->EndType;
        stored.Width = pPath->Width;
        stored.FillColor = pPath->FillColor;
        stored.StrokeColor = pPath->StrokeColor;
        stored.FillOpacity = pPath->FillOpacity;
        stored.StrokeOpacity = pPath->StrokeOpacity;
        pRecords->paths.push_back(stored);
    }
    return QEV_OK;
}

int CQEVPageStore::ReleasePage(int nPage)
{
    CQEVPageSlot* pSlot = GetSlot(nPage);
    if (!pSlot)
        return QEV_E_INVALIDARG;
    if (pSlot->nPins > 0) {
        pSlot->bDiscardWhenUnpinned = true;     // an operation is still working on it
        return QEV_OK;
    }
    return UnloadPage(nPage);
}

// Does not look at pins, so the caller must know that nobody is working on the page. A page never
// loaded only has its discard mark and failure code cleared.
int CQEVPageStore::UnloadPage(int nPage)
{
    CQEVPageSlot* pSlot = GetSlot(nPage);
    if (!pSlot)
        return QEV_E_OUTOFMEMORY;
    pSlot->bDiscardWhenUnpinned = false;
    pSlot->nFailedPrepare = QEV_OK;
    if (pSlot->nState == PAGESTATE_INMEMORY) {
        FreeSlot(*pSlot);
        DropFromLru(nPage);
        pSlot->nState = PAGESTATE_NEVERLOADED;
        --m_nInMemory;
    } else if (pSlot->nState == PAGESTATE_SWAPPED) {
        // A caller that unloads a page wants it rebuilt from the source; a
        // swapped-out page would otherwise come back with its old content.
        if (CQEVPageSwapFile* pSwap = CQEVPageSwapFile::Current())
            pSwap->DiscardPage(nPage);
        pSlot->nState = PAGESTATE_NEVERLOADED;
    }
    return QEV_OK;
}

int CQEVPageStore::GetPageModel(int nPage, CQEVPageModel** ppModel)
{
    if (!ppModel)
        return QEV_E_INVALIDARG;
    *ppModel = nullptr;
    // An outside page is success with a null model here; LoadPageModel turns that into
    // QEV_E_INVALIDARG.
    if (!IsValidPage(nPage))
        return QEV_OK;
    int nCode = EnsureLoaded(nPage);
    if (nCode != QEV_OK)
        return nCode;
    *ppModel = m_slots[static_cast<size_t>(nPage - 1)].pModel;
    return QEV_OK;
}

int LoadPageModel(int nPage, CQEVPageModel** ppModel)
{
    *ppModel = nullptr;
    // Uses Current so that asking for a page never creates a store.
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_NODOCUMENT;
    int nCode = pStore->GetPageModel(nPage, ppModel);
    if (nCode == QEV_OK && !*ppModel)
        nCode = QEV_E_INVALIDARG;
    return nCode;
}

int CQEVPageStore::GetStoredRecords(int nPage, CQEVPageRecords** ppRecords)
{
    if (!ppRecords)
        return QEV_E_INVALIDARG;
    *ppRecords = nullptr;
    // Unlike GetPageModel, a page outside the document is an error here, reported by EnsureLoaded.
    int nCode = EnsureLoaded(nPage);
    if (nCode != QEV_OK)
        return nCode;
    *ppRecords = m_slots[static_cast<size_t>(nPage - 1)].pRecords;
    return QEV_OK;
}

// The box is a copy and outlives the page's eviction; on failure the caller's rectangle is left
// untouched.
int CQEVPageStore::GetPageBox(int nPage, QEVRect* pBox)
{
    if (!pBox)
        return QEV_E_INVALIDARG;
    int nCode = EnsureLoaded(nPage);
    if (nCode != QEV_OK)
        return nCode;
    *pBox = m_slots[static_cast<size_t>(nPage - 1)].pModel->GetClipBox();
    return QEV_OK;
}
