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
    struct Key {
        double x, y;
        int32_t nIndex;
        bool operator<(const Key& o) const
        {
            return x != o.x ? x < o.x : y != o.y ? y < o.y : nIndex < o.nIndex;
        }
    };
    std::vector<Key> keys;
    keys.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
            keys.push_back(Key{points[i].x, points[i].y, static_cast<int32_t>(i)});
    }
    // Equal points sort by index, so the first of a run is the one listed
    // first.
    std::sort(keys.begin(), keys.end());
    std::vector<int32_t> kept;
    kept.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i == 0 || keys[i].x != keys[i - 1].x || keys[i].y != keys[i - 1].y)
            kept.push_back(keys[i].nIndex);
    }
    return kept;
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
