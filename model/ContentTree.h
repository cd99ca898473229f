// The content tree of a page and the page-object enumerator.
//
// A page's content objects hang in one ordered tree under a root of type
// CONTENT_ROOT. Every node has a handle, a small integer handed out in
// creation order (the root, made first, is 0), so that analyzers, host nodes
// and swap files can name objects without pointers. A content object's LID is
// its node's handle; its PLID is its parent's handle while it is linked under
// a parent and 0 otherwise. Because the root is never a child or a sibling,
// handle 0 doubles as "no such node" in the handle operations of the page.
//
// The tree owns its nodes and each node owns its content. Nodes are never
// deleted one by one: an unlinked node stays in the node table (and keeps its
// children) until the tree is cleared.
//
// The node table has exactly GetNextHandle() entries; entry h holds the node
// of handle h. A tree rebuilt from a swap file is sized first and then filled
// at given handles, so entries may be empty (null) there.
//
// A composite's text and box follow its children only after Refresh. A node
// becomes dirty when its own list of children changes, and Refresh descends
// only into dirty nodes: a caller that changed a deep composite refreshes that
// composite (or each changed ancestor) itself.
//
// Links keep these invariants (every operation that would break one refuses
// with 2 and changes nothing):
//   - a node with siblings has a parent, and siblings share it; the root and
//     unlinked nodes have neither;
//   - first/last child and the sibling links of a child list agree;
//   - no node is its own ancestor; leaves have no children.
#ifndef KOB_MODEL_CONTENTTREE_H
#define KOB_MODEL_CONTENTTREE_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "model/PageContent.h"

class CQEVContentTree;

class CQEVContentTreeNode {
public:
    IQEVPageContent* GetContent() const { return m_pContent; }
    CQEVContentTreeNode* GetParent() const { return m_pParent; }
    CQEVContentTreeNode* GetPrevSibling() const { return m_pPrev; }
    CQEVContentTreeNode* GetNextSibling() const { return m_pNext; }
    CQEVContentTreeNode* GetFirstChild() const { return m_pFirstChild; }
    CQEVContentTreeNode* GetLastChild() const { return m_pLastChild; }
    int GetHandle() const { return m_nHandle; }
    bool IsDirty() const { return m_bDirty; }
    void SetDirty(bool bDirty) { m_bDirty = bDirty; }

private:
    // Only the tree makes, links and deletes nodes.
    friend class CQEVContentTree;
    CQEVContentTreeNode(int nHandle, IQEVPageContent* pContent);
    virtual ~CQEVContentTreeNode();
    CQEVContentTreeNode(const CQEVContentTreeNode&) = delete;
    CQEVContentTreeNode& operator=(const CQEVContentTreeNode&) = delete;

    IQEVPageContent* m_pContent;        // owned
    bool m_bDirty;                      // the child list changed since the last Refresh
    CQEVContentTreeNode* m_pParent;
    CQEVContentTreeNode* m_pPrev;
    CQEVContentTreeNode* m_pNext;
    CQEVContentTreeNode* m_pFirstChild;
    CQEVContentTreeNode* m_pLastChild;
    int m_nHandle;
};

class CQEVContentTree {
public:
    CQEVContentTree();
    ~CQEVContentTree();
    CQEVContentTree(const CQEVContentTree&) = delete;
    CQEVContentTree& operator=(const CQEVContentTree&) = delete;

    // A new unlinked node with the next handle and a new content object of
    // the type's class. 4 for a code that is no class's code or when memory
    // runs out; the handle is then not used up. *ppNode is null on failure.
    int NewNode(CQEVContentTreeNode** ppNode, uint32_t nType);
    // The same at a given handle: the next handle (which it then uses up) or
    // an empty entry below it. 2 for any other handle or a null out pointer.
    int CreateNode(CQEVContentTreeNode** ppNode, uint32_t nType, int nHandle);
    // Places an already made content object in a new node at a given handle
    // (the rules of CreateNode) and sets its LID to the handle and its PLID
    // to 0. On success the tree owns pContent; on failure (2 for a null
    // argument or a refused handle, 4 when memory runs out) the caller keeps
    // it.
    int AdoptNode(int nHandle, IQEVPageContent* pContent, CQEVContentTreeNode** ppNode);

