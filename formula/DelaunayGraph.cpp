// The only file that includes CGAL: it is compiled on its own with CGAL's
// flags (-frounding-math for the filtered predicates), see CMakeLists.txt.
#include "formula/DelaunayGraph.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<int32_t, Kernel>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase>;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;

// The indices of the points that take part: finite ones, and of exactly
// equal points only the first. CGAL's batch insertion would keep one of
// equal points without saying which.
std::vector<int32_t> DistinctFinitePoints(const std::vector<DelaunayPoint>& points)
{
    std::vector<int32_t> order;
    order.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
            order.push_back(static_cast<int32_t>(i));
    }
    auto less = [&points](int32_t a, int32_t b) {
        const DelaunayPoint& p = points[a];
        const DelaunayPoint& q = points[b];
        return p.x != q.x ? p.x < q.x : p.y < q.y;
    };
    // Stable: the first of a run of equal points is the one listed first.
    std::stable_sort(order.begin(), order.end(), less);
    auto same = [&points](int32_t a, int32_t b) {
        return points[a].x == points[b].x && points[a].y == points[b].y;
    };
    order.erase(std::unique(order.begin(), order.end(), same), order.end());
    return order;
}
}  // namespace

void CQEVDelaunayGraph::Triangulate()
{
    m_edges.clear();
    const std::vector<int32_t> kept = DistinctFinitePoints(m_points);
    if (kept.size() < 2)
        return;

    std::vector<std::pair<Kernel::Point_2, int32_t> > input;
    input.reserve(kept.size());
    for (int32_t i : kept)
        input.emplace_back(Kernel::Point_2(m_points[i].x, m_points[i].y), i);

    Triangulation dt;
    try {
        dt.insert(input.begin(), input.end());
    } catch (const CGAL::Failure_exception&) {
        // Not expected for distinct finite points; the line then simply has
        // no graph rather than a half-built one.
        return;
    }
    m_edges.reserve(dt.number_of_vertices() * 3);
    for (auto e = dt.finite_edges_begin(); e != dt.finite_edges_end(); ++e) {
        const int32_t a = e->first->vertex(Triangulation::cw(e->second))->info();
        const int32_t b = e->first->vertex(Triangulation::ccw(e->second))->info();
        m_edges.push_back(DelaunayEdge{std::min(a, b), std::max(a, b)});
    }
    std::sort(m_edges.begin(), m_edges.end());
}
