// Text lines inside each region, in reading order, under the page root.
//
// The last step of page preparation. Inside each CONTENT_CC region it
// groups the characters into text lines, merges very short fragments into
// their neighbours, and finally dissolves the regions: every text line
// becomes a direct child of the page root, ordered by the mean position of
// its characters in the source, and the regions leave the tree. After it,
// every character of the page hangs under exactly one text line. See
// TextROAnalyzer.cpp for the rules.
#ifndef KOB_ANALYSIS_PREPARE_TEXTROANALYZER_H
#define KOB_ANALYSIS_PREPARE_TEXTROANALYZER_H

#include <algorithm>
#include <cmath>

#include "QEVTypes.h"

class CQEVPageModel;

// Thresholds of line building. Sizes are the font size of a character on a
// horizontal page and its second size metric on a vertical page.
struct CQEVTextLineParams {
    double m_dReachAlong = 1.4;         // search reach along the line, in sizes of the searching character
    double m_dReachAcross = 0.2;        // search reach across the line, in sizes
    double m_dMinOverlap = 0.3;         // overlap across the line, as a share of the thinner box (strictly more)
    double m_dMaxGap = 2.5;             // gap along the line, in sizes of the smaller character (strictly less)
    int m_nShortLineLength = 4;         // a line of 1 to this many UTF-16 units is a fragment to merge
    double m_dMergeOverlap = 0.5;       // a fragment merges when the neighbour overlaps more than this share of it
};

class CQEVTextROAnalyzer {
public:
    CQEVTextROAnalyzer() = default;
    virtual ~CQEVTextROAnalyzer() = default;

    // Builds and orders the page's text lines. 0, 2 for a null page, or the
    // first failing node operation's code (4 when memory runs out).
    int AnalyzePage(CQEVPageModel* pPage);

    // The steps, for tests. nDirection is the page's ReadDirection: 0 and 1
    // are horizontal, every other value vertical.
    int BuildLines(CQEVPageModel* pPage, int nRegion, int nDirection);
    int MergeShortLines(CQEVPageModel* pPage, int nRegion, int nDirection);
    int ReorderPageLines(CQEVPageModel* pPage);

    CQEVTextLineParams& Params() { return m_params; }
    const CQEVTextLineParams& Params() const { return m_params; }

private:
    CQEVTextLineParams m_params;
};

// Whether two characters belong on one line (the join rule of BuildLines,
// symmetric in the two): their boxes overlap across the reading direction by
// more than m_dMinOverlap of the thinner one, and the gap between them along
// it is less than m_dMaxGap of the smaller size. dSizeA, dSizeB: the
// characters' sizes for that direction.
inline bool JoinsLine(const QEVRect& a, double dSizeA, const QEVRect& b, double dSizeB, bool bHorizontal,
                      const CQEVTextLineParams& params)
{
    double dThin, dOverlap, dGap;
    if (bHorizontal) {
        dThin = std::min(std::fabs(a.top - a.bottom), std::fabs(b.top - b.bottom));
        dOverlap = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
        dGap = std::max(a.left, b.left) - std::min(a.right, b.right);
    } else {
        dThin = std::min(std::fabs(a.right - a.left), std::fabs(b.right - b.left));
        dOverlap = std::min(a.right, b.right) - std::max(a.left, b.left);
        dGap = std::max(a.bottom, b.bottom) - std::min(a.top, b.top);
    }
    const double dSize = std::min(dSizeA, dSizeB);
    return dOverlap > params.m_dMinOverlap * dThin && dGap < params.m_dMaxGap * dSize;
}

#endif
