// Iterators over the physical view: direct children of a composite, and a
// depth-first walk over the leaves of a tree.
//
// The leaf walk keeps one child iterator per level below the root; the top
// of the stack stands on the current leaf. For the tree
//
//     root [g1, k [g2, g3], g4]
//
// First pushes root's iterator (on g1); g1 has no children, so the walk
// stands on g1. Next moves the top to k, which has children, so k's iterator
// is pushed (on g2). After g3 k's iterator is done and popped, the root's
// iterator moves to g4. Leaves come out as g1 g2 g3 g4; with reverse child
// iterators as g4 g3 g2 g1. A composite without children is a leaf of the
// walk.
#include "model/PhyComponent.h"

CQEVVectorIterator::CQEVVectorIterator(const std::vector<IQEVPhyComponent*>* pChildren)
    : m_pChildren(pChildren), m_nPos(0)
{
    First();
}

void CQEVVectorIterator::Next()
{
    if (!IsDone())
        ++m_nPos;
}

IQEVPhyComponent* CQEVVectorIterator::CurrentItem() const
{
    return IsDone() ? nullptr : (*m_pChildren)[m_nPos];
}

CQEVVectorRevIterator::CQEVVectorRevIterator(const std::vector<IQEVPhyComponent*>* pChildren)
    : m_pChildren(pChildren), m_nPos(0)
{
    First();
}

void CQEVVectorRevIterator::Next()
{
    if (!IsDone())
        --m_nPos;
}

IQEVPhyComponent* CQEVVectorRevIterator::CurrentItem() const
{
    return IsDone() ? nullptr : (*m_pChildren)[m_nPos - 1];
}

CQEVLeafWalk::CQEVLeafWalk(IQEVPhyComponent* pRoot, bool bReverse)
    : m_pRoot(pRoot), m_bReverse(bReverse)
{
    First();
}

IQEVIterator* CQEVLeafWalk::ChildIterator(IQEVPhyComponent* pComponent) const
{
    return m_bReverse ? pComponent->CreateRevIterator() : pComponent->CreateIterator();
}

// Pushes iterators from pComponent down to the first leaf below it; pushes
// nothing when pComponent has no children.
void CQEVLeafWalk::Descend(IQEVPhyComponent* pComponent)
{
    std::unique_ptr<IQEVIterator> pIt(ChildIterator(pComponent));
    while (!pIt->IsDone()) {
        IQEVPhyComponent* pItem = pIt->CurrentItem();
        m_stack.push_back(std::move(pIt));
        pIt.reset(ChildIterator(pItem));
    }
}

void CQEVLeafWalk::First()
{
    m_stack.clear();
    if (m_pRoot)
        Descend(m_pRoot);
}

void CQEVLeafWalk::Next()
{
    if (m_stack.empty())
        return;
    m_stack.back()->Next();
    while (!m_stack.empty() && m_stack.back()->IsDone()) {
        m_stack.pop_back();
        if (!m_stack.empty())
            m_stack.back()->Next();
    }
    if (!m_stack.empty())
        Descend(m_stack.back()->CurrentItem());
}

bool CQEVLeafWalk::IsDone() const
{
    return m_stack.empty() || m_stack.back()->IsDone();
}

IQEVPhyComponent* CQEVLeafWalk::CurrentItem() const
{
    return m_stack.empty() ? nullptr : m_stack.back()->CurrentItem();
}
