// Decides, once per page, whether its text lines run horizontally or
// vertically.
//
// The idea: the neighbour that sits closest to a character, among those of
// its size, is the next character of its own line, and it sits along the
// line; the characters of the neighbouring lines are a line pitch away
// across it. So every character looks for its nearest neighbour in its row
// and in its column and votes for the way in which the nearer one lies; the
// page goes the way of a clear majority. Where the vote is not clear, the
// older measure of how unevenly the characters cover each axis decides.
//
//     horizontal page                      one character's two neighbours
//     +----------------------+
//     | xxxxxxx xxxx xxxxxx  |                      +--+
//     | xxxx xxxxx           |                      |  |  column: a line
//     | xxxxxx xxx xxxxxxxx  |                      +--+  pitch away
//     | xxx                  |             +--+ +--+ +--+
//     |                      |             |  | |##| |  |  row: the next
//     |          7           |             +--+ +--+ +--+  character
//     +----------------------+
//
// Why not only the coverage profiles: their depth is a count of boxes
// divided by the page's largest count. Along the lines the depth then
// follows line length, so ragged short lines (an index, code, lists, uneven
// columns) make a ramp with a high variance, as if it were the axis across
// the lines; across them a few long rows (a running head, a caption)
// flatten the contrast of lines and gaps, blocks side by side whose rows do
// not line up fill each other's gaps, and a page number far below adds a
// long empty stretch that always pulls towards horizontal. On vertical
// Japanese pages (columns of ragged length, half-size ruby beside them) the
// profiles miss the factor of two or lean the wrong way. The vote sees none
// of this: a ragged line has as near neighbours as a full one, and ruby,
// page numbers and headings are either not of the same size or too few to
// count.
//
// The vote, for each counted character c of size s (its font size; its box
// height where it has none): of the characters whose size is within 10 %
// of s and whose centres lie within 2 s of c's on both axes,
//
//              |dx| < half the smaller width: column
//                 |<->|
//            .....+---+.....
//            :    |   |    :  -
//     row    :    | c |    :  | |dy| < half the smaller height: row
//            :    |   |    :  -
//            .....+---+.....
//
// the nearest in c's row (by |dx|) and the nearest in its column (by |dy|);
// one that lies in both (an overprinted glyph, an accent on its letter) is
// no neighbour. c votes horizontal when its row neighbour is nearer than
// 0.8 times its column neighbour (or it has only the first), vertical in the
// opposite case, and not at all otherwise.
//
// Steps: collect the boxes of all characters but a few punctuation marks
// (commas and stops sit low in a line), normalised, with their sizes; vote,
// with the neighbours found through a rectangle index over the characters'
// centres, so the cost stays linear in the characters; the page is 0
// (horizontal) when the horizontal votes H >= 2 V and H > 0, 2 (vertical)
// when V >= 2 H and V > 0. Otherwise the coverage profiles decide: for each
// axis the profile of box counts from a sweep over the box edges, divided
// by the greatest count, and the length-weighted variance of the depth
// with the reliability-weight correction
//     var = sum len (d - m)^2 * L / (L^2 - sum len^2),  m = sum len d / L;
// 0 when 2 var_x <= var_y, 2 when 2 var_y <= var_x, else the default
// direction. A profile whose lengths make the correction undefined (all
// length in one segment) has no variance: the page takes the default. The
// profiles are built only for pages the vote leaves open.
//
// The vote mends the profile measure, which decided wrongly or not at all
// on most real pages; the profiles stay as the second opinion for pages
// where too few characters have neighbours (a grid of single characters).
// A page keeps one direction: where a vertical block meets a horizontal
// one, the majority wins.
//
// Parameters (CQEVReadDirectionParams): m_dVoteDominance, m_dSameSize,
// m_dReach, m_dMaxSizeToBox, m_dBand, m_dNearer; m_dDominance for the
// profiles.
#ifndef KOB_ANALYSIS_PREPARE_READDIRECTIONANALYZER_H
#define KOB_ANALYSIS_PREPARE_READDIRECTIONANALYZER_H

