// The contents matching done literally: one full LCS (LcsLength) per pair
// that passes the length test. The analyzer's matching must give the same
// map, similarities equal bit for bit; the benchmark times both.
#ifndef KOB_TESTS_TOCORACLE_H
#define KOB_TESTS_TOCORACLE_H

#include <vector>

#include "analysis/text/TOCAnalyzer.h"

int LiteralMatchTOCLines(const std::vector<CQEVTOCLine>& candidates, const std::vector<CQEVTOCLine>& bodyLines,
                         const CQEVTOCParams& params, CQEVTOCMatchMap* pMatches);

#endif
