// Minimum-cost assignment of rows to columns (Hungarian method), used to
// pair captions with figures and tables. The costs come from a
// CWeightCalculator; a problem that is not square is padded with filler
// rows or columns of cost 2147483647, so that any real pair is cheaper than
// a filler pair, and the caller ignores pairs that involve a filler.
#ifndef KOB_ALGO_ASSIGNMENTSOLVER_H
#define KOB_ALGO_ASSIGNMENTSOLVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QEVTypes.h"

// The source of pair costs: rows are the items to place (captions), columns
// what they are placed with (figures). Implementations keep their own items.
class CWeightCalculator {
public:
    virtual ~CWeightCalculator();
    virtual int GetWeight(int nRow, int nColumn) = 0;
};

// The cost of pairing two boxes: the distance of their centres, truncated
// and held to the int range, so that a farther pair never costs less.
int CentreDistanceCost(const QEVRect& a, const QEVRect& b);

class CAssignmentSolver {
public:
    // The cost of every filler cell of a padded matrix.
    static constexpr int FILLER_COST = 2147483647;

    CAssignmentSolver();
    virtual ~CAssignmentSolver();

    // Prepares an n x n problem, n = max(nRows, nColumns) (0 when both are
    // below 1). Returns 0, or 4 when memory runs out.
    int Init(int nRows, int nColumns);
    // cost[i][j] = pWeights->GetWeight(i, j) for i < nRows, j < nColumns,
    // row by row; every other cell of the n x n matrix is FILLER_COST.
    void FillCosts(int nRows, int nColumns, CWeightCalculator* pWeights);
    // Computes an assignment of minimum total cost and writes, for every
    // column j < n, the row assigned to it into pResult[j] (n entries).
    // Returns the outcome of the last augmentation: true for n >= 1.
    bool Solve(int* pResult);
    // Init, FillCosts and Solve in one: *pAssigned holds, for every column
    // j < n, the row assigned to it (a row >= nRows for a filler). 0, or 4
    // when memory runs out.
    int Assign(int nRows, int nColumns, CWeightCalculator* pWeights, std::vector<int>* pAssigned);

    int GetSize() const { return m_nSize; }

private:
    bool Augment(int nRow);
    int64_t Cost(int i, int j) const { return m_vCost[static_cast<size_t>(i) * m_nSize + j]; }

    // Potentials and reduced costs are 64-bit: with filler costs of
    // 2147483647 they pass the 32-bit range as soon as there are more rows
    // than columns.
    int* m_pResult;                     // the caller's result[column] = row
    std::vector<unsigned char> m_vRowVisited;
    std::vector<unsigned char> m_vColVisited;
    std::vector<int64_t> m_vRowPotential;
    std::vector<int64_t> m_vColPotential;
    int m_nSize;
    std::vector<int> m_vCost;           // n x n, row by row
};

#endif
