/*
 * Measures how alike two wide strings are, by longest common subsequence and by edit distance. The
 * two free functions fill their table row by row in local vectors and write *pOut only after the
 * last row. CLcsMatcher splits the work: SetPattern builds bit masks, which Length then reads for
 * each string. For patterns over 64 units Length works in the shared m_row, so calls on one
 * matcher must not overlap in time.
 */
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

// Only the low 16 bits count: with a 32-bit wchar_t, 0x10041 equals 0x0041. CLcsMatcher narrows
// units the same way for its row lookup, which keeps its lengths equal to LcsLength's.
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
            // For "abc" against "ac" the rows end as 0 1 1, 0 1 1 and 0 1 2, giving 2. After each
            // swap the finished row is vPrev, so the result is read there.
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

CLcsMatcher::CLcsMatcher() = default;

void CLcsMatcher::ClearPattern()
{
    // Resets just the units the old pattern used instead of all 65536 entries; this must run
    // before m_units is emptied.
    for (uint16_t nUnit : m_units)
        m_rowOf[nUnit] = 0;
    m_units.clear();
    m_masks.clear();
    m_nLen = 0;
    m_nWords = 0;
}

int CLcsMatcher::SetPattern(const wchar_t* a, int nLen)
{
    if (nLen < 0 || (!a && nLen > 0))
        return QEV_E_INVALIDARG;
    try {
        if (m_rowOf.empty())
            m_rowOf.assign(size_t(1) << 16, 0);
        ClearPattern();
        const int nWords = (nLen + 63) / 64;
        m_masks.assign(static_cast<size_t>(nWords), 0);  // row 0
        for (int i = 0; i < nLen; ++i) {
            const uint16_t nUnit = static_cast<uint16_t>(a[i]);
            if (m_rowOf[nUnit] == 0) {
                // The next free row is the number of rows so far, so it is taken before m_masks
                // grows. For "aba", a gets row 1 with mask 101 and b row 2 with mask 010 (binary).
                m_rowOf[nUnit] = static_cast<uint32_t>(m_masks.size() / static_cast<size_t>(nWords));
                m_units.push_back(nUnit);
                m_masks.resize(m_masks.size() + static_cast<size_t>(nWords), 0);
            }
            // Taken after the resize, which may move the storage.
            uint64_t* pRow = &m_masks[m_rowOf[nUnit] * static_cast<size_t>(nWords)];
            pRow[i / 64] |= uint64_t(1) << (i % 64);
        }
        m_row.resize(static_cast<size_t>(nWords));
        m_nLen = nLen;
        m_nWords = nWords;
    } catch (const std::bad_alloc&) {
        ClearPattern();
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

int CLcsMatcher::Length(const wchar_t* b, int nLenB)
{
    if (m_nLen == 0 || !b || nLenB <= 0)
        return 0;
    // V's bits past the pattern's end stay 1 and must not be counted: 3 units give the mask 7. A
    // multiple of 64 needs the full mask, as a shift by 64 is undefined.
    const uint64_t nHigh = m_nLen % 64 ? (uint64_t(1) << (m_nLen % 64)) - 1 : ~uint64_t(0);
    if (m_nWords == 1) {
        uint64_t v = ~uint64_t(0);
        // Without a branch: a unit the pattern lacks has the empty row 0,
        // which leaves v as it is.
        for (int j = 0; j < nLenB; ++j) {
            const uint64_t m = m_masks[m_rowOf[static_cast<uint16_t>(b[j])]];
            v = (v + (v & m)) | (v & ~m);
        }
        return m_nLen - __builtin_popcountll(v & nHigh);
    }
    const size_t nWords = static_cast<size_t>(m_nWords);
    uint64_t* v = m_row.data();
    for (size_t w = 0; w < nWords; ++w)
        v[w] = ~uint64_t(0);
    for (int j = 0; j < nLenB; ++j) {
        const uint32_t nRow = m_rowOf[static_cast<uint16_t>(b[j])];
        if (nRow == 0)
            continue;
        const uint64_t* m = &m_masks[nRow * nWords];
        uint64_t nCarry = 0;
        for (size_t w = 0; w < nWords; ++w) {
            const uint64_t u = v[w] & m[w];
            const uint64_t s = v[w] + u;
            const uint64_t t = s + nCarry;
            // An unsigned sum that wrapped is smaller than its addend. At most one of the two
            // additions can wrap, so the carry is 0 or 1.
            nCarry = (s < u) | (t < s);
            v[w] = t | (v[w] & ~m[w]);
        }
    }
    int nOnes = 0;
    for (size_t w = 0; w + 1 < nWords; ++w)
        nOnes += __builtin_popcountll(v[w]);
    nOnes += __builtin_popcountll(v[nWords - 1] & nHigh);
    return m_nLen - nOnes;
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
                // Substitution or match, then a step in either string. For "abc" against "ac" the
                // rows run 0 1 2, 1 0 1, 2 1 1 and 3 2 1, giving 1.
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
