/*
 * Answers diagnostic queries about a page by finding the current store, pinning the page, reading
 * its model and copying plain records to the caller. Character, image and text line queries share
 * one two-step routine that keeps the result in the tester between the counting call and the
 * copying call. Region rectangles are instead read from the model on both calls. Text line and
 * region queries and AnalysePage prepare the page first, while character and image queries read
 * the model without that step.
 */
#include "core/Tester.h"

#include <algorithm>
#include <new>

#include "base/Boundary.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

// The store of the open document, or the code to answer without one.
int OpenStore(int nPage, CQEVPageStore** ppStore)
{
    *ppStore = CQEVPageStore::Current();
    int nCount = 0;
    // Any failure to get the page count is reported as a missing document, whatever code the store
    // gave.
    if (!*ppStore || (*ppStore)->GetPageCount(&nCount) != QEV_OK)
        return QEV_E_NODOCUMENT;
    // Pages count from 1: in a three-page document 1 to 3 pass, while 0 and 4 are invalid
    // arguments.
    if (nPage < 1 || nPage > nCount)
        return QEV_E_INVALIDARG;
    return QEV_OK;
}

// Copies the kept records into the host's buffer, at most as many as the
// host says it has room for, and tells how many were copied.
template <class T>
void CopyOut(const std::vector<T>& kept, T* pBuffer, int* pCount)
{
    // The count is raised to 0 before the cast, since a negative one would turn into a huge
    // size_t. With 5 records kept, a *pCount of 3 copies 3, 10 copies 5 and -1 copies none.
    size_t n = std::min(kept.size(), static_cast<size_t>(std::max(*pCount, 0)));
    std::copy(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), pBuffer);
    *pCount = static_cast<int>(n);
}

// The queries of the tester answer in two calls: without a buffer the page's
// records are found, kept and counted; with one the kept records are copied
// out. A failed find keeps nothing.
template <class T, class Find>
int TwoStepQuery(int nPage, T* pBuffer, int* pCount, std::vector<T>* pKept, Find find)
{
    return CallGuarded([&]() -> int {
        if (!pCount)
            return QEV_E_INVALIDARG;
        CQEVPageStore* pStore = nullptr;
        int nCode = OpenStore(nPage, &pStore);
        if (nCode != QEV_OK)
            return nCode;
        // The copying call checks nPage but does not compare it with the page that was counted: it
        // hands out whatever the last find kept. The counting call for the same page must
        // therefore come directly before it.
        if (pBuffer) {
            CopyOut(*pKept, pBuffer, pCount);
            return QEV_OK;
        }
        pKept->clear();
        *pCount = 0;
        // The pin lasts until the lambda returns, so it covers the whole find and its use of the
        // page model.
        CQEVPagePin pin(pStore, nPage);
        // Caught here rather than left to CallGuarded, so that running out of memory halfway also
        // passes through the clearing below and leaves no partial list.
        try {
            nCode = find(pStore, pKept);
        } catch (const std::bad_alloc&) {
            nCode = QEV_E_OUTOFMEMORY;
        }
        if (nCode != QEV_OK) {
            pKept->clear();
            return nCode;
        }
        *pCount = static_cast<int>(pKept->size());
        return QEV_OK;
    });
}

}  // namespace

// Each query runs through CallGuarded (base/Boundary.h): no exception leaves
// the tester.

int CQEVTester::LoadBoxes(int nPage, uint32_t nType, QEVRect* pBuffer, int* pCount)
{
    // Character and image boxes share m_objectBoxes, so a count of one kind replaces the kept
    // boxes of the other. Finish both calls for one kind before starting the next.
    return TwoStepQuery(nPage, pBuffer, pCount, &m_objectBoxes,
                        [&](CQEVPageStore* pStore, std::vector<QEVRect>* pKept) -> int {
                            CQEVPageModel* pModel = nullptr;
                            const int nCode = pStore->GetPageModel(nPage, &pModel);
                            if (nCode == QEV_OK)
                                *pKept = pModel->CollectBoxes(nType);
                            return nCode;
                        });
}

