// The host's page nodes and their iterators.
//
// A host never sees content objects or handles: it sees a page as a tree of
// IQEVPageNode objects. A node is a thin reference {page, handle}; every
// query resolves the page through the page store (loading it when it was
// swapped out) and reads the content object behind the handle. So nodes stay
// usable while their page is swapped out and back.
//
// Two rules keep what a host holds safe:
//   - A node remembers the content type that chose its class. When its handle
//     no longer names an object of that type (the page was rebuilt from the
//     source, or the object left the tree), the node answers neutral values:
//     an empty box, an empty text, no children, null fonts, zeros.
//   - What a node returns by pointer (GetBBox, GetText, GetTitle, GetClipBox)
//     is the node's own copy, valid until the next call of the same operation
//     on the same node. A pointer into the page would dangle as soon as the
//     page is evicted or rebuilt.
//
// Ownership: a node owns the child iterator it handed out last; an iterator
// owns the node it returned last (a TOC-entry iterator every node it
// returned); a TOC-entry node owns its target node. A new object is always
// made before the old one is deleted, so a failed request leaves the host
// with everything it held.
//
//     root node --GetChildren--> iterator --Next--> node --GetChildren--> ...
//        (core)                 (owned by root)    (owned by iterator)
#ifndef KOB_CORE_PAGENODE_H
#define KOB_CORE_PAGENODE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QEVPageNode.h"
#include "QEVTypes.h"

class IQEVPageContent;
class CQEVContentTreeNode;
class CQEVPageModel;
class CQEVTOCPageEnumerator;

// Where a node's object lives, and the copies the node hands out.
class CQEVNodeRef {
public:
    CQEVNodeRef(int nPage, int nHandle, uint32_t nType)
        : m_nPage(nPage), m_nHandle(nHandle), m_nType(nType) {}

    int GetPage() const { return m_nPage; }
    int GetHandle() const { return m_nHandle; }
    uint32_t GetType() const { return m_nType; }

    // The page's model, loading it; null when the page cannot be loaded.
    CQEVPageModel* Model() const;
    // The tree node behind the handle, when it still holds an object of the
    // node's type; null otherwise (the node is stale).
    CQEVContentTreeNode* TreeNode() const;
    IQEVPageContent* Content() const;

    const QEVRect* GetBBox();
    const wchar_t* GetText();
    bool IsFirst() const;
    bool IsLast() const;
    // Copies a box or a string into the node's own storage and returns it.
    const QEVRect* KeepClipBox(const QEVRect* pBox);
    const wchar_t* KeepTitle(const wchar_t* szTitle);

private:
    int m_nPage;
    int m_nHandle;
    uint32_t m_nType;
    QEVRect m_rcBox;
    QEVRect m_rcClip;
    std::wstring m_strText;
    std::wstring m_strTitle;
};

// A new node of the class that the content type chooses; throws
// std::bad_alloc.
IQEVPageNode* CreatePageNode(int nPage, int nHandle, uint32_t nType);

// ---------------------------------------------------------------------------
// Node classes
// ---------------------------------------------------------------------------

// The operations every node shares, over any of the node interfaces.
template <class TInterface>
class CQEVPageNodeOf : public TInterface {
public:
    CQEVPageNodeOf(int nPage, int nHandle, uint32_t nType) : m_ref(nPage, nHandle, nType) {}
    ~CQEVPageNodeOf() override;
    CQEVPageNodeOf(const CQEVPageNodeOf&) = delete;
    CQEVPageNodeOf& operator=(const CQEVPageNodeOf&) = delete;

    uint32_t GetType() override { return m_ref.GetType(); }
    const QEVRect* GetBBox() override { return m_ref.GetBBox(); }
    const wchar_t* GetText() override { return m_ref.GetText(); }
    bool IsFirst() override { return m_ref.IsFirst(); }
    bool IsLast() override { return m_ref.IsLast(); }
    int GetChildren(IQEVPageNodeIterator** ppIterator) override;

    int GetPage() const { return m_ref.GetPage(); }
    int GetHandle() const { return m_ref.GetHandle(); }

protected:
    CQEVNodeRef m_ref;
    IQEVPageNodeIterator* m_pChildren = nullptr;   // owned
};

// Text lines, captions, regions, path groups, formulas, body, decoration,
// the root.
class CQEVPageNode : public CQEVPageNodeOf<IQEVPageNode> {
public:
    CQEVPageNode(int nPage, int nHandle, uint32_t nType) : CQEVPageNodeOf(nPage, nHandle, nType) {}
};

class CQEVPageCharNode : public CQEVPageNodeOf<IQEVPageCharNode> {
public:
    CQEVPageCharNode(int nPage, int nHandle) : CQEVPageNodeOf(nPage, nHandle, CONTENT_CHAR) {}
    int GetChildren(IQEVPageNodeIterator** ppIterator) override;
    const FontStyle* GetFont() override;
    int GetID() override;
    int GetOffset() override;
    const QEVRect* GetClipBox() override;
};

class CQEVPageImageNode : public CQEVPageNodeOf<IQEVPageImageNode> {
public:
    CQEVPageImageNode(int nPage, int nHandle) : CQEVPageNodeOf(nPage, nHandle, CONTENT_IMAGE) {}
    int GetChildren(IQEVPageNodeIterator** ppIterator) override;
    int GetID() override;
    const QEVRect* GetClipBox() override;
};

