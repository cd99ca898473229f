// Two comparisons of character styles for the paragraph rules. Both are
// false when either style is missing.
#ifndef KOB_ANALYSIS_LAYOUT_STYLEPREDICATES_H
#define KOB_ANALYSIS_LAYOUT_STYLEPREDICATES_H

#include "QEVTypes.h"

// a's size is less than dTolerance above b's: a.size - b.size < dTolerance
// (signed, so any a smaller than b passes).
bool IsBelowTolerance(const FontStyle* a, const FontStyle* b, double dTolerance);

// b scaled by dFactor is still smaller than a: on the font size for
// horizontal text, on the second size metric for vertical text.
bool IsScaledSmaller(const FontStyle* a, const FontStyle* b, double dFactor, bool bHorizontal);

#endif
