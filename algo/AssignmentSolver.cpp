#include "algo/AssignmentSolver.h"

#include <algorithm>
#include <new>

#include "QEVTypes.h"
#include "algo/Geometry.h"

// The method: row potentials u and column potentials v with
// u[i] + v[j] <= cost[i][j] everywhere; the equality graph holds the cells
// where they are equal. Each row in turn is matched by a depth-first search
// for an augmenting path in the equality graph; when none exists, the
// potentials move by the least reduced cost between the visited rows and the
// unvisited columns, which adds at least one cell to the equality graph, and
// the search runs again.

CWeightCalculator::~CWeightCalculator() = default;

int CentreDistanceCost(const QEVRect& a, const QEVRect& b)
{
    return SaturatingTruncate(Distance((a.left + a.right) / 2, (a.top + a.bottom) / 2, (b.left + b.right) / 2,
                                       (b.top + b.bottom) / 2));
}

CAssignmentSolver::CAssignmentSolver() : m_pResult(nullptr), m_nSize(0) {}

CAssignmentSolver::~CAssignmentSolver() = default;

int CAssignmentSolver::Init(int nRows, int nColumns)
{
    int n = std::max(std::max(nRows, nColumns), 0);
    try {
        m_vRowVisited.assign(n, 0);
        m_vColVisited.assign(n, 0);
        m_vRowPotential.assign(n, 0);
        m_vColPotential.assign(n, 0);
        m_vCost.assign(static_cast<size_t>(n) * static_cast<size_t>(n), FILLER_COST);
    } catch (const std::bad_alloc&) {
        m_vRowVisited.clear();
        m_vColVisited.clear();
        m_vRowPotential.clear();
        m_vColPotential.clear();
        m_vCost.clear();
        m_vRowVisited.shrink_to_fit();
        m_vColVisited.shrink_to_fit();
        m_vRowPotential.shrink_to_fit();
        m_vColPotential.shrink_to_fit();
        m_vCost.shrink_to_fit();
        m_nSize = 0;
        return QEV_E_OUTOFMEMORY;
    }
    m_nSize = n;
    return QEV_OK;
}

void CAssignmentSolver::FillCosts(int nRows, int nColumns, CWeightCalculator* pWeights)
{
    for (int i = 0; i < m_nSize; ++i)
        for (int j = 0; j < m_nSize; ++j)
            m_vCost[static_cast<size_t>(i) * m_nSize + j] =
                i < nRows && j < nColumns ? pWeights->GetWeight(i, j) : FILLER_COST;
}

bool CAssignmentSolver::Augment(int nRow)
{
    m_vRowVisited[nRow] = 1;
    for (int j = 0; j < m_nSize; ++j) {
        if (m_vColVisited[j] || m_vRowPotential[nRow] + m_vColPotential[j] != Cost(nRow, j))
            continue;
        m_vColVisited[j] = 1;
        if (m_pResult[j] == -1 || Augment(m_pResult[j])) {
            m_pResult[j] = nRow;
            return true;
        }
    }
    return false;
}

bool CAssignmentSolver::Solve(int* pResult)
{
    const int n = m_nSize;
    m_pResult = pResult;
    for (int i = 0; i < n; ++i) {
        int64_t nMin = FILLER_COST;
        for (int j = 0; j < n; ++j)
            nMin = std::min(nMin, Cost(i, j));
        m_vRowPotential[i] = nMin;
    }
    std::fill(m_vColPotential.begin(), m_vColPotential.end(), 0);
    std::fill(pResult, pResult + n, -1);

    bool bResult = false;
    for (int r = 0; r < n; ++r) {
        for (;;) {
            std::fill(m_vRowVisited.begin(), m_vRowVisited.end(), 0);
            std::fill(m_vColVisited.begin(), m_vColVisited.end(), 0);
            bResult = Augment(r);
            if (bResult)
                break;
            // Some column is unvisited: fewer columns than rows were visited.
            int64_t d = INT64_MAX;
            for (int i = 0; i < n; ++i) {
                if (!m_vRowVisited[i])
                    continue;
                for (int j = 0; j < n; ++j)
                    if (!m_vColVisited[j])
                        d = std::min(d, Cost(i, j) - m_vColPotential[j] - m_vRowPotential[i]);
            }
            for (int i = 0; i < n; ++i)
                if (m_vRowVisited[i])
                    m_vRowPotential[i] += d;
            for (int j = 0; j < n; ++j)
                if (m_vColVisited[j])
                    m_vColPotential[j] -= d;
        }
    }
    m_pResult = nullptr;
    return bResult;
}

int CAssignmentSolver::Assign(int nRows, int nColumns, CWeightCalculator* pWeights, std::vector<int>* pAssigned)
{
    const int nCode = Init(nRows, nColumns);
    if (nCode != QEV_OK)
        return nCode;
    try {
        pAssigned->assign(static_cast<size_t>(m_nSize), -1);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
    FillCosts(nRows, nColumns, pWeights);
    Solve(pAssigned->data());
    return QEV_OK;
}
