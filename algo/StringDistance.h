// Longest-common-subsequence length and edit distance of two wide strings,
// for table-of-contents matching and the type-page analyzer. Lengths count
// UTF-16 units; units are compared as 16-bit values, exactly. Both keep two
// rows of the dynamic-programming table, sized by the shorter string.
//
// Each returns 0 with the result in *pOut; 4 when a row cannot be allocated
// and 2 for a null out pointer, a negative length or a null string with a
// positive length, leaving *pOut unchanged.
#ifndef KOB_ALGO_STRINGDISTANCE_H
#define KOB_ALGO_STRINGDISTANCE_H

#include <cstdint>
#include <vector>

int LcsLength(const wchar_t* a, int nLenA, const wchar_t* b, int nLenB, int* pOut);

// The same length as LcsLength for one fixed string (the pattern) against
// many others, 64 cells of the table at a time (Allison and Dix; Hyyro's
// form across several words).
//
// A row of the table over the pattern a is kept as a bit vector V: bit i is
// 0 where the row's value steps up at a[i], so LCS = the zeros of V. With M
// the bits of the positions where a holds the unit b[j], each unit of the
// other string advances the row by
//
//     U = V & M;   V = (V + U) | (V & ~M)
//
// where the addition carries from word to word. A unit that the pattern
// lacks (M = 0) leaves V as it is and is skipped. The cost is the other
// string's length times the words of the pattern (one word up to 64 units)
// instead of the product of the lengths.
class CLcsMatcher {
public:
    CLcsMatcher();
    // The pattern; 4 when memory runs out (the matcher then has none), 2
    // for a negative length or a null pattern with a positive length.
    int SetPattern(const wchar_t* a, int nLen);
    int GetPatternLength() const { return m_nLen; }
    // LcsLength (pattern, b); a null b or a length below 1 counts as empty.
    int Length(const wchar_t* b, int nLenB);

private:
    void ClearPattern();

    int m_nLen = 0;
    int m_nWords = 0;
    std::vector<uint32_t> m_rowOf;          // by 16-bit unit: its row of masks, 0 = not in the pattern
    std::vector<uint16_t> m_units;          // the units that have a row, to clear them again
    std::vector<uint64_t> m_masks;          // one row of m_nWords words per distinct unit, after an unused row 0
    std::vector<uint64_t> m_row;            // V, for the string being matched
};
// Levenshtein distance with unit costs for insertion, deletion and
// substitution.
int EditDistance(const wchar_t* a, int nLenA, const wchar_t* b, int nLenB, int* pOut);

#endif
