/*
 * Pairs each candidate with body lines on other pages, runs a full LCS where the lengths are close
 * enough and keeps pairs above the similarity threshold, in body order under the candidate's
 * index.
 */
#include "support/TOCOracle.h"

#include <algorithm>

#include "QEVTypes.h"
#include "algo/StringDistance.h"

int LiteralMatchTOCLines(const std::vector<CQEVTOCLine>& candidates, const std::vector<CQEVTOCLine>& bodyLines,
                         const CQEVTOCParams& params, CQEVTOCMatchMap* pMatches)
{
    pMatches->clear();
    for (size_t c = 0; c < candidates.size(); ++c) {
        const std::wstring& a = candidates[c].strText;
        const int la = static_cast<int>(a.size());
        if (la < 2)
            continue;
        for (size_t b = 0; b < bodyLines.size(); ++b) {
            const std::wstring& t = bodyLines[b].strText;
            const int lb = static_cast<int>(t.size());
            if (lb < 2 || bodyLines[b].nPage == candidates[c].nPage)
                continue;
            if (std::max(la, lb) > params.m_dMaxLengthRatio * std::min(la, lb))
                continue;
            int l = 0;
            const int nCode = LcsLength(a.data(), la, t.data(), lb, &l);
            if (nCode != QEV_OK)
                return nCode;
            // Shared length over the length of both texts with the shared part counted once:
            // lengths 4 and 5 with an LCS of 3 give 3 / 6 = 0.5. A pair exactly at the minimum is
            // left out.
            const double dSimilarity = static_cast<double>(l) / static_cast<double>(la + lb - l);
            if (dSimilarity > params.m_dMinSimilarity)
                (*pMatches)[static_cast<int>(c)].push_back(CQEVTOCMatch{static_cast<int>(b), dSimilarity});
        }
    }
    return QEV_OK;
}
