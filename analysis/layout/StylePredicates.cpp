/*
 * Compares the sizes of two character styles against strict limits: 12 against 10 fails a
 * tolerance of 2.
 */
#include "analysis/layout/StylePredicates.h"

bool IsBelowTolerance(const FontStyle* a, const FontStyle* b, double dTolerance)
{
    return a && b && a->dSize - b->dSize < dTolerance;
}

bool IsScaledSmaller(const FontStyle* a, const FontStyle* b, double dFactor, bool bHorizontal)
{
    if (!a || !b)
        return false;
    return bHorizontal ? b->dSize * dFactor < a->dSize : b->dSize2 * dFactor < a->dSize2;
}
