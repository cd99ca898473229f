// The rectangle overlap index that every grouping pass uses: which of a
// fixed set of boxes lie near a search box?
//
// The idea: each axis is a sorted list of interval endpoints, and every
// endpoint also lists the intervals that span it (start before it, end after
// it). A query takes the endpoints whose values lie in the query range; an
// interval is reported when one of its endpoints lies in the range, or when
// it spans an endpoint in the range. A rectangle is reported when both of
// its axes are.
//
//   x:  A |------------|              endpoints in order:  A< B< A> C< B> C>
//       B       |------------|        spanning lists:      -  A  B  B  C  -
//       C                    |---|
//   query     [    ]                  in range: B<, so B, and A, which spans B<
//
// An interval that contains the whole query range while no endpoint at all
// lies inside it is not reported. The passes query with search boxes grown
// from inserted boxes, whose own endpoints lie in the range, so this does
// not matter to them.
//
// Tolerance: values within 1e-7 of each other count as equal, and among
// equal values every start comes before every end, so boxes that touch (up
// to rounding) overlap. To sort with a well-defined order, values are first
// grouped: consecutive values (in exact order) closer than 1e-7 join one
// group, and endpoints are ordered by (group, kind, value, id). Where all of
// a group's values lie within 1e-7 of each other, which is every ordinary
// page, this is exactly the tolerant order; a chain of values that creeps
// past 1e-7 in steps below it still gets one consistent order.
//
// Storage: the spanning lists are not stored one by one (on a dense text
// column every glyph spans a hundred endpoints of its neighbours on the
// other lines, so they would hold n x 100 ids). Each endpoint knows its
// position in the sorted order, and an interval is reported exactly when
// its start lies before the range's end and its end not before the range's
// first endpoint (in sorted positions): either an endpoint lies in the
// range, or the interval spans the first endpoint there. A single axis
// answers with the starts in range and a stabbing tree (a segment tree
// holding each interval on the O(log n) nodes that cover the positions
// after its start up to its end), which finds what spans or ends at the
// first endpoint.
//
// Rectangles: a grid of cells over the rectangles' values, each cell
// listing the rectangles reaching into it, picks the few rectangles near
// the query, and each is tested on both axes; rectangles covering many
// cells are tested on every query. The test is exact either way:
//   - In general the two binary searches per axis find the range of
//     endpoints, and the positions decide (the cells searched are those of
//     the range's values, widened to their groups).
//   - Where no group of an axis spans more than the tolerance (no chain of
//     near values creeping past it, so on every ordinary page), the sorted
//     order differs from the values' order only inside groups, and a
//     binary search's answer is in doubt only among the groups within the
//     tolerance of its bound. For an endpoint clear of the bound, "before
//     the range's end" and "not before its first endpoint" are then tests
//     of its value against the bound; the positions (and the binary
//     searches) are needed only for values near a bound. Whether the range
//     holds an endpoint at all (else nothing is reported) is seen on a
//     clear endpoint of a rectangle found, or searched.
// QueryExhaustive visits the spanning relation of every endpoint in range
// on both axes: the reference for tests (it builds the stabbing trees for
// each call).
//
// The binary searches remember the last bounds they searched (the glyphs
// of a line ask with the same top and bottom), so queries on one index run
// one at a time.
//
// Use: Insert every rectangle under a distinct id >= 0, Build once, then
// Query any number of times; inserting again needs another Build. Query
// returns ids in ascending order, each once. A rectangle with a NaN
// coordinate is never reported, and a query with a NaN bound reports
// nothing.
#ifndef KOB_ALGO_RECTINDEX_H
#define KOB_ALGO_RECTINDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QEVTypes.h"

// One axis: a set of intervals [lo, hi] with ids.
class CIntervalIndex {
public:
    // Values closer than this count as equal.
    static constexpr double TOLERANCE = 1e-7;

    CIntervalIndex();
    ~CIntervalIndex();

    // Room for n endpoints (two per interval); a hint only.
    void Reserve(size_t n);
    // Adds the interval [lo, hi] (swapped when given the other way round).
    void Insert(int nId, double dLo, double dHi);
    // Sorts the endpoints and builds the stabbing tree. Returns 0, or 4 when
    // memory runs out. Ids must be distinct.
    int Build();

    // Appends to *pOut, in ascending order and once each, the ids of the
    // intervals with an endpoint in [lo, hi] or spanning one there. The
    // bounds may come in either order. Nothing happens when pOut is null or
    // fewer than two endpoints exist.
    void Query(double dLo, double dHi, std::vector<int>* pOut) const;
    // The same result, visiting what spans every endpoint in range: the
    // reference for the fast path.
    void QueryExhaustive(double dLo, double dHi, std::vector<int>* pOut) const;

    size_t GetEndpointCount() const { return m_vEndpoints.size(); }
    // Whether every group of values (values closer than the tolerance, as
    // of the last Build) spans at most the tolerance.
    bool IsNarrow() const { return m_bNarrow; }
    // The number of ids the stabbing tree stores (what Build stored for the
    // spanning relation).
    size_t GetSpanningTotal() const { return m_vNodeIds.size(); }

private:
    friend class CRectIndex;

    struct Endpoint {
        double dValue;
        int nId;
        int nKind;                  // 0 start, 1 end
    };

    // Sorts the endpoints and records the positions and group bounds; then
    // the stabbing tree, which Query and QueryExhaustive need. Build does
    // both.
    int BuildOrder();
    int BuildTree();

