// The edges of the Delaunay triangulation of a set of points.
//
// The formula features look at how the centres of a line's characters
// connect: a row of text gives a chain of flat edges, a fraction or a limit
// stacked above a sign gives steep ones. The triangulation itself comes from
// CGAL; this header keeps CGAL out of everything that includes it (the one
// file that includes CGAL takes over ten seconds to compile).
#ifndef KOB_FORMULA_DELAUNAYGRAPH_H
#define KOB_FORMULA_DELAUNAYGRAPH_H

#include <cstdint>
#include <vector>

struct DelaunayPoint {
    double x;
    double y;
};

// Two indices into the point list, the smaller first.
struct DelaunayEdge {
    int32_t nFirst;
    int32_t nSecond;

    bool operator==(const DelaunayEdge& o) const
    {
        return nFirst == o.nFirst && nSecond == o.nSecond;
    }
    bool operator<(const DelaunayEdge& o) const
    {
        return nFirst != o.nFirst ? nFirst < o.nFirst : nSecond < o.nSecond;
    }
};

class CQEVDelaunayGraph {
public:
    explicit CQEVDelaunayGraph(std::vector<DelaunayPoint> points) : m_points(std::move(points)) {}

    // Replaces the edges by those of the triangulation of the points, in
    // ascending order, so the list is the same on every run:
    //   - points exactly equal to an earlier point are left out (the edges
    //     name the first of equal points), and so are points with an
    //     infinite or NaN coordinate;
    //   - one point gives no edge, two give one, collinear points give the
    //     chain between neighbours.
    // Throws std::bad_alloc.
    void Triangulate();

    const std::vector<DelaunayPoint>& GetPoints() const { return m_points; }
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    const std::vector<DelaunayEdge>& GetEdges() const { return m_edges; }
    int GetEdgeCount() const { return static_cast<int>(m_edges.size()); }

private:
    std::vector<DelaunayPoint> m_points;
    std::vector<DelaunayEdge> m_edges;
};

#endif
