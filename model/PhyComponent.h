// The physical view of a page: components that wrap the page's stored glyph,
// image and path records one by one, grouped under composites.
//
// Where the content tree is the page as the analysis builds it, this view is
// a scratch structure that a caller makes for one task: collect the
// components it wants (a filter, IQEVContentUnaryStrategy), group them by a
// relation (IQEVContentBinaryStrategy), flatten groups back to their leaves,
// read the text and the dominant font of a group, and throw it away.
//
//     composite (root)
//       +- composite (group)          GroupByRelation makes one composite
//       |    +- glyph  glyph  glyph   per connected set of the relation
//       +- composite (group)
//            +- glyph  path
//
// Ownership: a composite owns its children and deletes them with itself.
// Leaves point into the page's stored records (not owned), which live only
// while the page is in memory; see core/PhyPage.h.
//
// The tree is walked with IQEVIterator objects: each component hands out an
// iterator over its direct children (forwards or backwards; an empty one for
// a leaf), and CQEVLeafIterator / CQEVLeafRevIterator walk all leaves of a
// tree depth-first. Whoever creates an iterator deletes it. An iterator reads
// its composite's children live, so the children must not change while it
// is in use.
#ifndef KOB_MODEL_PHYCOMPONENT_H
#define KOB_MODEL_PHYCOMPONENT_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "QEVTypes.h"
#include "model/PageRecords.h"

class IQEVIterator;
class CQEVPhyComposite;
class CQEVGlyphComponent;

// The kinds GetKind answers.
enum : int {
    PHYKIND_GLYPH = 0,
    PHYKIND_IMAGE = 1,
    PHYKIND_PATH = 2,
    PHYKIND_COMPOSITE = 3,
};

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------

class IQEVPhyComponent {
public:
    virtual ~IQEVPhyComponent() {}
    // The component's box (a path's box is the empty accumulator).
    virtual const QEVRect* GetData() const = 0;
    // A new iterator over the direct children, first to last; the caller
    // deletes it.
    virtual IQEVIterator* CreateIterator() = 0;
    // The same, last to first.
    virtual IQEVIterator* CreateRevIterator() = 0;
    // The component itself when it is a composite, null otherwise.
    virtual CQEVPhyComposite* GetComposite() = 0;
    virtual int GetKind() const = 0;
    virtual void SetParent(IQEVPhyComponent* pParent) = 0;
    virtual IQEVPhyComponent* GetParent() const = 0;
    // Takes the component out of its parent's children (it is not deleted:
    // the caller owns it now) and clears its parent. Throws
    // std::invalid_argument "Component can't be found!" when the parent does
    // not hold it.
    virtual void Detach() = 0;
};

class IQEVIterator {
public:
    virtual ~IQEVIterator() {}
    virtual void First() = 0;
    // Moves on; does nothing once the iterator is done.
    virtual void Next() = 0;
    virtual bool IsDone() const = 0;
    // The component the iterator stands on; null once it is done.
    virtual IQEVPhyComponent* CurrentItem() const = 0;
};

// A filter on one component (implemented by the users of the view).
class IQEVContentUnaryStrategy {
public:
    virtual ~IQEVContentUnaryStrategy() {}
    virtual bool Accept(IQEVPhyComponent* pComponent) = 0;
};

// A relation between two components (implemented by the users of the view).
// GroupByRelation always asks Join (candidate, member).
class IQEVContentBinaryStrategy {
public:
    virtual ~IQEVContentBinaryStrategy() {}
    virtual bool Join(IQEVPhyComponent* pCandidate, IQEVPhyComponent* pMember) = 0;
};

// Which glyphs count for a dominant font. The limits are small value
// objects passed by reference, never deleted through this interface.
class IQEVCodeLimit {
public:
    virtual bool Accept(const CQEVGlyphComponent* pGlyph) const = 0;

protected:
    ~IQEVCodeLimit() = default;
};

class CQEVNoCodeLimit : public IQEVCodeLimit {
public:
    bool Accept(const CQEVGlyphComponent* pGlyph) const override;
};

// Accepts glyphs whose source code is Latin (IsLatinChar).
class CQEVLatinCodeLimit : public IQEVCodeLimit {
public:
    bool Accept(const CQEVGlyphComponent* pGlyph) const override;
};

// Accepts glyphs whose source code is not Latin.
class CQEVNonLatinCodeLimit : public IQEVCodeLimit {
public:
    bool Accept(const CQEVGlyphComponent* pGlyph) const override;
};

// ---------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------