class CQEVPagePathNode : public CQEVPageNodeOf<IQEVPagePathNode> {
public:
    CQEVPagePathNode(int nPage, int nHandle) : CQEVPageNodeOf(nPage, nHandle, CONTENT_PATH) {}
    int GetChildren(IQEVPageNodeIterator** ppIterator) override;
    int GetID() override;
    const QEVRect* GetClipBox() override;
};

class CQEVPageCompImageNode : public CQEVPageNodeOf<IQEVPageCompImageNode> {
public:
    CQEVPageCompImageNode(int nPage, int nHandle)
        : CQEVPageNodeOf(nPage, nHandle, CONTENT_COMPIMAGE) {}
    int GetImageType() override;
};

class CQEVPageTableNode : public CQEVPageNodeOf<IQEVPageTableNode> {
public:
    CQEVPageTableNode(int nPage, int nHandle) : CQEVPageNodeOf(nPage, nHandle, CONTENT_TABLE) {}
    const wchar_t* GetTitle() override;
};

class CQEVPageParaNode : public CQEVPageNodeOf<IQEVPageParaNode> {
public:
    CQEVPageParaNode(int nPage, int nHandle) : CQEVPageNodeOf(nPage, nHandle, CONTENT_PARA) {}
    int GetParaType() override;
    int GetIndentLevel() override;
    const FontStyle* GetChineseFont() override;
    const FontStyle* GetLatinFont() override;
};

class CQEVPageTOCEntryNode : public CQEVPageNodeOf<IQEVPageTOCEntryNode> {
public:
    CQEVPageTOCEntryNode(int nPage, int nHandle)
        : CQEVPageNodeOf(nPage, nHandle, CONTENT_TOCENTRY) {}
    ~CQEVPageTOCEntryNode() override;
    int GetDstPage() override;
    // The node of the object the entry points to, made once and kept; 2 and
    // null when the destination page is outside the document or the object
    // is not there.
    int GetTarget(IQEVPageNode** ppTarget) override;

private:
    IQEVPageNode* m_pTarget = nullptr;  // owned
};

class CQEVPageTOCItemNode : public CQEVPageNodeOf<IQEVPageTOCItemNode> {
public:
    CQEVPageTOCItemNode(int nPage, int nHandle) : CQEVPageNodeOf(nPage, nHandle, CONTENT_TOCITEM) {}
    int GetItemType() override;
};

// ---------------------------------------------------------------------------
// Iterators
// ---------------------------------------------------------------------------

// The children of one composite, in child order. Each Next replaces the node
// returned before. When the parent's child list changes under the iterator
// (an analysis moved the next child elsewhere, or the page was rebuilt), the
// walk ends instead of wandering into another object's children.
class CQEVPageNodeIterator : public IQEVPageNodeIterator {
public:
    CQEVPageNodeIterator(int nPage, int nParent, int nFirstChild)
        : m_nPage(nPage), m_nParent(nParent), m_nNext(nFirstChild) {}
    ~CQEVPageNodeIterator() override;
    CQEVPageNodeIterator(const CQEVPageNodeIterator&) = delete;
    CQEVPageNodeIterator& operator=(const CQEVPageNodeIterator&) = delete;

    bool HasNext() override;
    // 4 and null when nothing is left or memory runs out.
    int Next(IQEVPageNode** ppNode) override;

private:
    // The tree node of the next child while it is still the parent's child.
    CQEVContentTreeNode* NextChild() const;

    int m_nPage;
    int m_nParent;
    int m_nNext;                            // 0 = none left
    IQEVPageNode* m_pLast = nullptr;        // owned
};

// The table-of-contents pages that an entry iterator walks, in increasing
// order. The TOC analyzer provides them; tests give their own.
class IQEVTOCPageList {
public:
    virtual ~IQEVTOCPageList() {}
    virtual CQEVTOCPageEnumerator CreatePageEnumerator() const = 0;
};

// Every table-of-contents entry of the document: the entries of each TOC
// page in page order, each page's in post-order. The entries are collected
// once, by whichever of HasNext and Next comes first; the nodes it returns
// live as long as the iterator.
class CQEVTOCEntryIterator : public IQEVTOCEntryIterator {
public:
    // A null page list yields nothing.
    explicit CQEVTOCEntryIterator(std::unique_ptr<IQEVTOCPageList> pPages);
    ~CQEVTOCEntryIterator() override;
    CQEVTOCEntryIterator(const CQEVTOCEntryIterator&) = delete;
    CQEVTOCEntryIterator& operator=(const CQEVTOCEntryIterator&) = delete;

    bool HasNext() override;
    // 4 and null when nothing is left or memory runs out; the position moves
    // only on success.
    int Next(IQEVPageNode** ppNode) override;

    // Every node returned so far, one slot per entry (null for entries not
    // reached yet); null when there are no entries.
    IQEVPageNode** GetNodes() { return m_nodes.empty() ? nullptr : m_nodes.data(); }
    int GetCount() const { return m_nCount; }

private:
    struct Entry {
        int nPage;
        int nHandle;
    };
    void Collect();

    std::unique_ptr<IQEVTOCPageList> m_pPages;
    bool m_bCollected = false;
    std::vector<Entry> m_entries;
    int m_nIndex = -1;
    int m_nCount = 0;
    std::vector<IQEVPageNode*> m_nodes;     // owned; allocated on the first Next
};

#endif
