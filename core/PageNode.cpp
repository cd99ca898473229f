/*
 * Turns the objects of a page's content tree into the nodes and iterators a host walks. A node
 * keeps only a page number, a handle and a content type; each query goes through CQEVNodeRef,
 * which asks the current page store for the model, finds the tree node by handle and checks that
 * type before the content is read. Children come from an iterator that keeps handles rather than
 * tree pointers and builds one node per step through CreatePageNode. Table-of-contents entries are
 * gathered from their pages in one pass and then turned into nodes on request. Deleting a node or
 * an iterator also deletes what it owns, so releasing the root node releases the branch walked
 * below it.
 */
#include "core/PageNode.h"

#include <climits>
#include <new>

#include "analysis/text/TOCAnalyzer.h"
#include "base/Boundary.h"
#include "model/ContentTree.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

// The page's model, loading it; null when it cannot be loaded. Loading
// reaches the store, the swap files and the host's source: whatever fails
// there ends here, as a page that cannot be loaded (a node has no message
// of its own, so a message goes to standard error), and never leaves the
// node's operation.
CQEVPageModel* LoadedModel(int nPage)
{
    return CallGuardedOr<CQEVPageModel*>(nullptr, [&]() -> CQEVPageModel* {
        // Through the store that is current now, not a pointer kept from
        // when the node was made: a node outliving its document answers
        // neutrally.
        CQEVPageStore* pStore = CQEVPageStore::Current();
        CQEVPageModel* pModel = nullptr;
        // The result code is tested before the pointer is used, so a failed load and a missing
        // store both come back as null, which callers treat as a stale node.
        if (!pStore || pStore->GetPageModel(nPage, &pModel) != QEV_OK)
            return nullptr;
        return pModel;
    });
}

// The content of a tree node, as the class its type code names. Callers
// have checked the type (CQEVNodeRef::Content does).
template <class T>
T* ContentAs(IQEVPageContent* pContent)
{
    // The cast is unchecked, so T must be the content class that belongs to the CONTENT_ code the
    // node's constructor passes on. A new typed node has to keep that pair in step.
    return static_cast<T*>(pContent);
}

}  // namespace

// ---------------------------------------------------------------------------
// CQEVNodeRef
// ---------------------------------------------------------------------------

CQEVPageModel* CQEVNodeRef::Model() const
{
    return LoadedModel(m_nPage);
}

// Resolves the reference afresh on each call: model, tree, node by handle, type check, then a
// climb to the root. The result points into the loaded page, so callers use it at once and keep
// only handles between calls.
CQEVContentTreeNode* CQEVNodeRef::TreeNode() const
{
    CQEVPageModel* pModel = Model();
    CQEVContentTree* pTree = pModel ? pModel->GetTree() : nullptr;
    if (!pTree)
        return nullptr;
    CQEVContentTreeNode* pNode = pTree->GetNode(m_nHandle);
    // A rebuilt page may use the same handle for another kind of object. Comparing the type here
    // is what makes the casts in the typed getters valid.
    if (!pNode || !pNode->GetContent() || pNode->GetContent()->GetType() != m_nType)
        return nullptr;
    // The object must still be on the page: an unlinked object is no longer
    // part of what the host walks.
    CQEVContentTreeNode* pTop = pNode;
    // The climb costs one step per tree level. An object cut off together with its parent still
    // has a parent, so testing only the nearest one would not show that the branch has left the
    // page.
    while (pTop->GetParent())
        pTop = pTop->GetParent();
    return pTop == pTree->GetRoot() ? pNode : nullptr;
}

IQEVPageContent* CQEVNodeRef::Content() const
{
    CQEVContentTreeNode* pNode = TreeNode();
    return pNode ? pNode->GetContent() : nullptr;
}

const QEVRect* CQEVNodeRef::GetBBox()
{
    IQEVPageContent* pContent = Content();
    m_rcBox = pContent ? *pContent->GetBox() : QEVRect();
    return &m_rcBox;
}

const wchar_t* CQEVNodeRef::GetText()
{
    // Copying the text can throw when memory runs out. The guard turns that into an empty string,
    // so the host gets a valid pointer in either case.
    if (CallGuarded([&] {
            IQEVPageContent* pContent = Content();
            if (pContent)
                m_strText = pContent->GetText();
            else
                m_strText.clear();
            return QEV_OK;
        }) != QEV_OK)
        m_strText.clear();
    return m_strText.c_str();
}

