// The physical view of one page: the page's stored glyphs, images or paths as
// components under a root composite, filtered by a caller's strategy.
//
// A collect operation makes a fresh root from the page store's records; the
// caller reads it with GetRoot or takes it over with TakeRoot (the physical
// page then forgets it). A root that nobody took is deleted by the next
// collect and by the destructor.
//
// Lifetime: the components point into the page's stored records, which the
// store keeps only while the page is in memory. A view, taken or not, must be
// used and dropped before other pages are loaded beyond the store's page
// limit; a caller that loads other pages meanwhile pins this one with
// CQEVPagePin (core/PageStore.h) for as long as it keeps the view.
#ifndef KOB_STORE_PHYPAGE_H
#define KOB_STORE_PHYPAGE_H

#include "QEVTypes.h"
#include "model/PhyComponent.h"

// Accepts the components whose box lies inside a box (RectContains: every
// edge inside or less than 1e-5 outside). A path component's box is empty,
// which lies inside every box, so every path passes.
class CQEVInBoxContentUnaryStrategy : public IQEVContentUnaryStrategy {
public:
    explicit CQEVInBoxContentUnaryStrategy(const QEVRect& box) : m_box(box) {}
    bool Accept(IQEVPhyComponent* pComponent) override;

private:
    QEVRect m_box;
};

class CQEVPhyPage {
public:
    // nPage is 1-based; the store checks it on every operation.
    explicit CQEVPhyPage(int nPage) : m_nPage(nPage), m_pRoot(nullptr) {}
    ~CQEVPhyPage();
    CQEVPhyPage(const CQEVPhyPage&) = delete;
    CQEVPhyPage& operator=(const CQEVPhyPage&) = delete;

    int GetPageNumber() const { return m_nPage; }

    // Fills *pBox with the page box (loading the page); false when the page
    // is outside the document or cannot be loaded (and for a null pBox).
    bool HasPageBox(QEVRect* pBox);

    // Each makes a new root holding, in record order, a component for every
    // stored glyph (image, path) that the strategy accepts. Returns 0, or the
    // store's code when the page's records cannot be had (QEV_E_INVALIDARG
    // for a page outside the document, also for a null strategy), or
    // QEV_E_OUTOFMEMORY; on failure there is no root.
    int CollectGlyphs(IQEVContentUnaryStrategy* pStrategy);
    int CollectImages(IQEVContentUnaryStrategy* pStrategy);
    int CollectPaths(IQEVContentUnaryStrategy* pStrategy);

    // The root's GroupByRelation. QEV_E_FAIL without a root,
    // QEV_E_INVALIDARG for a null strategy, QEV_E_OUTOFMEMORY.
    int GroupByRelation(IQEVContentBinaryStrategy* pStrategy);

    // The current root (still owned by the physical page), or null.
    CQEVPhyComposite* GetRoot() const { return m_pRoot; }
    // Hands the root to the caller, who deletes it; null when there is none.
    CQEVPhyComposite* TakeRoot();

private:
    template <class TComponent, class TRecord>
    int Collect(std::vector<TRecord> CQEVPageRecords::*pList, IQEVContentUnaryStrategy* pStrategy);
    void DropRoot();

    int m_nPage;
    CQEVPhyComposite* m_pRoot;      // owned until taken
};

#endif
