/*
 * Turns raw path segments into merged rulings and these into table frames, with no state beyond
 * the vectors passed in. NormalizeRulings has to run first: it orients the segments, merges the
 * pieces and filters the result, and BuildGridBoxes reads the frames from what is left. The order
 * matters because the gap and crossing tests take y1 as the top of a vertical and x1 as the left
 * end of a horizontal, and would misjudge a segment drawn the other way.
 */
#include "analysis/table/TableRulings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/table/TableAnalyzer.h"

bool IsVerticalRuling(const QEVSegment& s)
{
    // Exact equality also holds for merged rulings, since MergeTwoRulings writes one computed
    // value to both ends.
    return s.x1 == s.x2;
}

bool IsHorizontalRuling(const QEVSegment& s)
{
    return s.y1 == s.y2 && !IsVerticalRuling(s);
}

bool CanMergeRulings(const QEVSegment& a, const QEVSegment& b, const CQEVTableGridSettings& settings)
{
    // The higher bottom minus the lower top is the gap: spans 700 to 600 and 598 to 500 give 600 -
    // 598 = 2. The gap must stay below its tolerance, while an offset equal to its tolerance still
    // passes.
    if (IsVerticalRuling(a) && IsVerticalRuling(b))
        return std::fabs(a.x1 - b.x1) <= settings.m_dRulingOffsetTolerance &&
               std::max(a.y2, b.y2) - std::min(a.y1, b.y1) < settings.m_dRulingGapTolerance;
    if (IsHorizontalRuling(a) && IsHorizontalRuling(b))
        return std::fabs(a.y1 - b.y1) <= settings.m_dRulingOffsetTolerance &&
               std::max(a.x1, b.x1) - std::min(a.x2, b.x2) < settings.m_dRulingGapTolerance;
    return false;
}

QEVSegment MergeTwoRulings(const QEVSegment& a, const QEVSegment& b, double dMergeWeight)
{
    // MergeRulings feeds the result back in with the next piece, so the position depends on the
    // order: with a weight of 0.5, x = 100, 102 and 104 give 101 and then 102.5, not the mean.
    if (IsVerticalRuling(a)) {
        const double x = (a.x1 + b.x1) * dMergeWeight;
        return QEVSegment{x, std::max(a.y1, b.y1), x, std::min(a.y2, b.y2)};
    }
    const double y = (a.y1 + b.y1) * dMergeWeight;
    return QEVSegment{std::min(a.x1, b.x1), y, std::max(a.x2, b.x2), y};
}

bool IsRulingOutsideTypeBox(const QEVSegment& s, const QEVRect& typeBox)
{
    // A ruling exactly on the edge counts as inside, and one that runs past the box lengthwise is
    // not outside either.
    if (IsVerticalRuling(s))
        return s.x1 < typeBox.left || s.x1 > typeBox.right;
    if (IsHorizontalRuling(s))
        return s.y1 > typeBox.top || s.y1 < typeBox.bottom;
    return false;
}

bool RulingsCross(const QEVSegment& a, const QEVSegment& b, double t)
{
    const QEVSegment* pV = &a;
    const QEVSegment* pH = &b;
    if (IsHorizontalRuling(a) && IsVerticalRuling(b))
        std::swap(pV, pH);
    else if (!IsVerticalRuling(a) || !IsHorizontalRuling(b))
        return false;
    return pH->x1 - t <= pV->x1 && pV->x1 <= pH->x2 + t && pV->y2 - t <= pH->y1 && pH->y1 <= pV->y1 + t;
}

bool CompareRulingWidth(const QEVSegment& a, const QEVSegment& b)
{
    return a.x2 - a.x1 < b.x2 - b.x1;
}