bool CQEVNodeRef::IsFirst() const
{
    CQEVContentTreeNode* pNode = TreeNode();
    if (!pNode)
        return false;
    CQEVContentTreeNode* pParent = pNode->GetParent();
    if (!pParent)
        return true;  // the root (TreeNode refuses any other parentless node)
    // Compares tree nodes, not handles; both pointers come from the same loaded tree.
    return pParent->GetFirstChild() == pNode;
}

bool CQEVNodeRef::IsLast() const
{
    CQEVContentTreeNode* pNode = TreeNode();
    // The root has no sibling and so counts as last as well as first, while a stale node is
    // neither.
    return pNode && !pNode->GetNextSibling();
}

// Null is how the typed getters pass on a stale node; it is stored as a default box, so the
// returned pointer is never null.
const QEVRect* CQEVNodeRef::KeepClipBox(const QEVRect* pBox)
{
    m_rcClip = pBox ? *pBox : QEVRect();
    return &m_rcClip;
}

// A null title, from a stale node or from the table itself, becomes an empty string, as does a
// copy that fails.
const wchar_t* CQEVNodeRef::KeepTitle(const wchar_t* szTitle)
{
    if (CallGuarded([&] {
            if (szTitle)
                m_strTitle = szTitle;
            else
                m_strTitle.clear();
            return QEV_OK;
        }) != QEV_OK)
        m_strTitle.clear();
    return m_strTitle.c_str();
}

// The typed classes supply their own content type, so nType reaches the node only in the default
// case. A class added here must pass the same code as its case label, or TreeNode would reject
// each object it is made for.
IQEVPageNode* CreatePageNode(int nPage, int nHandle, uint32_t nType)
{
    switch (nType) {
    case CONTENT_CHAR:
        return new CQEVPageCharNode(nPage, nHandle);
    case CONTENT_IMAGE:
        return new CQEVPageImageNode(nPage, nHandle);
    case CONTENT_PATH:
        return new CQEVPagePathNode(nPage, nHandle);
    case CONTENT_TOCENTRY:
        return new CQEVPageTOCEntryNode(nPage, nHandle);
    case CONTENT_TOCITEM:
        return new CQEVPageTOCItemNode(nPage, nHandle);
    case CONTENT_COMPIMAGE:
        return new CQEVPageCompImageNode(nPage, nHandle);
    case CONTENT_TABLE:
        return new CQEVPageTableNode(nPage, nHandle);
    case CONTENT_PARA:
        return new CQEVPageParaNode(nPage, nHandle);
    default:
        return new CQEVPageNode(nPage, nHandle, nType);
    }
}

// ---------------------------------------------------------------------------
// Shared node operations
// ---------------------------------------------------------------------------

template <class TInterface>
CQEVPageNodeOf<TInterface>::~CQEVPageNodeOf()
{
    // The iterator deletes the node it returned last, and that node deletes its own iterator, so
    // the deletion runs down the whole branch the host has opened.
    delete m_pChildren;
}

// A stale or childless node still yields an iterator, one whose HasNext is false at once, and the
// call succeeds. A second call deletes the earlier iterator and the node that iterator returned
// last.
template <class TInterface>
int CQEVPageNodeOf<TInterface>::GetChildren(IQEVPageNodeIterator** ppIterator)
{
    if (!ppIterator)
        return QEV_E_INVALIDARG;
    *ppIterator = nullptr;
    return CallGuarded([&]() -> int {
        CQEVContentTreeNode* pNode = m_ref.TreeNode();
        CQEVContentTreeNode* pFirst = pNode ? pNode->GetFirstChild() : nullptr;
        // The first child is passed as a handle, with 0 meaning none, so the iterator does not
        // depend on the page staying loaded.
        IQEVPageNodeIterator* pIterator = new CQEVPageNodeIterator(
            m_ref.GetPage(), m_ref.GetHandle(), pFirst ? pFirst->GetHandle() : 0);
        delete m_pChildren;
        m_pChildren = pIterator;
        *ppIterator = pIterator;
        return QEV_OK;
    });
}

