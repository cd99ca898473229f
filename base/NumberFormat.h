// printf's "%.Nf" of a double, byte for byte, without printf: no locale, no
// format string, no allocation. Coordinates and sizes (magnitudes below
// 2^53) are rounded exactly in integer arithmetic; other values (larger
// magnitudes, NaN, infinities) go through std::to_chars, which formats them
// as printf does.
//
//   FormatFixed(12.5, 3, p)      "12.500"
//   FormatFixed(0.0625, 3, p)    "0.062"     an exact tie rounds to even
//   FormatFixed(-0.0001, 3, p)   "-0.000"    the sign of what rounds to zero stays
#ifndef KOB_BASE_NUMBERFORMAT_H
#define KOB_BASE_NUMBERFORMAT_H

#include <cstddef>

// Room for the form of any double with up to six decimals (a sign, 309
// digits, the point, the decimals).
constexpr size_t kMaxFixedLength = 328;

// Writes the form with nDecimals (0 to 6) decimals at pOut, which has room
// for kMaxFixedLength characters; returns its end (no terminator).
char* FormatFixed(double dValue, int nDecimals, char* pOut);

#endif
