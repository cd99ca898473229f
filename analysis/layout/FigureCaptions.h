// Figure captions: the pair weights of the caption matching.
//
// A caption goes to a figure by a minimum-cost assignment of captions
// (rows) to figures (columns) over the distances of their box centres, so
// that of two stacked figures with a caption below each, each caption goes
// to the nearer one: the nearest pairs have the least sum. The caption
// steps themselves are in FigureCaptions.cpp, as steps of the figure
// analyzer.
#ifndef KOB_ANALYSIS_LAYOUT_FIGURECAPTIONS_H
#define KOB_ANALYSIS_LAYOUT_FIGURECAPTIONS_H

#include <vector>

#include "algo/AssignmentSolver.h"
#include "model/ContentTree.h"

class CFigureCaptionMatcher : public CWeightCalculator {
public:
    // Not owned; both must outlive the matcher.
    CFigureCaptionMatcher(const std::vector<PageObj>* pCaptions, const std::vector<PageObj>* pFigures)
        : m_pCaptions(pCaptions), m_pFigures(pFigures)
    {
    }

    // The distance between the centres of caption i and figure j, truncated
    // and held to the int range; the filler cost for a pair outside the two
    // lists.
    int GetWeight(int i, int j) override;

private:
    const std::vector<PageObj>* m_pCaptions;
    const std::vector<PageObj>* m_pFigures;
};

#endif
