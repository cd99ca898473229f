/*
 * Moves the children of a page's root under a Body or a Deco node, depending on where their
 * centres lie. AnalyzePage loads the page, makes sure its text lines exist, settles the region and
 * then calls SplitBodyAndDeco, which reads that region from m_region. A status flag on the page
 * makes later calls return early.
 */
#include "analysis/layout/DecoAnalyzer.h"

#include <new>
#include <vector>

#include "analysis/layout/TypePageAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

// With a region from 100 to 500 in x, a box from 80 to 120 has its centre at 100, on the edge, and
// so is not inside.
bool IsCentreStrictlyInside(const QEVRect& box, const QEVRect& region)
{
    const double cx = (box.left + box.right) / 2;
    const double cy = (box.top + box.bottom) / 2;
    return region.left < cx && cx < region.right && region.bottom < cy && cy < region.top;
}

CQEVDecoAnalyzer::CQEVDecoAnalyzer() : m_pTypePage(nullptr) {}

CQEVDecoAnalyzer::~CQEVDecoAnalyzer() {}

int CQEVDecoAnalyzer::SetTypePageAnalyzer(CQEVTypePageAnalyzer* pAnalyzer)
{
    if (!pAnalyzer)
        return QEV_E_INVALIDARG;
    // Only the pointer is kept and the destructor does not delete it, so the analyzer must stay
    // alive while pages are analyzed.
    m_pTypePage = pAnalyzer;
    return QEV_OK;
}

int CQEVDecoAnalyzer::AnalyzePage(int nPage)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (!pStore)
        return QEV_E_OUTOFMEMORY;
    CQEVProxyPage* pProxy = nullptr;
    int nCode = pStore->GetPage(nPage, &pProxy);
    if (nCode != QEV_OK)
        return nCode;
    try {
        CQEVPageModel* pModel = pProxy->Resolve(&nCode);
        if (!pModel)
            return nCode;
        CQEVPagePin pin(pStore, nPage);
        if (pModel->GetStatus() & PAGESTATUS_DECORATION)
            return QEV_OK;
        // The lines must exist before the split, or they would land beside
        // Body and Deco, outside every later analysis.
        if (!(pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE)) {
            nCode = pStore->PreparePage(nPage);
            if (nCode != QEV_OK)
                return nCode;
        }
        if (pModel->GetStatus() & PAGESTATUS_TYPEPAGEBOX) {
            m_region = pModel->GetTypePageBox();
        } else if (m_pTypePage) {
            // The type-page pass writes the analyzer's box for this page,
            // since the page had none.
            nCode = m_pTypePage->AnalyzePage(nPage, nullptr);
            if (nCode != QEV_OK)
                return nCode;
            // Read back from the model, because the pass leaves its result there and not in a
            // return value.
            m_region = pModel->GetTypePageBox();
        } else {
            m_region = pModel->GetClipBox();
        }
        nCode = SplitBodyAndDeco(pModel);
        // Set only after a complete split, so a page that failed can be tried again.
        if (nCode == QEV_OK)
            pModel->AddStatus(PAGESTATUS_DECORATION);
        return nCode;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

namespace {

// Puts the recorded children back under the root in their order, wherever
// the failed split left them, and takes Body and Deco off the root.
void RestoreRootChildren(CQEVPageModel* pModel, const std::vector<int>& children, int nBody, int nDeco)
{
    const int nRoot = pModel->GetRootHandle();
    pModel->Unlink(nBody);
    pModel->Unlink(nDeco);
    // Every child is unlinked before the first is added back; one still in place under the root
    // would otherwise upset the recorded order.
    for (int nChild : children)
        pModel->Unlink(nChild);
    for (int nChild : children)
        pModel->AddChild(nRoot, nChild);
}

}  // namespace

int CQEVDecoAnalyzer::SplitBodyAndDeco(CQEVPageModel* pModel)
{
    int nBody = 0, nDeco = 0;
    int nCode = pModel->CreateNode(&nBody, CONTENT_BODY);
    if (nCode == QEV_OK)
        nCode = pModel->CreateNode(&nDeco, CONTENT_DECO);
    if (nCode != QEV_OK)
        return nCode;

    const int nRoot = pModel->GetRootHandle();
    // The handles are recorded first because unlinking a child changes the sibling chain being
    // walked. The list also serves to restore the order after a failure.
    std::vector<int> children;
    try {
        for (int h = pModel->GetFirstChild(nRoot); h; h = pModel->GetNextSibling(h))
            children.push_back(h);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;   // nothing has moved yet
    }
    for (int nChild : children) {
        nCode = pModel->Unlink(nChild);
        if (nCode != QEV_OK)
            break;
    }
    // Does not run when an unlink failed, since nCode then still holds the error. Children are
    // added in recorded order; one without content goes to Deco.
    for (size_t i = 0; i < children.size() && nCode == QEV_OK; ++i) {
        const IQEVPageContent* pContent = pModel->GetContent(children[i]);
        const bool bBody = pContent && IsCentreStrictlyInside(*pContent->GetBox(), m_region);
        nCode = pModel->AddChild(bBody ? nBody : nDeco, children[i]);
    }
    // Body and Deco join the root last, when it has been emptied, which makes them its only
    // children.
    if (nCode == QEV_OK)
        nCode = pModel->AddChild(nRoot, nBody);
    if (nCode == QEV_OK)
        nCode = pModel->AddChild(nRoot, nDeco);
    if (nCode != QEV_OK)
        RestoreRootChildren(pModel, children, nBody, nDeco);
    return nCode;
}
