// The handle through which analyzers and host nodes use a page. It holds only
// a page number and resolves the page model through the page store on every
// call, which loads the page when needed and keeps the store's
// least-recently-used order exact.
//
// When the page cannot be loaded (the source fails, a swap file cannot be
// read back, memory runs out), value-returning operations answer neutral
// values (0, an empty rectangle, no content) and code-returning operations
// return the load code.
#ifndef KOB_STORE_PROXYPAGE_H
#define KOB_STORE_PROXYPAGE_H

#include <cstdint>
#include <vector>

#include "QEVTypes.h"
#include "model/ContentTree.h"

class CQEVPageStore;
class CQEVPageModel;
class IQEVPageContent;

class CQEVProxyPage {
public:
    CQEVProxyPage(int nPage, CQEVPageStore* pStore) : m_nPage(nPage), m_pStore(pStore) {}
    virtual ~CQEVProxyPage() {}

    int GetPageNumber() const { return m_nPage; }
    // The page model, loading the page; null with the load code in *pCode
    // when it cannot be loaded.
    CQEVPageModel* Resolve(int* pCode = nullptr) const;

    uint32_t GetStatus() const;
    bool HasStatus(uint32_t nMask) const;
    void AddStatus(uint32_t nBits) const;
    int GetPageType() const;
    void SetPageType(int nType) const;
    int GetReadDirection() const;
    void SetReadDirection(int nDirection) const;
    // Valid until the page is next loaded or evicted.
    const QEVRect* GetClipBox() const;
    const QEVRect* GetTypePageBox() const;
    int SetTypePageBox(const QEVRect& box) const;

    int GetRootHandle() const;
    // The first object of the type below the root (0 for none).
    int FindFirst(uint32_t nType) const;
    int GetNextSibling(int nHandle) const;
    int GetParent(int nHandle) const;
    int GetFirstChild(int nHandle) const;
    IQEVPageContent* GetContent(int nHandle) const;
    int CreateNode(int* pHandle, uint32_t nType) const;
    int RefreshNode(int nHandle) const;
    int InsertAfter(int nHandle, int nFirst, int nLast) const;
    int AddChild(int nParent, int nChild) const;
    int Unlink(int nHandle) const;

    CQEVPageObjEnumerator EnumerateObjects(int nStart, uint32_t nMask) const;
    const std::vector<QEVRect>& GetWhiteSpaceRects() const;
    const std::vector<QEVRect>& GetRegionRects() const;
    int QueryObjects(int nKind, int* pCount, QEVRect** ppBoxes) const;

private:
    int m_nPage;
    CQEVPageStore* m_pStore;
};

#endif
