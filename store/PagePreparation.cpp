// Page preparation: the one place where the store runs analyzers.
//
// The store owns the three analyzers that prepare a page (read direction,
// regions, text lines) and runs them when an analyzer first asks for the
// page's text. That makes this file the one exception to the layering, in
// which a lower layer never includes a higher one: the preparation
// analyzers sit above the store, yet the store must create and run them.
// The layering check (tests/check_layers.sh) allows it here and nowhere
// else; everything else in store/ stays below analysis/.
#include "store/PageStore.h"

#include <new>

#include "analysis/prepare/GeometricAnalyzer.h"
#include "analysis/prepare/ReadDirectionAnalyzer.h"
#include "analysis/prepare/TextROAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageSwapFile.h"

// The analyzers are complete types only here, so the store is made and
// destroyed here too.
CQEVPageStore::CQEVPageStore()
    : m_pSource(nullptr),
      m_nPageCount(0),
      m_nInMemory(0),
      m_nLimit(kDefaultPageLimit),
      m_pReadDirection(new CQEVReadDirectionAnalyzer()),
      m_pGeometric(new CQEVGeometricAnalyzer()),
      m_pTextRO(new CQEVTextROAnalyzer()),
      m_bOpened(false),
      m_pOwner(nullptr)
{
}

CQEVPageStore::~CQEVPageStore()
{
    for (CQEVPageSlot& slot : m_slots)
        FreeSlot(slot);
    m_slots.clear();
    m_proxies.clear();
    CQEVPageSwapFile::Release();
}

int CQEVPageStore::SetDefaultReadDirection(int nDirection, bool bForce)
{
    if (!m_pReadDirection)
        return QEV_E_OUTOFMEMORY;
    m_pReadDirection->SetDefault(nDirection, bForce);
    return QEV_OK;
}

int CQEVPageStore::PrepareReadDirection(int nPage)
{
    int nCode = EnsureLoaded(nPage);
    if (nCode != QEV_OK)
        return nCode;
    CQEVPageModel* pModel = m_slots[static_cast<size_t>(nPage - 1)].pModel;
    if (pModel->GetStatus() & PAGESTATUS_READDIRECTION)
        return QEV_OK;
    CQEVPagePin pin(this, nPage);
    m_pReadDirection->SetPageCount(m_nPageCount);
    return m_pReadDirection->AnalyzePage(&m_proxies[static_cast<size_t>(nPage - 1)]);
}

int CQEVPageStore::PreparePage(int nPage)
{
    int nCode = EnsureLoaded(nPage);
    if (nCode != QEV_OK)
        return nCode;
    CQEVPagePin pin(this, nPage);
    CQEVPageSlot& slot = m_slots[static_cast<size_t>(nPage - 1)];
    CQEVPageModel* pModel = slot.pModel;
    if (pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE)
        return QEV_OK;
    // A preparation that failed part way left the characters detached; the
    // page is rebuilt once the operations working on it let go. Until then
    // a retry would find no characters, so it gets the same failure.
    if (slot.bDiscardWhenUnpinned)
        return slot.nFailedPrepare;
    nCode = PrepareReadDirection(nPage);
    if (nCode != QEV_OK)
        return nCode;

    // From here on characters move between composites; a failure part way
    // would leave a page whose characters are detached, and a retry would
    // find none. Such a page is unloaded, to be rebuilt from the source.
    try {
        m_pGeometric->Reset();
        nCode = m_pGeometric->LoadPage(nPage);
        if (nCode == QEV_OK) {
            m_pGeometric->SetPageTolerances(pModel->GetClipBox());
            nCode = m_pGeometric->Analyze();
        }
        if (nCode == QEV_OK)
            nCode = m_pTextRO->AnalyzePage(pModel);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    m_pGeometric->Reset();  // holds pointers into the page
    if (nCode != QEV_OK) {
        // Unloaded when the last operation working on the page lets go.
        slot.bDiscardWhenUnpinned = true;
        slot.nFailedPrepare = nCode;
        return nCode;
    }
    pModel->AddStatus(PAGESTATUS_TEXTSTRUCTURE);
    return QEV_OK;
}
