/*
 * Forwards page operations to the page model, which is looked up anew through the store on each
 * call and not kept between calls. Resolve is the single gateway: it yields either a model or a
 * failure code, and the other methods build their fallback on that. Plain getters discard the
 * code, so a caller who must tell a failed load from a real 0 has to call Resolve itself.
 */
#include "store/ProxyPage.h"

#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {
const QEVRect g_emptyRect;
const std::vector<QEVRect> g_noRects;
}  // namespace

// Returns a model exactly when the code is QEV_OK. The methods that return codes rely on this: a
// null model means their nCode already holds an error.
CQEVPageModel* CQEVProxyPage::Resolve(int* pCode) const
{
    CQEVPageModel* pModel = nullptr;
    int nCode = m_pStore ? m_pStore->GetPageModel(m_nPage, &pModel) : QEV_E_FAIL;
    // The store can succeed and still give no model; this turns that case into an error so that
    // success implies a model.
    if (nCode == QEV_OK && !pModel)
        nCode = QEV_E_INVALIDARG;  // the page number is outside the document
    if (pCode)
        *pCode = nCode;
    return nCode == QEV_OK ? pModel : nullptr;
}

uint32_t CQEVProxyPage::GetStatus() const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetStatus() : 0;
}

// True when at least one bit of the mask is set, not necessarily all: status 5 with mask 6 shares
// bit 4 and gives true. A zero mask or an unloadable page gives false.
bool CQEVProxyPage::HasStatus(uint32_t nMask) const
{
    return (GetStatus() & nMask) != 0;
}

// The bits are dropped without notice when the page cannot be loaded; the other void setters
// behave alike.
void CQEVProxyPage::AddStatus(uint32_t nBits) const
{
    if (CQEVPageModel* pModel = Resolve())
        pModel->AddStatus(nBits);
}

int CQEVProxyPage::GetPageType() const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetPageType() : 0;
}

void CQEVProxyPage::SetPageType(int nType) const
{
    if (CQEVPageModel* pModel = Resolve())
        pModel->SetPageType(nType);
}

int CQEVProxyPage::GetReadDirection() const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetReadDirection() : 0;
}

void CQEVProxyPage::SetReadDirection(int nDirection) const
{
    if (CQEVPageModel* pModel = Resolve())
        pModel->SetReadDirection(nDirection);
}

// The pointer leads into the model itself, not to a copy, and is never null.
const QEVRect* CQEVProxyPage::GetClipBox() const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? &pModel->GetClipBox() : &g_emptyRect;
}

const QEVRect* CQEVProxyPage::GetTypePageBox() const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? &pModel->GetTypePageBox() : &g_emptyRect;
}

// The code tells only whether the page was loaded; the setter itself reports nothing.
int CQEVProxyPage::SetTypePageBox(const QEVRect& box) const
{
    int nCode = QEV_OK;
    if (CQEVPageModel* pModel = Resolve(&nCode))
        pModel->SetTypePageBox(box);
    return nCode;
}

int CQEVProxyPage::GetRootHandle() const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetRootHandle() : 0;
}

int CQEVProxyPage::FindFirst(uint32_t nType) const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->FindFirst(nType) : 0;
}

// A failed load also answers 0, so a walk that stops at handle 0 may end early without an error.
int CQEVProxyPage::GetNextSibling(int nHandle) const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetNextSibling(nHandle) : 0;
}

int CQEVProxyPage::GetParent(int nHandle) const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetParent(nHandle) : 0;
}

int CQEVProxyPage::GetFirstChild(int nHandle) const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetFirstChild(nHandle) : 0;
}

IQEVPageContent* CQEVProxyPage::GetContent(int nHandle) const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetContent(nHandle) : nullptr;
}

// When the load fails, *pHandle is left untouched, so the code must be checked before the handle
// is used.
int CQEVProxyPage::CreateNode(int* pHandle, uint32_t nType) const
{
    int nCode = QEV_OK;
    CQEVPageModel* pModel = Resolve(&nCode);
    return pModel ? pModel->CreateNode(pHandle, nType) : nCode;
}

int CQEVProxyPage::RefreshNode(int nHandle) const
{
    int nCode = QEV_OK;
    CQEVPageModel* pModel = Resolve(&nCode);
    return pModel ? pModel->RefreshNode(nHandle) : nCode;
}

int CQEVProxyPage::InsertAfter(int nHandle, int nFirst, int nLast) const
{
    int nCode = QEV_OK;
    CQEVPageModel* pModel = Resolve(&nCode);
    return pModel ? pModel->InsertAfter(nHandle, nFirst, nLast) : nCode;
}

int CQEVProxyPage::AddChild(int nParent, int nChild) const
{
    int nCode = QEV_OK;
    CQEVPageModel* pModel = Resolve(&nCode);
    return pModel ? pModel->AddChild(nParent, nChild) : nCode;
}

int CQEVProxyPage::Unlink(int nHandle) const
{
    int nCode = QEV_OK;
    CQEVPageModel* pModel = Resolve(&nCode);
    return pModel ? pModel->Unlink(nHandle) : nCode;
}

CQEVPageObjEnumerator CQEVProxyPage::EnumerateObjects(int nStart, uint32_t nMask) const
{
    if (CQEVPageModel* pModel = Resolve())
        return pModel->CreateObjEnumerator(nStart, nMask);
    // Without a model the enumerator gets null pointers in place of a tree and a start, keeping
    // only the mask.
    return CQEVPageObjEnumerator(nullptr, nullptr, nMask);
}

const std::vector<QEVRect>& CQEVProxyPage::GetWhiteSpaceRects() const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetWhiteSpaceRects() : g_noRects;
}

const std::vector<QEVRect>& CQEVProxyPage::GetRegionRects() const
{
    CQEVPageModel* pModel = Resolve();
    return pModel ? pModel->GetRegionRects() : g_noRects;
}

// On a failed load both outputs are cleared, so the caller does not read stale values; either
// pointer may be null on that path.
int CQEVProxyPage::QueryObjects(int nKind, int* pCount, QEVRect** ppBoxes) const
{
    int nCode = QEV_OK;
    CQEVPageModel* pModel = Resolve(&nCode);
    if (!pModel) {
        if (pCount)
            *pCount = 0;
        if (ppBoxes)
            *ppBoxes = nullptr;
        return nCode;
    }
    return pModel->GetObjectBoxes(nKind, pCount, ppBoxes);
}
