#include "analysis/LineRelation.h"

#include <cmath>

#include "algo/Geometry.h"
#include "model/PhyComponent.h"

bool OnOneLine(const CQEVGlyphComponent& candidate, const CQEVGlyphComponent& member, double dBaseLineTolerance)
{
    // Signed on purpose, and in double so that no sequence overflows: the
    // sequence bounds only how far ahead a candidate may be.
    return static_cast<double>(candidate.GetSeq()) - member.GetSeq() <= 2.0 &&
           (std::fabs(candidate.GetBaseLine() - member.GetBaseLine()) <= dBaseLineTolerance ||
            VerticalGap(candidate.GetData(), member.GetData()) <= 0);
}