// The destructor and GetChildren of the template are defined in this source file only, so each
// interface needs its instantiation here. A node class over a new interface will not link without
// one.
template class CQEVPageNodeOf<IQEVPageNode>;
template class CQEVPageNodeOf<IQEVPageCharNode>;
template class CQEVPageNodeOf<IQEVPageImageNode>;
template class CQEVPageNodeOf<IQEVPagePathNode>;
template class CQEVPageNodeOf<IQEVPageCompImageNode>;
template class CQEVPageNodeOf<IQEVPageTableNode>;
template class CQEVPageNodeOf<IQEVPageParaNode>;
template class CQEVPageNodeOf<IQEVPageTOCEntryNode>;
template class CQEVPageNodeOf<IQEVPageTOCItemNode>;

// Leaves have no children: a null iterator and 0.
static int NoChildren(IQEVPageNodeIterator** ppIterator)
{
    if (!ppIterator)
        return QEV_E_INVALIDARG;
    *ppIterator = nullptr;
    // Success with a null iterator, unlike a composite without children, which gives an empty
    // iterator. A caller has to test the pointer as well as the code.
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Typed nodes
// ---------------------------------------------------------------------------

int CQEVPageCharNode::GetChildren(IQEVPageNodeIterator** ppIterator)
{
    return NoChildren(ppIterator);
}

const FontStyle* CQEVPageCharNode::GetFont()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPageChar>(pContent)->GetFont() : nullptr;
}

int CQEVPageCharNode::GetID()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPageChar>(pContent)->GetID() : 0;
}

int CQEVPageCharNode::GetOffset()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPageChar>(pContent)->GetOffset() : 0;
}

const QEVRect* CQEVPageCharNode::GetClipBox()
{
    IQEVPageContent* pContent = m_ref.Content();
    return m_ref.KeepClipBox(pContent ? ContentAs<CQEVPageChar>(pContent)->GetClipBox() : nullptr);
}

int CQEVPageImageNode::GetChildren(IQEVPageNodeIterator** ppIterator)
{
    return NoChildren(ppIterator);
}

int CQEVPageImageNode::GetID()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPageImage>(pContent)->GetID() : 0;
}

const QEVRect* CQEVPageImageNode::GetClipBox()
{
    IQEVPageContent* pContent = m_ref.Content();
    return m_ref.KeepClipBox(pContent ? ContentAs<CQEVPageImage>(pContent)->GetClipBox() : nullptr);
}

int CQEVPagePathNode::GetChildren(IQEVPageNodeIterator** ppIterator)
{
    return NoChildren(ppIterator);
}

int CQEVPagePathNode::GetID()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPagePath>(pContent)->GetID() : 0;
}

const QEVRect* CQEVPagePathNode::GetClipBox()
{
    IQEVPageContent* pContent = m_ref.Content();
    return m_ref.KeepClipBox(pContent ? ContentAs<CQEVPagePath>(pContent)->GetClipBox() : nullptr);
}

int CQEVPageCompImageNode::GetImageType()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPageCompImage>(pContent)->GetImageType() : 0;
}

const wchar_t* CQEVPageTableNode::GetTitle()
{
    IQEVPageContent* pContent = m_ref.Content();
    return m_ref.KeepTitle(pContent ? ContentAs<CQEVPageTable>(pContent)->GetTitle() : nullptr);
}

int CQEVPageParaNode::GetParaType()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPagePara>(pContent)->GetParaType() : 0;
}

int CQEVPageParaNode::GetIndentLevel()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPagePara>(pContent)->GetIndentLevel() : 0;
}

const FontStyle* CQEVPageParaNode::GetChineseFont()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPagePara>(pContent)->GetChineseFont() : nullptr;
}

const FontStyle* CQEVPageParaNode::GetLatinFont()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPagePara>(pContent)->GetLatinFont() : nullptr;
}

int CQEVPageTOCItemNode::GetItemType()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPageTOCItem>(pContent)->GetItemType() : 0;
}

CQEVPageTOCEntryNode::~CQEVPageTOCEntryNode()
{
    // The target may itself be an entry node with a target of its own, which is then deleted in
    // turn.
    delete m_pTarget;
}