// The parent link shared by every component. The parent is not owned.
class CQEVPhyComponent : public IQEVPhyComponent {
public:
    CQEVPhyComponent() : m_pParent(nullptr) {}
    // A copy belongs to no composite: keeping the original's parent would
    // let it detach the original, or point into a composite already deleted.
    CQEVPhyComponent(const CQEVPhyComponent&) : IQEVPhyComponent(), m_pParent(nullptr) {}
    CQEVPhyComponent& operator=(const CQEVPhyComponent&) = delete;

    void SetParent(IQEVPhyComponent* pParent) override { m_pParent = pParent; }
    IQEVPhyComponent* GetParent() const override { return m_pParent; }
    void Detach() override;

private:
    IQEVPhyComponent* m_pParent;
};

// Leaves hand out empty iterators and are no composites.
class CQEVPhyLeaf : public CQEVPhyComponent {
public:
    IQEVIterator* CreateIterator() override;
    IQEVIterator* CreateRevIterator() override;
    CQEVPhyComposite* GetComposite() override { return nullptr; }
};

// One stored glyph. Besides the record it keeps a mapped code and text (set
// after glyph-name mapping) and a word and a metric that the formula code
// uses on its own copies of glyphs (the metric holds a reference line).
class CQEVGlyphComponent : public CQEVPhyLeaf {
public:
    explicit CQEVGlyphComponent(const CQEVStoredText* pRecord);
    CQEVGlyphComponent(const CQEVGlyphComponent& other) = default;

    const QEVRect* GetData() const override { return &m_pRecord->BBox; }
    int GetKind() const override { return PHYKIND_GLYPH; }

    int GetObjIndex() const { return m_pRecord->ObjIndex; }
    int GetSeq() const { return m_pRecord->Seq; }
    // The source code of the record, not the mapped code.
    uint16_t GetCode() const { return static_cast<uint16_t>(m_pRecord->wcUnicode); }
    const QEVRect* GetClipBox() const { return &m_pRecord->ClipBox; }
    double GetBaseLine() const { return m_pRecord->BaseLine; }
    const FontStyle* GetFont() const { return m_pRecord->pFontStyle; }
    const CQEVStoredText* GetRecord() const { return m_pRecord; }

    // The mapped code and the one-character text made of it (initially the
    // source code).
    void SetCode(uint16_t nCode);
    uint16_t GetMappedCode() const { return m_nCode; }
    const std::wstring& GetText() const { return m_strText; }

    void SetWord(uint16_t wWord) { m_wWord = wWord; }
    uint16_t GetWord() const { return m_wWord; }
    void SetMetric(double dMetric) { m_dMetric = dMetric; }
    double GetMetric() const { return m_dMetric; }

private:
    uint16_t m_wWord;
    double m_dMetric;
    uint16_t m_nCode;
    std::wstring m_strText;
    const CQEVStoredText* m_pRecord;
};

class CQEVImageComponent : public CQEVPhyLeaf {
public:
    explicit CQEVImageComponent(const CQEVStoredImage* pRecord) : m_pRecord(pRecord) {}

    const QEVRect* GetData() const override { return &m_pRecord->BBox; }
    int GetKind() const override { return PHYKIND_IMAGE; }
    int GetObjIndex() const { return m_pRecord->ObjIndex; }
    const CQEVStoredImage* GetRecord() const { return m_pRecord; }

private:
    const CQEVStoredImage* m_pRecord;
};

// One stored path. The stored path keeps its first operation but no box, so
// GetData is the empty rectangle {DBL_MAX, 0, 0, DBL_MAX}, which adds
// nothing to a group's box.
class CQEVPathComponent : public CQEVPhyLeaf {
public:
    explicit CQEVPathComponent(const CQEVStoredPath* pRecord) : m_pRecord(pRecord) {}

    const QEVRect* GetData() const override { return &m_box; }
    int GetKind() const override { return PHYKIND_PATH; }

    int GetObjIndex() const { return m_pRecord->ObjIndex; }
    // Of the path's first operation.
    int GetOpType() const { return m_pRecord->OpType; }
    // Operand nIndex (0 to 6) of the first operation; 0.0 outside that range.
    double GetOperand(int nIndex) const;
    int GetEndType() const { return m_pRecord->EndType; }
    double GetWidth() const { return m_pRecord->Width; }
    uint32_t GetFillColor() const { return m_pRecord->FillColor; }
    const CQEVStoredPath* GetRecord() const { return m_pRecord; }

private:
    const CQEVStoredPath* m_pRecord;
    QEVRect m_box;
};

// A group of components. It owns its children; its box is the union of the
// boxes of every child it was given (removing a child does not shrink it).
class CQEVPhyComposite : public CQEVPhyComponent {
public:
    CQEVPhyComposite() = default;
    CQEVPhyComposite(const CQEVPhyComposite&) = delete;
    CQEVPhyComposite& operator=(const CQEVPhyComposite&) = delete;
    ~CQEVPhyComposite() override;

