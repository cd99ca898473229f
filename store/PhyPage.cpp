// Building the physical view of a page from the page store's records.
#include "store/PhyPage.h"

#include <memory>
#include <new>

#include "algo/Geometry.h"
#include "store/PageStore.h"

bool CQEVInBoxContentUnaryStrategy::Accept(IQEVPhyComponent* pComponent)
{
    return RectContains(pComponent->GetData(), &m_box);
}

CQEVPhyPage::~CQEVPhyPage()
{
    DropRoot();
}

void CQEVPhyPage::DropRoot()
{
    delete m_pRoot;
    m_pRoot = nullptr;
}

CQEVPhyComposite* CQEVPhyPage::TakeRoot()
{
    CQEVPhyComposite* pRoot = m_pRoot;
    m_pRoot = nullptr;
    return pRoot;
}

bool CQEVPhyPage::HasPageBox(QEVRect* pBox)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore || !pBox)
        return false;
    try {
        return pStore->GetPageBox(m_nPage, pBox) == QEV_OK;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The three collect operations differ only in the list they read and the
// component they make.
template <class TComponent, class TRecord>
int CQEVPhyPage::Collect(std::vector<TRecord> CQEVPageRecords::*pList,
                         IQEVContentUnaryStrategy* pStrategy)
{
    DropRoot();
    // Without a store no document is open, so no page is in range.
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore || !pStrategy)
        return QEV_E_INVALIDARG;
    try {
        CQEVPageRecords* pRecords = nullptr;
        int nCode = pStore->GetStoredRecords(m_nPage, &pRecords);
        if (nCode != QEV_OK)
            return nCode;
        // The strategy is the caller's code; keep the records in place even
        // if it reaches for other pages.
        CQEVPagePin pin(pStore, m_nPage);
        std::unique_ptr<CQEVPhyComposite> pRoot(new CQEVPhyComposite);
        for (const TRecord& record : pRecords->*pList) {
            std::unique_ptr<TComponent> pComponent(new TComponent(&record));
            if (pStrategy->Accept(pComponent.get())) {
                pRoot->Add(pComponent.get());
                pComponent.release();
            }
        }
        m_pRoot = pRoot.release();
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVPhyPage::CollectGlyphs(IQEVContentUnaryStrategy* pStrategy)
{
    return Collect<CQEVGlyphComponent>(&CQEVPageRecords::texts, pStrategy);
}

int CQEVPhyPage::CollectImages(IQEVContentUnaryStrategy* pStrategy)
{
    return Collect<CQEVImageComponent>(&CQEVPageRecords::images, pStrategy);
}

int CQEVPhyPage::CollectPaths(IQEVContentUnaryStrategy* pStrategy)
{
    return Collect<CQEVPathComponent>(&CQEVPageRecords::paths, pStrategy);
}

int CQEVPhyPage::GroupByRelation(IQEVContentBinaryStrategy* pStrategy)
{
    if (!pStrategy)
        return QEV_E_INVALIDARG;
    if (!m_pRoot)
        return QEV_E_FAIL;
    try {
        m_pRoot->GroupByRelation(pStrategy);
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}
