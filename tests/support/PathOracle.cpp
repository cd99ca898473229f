/*
 * Groups path boxes by the plainest method, as a reference to compare a faster grouping with. Both
 * functions depend only on their arguments.
 */
#include "support/PathOracle.h"

#include <algorithm>
#include <cmath>
#include <list>

bool OracleBoxesTouch(const QEVRect& a, const QEVRect& b)
{
    const double aLeft = a.left - 1, aRight = a.right + 1, aBottom = a.bottom - 1, aTop = a.top + 1;
    const double bLeft = b.left - 1, bRight = b.right + 1, bBottom = b.bottom - 1, bTop = b.top + 1;
    // Growing both boxes bridges a gap of up to 2: a right edge at 10 and a left edge at 12 both
    // become 11, and 0 still counts as meeting.
    const bool bMeetX = std::max(aLeft, bLeft) - std::min(aRight, bRight) <= 0;
    const bool bMeetY = std::max(aBottom, bBottom) - std::min(aTop, bTop) <= 0;
    // The sign tells wide from tall, and growing leaves the difference unchanged. A square gives
    // 0, so it touches nothing, not even its own copy.
    const double aShape = std::fabs(aRight - aLeft) - std::fabs(aTop - aBottom);
    const double bShape = std::fabs(bRight - bLeft) - std::fabs(bTop - bBottom);
    return bMeetX && bMeetY && aShape * bShape > 0;
}

std::vector<std::vector<int> > LiteralPathGroups(const std::vector<QEVRect>& boxes)
{
    std::list<int> left;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
        left.push_back(i);
    std::vector<std::vector<int> > groups;
    while (!left.empty()) {
        std::vector<int> group{left.front()};
        left.pop_front();
        bool bTook = true;
        // A box passed over early may touch a member that joined later, so passes repeat until one
        // adds nothing.
        while (bTook) {
            bTook = false;
            for (auto it = left.begin(); it != left.end();) {
                bool bTouches = false;
                for (int m : group)
                    bTouches = bTouches || OracleBoxesTouch(boxes[static_cast<size_t>(*it)], boxes[static_cast<size_t>(m)]);
                if (bTouches) {
                    group.push_back(*it);
                    it = left.erase(it);
                    bTook = true;
                } else {
                    ++it;
                }
            }
        }
        groups.push_back(group);
    }
    return groups;
}
