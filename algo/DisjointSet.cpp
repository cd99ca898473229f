/*
 * Sizes the parent array and counts its roots, while the inline Find and Union in the header link
 * entries of that same array.
 */
#include "algo/DisjointSet.h"

#include <climits>
#include <new>

#include "base/Assert.h"

CDisjointSet::CDisjointSet() : m_nCount(0), m_nCapacity(0) {}

CDisjointSet::~CDisjointSet() = default;

void CDisjointSet::Resize(unsigned n)
{
    if (n > static_cast<unsigned>(INT_MAX))
        throw std::bad_alloc();  // parents are ints
    if (n > m_nCapacity) {
        unsigned nCapacity = 1;
        // For n = 5 this runs 1, 2, 4, 8; the INT_MAX limit above keeps the shift from wrapping to
        // 0.
        while (nCapacity < n)
            nCapacity <<= 1;
        m_vParent.resize(nCapacity, -1);
        m_nCapacity = nCapacity;
    }
    // Entries past the old count may hold values from before a shrink.
    for (unsigned i = m_nCount; i < n; ++i)
        m_vParent[i] = -1;
    m_nCount = n;
}

unsigned CDisjointSet::CountSets() const
{
    unsigned nSets = 0;
    for (unsigned i = 0; i < m_nCount; ++i)
        if (m_vParent[i] < 0)
            ++nSets;
    return nSets;
}
