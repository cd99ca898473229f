// One fetch of a page's objects from the document source. The destructor
// calls ReleasePageObjects once for a successful fetch, whatever happens in
// between, so every early return and exception path releases the lists.
#ifndef KOB_MODEL_SOURCEOBJECTS_H
#define KOB_MODEL_SOURCEOBJECTS_H

#include <cstddef>

#include "QEVDocumentSource.h"

// The records of a source's list (its nodes with data) that pass
// keep(record), or all of them.
template <class TList, class TKeep>
size_t CountRecords(const TList* pList, TKeep keep)
{
    size_t n = 0;
    for (; pList; pList = pList->pNext)
        n += pList->pData && keep(*pList->pData) ? 1 : 0;
    return n;
}
template <class TList>
size_t CountRecords(const TList* pList)
{
    return CountRecords(pList, [](const auto&) { return true; });
}

class CQEVSourceObjects {
public:
    explicit CQEVSourceObjects(IQEVDocumentSource* pSource) : m_pSource(pSource) {}
    ~CQEVSourceObjects() { Release(); }
    CQEVSourceObjects(const CQEVSourceObjects&) = delete;
    CQEVSourceObjects& operator=(const CQEVSourceObjects&) = delete;

    // QEV_E_SOURCE when the source does not give the page's objects.
    int Fetch(int nPage)
    {
        if (!m_pSource)
            return QEV_E_SOURCE;
        if (m_pSource->GetPageObjects(nPage, &pFonts, &pTexts, &pImages, &pPaths) != 0)
            return QEV_E_SOURCE;
        m_bHeld = true;
        return QEV_OK;
    }
    void Release()
    {
        if (m_bHeld) {
            m_bHeld = false;
            pFonts = nullptr;
            pTexts = nullptr;
            pImages = nullptr;
            pPaths = nullptr;
            m_pSource->ReleasePageObjects();
        }
    }

    QEVFontList* pFonts = nullptr;
    QEVTextList* pTexts = nullptr;
    QEVImageList* pImages = nullptr;
    QEVPathList* pPaths = nullptr;

private:
    IQEVDocumentSource* m_pSource;
    bool m_bHeld = false;
};

#endif
