// Union-find over the integers 0 .. count - 1, with union by size and path
// compression: groups glyphs into regions and lines.
#ifndef KOB_ALGO_DISJOINTSET_H
#define KOB_ALGO_DISJOINTSET_H

#include <vector>

#include "base/Assert.h"

class CDisjointSet {
public:
    CDisjointSet();
    virtual ~CDisjointSet();

    // Makes the set hold n elements. Growing past the capacity doubles it
    // up to the smallest power of two >= n, keeping the existing entries.
    // Every element from the old count up to n is a new singleton, also
    // after an earlier shrink. Throws std::bad_alloc when out of memory.
    void Resize(unsigned n);

    // The root of x's set (0 <= x < count); compresses the path to it.
    // (Both are here, inline, for the grouping passes' inner loops.)
    int Find(int x);
    // Joins the sets of a and b: the root of the strictly larger set absorbs
    // the other; on equal sizes a's root joins b's.
    void Union(int a, int b);
    // The number of sets among the elements in use.
    unsigned CountSets() const;

    unsigned GetCount() const { return m_nCount; }
    unsigned GetCapacity() const { return m_nCapacity; }

private:
    // An entry >= 0 is the element's parent; a negative entry marks a root
    // and holds minus the size of its set.
    std::vector<int> m_vParent;
    unsigned m_nCount;
    unsigned m_nCapacity;
};

inline int CDisjointSet::Find(int x)
{
    QEV_ASSERT(x >= 0 && static_cast<unsigned>(x) < m_nCount);
    int nRoot = x;
    while (m_vParent[nRoot] >= 0)
        nRoot = m_vParent[nRoot];
    while (m_vParent[x] >= 0) {
        int nNext = m_vParent[x];
        m_vParent[x] = nRoot;
        x = nNext;
    }
    return nRoot;
}

inline void CDisjointSet::Union(int a, int b)
{
    int ra = Find(a);
    int rb = Find(b);
    if (ra == rb)
        return;
    if (m_vParent[ra] < m_vParent[rb]) {  // ra's set is strictly larger
        m_vParent[ra] += m_vParent[rb];
        m_vParent[rb] = ra;
    } else {
        m_vParent[rb] += m_vParent[ra];
        m_vParent[ra] = rb;
    }
}

#endif