int CQEVPageTOCEntryNode::GetDstPage()
{
    IQEVPageContent* pContent = m_ref.Content();
    return pContent ? ContentAs<CQEVPageTOCEntry>(pContent)->GetDstPage() : 0;
}

// Only a successful lookup is kept, so a failed call is tried again in full the next time. Once
// made, the target is returned without checking the entry again; the target node does its own
// stale check on each query.
int CQEVPageTOCEntryNode::GetTarget(IQEVPageNode** ppTarget)
{
    if (!ppTarget)
        return QEV_E_INVALIDARG;
    *ppTarget = nullptr;
    if (m_pTarget) {
        *ppTarget = m_pTarget;
        return QEV_OK;
    }
    return CallGuarded([&]() -> int {
        IQEVPageContent* pContent = m_ref.Content();
        if (!pContent)
            return QEV_E_INVALIDARG;  // the entry itself is gone
        const CQEVPageTOCEntry* pEntry = ContentAs<CQEVPageTOCEntry>(pContent);
        int nDstPage = pEntry->GetDstPage();
        uint32_t nDstObj = pEntry->GetDstObj();
        CQEVPageStore* pStore = CQEVPageStore::Current();
        CQEVProxyPage* pProxy = nullptr;
        // GetPage serves here only to test that the destination page exists, before its model is
        // loaded. The limit protects the cast to int below: 2147483647 passes, 2147483648 is
        // refused.
        if (!pStore || pStore->GetPage(nDstPage, &pProxy) != QEV_OK || nDstObj > INT_MAX)
            return QEV_E_INVALIDARG;
        CQEVPageModel* pModel = nullptr;
        int nCode = pStore->GetPageModel(nDstPage, &pModel);
        // A load failure keeps the store's own code, so the caller can tell it from a destination
        // that does not exist.
        if (nCode != QEV_OK)
            return nCode;
        int nHandle = static_cast<int>(nDstObj);
        IQEVPageContent* pTarget = pModel->GetContent(nHandle);
        if (!pTarget)
            return QEV_E_INVALIDARG;
        // The type is read from the object itself, so the node gets the class that matches what is
        // there now.
        uint32_t nType = pTarget->GetType();
        // The target must be an object on its page, as any node's object is.
        if (!CQEVNodeRef(nDstPage, nHandle, nType).TreeNode())
            return QEV_E_INVALIDARG;
        // The member is set only once the node exists. If creation throws, both it and the
        // caller's pointer stay null.
        m_pTarget = CreatePageNode(nDstPage, nHandle, nType);
        *ppTarget = m_pTarget;
        return QEV_OK;
    });
}

// ---------------------------------------------------------------------------
// CQEVPageNodeIterator
// ---------------------------------------------------------------------------

CQEVPageNodeIterator::~CQEVPageNodeIterator()
{
    delete m_pLast;
}

CQEVContentTreeNode* CQEVPageNodeIterator::NextChild() const
{
    if (m_nNext == 0)
        return nullptr;
    CQEVPageModel* pModel = LoadedModel(m_nPage);
    if (!pModel || !pModel->GetTree())
        return nullptr;
    CQEVContentTreeNode* pNode = pModel->GetTree()->GetNode(m_nNext);
    // The handle may still be valid while the object now sits under another parent. Comparing the
    // parent's handle stops the walk from continuing among that parent's children.
    if (!pNode || !pNode->GetContent() || !pNode->GetParent() ||
        pNode->GetParent()->GetHandle() != m_nParent)
        return nullptr;
    return pNode;
}

// Only looks and leaves the position alone, so it can be called repeatedly between two calls of
// Next.
bool CQEVPageNodeIterator::HasNext()
{
    return NextChild() != nullptr;
}

