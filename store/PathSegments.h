// Straight segments from a page's vector paths, for the analyses that look
// for rulings: fraction bars in formulas, table grids.
//
// A stored path keeps only its first operation, so one record stands for one
// drawing operation and a segment is read off two neighbouring records:
//
//     record p            record q             segment
//     move  (1, 5)   ->   line (4, 5)     =>   {1, 5, 4, 5}
//     line  (4, 5)   ->   line (4, 9)     =>   {4, 5, 4, 9}
//     rect  x y w h  ->   (anything)      =>   its four edges
//
// A pair gives a segment only when the two points share an x or a y exactly,
// so slanted pieces never count. Filled paths of width 1e-5 are dropped
// before pairing: they are the hairline fills that some producers draw under
// text and that are no ruling.
#ifndef KOB_STORE_PATHSEGMENTS_H
#define KOB_STORE_PATHSEGMENTS_H

#include <vector>

#include "QEVTypes.h"
#include "model/PageRecords.h"

class IQEVContentUnaryStrategy;

// One path as the pairing reads it: the stored path, which keeps the
// path's first operation and its paint.
typedef CQEVStoredPath PathRecord;

// Appends the segments of the neighbouring records, first and second, second
// and third and so on (see above). Fewer than two records give none; a
// rectangle as the last record has no neighbour and gives none either.
void PathsToSegments(const std::vector<PathRecord>& records, std::vector<QEVSegment>* pOut);

// Appends the segments of the page's paths that the strategy accepts, in
// record order: the records are made from the physical page's path
// components, the hairline fills dropped, and paired by PathsToSegments.
// Returns 0, or the code with which the page's paths cannot be had (nothing
// is appended then).
int CollectPathSegments(int nPage, IQEVContentUnaryStrategy* pStrategy, std::vector<QEVSegment>* pOut);

#endif