    const QEVRect* GetData() const override { return &m_box; }
    IQEVIterator* CreateIterator() override;
    IQEVIterator* CreateRevIterator() override;
    CQEVPhyComposite* GetComposite() override { return this; }
    int GetKind() const override { return PHYKIND_COMPOSITE; }

    // Takes ownership: sets the child's parent to this composite, appends it
    // and widens the box by the child's box. The child must belong to no
    // other composite.
    void Add(IQEVPhyComponent* pChild);
    size_t GetChildCount() const { return m_children.size(); }
    IQEVPhyComponent* GetChild(size_t nIndex) const { return m_children[nIndex]; }
    const std::vector<IQEVPhyComponent*>& GetChildren() const { return m_children; }
    // Gives the child up without deleting it (its parent pointer is left as
    // it is; Detach clears it). Throws std::invalid_argument "Component
    // can't be found!" when it is not a child.
    void RemoveChild(IQEVPhyComponent* pChild);

    // The children become all leaves of the tree in leaf-iterator order; the
    // composites between this one and the leaves are deleted. A composite
    // without children is a leaf and stays.
    void Flatten();
    // Regroups the children into one composite per connected set of the
    // relation; see PhyComponent.cpp.
    void GroupByRelation(IQEVContentBinaryStrategy* pStrategy);

    // The source codes of the glyph leaves in leaf order.
    std::wstring GetText();
    // The style most glyph leaves accepted by the limit point to; ties go to
    // the style with the smaller id. Null when no glyph is accepted.
    const FontStyle* GetDominantFont(const IQEVCodeLimit& limit);
    const FontStyle* GetMainFont();
    const FontStyle* GetMainLatinFont();
    const FontStyle* GetMainNonLatinFont();

private:
    // Add without the check; allocates nothing when the caller has reserved
    // room in m_children.
    void Link(IQEVPhyComponent* pChild);

    QEVRect m_box;
    std::vector<IQEVPhyComponent*> m_children;
};

// ---------------------------------------------------------------------------
// Iterators
// ---------------------------------------------------------------------------

// The direct children of a composite, first to last. Stands on the first
// child when constructed.
class CQEVVectorIterator : public IQEVIterator {
public:
    explicit CQEVVectorIterator(const std::vector<IQEVPhyComponent*>* pChildren);
    void First() override { m_nPos = 0; }
    void Next() override;
    bool IsDone() const override { return m_nPos >= m_pChildren->size(); }
    IQEVPhyComponent* CurrentItem() const override;

private:
    const std::vector<IQEVPhyComponent*>* m_pChildren;
    size_t m_nPos;
};

// The direct children of a composite, last to first. The position counts
// from the end: the current item is the child just before it.
class CQEVVectorRevIterator : public IQEVIterator {
public:
    explicit CQEVVectorRevIterator(const std::vector<IQEVPhyComponent*>* pChildren);
    void First() override { m_nPos = m_pChildren->size(); }
    void Next() override;
    bool IsDone() const override { return m_nPos == 0; }
    IQEVPhyComponent* CurrentItem() const override;

private:
    const std::vector<IQEVPhyComponent*>* m_pChildren;
    size_t m_nPos;
};

// The children of a leaf: none.
class CQEVNullIterator : public IQEVIterator {
public:
    void First() override {}
    void Next() override {}
    bool IsDone() const override { return true; }
    IQEVPhyComponent* CurrentItem() const override { return nullptr; }
};

// Depth-first walk over the leaves of a tree (components without children:
// glyphs, images, paths and empty composites); the root itself is never an
// item. It keeps a stack of child iterators, one per level below the root.
// Stands on the first leaf when constructed; First starts over.
class CQEVLeafWalk : public IQEVIterator {
public:
    void First() override;
    void Next() override;
    bool IsDone() const override;
    IQEVPhyComponent* CurrentItem() const override;

protected:
    CQEVLeafWalk(IQEVPhyComponent* pRoot, bool bReverse);

private:
    IQEVIterator* ChildIterator(IQEVPhyComponent* pComponent) const;
    void Descend(IQEVPhyComponent* pComponent);

    IQEVPhyComponent* m_pRoot;
    bool m_bReverse;
    std::deque<std::unique_ptr<IQEVIterator> > m_stack;
};

// Leaves first to last.
class CQEVLeafIterator : public CQEVLeafWalk {
public:
    explicit CQEVLeafIterator(IQEVPhyComponent* pRoot) : CQEVLeafWalk(pRoot, false) {}
};

// Leaves last to first (the same walk with reverse child iterators).
class CQEVLeafRevIterator : public CQEVLeafWalk {
public:
    explicit CQEVLeafRevIterator(IQEVPhyComponent* pRoot) : CQEVLeafWalk(pRoot, true) {}
};

#endif
