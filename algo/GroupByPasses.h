// Grouping by passes: a group starts with the first item left and takes,
// pass after pass over the items left, every item related to one of its
// members (a member that joined earlier in the same pass counts), until a
// pass adds nothing. For a symmetric relation the groups are the connected
// components of the relation, in the order of their first items.
//
// The passes are quadratic in the items of a group; the analyzers use them
// on small sets (the characters of a page edge, a few clusters of those).
#ifndef KOB_ALGO_GROUPBYPASSES_H
#define KOB_ALGO_GROUPBYPASSES_H

#include <cstddef>
#include <vector>

// The groups of items 0 .. n - 1 as lists of their indexes in joining order;
// related(a, b) tells whether item a may join a group through member b.
// Members are tried newest first. Throws std::bad_alloc.
template <class Related>
std::vector<std::vector<size_t> > GroupByPasses(size_t n, Related related)
{
    std::vector<std::vector<size_t> > groups;
    std::vector<size_t> remaining(n);
    for (size_t i = 0; i < n; ++i)
        remaining[i] = i;
    size_t nFirst = 0;  // remaining[nFirst ..] are left
    while (nFirst < remaining.size()) {
        groups.emplace_back(1, remaining[nFirst++]);
        std::vector<size_t>& group = groups.back();
        for (bool bAdded = true; bAdded;) {
            bAdded = false;
            size_t nKept = nFirst;
            for (size_t i = nFirst; i < remaining.size(); ++i) {
                const size_t x = remaining[i];
                bool bJoins = false;
                for (size_t m = group.size(); m-- > 0 && !bJoins;)
                    bJoins = related(x, group[m]);
                if (bJoins) {
                    group.push_back(x);
                    bAdded = true;
                } else {
                    remaining[nKept++] = x;
                }
            }
            remaining.resize(nKept);
        }
    }
    return groups;
}

#endif
