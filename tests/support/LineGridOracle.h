// The column chains of a page's text lines, built literally: the lines
// sorted by two stable passes, a table of n rows of n cells with a taken
// flag per cell, rows filled by comparing each line with the one before it,
// and chains grown recursively, each link tested by scanning both rows for
// overlaps. Quadratic in memory: the reference for ChainColumns in the
// tests and the benchmark.
#ifndef KOB_TESTS_LINEGRIDORACLE_H
#define KOB_TESTS_LINEGRIDORACLE_H

#include <functional>
#include <vector>

#include "analysis/table/LineGrid.h"

// The style of a line, asked for each pair a link test compares; by default
// the line's pStyle. (The page's own recount, GetLineFont, makes it the
// literal cost.)
using LineStyleOf = std::function<const FontStyle*(const GridLine&)>;

// The blocks of the lines, in any order (the oracle sorts them itself).
std::vector<CandidateBlock> LiteralLineGrid(const std::vector<GridLine>& lines, bool bVertical,
                                            const LineStyleOf& styleOf = LineStyleOf());

#endif
