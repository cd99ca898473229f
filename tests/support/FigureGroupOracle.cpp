/*
 * Groups rectangles in two phases. The first grows one group at a time from the first candidate
 * left, taking in whatever overlaps it as long as the joined box meets no blocker; the second
 * folds together groups of which one contains the other. Members are indexes into the candidates,
 * and their order follows the scan, so reordering the loops changes the result.
 */
#include "support/FigureGroupOracle.h"

#include <cstddef>

#include "algo/Geometry.h"

namespace {

// Both gaps must be negative; a gap of exactly zero does not count.
bool Overlap(const QEVRect& a, const QEVRect& b)
{
    return VerticalGap(&a, &b) < 0 && HorizontalGap(&a, &b) < 0;
}

bool IsFree(const std::vector<QEVRect>& blockers, const QEVRect& u)
{
    for (const QEVRect& line : blockers) {
        QEVRect meet;
        RectIntersection(&line, &u, &meet);
        if (IsValidRect(&meet))
            return false;
    }
    return true;
}

QEVRect Grown(QEVRect r, double dMargin)
{
    InflateRect(&r, dMargin);
    return r;
}

}  // namespace

std::vector<OracleGroup> LiteralGroupCandidates(const std::vector<QEVRect>& candidates,
                                                const std::vector<QEVRect>& blockers, double dMargin)
{
    std::vector<int> left;
    for (size_t i = 0; i < candidates.size(); ++i)
        left.push_back(static_cast<int>(i));
    std::vector<OracleGroup> groups;
    while (!left.empty()) {
        OracleGroup group;
        group.members.push_back(left.front());
        group.box = candidates[static_cast<size_t>(left.front())];
        left.erase(left.begin());
        // Passes repeat until one adds nothing, because a grown box may now reach a candidate it
        // missed before.
        for (bool bAdded = true; bAdded;) {
            bAdded = false;
            for (size_t k = 0; k < left.size();) {
                const QEVRect c = Grown(candidates[static_cast<size_t>(left[k])], dMargin);
                bool bJoined = false;
                for (int m : group.members) {
                    const QEVRect b = Grown(candidates[static_cast<size_t>(m)], dMargin);
                    if (!Overlap(b, c) && !Overlap(group.box, c))
                        continue;
                    QEVRect u;
                    RectUnion(&group.box, &c, &u);
                    if (IsFree(blockers, u)) {
                        group.members.push_back(left[k]);
                        // The union takes in the joiner's grown box, margin included, while the
                        // seed went in without one.
                        group.box = u;
                        bJoined = true;
                        break;
                    }
                }
                if (bJoined) {
                    // k stays put, since the next candidate slides into its place.
                    left.erase(left.begin() + static_cast<long>(k));
                    bAdded = true;
                } else {
                    ++k;
                }
            }
        }
        groups.push_back(group);
    }
    for (size_t i = 0; i < groups.size();) {
        size_t j = i + 1;
        for (; j < groups.size(); ++j)
            if (RectContains(&groups[j].box, &groups[i].box) || RectContains(&groups[i].box, &groups[j].box))
                break;
        if (j == groups.size()) {
            ++i;
            continue;
        }
        // One box contains the other, so the union is just the larger one, and groups already
        // passed need no second look.
        RectUnion(&groups[j].box, &groups[i].box, &groups[j].box);
        for (int m : groups[i].members)
            groups[j].members.push_back(m);
        groups.erase(groups.begin() + static_cast<long>(i));
    }
    return groups;
}