int CQEVPageNodeIterator::Next(IQEVPageNode** ppNode)
{
    if (!ppNode)
        return QEV_E_INVALIDARG;
    *ppNode = nullptr;
    CQEVContentTreeNode* pChild = NextChild();
    if (!pChild) {
        // Makes the end final: even if the child could be found again later, this iterator stays
        // finished.
        m_nNext = 0;
        return QEV_E_OUTOFMEMORY;  // nothing left
    }
    CQEVContentTreeNode* pSibling = pChild->GetNextSibling();
    IQEVPageNode* pNode = nullptr;
    int nCode = CallGuarded([&] {
        pNode = CreatePageNode(m_nPage, m_nNext, pChild->GetContent()->GetType());
        return QEV_OK;
    });
    // Position and previous node are still untouched here, so after a failure the host keeps its
    // node and the next call tries the same child again.
    if (nCode != QEV_OK)
        return nCode;
    delete m_pLast;
    m_pLast = pNode;
    // For children with handles 5, 8 and 9 the member goes 5, 8, 9, 0, and the fourth call finds
    // nothing left.
    m_nNext = pSibling ? pSibling->GetHandle() : 0;
    *ppNode = pNode;
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// CQEVTOCEntryIterator
// ---------------------------------------------------------------------------

CQEVTOCEntryIterator::CQEVTOCEntryIterator(std::unique_ptr<IQEVTOCPageList> pPages)
    : m_pPages(std::move(pPages))
{
}

CQEVTOCEntryIterator::~CQEVTOCEntryIterator()
{
    // Slots not reached yet hold null, which delete accepts.
    for (IQEVPageNode* pNode : m_nodes)
        delete pNode;
}

// Builds the list in a local vector and swaps it in at the end. If anything throws midway, the
// members are unchanged and the next attempt starts from the first page, without duplicates.
void CQEVTOCEntryIterator::Collect()
{
    std::vector<Entry> entries;
    CQEVPageStore* pStore = CQEVPageStore::Current();
    if (m_pPages && pStore) {
        for (CQEVTOCPageEnumerator pages = m_pPages->CreatePageEnumerator(); pages.HasNext();
             pages.Next()) {
            int nPage = pages.GetPage();
            CQEVProxyPage* pProxy = nullptr;
            if (pStore->GetPage(nPage, &pProxy) != QEV_OK) {
                // A TOC page outside the document: the list is not to be
                // trusted, and the iterator yields nothing.
                entries.clear();
                break;
            }
            CQEVPageModel* pModel = nullptr;
            if (pStore->GetPageModel(nPage, &pModel) != QEV_OK || !pModel)
                continue;  // a page that cannot be loaded contributes nothing
            CQEVPageObjEnumerator objects =
                pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_TOCENTRY);
            while (objects.MoveNext()) {
                PageObj obj;
                objects.Current(&obj);
                // Page and handle are enough to make the node later, so the pages need not stay
                // loaded after this pass.
                entries.push_back(Entry{nPage, obj.nHandle});
            }
        }
    }
    m_entries.swap(entries);
    m_nCount = static_cast<int>(m_entries.size());
    // Also set when there is no store or no page list, so an empty result is final and is not
    // collected again.
    m_bCollected = true;
}

bool CQEVTOCEntryIterator::HasNext()
{
    if (!m_bCollected && CallGuarded([&] {
            Collect();
            return QEV_OK;
        }) != QEV_OK)
        return false;  // collected on a later call
    // The index names the entry returned last and starts at -1. With three entries this holds for
    // -1, 0 and 1 and fails at 2; with none, -1 < -1 is false at once.
    return m_nIndex < m_nCount - 1;
}

int CQEVTOCEntryIterator::Next(IQEVPageNode** ppNode)
{
    if (!ppNode)
        return QEV_E_INVALIDARG;
    *ppNode = nullptr;
    return CallGuarded([&]() -> int {
        if (!m_bCollected)
            Collect();
        if (m_nIndex + 1 >= m_nCount)
            return QEV_E_OUTOFMEMORY;  // nothing left
        // The count is above zero here, so an empty vector means the first call. Sizing it in full
        // now keeps the array from GetNodes in place while later calls fill it.
        if (m_nodes.empty())
            m_nodes.assign(static_cast<size_t>(m_nCount), nullptr);
        const Entry& entry = m_entries[static_cast<size_t>(m_nIndex + 1)];
        IQEVPageNode* pNode = new CQEVPageTOCEntryNode(entry.nPage, entry.nHandle);
        // Moved only after the allocation has succeeded, so a failed call leaves the same entry
        // next in line.
        ++m_nIndex;
        m_nodes[static_cast<size_t>(m_nIndex)] = pNode;
        *ppNode = pNode;
        return QEV_OK;
    });
}
