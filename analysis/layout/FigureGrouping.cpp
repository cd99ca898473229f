#include "analysis/layout/FigureGrouping.h"

#include <algorithm>
#include <new>
#include <set>
#include <utility>

#include "algo/RectIndex.h"

namespace {

void BuildIndex(CRectIndex* pIndex)
{
    if (pIndex->Build() != QEV_OK)
        throw std::bad_alloc();
}

// Points that stab every interval [lo, hi] of the boxes on one axis (x, or
// y with bY): each box's extent holds one of them. Greedy by the intervals'
// ends: few points where boxes crowd.
std::vector<double> StabbingPoints(const std::vector<QEVRect>& boxes, bool bY)
{
    std::vector<std::pair<double, double>> spans;   // (hi, lo)
    spans.reserve(boxes.size());
    for (const QEVRect& box : boxes)
        spans.emplace_back(bY ? box.top : box.right, bY ? box.bottom : box.left);
    std::sort(spans.begin(), spans.end());
    std::vector<double> points;
    for (const auto& span : spans)
        if (points.empty() || span.second > points.back())
            points.push_back(span.first);
    return points;
}

// The lines that may stand in a drawing's way, asked with the union of a
// group box and a candidate's grown box. The index reports only what meets
// a query range that holds an endpoint of some box; a long line across a
// drawing may have none there. So the index also holds anchors: points off
// the page on one axis that stab, on the other, every candidate's grown box.
// Every union holds a grown box, and so an anchor on both axes, while no
// anchor is ever reported.
class CBlockerIndex {
public:
    CBlockerIndex(const std::vector<QEVRect>& blockers, const std::vector<QEVRect>& grownCandidates)
        : m_blockers(blockers), m_index(static_cast<int>(blockers.size()))
    {
        if (blockers.empty())
            return;
        double dMinX = 0.0, dMinY = 0.0;
        for (const std::vector<QEVRect>* pBoxes : {&blockers, &grownCandidates}) {
            for (const QEVRect& box : *pBoxes) {
                dMinX = std::min(dMinX, std::min(box.left, box.right));
                dMinY = std::min(dMinY, std::min(box.bottom, box.top));
            }
        }
        const double dOffX = dMinX - 1000.0, dOffY = dMinY - 1000.0;
        int nId = 0;
        for (const QEVRect& box : blockers)
            m_index.Insert(&box, nId++);
        for (double x : StabbingPoints(grownCandidates, false)) {
            const QEVRect anchor(x, dOffY, x, dOffY);
            m_index.Insert(&anchor, nId++);
        }
        for (double y : StabbingPoints(grownCandidates, true)) {
            const QEVRect anchor(dOffX, y, dOffX, y);
            m_index.Insert(&anchor, nId++);
        }
        BuildIndex(&m_index);
    }

    // No blocker meets u in a valid rectangle.
    bool IsFree(const QEVRect& u)
    {
        if (m_blockers.empty())
            return true;
        m_ids.clear();
        m_index.Query(&u, &m_ids);
        for (int b : m_ids) {
            if (static_cast<size_t>(b) >= m_blockers.size())
                break;      // ascending ids: only anchors follow
            QEVRect meet;
            RectIntersection(&m_blockers[static_cast<size_t>(b)], &u, &meet);
            if (IsValidRect(&meet))
                return false;
        }
        return true;
    }

private:
    const std::vector<QEVRect>& m_blockers;
    CRectIndex m_index;
    std::vector<int> m_ids;
};

class CCandidateGrouping {
public:
    CCandidateGrouping(const std::vector<QEVRect>& candidates, const std::vector<QEVRect>& blockers,
                       double dMargin)
        : m_dMargin(dMargin),
          m_grown(Grown(candidates, dMargin)),
          m_groupOf(candidates.size(), -1),
          m_nearFor(candidates.size(), -1),
          m_grownIndex(static_cast<int>(candidates.size())),
          m_blockers(blockers, m_grown)
    {
        for (size_t i = 0; i < m_grown.size(); ++i)
            m_grownIndex.Insert(&m_grown[i], static_cast<int>(i));
        BuildIndex(&m_grownIndex);
    }