    // The endpoints in range are [*pFirst, *pEnd); false when there are none.
    bool FindRange(double dLo, double dHi, size_t* pFirst, size_t* pEnd) const;
    // Appends, each once and in no particular order, the ids reported for
    // the non-empty range [nFirst, nEnd): the starts in it and the intervals
    // spanning or ending at nFirst.
    void CollectRange(size_t nFirst, size_t nEnd, std::vector<int>* pOut) const;
    // The query bounds as FindRange takes them: false for a NaN bound;
    // swapped when lo lies above hi beyond the tolerance.
    static bool OrderBounds(double* pLo, double* pHi);
    // FindRange's two probes: the endpoint (value d) does not come before
    // (lo, start), and it comes after (hi, start).
    static bool NotBeforeLo(double d, double dLo);
    static bool AfterHi(double d, int nKind, double dHi);
    // Appends the ids of the intervals that span or end at position k: start
    // before k, end at or after it.
    void Stab(size_t k, std::vector<int>* pOut) const;
    // Sets in *pBits (one bit per id, 0 .. largest id) the ids the query
    // reports, visiting every endpoint in range and what spans it; false,
    // leaving *pBits alone, when the range is empty.
    bool MarkExhaustive(double dLo, double dHi, std::vector<uint64_t>* pBits) const;
    size_t GetBitWords() const { return (static_cast<size_t>(m_nMaxId) >> 6) + 1; }
    // Appends the ids whose bits are set, ascending.
    static void AppendMarked(const std::vector<uint64_t>& vBits, std::vector<int>* pOut);

    std::vector<Endpoint> m_vEndpoints;
    std::vector<int> m_vStartPos;   // by id: position of its start endpoint, -1 = no interval
    std::vector<int> m_vEndPos;     // by id: position of its end endpoint
    // By position: the least and largest value of the endpoint's group (the
    // run of values closer than the tolerance that it sorts with).
    std::vector<double> m_vGroupLo;
    std::vector<double> m_vGroupHi;
    // Every group spans at most the tolerance (no chain of values creeping
    // past it): values clear of a bound can be compared with it directly.
    bool m_bNarrow;
    // Stabbing tree: node v (1 .. 2 x leaves - 1; leaf of position k is
    // leaves + k) holds m_vNodeIds[m_vNodeFirst[v] .. m_vNodeFirst[v + 1]).
    size_t m_nLeaves;
    std::vector<int> m_vNodeFirst;
    std::vector<int> m_vNodeIds;
    int m_nMaxId;   // the largest id inserted (0 at first)
    // The last bounds FindRange searched and what it found (equal bounds,
    // equal answers; queries on one index therefore run one at a time).
    struct Memo {
        bool bLo = false, bHi = false;
        double dLo = 0.0, dHi = 0.0;
        size_t nFirst = 0, nEnd = 0;
    };
    mutable Memo m_memo;
    bool m_bBuilt;  // no Insert since the last Build
};

// Rectangles: one interval index per axis.
class CRectIndex {
public:
    // nCapacity: the expected number of rectangles (a hint; more may be
    // inserted).
    explicit CRectIndex(int nCapacity);
    ~CRectIndex();

    void Insert(const QEVRect* pRect, int nId);
    // Returns 0, or 4 when memory runs out.
    int Build();
    // Appends to *pIds the ids whose rectangle meets *pQuery on both axes,
    // ascending; ids already in the list stay in front. Nothing happens when
    // pIds is null.
    void Query(const QEVRect* pQuery, std::vector<int>* pIds) const;
    // The same result through CIntervalIndex::QueryExhaustive.
    void QueryExhaustive(const QEVRect* pQuery, std::vector<int>* pIds) const;

    const CIntervalIndex& GetXIndex() const { return m_xIndex; }
    const CIntervalIndex& GetYIndex() const { return m_yIndex; }

private:
    // A rectangle of the grid: its values on both axes (start and end of
    // each interval), its id, and its left column and top row of cells.
    struct GridEntry {
        double dLeft, dRight, dBottom, dTop;
        int nId;
        uint32_t nCellX, nCellTop;
    };
    // The cell of a value on an axis: never decreasing as the value grows.
    uint32_t CellX(double d) const;
    uint32_t CellY(double d) const;
    int BuildGrid();
    // Appends the ids of the rectangles in the cells [i0, i1] x [j0, j1]
    // (each once) and of the large ones for which pass (entry) holds.
    template <class Pass>
    void Collect(uint32_t i0, uint32_t i1, uint32_t j0, uint32_t j1, Pass pass, std::vector<int>* pIds) const;
    // The two ways of testing (see above); the bounds are ordered.
    void QueryByPositions(double dLeft, double dRight, double dBottom, double dTop, std::vector<int>* pIds) const;
    void QueryByValues(double dLeft, double dRight, double dBottom, double dTop, std::vector<int>* pIds) const;

    CIntervalIndex m_xIndex;
    CIntervalIndex m_yIndex;
    // The grid: m_nCols x m_nRows cells over the rectangles' values, each
    // cell listing the rectangles that reach into it (row-major, entries
    // [first, next first)); rectangles reaching over many cells are kept
    // in a list of their own.
    uint32_t m_nCols = 0;
    uint32_t m_nRows = 0;
    double m_dX0 = 0.0, m_dY0 = 0.0;            // the grid's lower left corner
    double m_dScaleX = 0.0, m_dScaleY = 0.0;    // cells per unit
    std::vector<uint32_t> m_vCellFirst;
    std::vector<GridEntry> m_vCells;
    std::vector<GridEntry> m_vLarge;
};

#endif
