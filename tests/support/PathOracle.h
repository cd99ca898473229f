// The path lines of a list of thin path boxes, read literally: a group
// starts with the first box left, then passes over the boxes left, in list
// order, take every box that touches a member (members tried in joining
// order), until a pass takes none. Quadratic per pass: the reference for the
// path analyzer's grouping, in the tests and the benchmark.
#ifndef KOB_TESTS_PATHORACLE_H
#define KOB_TESTS_PATHORACLE_H

#include <vector>

#include "QEVTypes.h"

// Two path boxes touch when, grown by 1 on every side, the larger of their
// lefts is at most the smaller of their rights and likewise bottoms and
// tops, and both are wider than tall or both taller than wide.
bool OracleBoxesTouch(const QEVRect& a, const QEVRect& b);

// Each group the indexes of its boxes in joining order.
std::vector<std::vector<int> > LiteralPathGroups(const std::vector<QEVRect>& boxes);

#endif
