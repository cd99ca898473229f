/*
 * Finds large empty rectangles among boxes by a best-first search. LiteralCover starts from the
 * bounds with every box as an obstacle and keeps taking the best queued candidate. One that still
 * has obstacles is split around the most central of them into up to four smaller candidates; one
 * without is weighed against the rectangles already found. Quality and Later set the order, Accept
 * prunes parts too small for their neighbours, and Uncovered measures what a finished box would
 * add.
 */
#include "support/CoverOracle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <queue>

#include "algo/Geometry.h"

namespace {

// One box of the search. The obstacles are indexes into the caller's boxes, and pSides points at
// the box that cut each side, or is null where the side is still that of the bounds.
struct Candidate {
    QEVRect box;
    std::vector<size_t> obstacles;
    const QEVRect* pSides[4];   // top, left, right, bottom
    double dQuality;
    unsigned long long nSeq;
};

// Favours long boxes over squarish ones of the same area: 10 by 2 gives 12 * 10 = 120, while 5 by
// 4 gives 9 * 5 = 45.
double Quality(const QEVRect& box)
{
    double w = std::fabs(box.right - box.left);
    double h = std::fabs(box.top - box.bottom);
    double q = (w + h) * std::max(w, h);
    // NaN compares false both ways and would upset the heap's ordering, so such a box ranks last.
    return std::isnan(q) ? -std::numeric_limits<double>::infinity() : q;
}

double Area(const QEVRect& r)
{
    return std::fabs(r.right - r.left) * std::fabs(r.top - r.bottom);
}

double Width(const QEVRect* r)
{
    return std::fabs(r->right - r->left);
}

// A box taller than wide is measured against its left and right neighbours, any other against
// those above and below. With no neighbour on the two sides in question it passes whatever its
// size.
bool Accept(const QEVRect& box, const QEVRect* const pSides[4], double dMeanWidth, double dMeanHeight,
            const CQEVWhitespaceParams& params)
{
    const double w = std::fabs(box.right - box.left);
    const double h = std::fabs(box.top - box.bottom);
    if (std::isnan(w) || std::isnan(h))
        return false;
    if (w < h) {
        const QEVRect* pLeft = pSides[1];
        const QEVRect* pRight = pSides[2];
        if (!pLeft && !pRight)
            return true;
        // The narrower neighbour sets the scale, but never below the mean: widths 4 and 9 with a
        // mean of 6 give k = 6.
        double k = pLeft && pRight ? std::min(Width(pLeft), Width(pRight)) : Width(pLeft ? pLeft : pRight);
        if (k < dMeanWidth)
            k = dMeanWidth;
        return w > params.m_dTallGapFactor * k && h > params.m_dYTolerance;
    }
    const QEVRect* pTop = pSides[0];
    const QEVRect* pBottom = pSides[3];
    if (!pTop && !pBottom)
        return true;
    double k = pTop && pBottom ? std::min(Width(pTop), Width(pBottom)) : Width(pTop ? pTop : pBottom);
    if (k < dMeanHeight)
        k = dMeanHeight;
    return h > params.m_dWideGapFactor * k && w > params.m_dXTolerance;
}

// Pieces of the box that the rectangles found so far leave, each rectangle
// cutting the pieces present when its turn begins; new parts go to the
// front of the list.
double Uncovered(const QEVRect& box, const std::vector<QEVRect>& found, double dMinWidth, double dMinHeight)
{
    std::list<QEVRect> pieces(1, box);
    for (const QEVRect& w : found) {
        // The new parts wait here so that the rectangle that made them does not cut them again.
        std::list<QEVRect> fresh;
        for (auto it = pieces.begin(); it != pieces.end();) {
            const QEVRect p = *it;
            QEVRect i;
            RectIntersection(&w, &p, &i);
            if (!IsValidRect(&i)) {
                ++it;
                continue;
            }
            it = pieces.erase(it);
            // The outer parts take the full height and the middle two just the width of the cut,
            // so the parts do not overlap and their areas can be summed.
            const QEVRect parts[4] = {QEVRect(p.left, p.top, i.left, p.bottom), QEVRect(i.left, p.top, i.right, i.top),
                                      QEVRect(i.left, i.bottom, i.right, p.bottom),
                                      QEVRect(i.right, p.top, p.right, p.bottom)};
            // Parts no wider or no taller than the minimum are dropped, and their area is missing
            // from the sum.
            for (const QEVRect& part : parts)
                if (part.right - part.left > dMinWidth && part.top - part.bottom > dMinHeight)
                    fresh.push_front(part);
        }
        pieces.splice(pieces.begin(), fresh);
    }
    double dSum = 0.0;
    for (const QEVRect& p : pieces)
        dSum += Area(p);
    return dSum;
}

// The priority queue serves its greatest element first, so the better quality wins and, on a tie,
// the lower nSeq. It holds the vector's address rather than its data, which moves as the vector
// grows.
struct Later {
    const std::vector<Candidate>* pAll;
    bool operator()(size_t a, size_t b) const
    {
        const Candidate& x = (*pAll)[a];
        const Candidate& y = (*pAll)[b];
        if (x.dQuality != y.dQuality)
            return x.dQuality < y.dQuality;
        return x.nSeq > y.nSeq;
    }
};

}  // namespace

