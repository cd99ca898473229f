#include "model/ContentTree.h"

#include <climits>
#include <new>
#include <string>

#include "algo/Geometry.h"

// ---------------------------------------------------------------------------
// CQEVContentTreeNode
// ---------------------------------------------------------------------------

CQEVContentTreeNode::CQEVContentTreeNode(int nHandle, IQEVPageContent* pContent)
    : m_pContent(pContent),
      m_bDirty(false),
      m_pParent(nullptr),
      m_pPrev(nullptr),
      m_pNext(nullptr),
      m_pFirstChild(nullptr),
      m_pLastChild(nullptr),
      m_nHandle(nHandle)
{
}

CQEVContentTreeNode::~CQEVContentTreeNode()
{
    delete m_pContent;
}

// ---------------------------------------------------------------------------
// CQEVContentTree: nodes and handles
// ---------------------------------------------------------------------------

CQEVContentTree::CQEVContentTree() : m_pRoot(nullptr) {}

CQEVContentTree::~CQEVContentTree()
{
    Clear();
}

void CQEVContentTree::Clear()
{
    for (CQEVContentTreeNode* pNode : m_vNodes)
        delete pNode;
    m_vNodes.clear();
    m_pRoot = nullptr;
}

int CQEVContentTree::NewNode(CQEVContentTreeNode** ppNode, uint32_t nType)
{
    return CreateNode(ppNode, nType, GetNextHandle());
}

int CQEVContentTree::CreateNode(CQEVContentTreeNode** ppNode, uint32_t nType, int nHandle)
{
    if (!ppNode)
        return QEV_E_INVALIDARG;
    *ppNode = nullptr;
    IQEVPageContent* pContent = CreateContentOfType(nType);
    if (!pContent)
        return QEV_E_OUTOFMEMORY;   // also the code for a type without a class
    int nCode = AdoptNode(nHandle, pContent, ppNode);
    if (nCode != QEV_OK)
        delete pContent;
    return nCode;
}

int CQEVContentTree::AdoptNode(int nHandle, IQEVPageContent* pContent, CQEVContentTreeNode** ppNode)
{
    if (!ppNode)
        return QEV_E_INVALIDARG;
    *ppNode = nullptr;
    if (!pContent)
        return QEV_E_INVALIDARG;
    return PlaceNode(nHandle, pContent, ppNode);
}

// Puts a new node for pContent at table index nHandle: an empty entry below
// the next handle, or the next handle itself (the table then grows by one).
int CQEVContentTree::PlaceNode(int nHandle, IQEVPageContent* pContent, CQEVContentTreeNode** ppNode)
{
    const int nNext = GetNextHandle();
    if (nHandle < 0 || nHandle > nNext)
        return QEV_E_INVALIDARG;
    if (nHandle < nNext && m_vNodes[nHandle])
        return QEV_E_INVALIDARG;
    if (nHandle == nNext && nNext == INT_MAX)
        return QEV_E_OUTOFMEMORY;

    CQEVContentTreeNode* pNode = new (std::nothrow) CQEVContentTreeNode(nHandle, pContent);
    if (!pNode)
        return QEV_E_OUTOFMEMORY;
    if (nHandle == nNext) {
        try {
            m_vNodes.push_back(pNode);
        } catch (const std::bad_alloc&) {
            pNode->m_pContent = nullptr;   // the caller keeps the content
            delete pNode;
            return QEV_E_OUTOFMEMORY;
        }
    } else {
        m_vNodes[nHandle] = pNode;
    }
    pContent->SetLID(static_cast<uint32_t>(nHandle));
    pContent->SetPLID(0);
    *ppNode = pNode;
    return QEV_OK;
}

int CQEVContentTree::SetRoot(CQEVContentTreeNode* pNode)
{
    if (!pNode)
        return QEV_E_INVALIDARG;
    if (m_pRoot)
        return QEV_E_FAIL;
    if (pNode->m_pParent)
        return QEV_E_INVALIDARG;   // the root is never a child
    m_pRoot = pNode;
    return QEV_OK;
}

CQEVContentTreeNode* CQEVContentTree::GetNode(int nHandle) const
{
    if (nHandle < 0 || nHandle >= GetNextHandle())
        return nullptr;
    return m_vNodes[nHandle];
}

