#include "algo/StringDistance.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "QEVTypes.h"

namespace {

bool ValidArgs(const wchar_t* a, int nLenA, const wchar_t* b, int nLenB, const int* pOut)
{
    return pOut != nullptr && nLenA >= 0 && nLenB >= 0 && (a != nullptr || nLenA == 0) &&
           (b != nullptr || nLenB == 0);
}

inline bool SameUnit(wchar_t x, wchar_t y)
{
    return static_cast<uint16_t>(x) == static_cast<uint16_t>(y);
}

}  // namespace

int LcsLength(const wchar_t* a, int nLenA, const wchar_t* b, int nLenB, int* pOut)
{
    if (!ValidArgs(a, nLenA, b, nLenB, pOut))
        return QEV_E_INVALIDARG;
    // L is the longer string (a on equal lengths), S the shorter.
    const wchar_t* pL = nLenA >= nLenB ? a : b;
    const wchar_t* pS = nLenA >= nLenB ? b : a;
    int nL = std::max(nLenA, nLenB);
    int nS = std::min(nLenA, nLenB);
    try {
        std::vector<int> vPrev(nS + 1, 0), vCur(nS + 1, 0);
        for (int i = 0; i < nL; ++i) {
            vCur[0] = 0;
            for (int j = 1; j <= nS; ++j)
                vCur[j] = SameUnit(pL[i], pS[j - 1]) ? vPrev[j - 1] + 1 : std::max(vCur[j - 1], vPrev[j]);
            vPrev.swap(vCur);
        }
        *pOut = vPrev[nS];
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

int EditDistance(const wchar_t* a, int nLenA, const wchar_t* b, int nLenB, int* pOut)
{
    if (!ValidArgs(a, nLenA, b, nLenB, pOut))
        return QEV_E_INVALIDARG;
    if (nLenA == 0) {
        *pOut = nLenB;
        return QEV_OK;
    }
    if (nLenB == 0) {
        *pOut = nLenA;
        return QEV_OK;
    }
    const wchar_t* pL = nLenA >= nLenB ? a : b;
    const wchar_t* pS = nLenA >= nLenB ? b : a;
    int nL = std::max(nLenA, nLenB);
    int nS = std::min(nLenA, nLenB);
    try {
        std::vector<int> vPrev(nS + 1), vCur(nS + 1);
        for (int j = 0; j <= nS; ++j)
            vPrev[j] = j;
        for (int i = 1; i <= nL; ++i) {
            vCur[0] = i;
            for (int j = 1; j <= nS; ++j) {
                int nSubst = vPrev[j - 1] + (SameUnit(pL[i - 1], pS[j - 1]) ? 0 : 1);
                vCur[j] = std::min(nSubst, std::min(vPrev[j] + 1, vCur[j - 1] + 1));
            }
            vPrev.swap(vCur);
        }
        *pOut = vPrev[nS];
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}
