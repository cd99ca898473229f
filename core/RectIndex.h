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
// Speed: a query scans only the spanning list of the FIRST endpoint in
// range. Any interval spanning a later endpoint in range either has an
// endpoint in the range itself or spans the first one (its start lies
// before the range, its end after that later endpoint), so the ids are the
// same as when every spanning list in range is scanned, which is what
// QueryExhaustive does (kept as the reference for tests and benchmarks).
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
    // Sorts the endpoints and fills the spanning lists. Returns 0, or 4 when
    // memory runs out.
    int Build();

    // Appends to *pOut, in ascending order and once each, the ids of the
    // intervals with an endpoint in [lo, hi] or spanning one there. The
    // bounds may come in either order. Nothing happens when pOut is null or
    // fewer than two endpoints exist.
    void Query(double dLo, double dHi, std::vector<int>* pOut) const;
    // The same result, visiting the spanning list of every endpoint in
    // range: the reference for the fast path.
    void QueryExhaustive(double dLo, double dHi, std::vector<int>* pOut) const;

    size_t GetEndpointCount() const { return m_vEndpoints.size(); }
    // The total length of all spanning lists (what Build stored).
    size_t GetSpanningTotal() const;

private:
    friend class CRectIndex;

    struct Endpoint {
        double dValue;
        int nId;
        int nKind;                  // 0 start, 1 end
        std::vector<int> vSpanning; // ids of the intervals spanning this endpoint
    };

    // The endpoints in range are [*pFirst, *pEnd); false when there are none.
    bool FindRange(double dLo, double dHi, size_t* pFirst, size_t* pEnd) const;
    // Sets in *pBits (one bit per id, 0 .. largest id) the ids the query
    // reports, through the first endpoint's spanning list only or through
    // all of them; false, leaving *pBits alone, when the range is empty.
    bool Mark(double dLo, double dHi, bool bAllSpanning, std::vector<uint64_t>* pBits) const;
    size_t GetBitWords() const { return (static_cast<size_t>(m_nMaxId) >> 6) + 1; }
    // Appends the ids whose bits are set, ascending.
    static void AppendMarked(const std::vector<uint64_t>& vBits, std::vector<int>* pOut);

    std::vector<Endpoint> m_vEndpoints;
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
    void QueryAxes(const QEVRect* pQuery, bool bExhaustive, std::vector<int>* pIds) const;

    CIntervalIndex m_xIndex;
    CIntervalIndex m_yIndex;
};

#endif