#include <vector>

#include "QEVTypes.h"

class CQEVProxyPage;
class CRectIndex;

struct CQEVReadDirectionParams {
    double m_dVoteDominance = 2.0;  // one way wins the vote with at least this many times the other's votes
    double m_dSameSize = 0.1;       // neighbours' sizes differ by at most this fraction of the larger size
    double m_dReach = 2.0;          // neighbours' centres lie within this many sizes on both axes
    double m_dMaxSizeToBox = 2.0;   // a size beyond this many times the box's larger side reaches only that far
    double m_dBand = 0.5;           // a row (column) is this fraction of the smaller height (width) to either side
    double m_dNearer = 0.8;         // a vote needs one neighbour nearer than this fraction of the other
    double m_dDominance = 2.0;      // one axis decides when its profile variance is at least this many times the other's
};

class CQEVReadDirectionAnalyzer {
public:
    // One interval of an axis and the share of characters covering it.
    struct ProfileSegment {
        double dFrom;
        double dTo;
        double dDepth;      // boxes covering the interval, then / the profile's maximum
    };

    CQEVReadDirectionAnalyzer();

    // The document's page count (kept; the measure does not read it).
    void SetPageCount(int nPages) { m_nPageCount = nPages; }
    // The fallback direction; with bForce every page gets it unmeasured.
    void SetDefault(int nDirection, bool bForce);

    // Decides the page's ReadDirection (0 horizontal, 2 vertical, or the
    // default) and sets its PAGESTATUS_READDIRECTION bit. 0 also when the
    // page already has its direction; 2 for a null page; the load code when
    // the page cannot be loaded; 4 when memory runs out.
    int AnalyzePage(CQEVProxyPage* pPage);
    // Writes the decision for the current page: from the votes, else from
    // the two variances, else the default.
    void Decide();

    // The last page's measures, for inspection. The profiles and variances
    // stay empty and 0 when the vote decided.
    int GetHorizontalVotes() const { return m_nVotes[0]; }
    int GetVerticalVotes() const { return m_nVotes[1]; }
    double GetVariance(int nAxis) const { return m_dVariance[nAxis]; }
    const std::vector<ProfileSegment>& GetProfile(int nAxis) const { return m_profile[nAxis]; }
    const std::vector<QEVRect>& GetCharBoxes() const { return m_charBoxes; }

    // Whether the first UTF-16 unit of a character's text is one of the
    // punctuation marks that are not counted.
    static bool IsSkippedPunctuation(wchar_t wc);

private:
    void CollectBoxes();
    // Fills m_nVotes; 0, or 4 when the index cannot be built.
    int Vote();
    // How far character j lies from character i as its neighbour in its row
    // (bRow) or column; HUGE_VAL when it is no such neighbour.
    double BandDistance(int i, int j, bool bRow, double dReach) const;
    // The distance to character i's nearest neighbour in its row (bRow) or
    // column among the characters the search finds; HUGE_VAL without one.
    double NearestInBand(const CRectIndex& index, int i, const QEVRect& search, bool bRow, double dReach,
                         std::vector<int>* pNear) const;
    bool VoteDecides() const;
    void BuildProfile(int nAxis);
    void NormalizeProfile(int nAxis);
    void ComputeVariance(int nAxis);

    int m_nPageCount;
    CQEVProxyPage* m_pPage;
    std::vector<QEVRect> m_charBoxes;
    std::vector<double> m_charSizes;            // by box: the size the vote uses
    int m_nDefault;
    bool m_bInitialised;
    bool m_bDetect;
    int m_nVotes[2];                            // 0 = horizontal, 1 = vertical
    std::vector<ProfileSegment> m_profile[2];   // 0 = x axis, 1 = y axis
    double m_dVariance[2];
    CQEVReadDirectionParams m_params;
};

#endif
