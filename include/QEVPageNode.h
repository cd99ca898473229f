// The host's view of a page: a tree of nodes. IQEVCore::GetPageNode returns
// the node of a page's root, each node hands out an iterator over its
// children, and a table-of-contents entry node leads to the node of the object
// it points to. The library owns every node and iterator it hands out; the
// host deletes none of them.
//
// Lifetimes: a node from GetPageNode lives until the next GetPageNode for the
// same page or Close; an iterator from GetChildren until the next GetChildren
// on the same node; a node from IQEVPageNodeIterator::Next until the next Next
// on that iterator; a node from IQEVTOCEntryIterator::Next as long as its
// iterator; a target node as long as its entry node. Pointers returned by
// GetBBox, GetText, GetTitle and GetClipBox are valid until the next call of
// the same operation on the same node.
#ifndef KOB_QEVPAGENODE_H
#define KOB_QEVPAGENODE_H

#include "QEVTypes.h"

class IQEVPageNodeIterator;

class IQEVPageNode {
public:
    virtual ~IQEVPageNode() {}
    virtual uint32_t GetType() = 0;                 // content type code
    virtual const QEVRect* GetBBox() = 0;
    virtual const wchar_t* GetText() = 0;
    virtual bool IsFirst() = 0;
    virtual bool IsLast() = 0;
    virtual int GetChildren(IQEVPageNodeIterator** ppIterator) = 0;
};

class IQEVPageCharNode : public IQEVPageNode {
public:
    virtual const FontStyle* GetFont() = 0;
    virtual int GetID() = 0;
    virtual int GetOffset() = 0;
    virtual const QEVRect* GetClipBox() = 0;
};

class IQEVPageImageNode : public IQEVPageNode {
public:
    virtual int GetID() = 0;
    virtual const QEVRect* GetClipBox() = 0;
};

class IQEVPagePathNode : public IQEVPageNode {
public:
    virtual int GetID() = 0;
    virtual const QEVRect* GetClipBox() = 0;
};

class IQEVPageCompImageNode : public IQEVPageNode {
public:
    virtual int GetImageType() = 0;
};

class IQEVPageTableNode : public IQEVPageNode {
public:
    virtual const wchar_t* GetTitle() = 0;
};

class IQEVPageParaNode : public IQEVPageNode {
public:
    virtual int GetParaType() = 0;
    virtual int GetIndentLevel() = 0;
    virtual const FontStyle* GetChineseFont() = 0;
    virtual const FontStyle* GetLatinFont() = 0;
};

class IQEVPageTOCEntryNode : public IQEVPageNode {
public:
    virtual int GetDstPage() = 0;                   // 1-based
    virtual int GetTarget(IQEVPageNode** ppTarget) = 0;
};

class IQEVPageTOCItemNode : public IQEVPageNode {
public:
    virtual int GetItemType() = 0;
};

class IQEVPageNodeIterator {
public:
    virtual ~IQEVPageNodeIterator() {}
    virtual bool HasNext() = 0;
    virtual int Next(IQEVPageNode** ppNode) = 0;    // 4 and null when nothing is left
};

class IQEVTOCEntryIterator {
public:
    virtual ~IQEVTOCEntryIterator() {}
    virtual bool HasNext() = 0;
    virtual int Next(IQEVPageNode** ppNode) = 0;
};

#endif