int CQEVContentTree::Reserve(size_t n)
{
    try {
        if (n > m_vNodes.max_size() - m_vNodes.size())
            return QEV_E_OUTOFMEMORY;
        m_vNodes.reserve(m_vNodes.size() + n);
    } catch (const std::exception&) {   // bad_alloc or length_error
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

int CQEVContentTree::SetNextHandle(int n)
{
    if (n < GetNextHandle())
        return QEV_E_INVALIDARG;
    try {
        m_vNodes.resize(static_cast<size_t>(n), nullptr);
    } catch (const std::exception&) {
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// CQEVContentTree: links
// ---------------------------------------------------------------------------

bool CQEVContentTree::IsAncestorOrSelf(const CQEVContentTreeNode* pAncestor,
                                       const CQEVContentTreeNode* pNode)
{
    for (; pNode; pNode = pNode->m_pParent) {
        if (pNode == pAncestor)
            return true;
    }
    return false;
}

void CQEVContentTree::SetParentLink(CQEVContentTreeNode* pNode, CQEVContentTreeNode* pParent)
{
    pNode->m_pParent = pParent;
    pNode->m_pContent->SetPLID(pParent->m_pContent->GetLID());
}

int CQEVContentTree::AddChild(CQEVContentTreeNode* pParent, CQEVContentTreeNode* pChild)
{
    if (!pParent || !pChild)
        return QEV_E_INVALIDARG;
    if (pChild->m_pParent || pChild->m_pPrev || pChild->m_pNext || pChild == m_pRoot)
        return QEV_E_INVALIDARG;
    if (pParent->m_pContent->IsLeaf() || IsAncestorOrSelf(pChild, pParent))
        return QEV_E_INVALIDARG;

    if (pParent->m_pLastChild)
        return InsertAfter(pParent->m_pLastChild, pChild, pChild);

    pParent->m_pFirstChild = pChild;
    pParent->m_pLastChild = pChild;
    SetParentLink(pChild, pParent);
    pParent->m_bDirty = true;
    return QEV_OK;
}

int CQEVContentTree::InsertAfter(CQEVContentTreeNode* pNode, CQEVContentTreeNode* pFirst,
                                 CQEVContentTreeNode* pLast)
{
    if (!pNode || !pFirst || !pLast)
        return QEV_E_INVALIDARG;
    CQEVContentTreeNode* pParent = pNode->m_pParent;
    if (!pParent || pFirst->m_pPrev || pLast->m_pNext)
        return QEV_E_INVALIDARG;

    // The chain must run from first to last, lie outside any child list and
    // must not hold pNode's line of ancestors (that would make a cycle).
    for (CQEVContentTreeNode* pChain = pFirst;; pChain = pChain->m_pNext) {
        if (!pChain)
            return QEV_E_INVALIDARG;   // last is not reachable from first
        if (pChain->m_pParent || pChain == m_pRoot || IsAncestorOrSelf(pChain, pNode))
            return QEV_E_INVALIDARG;
        if (pChain == pLast)
            break;
    }

    for (CQEVContentTreeNode* pChain = pFirst; pChain != pLast->m_pNext; pChain = pChain->m_pNext)
        SetParentLink(pChain, pParent);
    CQEVContentTreeNode* pOldNext = pNode->m_pNext;
    pFirst->m_pPrev = pNode;
    pLast->m_pNext = pOldNext;
    if (pOldNext)
        pOldNext->m_pPrev = pLast;
    pNode->m_pNext = pFirst;
    if (pParent->m_pLastChild == pNode)
        pParent->m_pLastChild = pLast;
    pParent->m_bDirty = true;
    return QEV_OK;
}

int CQEVContentTree::Unlink(CQEVContentTreeNode* pNode)
{
    if (!pNode)
        return QEV_E_INVALIDARG;
    CQEVContentTreeNode* pParent = pNode->m_pParent;
    if (pParent) {
        if (pParent->m_pFirstChild == pNode)
            pParent->m_pFirstChild = pNode->m_pNext;
        if (pParent->m_pLastChild == pNode)
            pParent->m_pLastChild = pNode->m_pPrev;
        pParent->m_bDirty = true;
    }
    if (pNode->m_pPrev)
        pNode->m_pPrev->m_pNext = pNode->m_pNext;
    if (pNode->m_pNext)
        pNode->m_pNext->m_pPrev = pNode->m_pPrev;
    pNode->m_pParent = nullptr;
    pNode->m_pPrev = nullptr;
    pNode->m_pNext = nullptr;
    pNode->m_pContent->SetPLID(0);
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// CQEVContentTree: refresh
// ---------------------------------------------------------------------------

int CQEVContentTree::Refresh(CQEVContentTreeNode* pNode)
{
    try {
        return RefreshNode(pNode);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

// A composite's text is its children's texts joined without separators; its
// box is the union of their boxes (an image's box normalised first, since
// images may come in upside down), starting from the empty rectangle, which
// a composite without children keeps.
int CQEVContentTree::RefreshNode(CQEVContentTreeNode* pNode)
{
    if (!pNode || !pNode->m_bDirty)
        return QEV_OK;

    for (CQEVContentTreeNode* pChild = pNode->m_pFirstChild; pChild; pChild = pChild->m_pNext) {
        int nCode = RefreshNode(pChild);
        if (nCode != QEV_OK)
            return nCode;
    }

    // A leaf keeps the box and text it was built with (a character would
    // keep a pointer to a temporary text).
    if (!pNode->m_pContent->IsLeaf()) {
        std::wstring strText;
        QEVRect rcBox;
        for (CQEVContentTreeNode* pChild = pNode->m_pFirstChild; pChild; pChild = pChild->m_pNext) {
            const IQEVPageContent* pContent = pChild->m_pContent;
            strText += pContent->GetText();
            QEVRect rcChild = *pContent->GetBox();
            if (pContent->GetType() == CONTENT_IMAGE)
                NormalizeRect(&rcChild);
            RectUnion(&rcBox, &rcChild, &rcBox);
        }
        pNode->m_pContent->SetText(strText.c_str());
        pNode->m_pContent->SetBox(rcBox);
    }
    pNode->m_bDirty = false;
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// CQEVPageObjEnumerator
// ---------------------------------------------------------------------------

CQEVPageObjEnumerator::CQEVPageObjEnumerator(const CQEVContentTree* pTree,
                                             CQEVContentTreeNode* pStart, uint32_t nTypeMask)
    : m_pTree(pTree), m_nTypeMask(nTypeMask), m_pCurrent(nullptr), m_pStart(pStart)
{
}

// One step of the post-order walk: the first step descends from the start
// node to its deepest first descendant; later steps go to the next sibling's
// deepest first descendant, or up to the parent once the siblings are done.
void CQEVPageObjEnumerator::Step()
{
    if (!m_pCurrent && m_stkAncestors.empty()) {
        m_pCurrent = m_pStart;
        while (m_pCurrent->GetFirstChild()) {
            m_stkAncestors.push_back(m_pCurrent);
            m_pCurrent = m_pCurrent->GetFirstChild();
        }
    } else if (m_pCurrent->GetNextSibling()) {
        m_pCurrent = m_pCurrent->GetNextSibling();
        while (m_pCurrent->GetFirstChild()) {
            m_stkAncestors.push_back(m_pCurrent);
            m_pCurrent = m_pCurrent->GetFirstChild();
        }
    } else if (!m_stkAncestors.empty()) {
        m_pCurrent = m_stkAncestors.back();
        m_stkAncestors.pop_back();
    } else {
        m_pCurrent = m_pStart;
    }
}

bool CQEVPageObjEnumerator::MoveNext()
{
    // Back at the start: the walk is over, and must not go on into the start
    // node's own siblings.
    if (!m_pStart || m_pCurrent == m_pStart)
        return false;
    for (;;) {
        Step();
        if (m_pCurrent == m_pStart)
            return false;
        if (m_pCurrent->GetContent()->GetType() & m_nTypeMask)
            return true;
    }
}

void CQEVPageObjEnumerator::Current(PageObj* pItem) const
{
    if (!pItem)
        return;
    if (!m_pCurrent || m_pCurrent == m_pStart) {
        pItem->nHandle = 0;
        pItem->pContent = nullptr;
        return;
    }
    pItem->nHandle = m_pCurrent->GetHandle();
    pItem->pContent = m_pCurrent->GetContent();
}

std::vector<QEVRect> BoxesOf(const std::vector<PageObj>& items)
{
    std::vector<QEVRect> rects;
    rects.reserve(items.size());
    for (const PageObj& item : items)
        rects.push_back(*item.pContent->GetBox());
    return rects;
}