int CQEVTester::GetCharBoxes(int nPage, QEVRect* pBuffer, int* pCount)
{
    return LoadBoxes(nPage, CONTENT_CHAR, pBuffer, pCount);
}

int CQEVTester::GetImageBoxes(int nPage, QEVRect* pBuffer, int* pCount)
{
    return LoadBoxes(nPage, CONTENT_IMAGE, pBuffer, pCount);
}

void CQEVTester::GetPathSegments(int, QEVSegment* pBuffer, int* pCount)
{
    // Nothing fills the path records, so there are never any segments.
    if (!pBuffer) {
        m_pathRecords.clear();
        m_segments.clear();
    } else {
        std::copy(m_segments.begin(), m_segments.end(), pBuffer);
    }
    // A null pCount is tolerated here, where the other queries refuse it, as there is no return
    // code to report it with.
    if (pCount)
        *pCount = static_cast<int>(m_segments.size());
}

// The order matters: the page is prepared before its model is fetched, and the refresh starts from
// that model's root. *ppModel can be set even when the refresh fails, so callers must go by the
// returned code.
int CQEVTester::Prepare(CQEVPageStore* pStore, int nPage, CQEVPageModel** ppModel)
{
    *ppModel = nullptr;
    int nCode = pStore->PreparePage(nPage);
    if (nCode != QEV_OK)
        return nCode;
    nCode = pStore->GetPageModel(nPage, ppModel);
    if (nCode != QEV_OK)
        return nCode;
    return (*ppModel)->RefreshNode((*ppModel)->GetRootHandle());
}

int CQEVTester::GetPageRects(int nPage, QEVRect* pBuffer, int* pCount)
{
    return CallGuarded([&]() -> int {
        if (!pCount)
            return QEV_E_INVALIDARG;
        CQEVPageStore* pStore = nullptr;
        int nCode = OpenStore(nPage, &pStore);
        if (nCode != QEV_OK)
            return nCode;
        CQEVPagePin pin(pStore, nPage);
        CQEVPageModel* pModel = nullptr;
        nCode = Prepare(pStore, nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        // This refers to the model's own list, not a copy, so it is read while the pin is still
        // held.
        const std::vector<QEVRect>& rects = pModel->GetRegionRects();
        if (!pBuffer) {
            *pCount = static_cast<int>(rects.size());
            return QEV_OK;
        }
        size_t n = std::min(rects.size(), static_cast<size_t>(std::max(*pCount, 0)));
        std::copy(rects.begin(), rects.begin() + static_cast<std::ptrdiff_t>(n), pBuffer);
        return QEV_OK;
    });
}

int CQEVTester::GetTextlineBoxes(int nPage, QEVTextlineRecord* pBuffer, int* pCount)
{
    return TwoStepQuery(nPage, pBuffer, pCount, &m_textlines,
                        [&](CQEVPageStore* pStore, std::vector<QEVTextlineRecord>* pKept) -> int {
                            CQEVPageModel* pModel = nullptr;
                            const int nCode = Prepare(pStore, nPage, &pModel);
                            if (nCode != QEV_OK)
                                return nCode;
                            for (const QEVRect& box : pModel->CollectBoxes(CONTENT_TEXTLINE)) {
                                QEVTextlineRecord record;
                                record.box = box;
                                // Only the box comes from the model; the word field is always 0.
                                record.nWord = 0;
                                pKept->push_back(record);
                            }
                            return QEV_OK;
                        });
}

// Runs the preparation for its effect on the store and its code alone; the model pointer is
// dropped.
int CQEVTester::AnalysePage(int nPage)
{
    return CallGuarded([&]() -> int {
        CQEVPageStore* pStore = nullptr;
        int nCode = OpenStore(nPage, &pStore);
        if (nCode != QEV_OK)
            return nCode;
        CQEVPagePin pin(pStore, nPage);
        CQEVPageModel* pModel = nullptr;
        return Prepare(pStore, nPage, &pModel);
    });
}
