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
// position in the sorted order, and a stabbing tree over the positions (a
// segment tree holding each interval on the O(log n) nodes that cover the
// positions after its start up to its end) answers "which intervals span,
// or end at, position k" in O(log n) plus the answer.
//
// Speed: an interval is reported exactly when its start lies before the
// range's end and its end not before the range's first endpoint (in sorted
// positions): either an endpoint lies in the range, or the interval spans
// the first endpoint there. So a query walks only ONE axis, the one with
// fewer endpoints in range: it takes the starts in the range and the
// intervals spanning (or ending at) the first endpoint, each once, and keeps
// those whose positions on the other axis pass the same test. On a text
// column that is a line's worth of glyphs, not the column's. QueryExhaustive
// visits the spanning relation of every endpoint in range on both axes: the
// reference for tests and benchmarks.
//
// Use: Insert every rectangle under a distinct id >= 0, Build once, then
// Query any number of times; inserting again needs another Build. Query
// returns ids in ascending order, each once. A rectangle with a NaN
// coordinate is never reported, and a query with a NaN bound reports
// nothing.
#ifndef KOB_CORE_RECTINDEX_H
#define KOB_CORE_RECTINDEX_H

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

    // The endpoints in range are [*pFirst, *pEnd); false when there are none.
    bool FindRange(double dLo, double dHi, size_t* pFirst, size_t* pEnd) const;
    // Appends, each once and in no particular order, the ids reported for
    // the non-empty range [nFirst, nEnd): the starts in it and the intervals
    // spanning or ending at nFirst.
    void CollectRange(size_t nFirst, size_t nEnd, std::vector<int>* pOut) const;
    // Whether interval nId is reported for the range [nFirst, nEnd).
    bool Reports(int nId, size_t nFirst, size_t nEnd) const
    {
        if (nId < 0 || static_cast<size_t>(nId) >= m_vStartPos.size() || m_vStartPos[nId] < 0)
            return false;
        return static_cast<size_t>(m_vStartPos[nId]) < nEnd && static_cast<size_t>(m_vEndPos[nId]) >= nFirst;
    }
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
    // Stabbing tree: node v (1 .. 2 x leaves - 1; leaf of position k is
    // leaves + k) holds m_vNodeIds[m_vNodeFirst[v] .. m_vNodeFirst[v + 1]).
    size_t m_nLeaves;
    std::vector<int> m_vNodeFirst;
    std::vector<int> m_vNodeIds;
    int m_nMaxId;   // the largest id inserted (0 at first)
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
    // One endpoint of an axis in sorted order, with where its interval's
    // endpoints lie on the other axis, so that a query walking this axis
    // tests the other without looking anything up. An end endpoint, or an
    // interval missing on the other axis, has nOtherStart = INT_MAX (it never
    // passes).
    struct WalkEntry {
        int nId;
        int nOtherStart;
        int nOtherEnd;
    };
    static void MakeWalk(const CIntervalIndex& walk, const CIntervalIndex& other, std::vector<WalkEntry>* pOut);

    CIntervalIndex m_xIndex;
    CIntervalIndex m_yIndex;
    std::vector<WalkEntry> m_vWalkX;    // by position on the x axis
    std::vector<WalkEntry> m_vWalkY;    // by position on the y axis
};

#endif