std::vector<QEVRect> LiteralCover(const std::vector<QEVRect>& boxes, const QEVRect& bounds, double dMeanWidth,
                                  double dMeanHeight, const CQEVWhitespaceParams& params)
{
    std::vector<QEVRect> found;
    std::vector<Candidate> all;
    std::priority_queue<size_t, std::vector<size_t>, Later> queue(Later{&all});
    auto push = [&](Candidate c) {
        // The order key has to be in place before the index enters the queue, which compares at
        // once.
        c.dQuality = Quality(c.box);
        c.nSeq = all.size();
        all.push_back(std::move(c));
        queue.push(all.size() - 1);
    };
    Candidate first;
    first.box = bounds;
    for (size_t g = 0; g < boxes.size(); ++g)
        first.obstacles.push_back(g);
    std::fill(first.pSides, first.pSides + 4, nullptr);
    push(first);

    while (!queue.empty()) {
        // The pop below still compares through this slot, so entries of all are never erased or
        // rekeyed.
        Candidate c = std::move(all[queue.top()]);    // what stays behind is only its order key
        queue.pop();
        // The obstacle whose centre is nearest the box's centre; the earlier
        // one on equal distances.
        const double cx = (c.box.left + c.box.right) / 2, cy = (c.box.top + c.box.bottom) / 2;
        const QEVRect* pPivot = nullptr;
        double dBest = 0.0;
        for (size_t g : c.obstacles) {
            const QEVRect& r = boxes[g];
            const double dx = cx - (r.left + r.right) / 2, dy = cy - (r.top + r.bottom) / 2;
            const double d = dx * dx + dy * dy;
            if (!pPivot || d < dBest) {
                pPivot = &r;
                dBest = d;
            }
        }
        if (!pPivot) {
            // With a share of 0.5 and an area of 100, a box with 50 still uncovered is kept and
            // one with 49 is dropped.
            if (!(params.m_dMinUncovered * Area(c.box) > Uncovered(c.box, found, dMeanWidth, dMeanHeight)))
                found.push_back(c.box);
            continue;
        }
        const QEVRect& p = *pPivot;
        // The four parts overlap at the corners: each is everything in the box on one side of the
        // pivot. The three sides not cut keep the neighbours they had.
        for (int nSub = 0; nSub < 4; ++nSub) {
            Candidate sub;
            sub.box = c.box;
            std::copy(c.pSides, c.pSides + 4, sub.pSides);
            switch (nSub) {
            case 0: sub.box.bottom = p.top; sub.pSides[3] = pPivot; break;     // above
            case 1: sub.box.top = p.bottom; sub.pSides[0] = pPivot; break;     // below
            case 2: sub.box.right = p.left; sub.pSides[2] = pPivot; break;     // left
            default: sub.box.left = p.right; sub.pSides[1] = pPivot; break;    // right
            }
            // Where the pivot reaches past an edge of the box, the part on that side comes out
            // inverted and is dropped here.
            if (!IsValidRect(&sub.box) || !Accept(sub.box, sub.pSides, dMeanWidth, dMeanHeight, params))
                continue;
            // Filtering the parent's list is enough, because the part lies inside the parent's
            // box.
            for (size_t g : c.obstacles)
                if (HorizontalGap(&boxes[g], &sub.box) < 0 && VerticalGap(&boxes[g], &sub.box) < 0)
                    sub.obstacles.push_back(g);
            push(std::move(sub));
        }
    }
    return found;
}