void NormalizeRulings(std::vector<QEVSegment>* pRulings, const CQEVTableGridSettings& settings,
                      const QEVRect& typeBox)
{
    for (QEVSegment& s : *pRulings) {
        if (IsVerticalRuling(s) && s.y2 > s.y1)
            std::swap(s.y1, s.y2);
        else if (IsHorizontalRuling(s) && s.x2 < s.x1)
            std::swap(s.x1, s.x2);
    }
    // Merging comes before the length test so that a long rule drawn in short pieces survives:
    // four pieces of 10 set end to end are measured as one of 40.
    MergeRulings(pRulings, settings);
    const double dMin = settings.m_dMinRulingLength;
    pRulings->erase(std::remove_if(pRulings->begin(), pRulings->end(),
                                   [&](const QEVSegment& s) {
                                       // Slanted segments fail all three conditions and stay in
                                       // the list; BuildGridBoxes skips them.
                                       return (IsVerticalRuling(s) && std::fabs(s.y1 - s.y2) < dMin) ||
                                              (IsHorizontalRuling(s) && std::fabs(s.x1 - s.x2) < dMin) ||
                                              IsRulingOutsideTypeBox(s, typeBox);
                                   }),
                    pRulings->end());
}

void MergeRulings(std::vector<QEVSegment>* pRulings, const CQEVTableGridSettings& settings)
{
    std::vector<QEVSegment> merged;
    std::vector<QEVSegment> group;
    std::vector<QEVSegment> rest;
    std::vector<QEVSegment> pool(pRulings->begin(), pRulings->end());   // not merged yet, in order
    while (!pool.empty()) {
        QEVSegment ruling = pool.front();
        group.assign(1, ruling);
        std::vector<QEVSegment> candidates(pool.begin() + 1, pool.end());
        bool bAdded = true;
        while (bAdded && !candidates.empty()) {
            bAdded = false;
            rest.clear();
            for (const QEVSegment& s : candidates) {
                // The test is against the gathered pieces, not the merged ruling, whose averaged
                // position may have moved away from a piece that fits one of them.
                const bool bJoins = std::any_of(group.begin(), group.end(),
                                                [&](const QEVSegment& g) { return CanMergeRulings(g, s, settings); });
                if (bJoins) {
                    group.push_back(s);
                    ruling = MergeTwoRulings(ruling, s, settings.m_dMergeWeight);
                    bAdded = true;
                } else {
                    rest.push_back(s);
                }
            }
            // A piece gathered late can bridge to one refused earlier: with a gap tolerance of 2
            // and x spans 0-10, 20-30, 10-20, the first pass takes 10-20 and the second 20-30.
            candidates.swap(rest);
        }
        merged.push_back(ruling);
        pool.swap(candidates);
    }
    pRulings->swap(merged);
}

void BuildGridBoxes(const std::vector<QEVSegment>& rulings, double dCrossingTolerance,
                    std::vector<QEVRect>* pGridBoxes)
{
    std::vector<QEVSegment> verticals;
    std::vector<QEVSegment> horizontals;
    for (const QEVSegment& r : rulings) {
        if (IsHorizontalRuling(r)) {
            horizontals.push_back(r);
            continue;
        }
        if (!IsVerticalRuling(r))
            continue;
        // The distance in x plays no part, and spans that just touch (gap 0) do not overlap. Edges
        // running 700 to 500 and 690 to 510 give 510 - 690 = -180, so the second, being shorter,
        // is dropped; of equal lengths the earlier stays.
        auto overlapping = std::find_if(verticals.begin(), verticals.end(), [&](const QEVSegment& v) {
            return std::max(v.y2, r.y2) - std::min(v.y1, r.y1) < 0;
        });
        if (overlapping == verticals.end()) {
            verticals.push_back(r);
        } else if (r.y1 - r.y2 > overlapping->y1 - overlapping->y2) {
            verticals.erase(overlapping);
            verticals.push_back(r);
        }
    }

    std::vector<QEVSegment> crossing;
    for (const QEVSegment& v : verticals) {
        crossing.clear();
        // The crossing horizontals move to the tail with both parts in their old order, so they
        // can be copied out and then cut off in one erase before the next vertical looks.
        auto kept = std::stable_partition(horizontals.begin(), horizontals.end(), [&](const QEVSegment& h) {
            return !RulingsCross(v, h, dCrossingTolerance);
        });
        crossing.assign(kept, horizontals.end());
        horizontals.erase(kept, horizontals.end());
        if (crossing.empty())
            continue;
        // Of equal widths the one given last is taken.
        std::stable_sort(crossing.begin(), crossing.end(), CompareRulingWidth);
        const QEVSegment& widest = crossing.back();
        // One crossing horizontal is enough for a frame.
        pGridBoxes->push_back(QEVRect(widest.x1, v.y1, widest.x2, v.y2));
    }
}