    // The groups by passes, in the order of their first candidates.
    std::vector<CQEVFigureGroup> Run(const std::vector<QEVRect>& candidates)
    {
        std::vector<CQEVFigureGroup> groups;
        for (size_t nFirst = 0; nFirst < candidates.size(); ++nFirst) {
            if (m_groupOf[nFirst] >= 0)
                continue;
            groups.emplace_back();
            Grow(static_cast<int>(groups.size()) - 1, static_cast<int>(nFirst), candidates[nFirst], &groups.back());
        }
        return groups;
    }

private:
    // One group from its first candidate, pass after pass.
    void Grow(int nGroup, int nFirst, const QEVRect& firstBox, CQEVFigureGroup* pGroup)
    {
        m_near.clear();
        m_nGroup = nGroup;
        pGroup->members.push_back(nFirst);
        pGroup->box = firstBox;
        m_groupOf[nFirst] = nGroup;
        QEVRect reach = firstBox;
        InflateRect(&reach, m_dMargin);
        AddNear(reach);
        bool bBoxFree = false;  // the first box alone was never tested

        for (bool bAdded = true; bAdded;) {
            bAdded = false;
            // The candidates near the group box, in list order; one that
            // comes near behind the cursor waits for the next pass, as it
            // would in a pass over the whole list.
            int nCursor = -1;
            for (auto it = m_near.upper_bound(nCursor); it != m_near.end(); it = m_near.upper_bound(nCursor)) {
                const int c = *it;
                nCursor = c;
                if (!Touches(c, pGroup->box))
                    continue;
                // A union no larger than a group box already found free
                // needs no text test.
                QEVRect u;
                RectUnion(&pGroup->box, &m_grown[static_cast<size_t>(c)], &u);
                if (!(bBoxFree && IsInside(u, pGroup->box)) && !m_blockers.IsFree(u))
                    continue;
                pGroup->members.push_back(c);
                m_groupOf[static_cast<size_t>(c)] = nGroup;
                m_near.erase(it);
                QEVRect oldReach = pGroup->box;
                InflateRect(&oldReach, m_dMargin);
                pGroup->box = u;
                QEVRect newReach = u;
                InflateRect(&newReach, m_dMargin);
                AddNewlyNear(oldReach, newReach);
                bAdded = true;
                bBoxFree = true;
            }
        }
    }

    static bool IsInside(const QEVRect& inner, const QEVRect& outer)
    {
        return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
               inner.top <= outer.top;
    }

    // c's grown box overlaps the group box or a member's grown box.
    bool Touches(int c, const QEVRect& groupBox)
    {
        const QEVRect& grown = m_grown[static_cast<size_t>(c)];
        if (BoxesOverlap(groupBox, grown))
            return true;
        m_ids.clear();
        m_grownIndex.Query(&grown, &m_ids);
        for (int m : m_ids)
            if (m_groupOf[static_cast<size_t>(m)] == m_nGroup && BoxesOverlap(m_grown[static_cast<size_t>(m)], grown))
                return true;
        return false;
    }

    static std::vector<QEVRect> Grown(std::vector<QEVRect> boxes, double dMargin)
    {
        for (QEVRect& box : boxes)
            InflateRect(&box, dMargin);
        return boxes;
    }

    // Every free candidate whose grown box meets the region joins the near
    // set (once per group). A member's grown box lies inside the group box
    // grown by the margin, so a candidate missing that region can touch
    // neither the group box nor a member.
    void AddNear(const QEVRect& region)
    {
        m_ids.clear();
        m_grownIndex.Query(&region, &m_ids);
        for (int c : m_ids) {
            const size_t i = static_cast<size_t>(c);
            if (m_groupOf[i] < 0 && m_nearFor[i] != m_nGroup) {
                m_nearFor[i] = m_nGroup;
                m_near.insert(c);
            }
        }
    }

    // The reach grew from o to n: a candidate that meets n but not o meets
    // one of the strips between them. (The index reports only what meets a
    // range holding some endpoint, and each strip does: along the strip, the
    // near edge of every box it must find; across it, the members' boxes.)
    void AddNewlyNear(const QEVRect& o, const QEVRect& n)
    {
        if (n.left < o.left)
            AddNear(QEVRect(n.left, n.top, o.left, n.bottom));
        if (n.right > o.right)
            AddNear(QEVRect(o.right, n.top, n.right, n.bottom));
        if (n.top > o.top)
            AddNear(QEVRect(n.left, n.top, n.right, o.top));
        if (n.bottom < o.bottom)
            AddNear(QEVRect(n.left, o.bottom, n.right, n.bottom));
    }

    const double m_dMargin;
    std::vector<QEVRect> m_grown;       // the candidates' boxes grown by the margin
    std::vector<int> m_groupOf;         // by candidate: its group, -1 while free
    std::vector<int> m_nearFor;         // by candidate: the last group it came near
    CRectIndex m_grownIndex;
    CBlockerIndex m_blockers;
    std::set<int> m_near;               // free candidates near the growing group
    std::vector<int> m_ids;             // query results
    int m_nGroup = -1;
};

// At the end a group whose box contains a later group's box, or lies in it,
// goes into that later group, and its place is looked at again.
void MergeContainedGroups(std::vector<CQEVFigureGroup>* pGroups)
{
    std::vector<CQEVFigureGroup>& groups = *pGroups;
    for (size_t i = 0; i < groups.size();) {
        size_t j = i + 1;
        while (j < groups.size() && !RectContains(&groups[i].box, &groups[j].box) &&
               !RectContains(&groups[j].box, &groups[i].box))
            ++j;
        if (j == groups.size()) {
            ++i;
            continue;
        }
        RectUnion(&groups[j].box, &groups[i].box, &groups[j].box);
        groups[j].members.insert(groups[j].members.end(), groups[i].members.begin(), groups[i].members.end());
        groups.erase(groups.begin() + static_cast<long>(i));
    }
}

}  // namespace

std::vector<CQEVFigureGroup> GroupFigureCandidates(const std::vector<QEVRect>& candidates,
                                                   const std::vector<QEVRect>& blockers, double dMargin)
{
    CCandidateGrouping grouping(candidates, blockers, dMargin);
    std::vector<CQEVFigureGroup> groups = grouping.Run(candidates);
    MergeContainedGroups(&groups);
    return groups;
}
