// The figure candidates grouped the slow, literal way: passes over every
// candidate left, each tried against every member in turn, and the text
// test a walk over every blocker. The reference for GroupFigureCandidates.
#ifndef KOB_TESTS_FIGUREGROUPORACLE_H
#define KOB_TESTS_FIGUREGROUPORACLE_H

#include <vector>

#include "QEVTypes.h"

struct OracleGroup {
    std::vector<int> members;
    QEVRect box;
};

std::vector<OracleGroup> LiteralGroupCandidates(const std::vector<QEVRect>& candidates,
                                                const std::vector<QEVRect>& blockers, double dMargin);

#endif
