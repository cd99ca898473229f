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

int LcsLength(const wchar_t* a, int nLenA, const wchar_t* b, int nLenB, int* pOut);
// Levenshtein distance with unit costs for insertion, deletion and
// substitution.
int EditDistance(const wchar_t* a, int nLenA, const wchar_t* b, int nLenB, int* pOut);

#endif
