// The whitespace cover written out as plainly as it reads, for tests: every
// candidate keeps its own copy of the obstacles that overlap it, filtered
// from its parent's with the geometry utilities; nothing is skipped or
// shared. Slow, and the reference for the analyzer's cover.
#ifndef KOB_TESTS_COVERORACLE_H
#define KOB_TESTS_COVERORACLE_H

#include <vector>

#include "QEVTypes.h"
#include "analysis/prepare/GeometricAnalyzer.h"

// The cover of the glyph boxes inside the bounds, with the mean glyph size
// and the thresholds (factors, share and tolerances) of the parameters.
std::vector<QEVRect> LiteralCover(const std::vector<QEVRect>& boxes, const QEVRect& bounds, double dMeanWidth,
                                  double dMeanHeight, const CQEVWhitespaceParams& params);

#endif
