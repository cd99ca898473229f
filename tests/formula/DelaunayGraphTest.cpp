#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "formula/DelaunayGraph.h"

namespace {

std::vector<DelaunayEdge> EdgesOf(std::vector<DelaunayPoint> points)
{
    CQEVDelaunayGraph graph(std::move(points));
    graph.Triangulate();
    return graph.GetEdges();
}

// Brute force, exact on integer points: the edge (i, j) belongs to the
// Delaunay triangulation when some circle through p_i and p_j has no other
// point inside. The centres of such circles lie on the bisector of ij,
// c(t) = (p_i + p_j) / 2 + t n with n perpendicular to ij, and each other
// point k keeps t on one side of a bound; the edge exists when the bounds
// leave room. Assumes no four points on one circle and no three on a line
// (random points avoid those with overwhelming odds; the seed is fixed).
struct Fraction {
    __int128 num;
    __int128 den;  // > 0
};
bool Less(const Fraction& a, const Fraction& b)
{
    return a.num * b.den < b.num * a.den;
}

std::vector<DelaunayEdge> OracleEdges(const std::vector<std::pair<long long, long long> >& p)
{
    std::vector<DelaunayEdge> edges;
    const int n = static_cast<int>(p.size());
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const __int128 ux = p[j].first - p[i].first, uy = p[j].second - p[i].second;
            const __int128 nx = -uy, ny = ux;
            bool haveLower = false, haveUpper = false, blocked = false;
            Fraction lower{0, 1}, upper{0, 1};
            for (int k = 0; k < n && !blocked; ++k) {
                if (k == i || k == j)
                    continue;
                // With m = p_i + p_j - 2 p_k: point k is outside the circle
                // of centre c(t) exactly when m^2 - u^2 + 8 t s >= 0, where
                // s = n . (p_i - p_k).
                const __int128 mx = p[i].first + p[j].first - 2 * p[k].first;
                const __int128 my = p[i].second + p[j].second - 2 * p[k].second;
                const __int128 a = mx * mx + my * my - (ux * ux + uy * uy);
                const __int128 s = nx * (p[i].first - p[k].first) + ny * (p[i].second - p[k].second);
                if (s == 0) {
                    blocked = a < 0;  // on the line: inside every circle when between
                    continue;
                }
                Fraction bound = s > 0 ? Fraction{-a, 8 * s} : Fraction{a, -8 * s};
                if (s > 0) {
                    if (!haveLower || Less(lower, bound))
                        lower = bound;
                    haveLower = true;
                } else {
                    if (!haveUpper || Less(bound, upper))
                        upper = bound;
                    haveUpper = true;
                }
            }
            if (!blocked && (!haveLower || !haveUpper || Less(lower, upper)))
                edges.push_back(DelaunayEdge{i, j});
        }
    }
    return edges;
}

}  // namespace

TEST(DelaunayGraphTest, SmallCases)
{
    using E = DelaunayEdge;
    const struct {
        const char* name;
        std::vector<DelaunayPoint> points;
        std::vector<DelaunayEdge> edges;
    } kCases[] = {
        {"no point", {}, {}},
        {"one point", {{3, 4}}, {}},
        {"two points", {{0, 0}, {5, 1}}, {E{0, 1}}},
        {"two equal points", {{2, 2}, {2, 2}}, {}},
        // A row of equal-height digits: the chain between neighbours, in
        // whatever order the row was listed.
        {"three collinear", {{10, 0}, {0, 0}, {5, 0}}, {E{0, 2}, E{1, 2}}},
        {"a triangle", {{0, 0}, {4, 0}, {0, 3}}, {E{0, 1}, E{0, 2}, E{1, 2}}},
        // Later duplicates drop out: no edge names index 3.
        {"duplicates", {{0, 0}, {1, 0}, {0, 1}, {1, 0}}, {E{0, 1}, E{0, 2}, E{1, 2}}},
        {"non-finite points drop out",
         {{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1}, {3, 0},
          {std::numeric_limits<double>::infinity(), 0}},
         {E{0, 2}}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(EdgesOf(c.points), c.edges) << c.name;
}

TEST(DelaunayGraphTest, ASquareHasItsSidesAndOneDiagonal)
{
    const std::vector<DelaunayEdge> edges = EdgesOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    ASSERT_EQ(edges.size(), 5u);
    const std::vector<DelaunayEdge> sides{{0, 1}, {0, 3}, {1, 2}, {2, 3}};
    for (const DelaunayEdge& s : sides)
        EXPECT_NE(std::find(edges.begin(), edges.end(), s), edges.end());
    const bool diagonal02 = std::find(edges.begin(), edges.end(), DelaunayEdge{0, 2}) != edges.end();
    const bool diagonal13 = std::find(edges.begin(), edges.end(), DelaunayEdge{1, 3}) != edges.end();
    EXPECT_NE(diagonal02, diagonal13);
    // The same choice every time.
    EXPECT_EQ(EdgesOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), edges);
}

TEST(DelaunayGraphTest, MatchesTheEmptyCircleOracle)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3; ++round) {
        std::vector<std::pair<long long, long long> > ints;
        std::vector<DelaunayPoint> points;
        for (int i = 0; i < 200; ++i) {
            const long long x = rng() % 100000, y = rng() % 100000;
            ints.emplace_back(x, y);
            points.push_back(DelaunayPoint{static_cast<double>(x), static_cast<double>(y)});
        }
        const std::vector<DelaunayEdge> expected = OracleEdges(ints);
        // Planar: at most 3n - 6 edges, and a connected graph.
        ASSERT_GE(expected.size(), 199u);
        ASSERT_LE(expected.size(), 594u);
        EXPECT_EQ(EdgesOf(points), expected) << "round " << round;
    }
}
