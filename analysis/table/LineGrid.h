// The column chains of a page's text lines: the candidate blocks from which
// the table-region analyzer finds column-structured text.
//
// The lines are put in reading order (top first, then left first; on a
// vertical page left first, then top first) and cut into rows: a line that
// overlaps the line before it across the text direction joins its row,
// any other opens the next one. A column then runs down the rows, one line
// per row, for as long as each line has exactly one partner in the next row:
//
//     row 0    [Name ]   [Size ]   [Face   ]
//     row 1    [Title]   [12   ]   [Bold   ]      three chains, one per
//     row 2    [Body ]   [10   ]   [Roman  ]      column of cells
//     row 3    [This line of running text  ]      overlaps all three: ends
//                                                 each chain, starts its own
//
// A line A of row r links to B of row r + 1 when the two overlap along the
// text direction (HorizontalGap < 0; VerticalGap on a vertical page), B is
// the only line of row r + 1 that overlaps A, A the only line of row r that
// overlaps B, and both have the same style (the same FontStyle record; a
// line without characters links to nothing). Every line belongs to exactly
// one block, and blocks come in the order of their first lines.
//
// The overlap counts of two neighbouring rows are taken once, pair by pair,
// so chaining costs the product of the two rows' sizes for each pair of
// rows, and the memory is linear in the number of lines.
#ifndef KOB_ANALYSIS_TABLE_LINEGRID_H
#define KOB_ANALYSIS_TABLE_LINEGRID_H

#include <vector>

#include "QEVTypes.h"
#include "model/ContentTree.h"

class CQEVPageModel;

// One text line of the grid.
struct GridLine {
    PageObj obj;
    QEVRect box;                    // the line's GetBox
    const FontStyle* pStyle;        // GetLineFont of the line; null without characters
};

// A chained column, later a band of merged columns.
struct CandidateBlock {
    std::vector<PageObj> lines;     // in the order they joined the block
    QEVRect box;                    // the union of the lines' boxes
    int nRows = 0;                  // the rows the block spans
    const FontStyle* pStyle = nullptr;  // the style of its first line
};

// The text lines below a node (the Body) in tree order, each with its box
// and its style. Throws std::bad_alloc.
std::vector<GridLine> CollectGridLines(const CQEVPageModel* pModel, int nStart);

// Puts the lines in the grid's reading order: by y-centre, top first, and
// among y-centres less than 1e-6 apart by x-centre, left first (a vertical
// page: by x-centre, left first, then by y-centre, top first). Two stable
// passes, the second key first, so lines that tie on both keep their order.
// Throws std::bad_alloc.
void OrderGridLines(std::vector<GridLine>* pLines, bool bVertical);

// The blocks of lines already in the grid's order. Throws std::bad_alloc.
std::vector<CandidateBlock> ChainColumns(const std::vector<GridLine>& lines, bool bVertical);

#endif