    // 2 for null or a node linked under a parent, 1 when a root is already
    // set.
    int SetRoot(CQEVContentTreeNode* pNode);
    CQEVContentTreeNode* GetRoot() const { return m_pRoot; }
    // The node of a handle; null outside the table or for an empty entry.
    CQEVContentTreeNode* GetNode(int nHandle) const;

    // Makes room for n more nodes; 4 when memory runs out.
    int Reserve(size_t n);
    // The handle the next NewNode takes, also the size of the node table.
    int GetNextHandle() const { return static_cast<int>(m_vNodes.size()); }
    // Grows the node table to n entries, the new ones empty, so that nodes
    // can be placed at handles below n (rebuilding a saved page). 2 when n is
    // below the current next handle (handed-out handles are never taken
    // back), 4 when memory runs out.
    int SetNextHandle(int n);

    // Appends an unlinked child under a composite; sets the child's PLID.
    // 2 for null arguments, a linked child or the root as child, a leaf
    // parent, or a child that is the parent or one of its ancestors.
    int AddChild(CQEVContentTreeNode* pParent, CQEVContentTreeNode* pChild);
    // Inserts the chain first..last (linked by next pointers, last's next
    // null, none of them under a parent) right after pNode, which must have a
    // parent; sets the PLID of every inserted content. 2 for null arguments,
    // a node without a parent, a chain that is not such a chain, or one that
    // holds pNode or one of its ancestors.
    int InsertAfter(CQEVContentTreeNode* pNode, CQEVContentTreeNode* pFirst,
                    CQEVContentTreeNode* pLast);
    // Detaches a node from its parent and siblings (the parent becomes
    // dirty) and sets its PLID to 0; it keeps its children and stays in the
    // table. 2 for null; an unlinked node is left as it is (0).
    int Unlink(CQEVContentTreeNode* pNode);

    // Recomputes text and box of a dirty composite from its children, dirty
    // children first; a clean node is left alone with its whole subtree.
    // 4 when memory runs out.
    int Refresh(CQEVContentTreeNode* pNode);

    // Deletes every node with its content; the tree is then as new.
    void Clear();

private:
    int PlaceNode(int nHandle, IQEVPageContent* pContent, CQEVContentTreeNode** ppNode);
    static bool IsAncestorOrSelf(const CQEVContentTreeNode* pAncestor,
                                 const CQEVContentTreeNode* pNode);
    static void SetParentLink(CQEVContentTreeNode* pNode, CQEVContentTreeNode* pParent);
    static int RefreshNode(CQEVContentTreeNode* pNode);

    CQEVContentTreeNode* m_pRoot;
    std::vector<CQEVContentTreeNode*> m_vNodes;   // index = handle; may hold nulls
};

// ---------------------------------------------------------------------------
// Enumeration
// ---------------------------------------------------------------------------

// One item of a page-object enumeration.
struct PageObj {
    int nHandle;
    IQEVPageContent* pContent;
};

// The GetBox of each item, in order: for passes that test boxes again and
// again. Throws std::bad_alloc.
std::vector<QEVRect> BoxesOf(const std::vector<PageObj>& items);

template <class T>
class IQEVEnumerator {
public:
    virtual ~IQEVEnumerator() {}
    virtual bool MoveNext() = 0;
    virtual void Current(T* pItem) const = 0;
};

// Walks the strict descendants of a start node in post-order (a node after
// all its descendants, siblings in child order) and yields those whose type
// has a bit in the mask. The start node itself is never yielded. The tree
// must not change while the walk runs.
//
//     start                 mask CHAR | TEXTLINE yields
//       +- line               c1, c2, line
//            +- c1
//            +- c2
class CQEVPageObjEnumerator : public IQEVEnumerator<PageObj> {
public:
    CQEVPageObjEnumerator(const CQEVContentTree* pTree, CQEVContentTreeNode* pStart,
                          uint32_t nTypeMask);

    // False once the walk is back at the start node, and on every call after.
    bool MoveNext() override;
    // The object MoveNext reached; {0, null} before the first MoveNext and
    // after the end.
    void Current(PageObj* pItem) const override;

private:
    void Step();

    [[maybe_unused]] const CQEVContentTree* m_pTree;
    uint32_t m_nTypeMask;
    CQEVContentTreeNode* m_pCurrent;      // null before the first step
    CQEVContentTreeNode* m_pStart;
    std::deque<CQEVContentTreeNode*> m_stkAncestors;
};

#endif
