// Decides, once per page, whether its text lines run horizontally or
// vertically.
//
// The idea: the characters of a horizontal text block cover the x axis
// almost evenly (every line spans the column) and the y axis in alternating
// bands (lines, then the gaps between them); vertical text does the
// opposite. So we project the character boxes onto each axis, measure how
// unevenly the projection's depth varies along it, and pick the axis that
// varies at least twice as much as the other as the one across the lines.
//
//     horizontal page          x profile  ~~~~~~~~~~  (flat: low variance)
//     +--------------+         y profile  #_#_#_#_#_  (bands: high variance)
//     | xxxxxxxxxxxx |
//     | xxxxxxxxxxxx |         2 var_x <= var_y  -> 0 (horizontal)
//     | xxxxxxxxxxxx |         2 var_y <= var_x  -> 2 (vertical)
//     +--------------+         otherwise         -> the default direction
//
// Steps: collect the boxes of all characters but a few punctuation marks
// (commas and stops sit low in a line and would blur the bands), normalised;
// for each axis build the coverage profile with a sweep over the box edges,
// divide its depths by the greatest depth, and take the length-weighted
// variance of the depth with the reliability-weight correction
//     var = sum len (d - m)^2 * L / (L^2 - sum len^2),  m = sum len d / L;
// then decide as above. A profile whose lengths make the correction
// undefined (all length in one segment) has no variance: the page takes the
// default direction.
//
// Parameters (CQEVReadDirectionParams): the dominance factor 2.
#ifndef KOB_ANALYSIS_PREPARE_READDIRECTIONANALYZER_H
#define KOB_ANALYSIS_PREPARE_READDIRECTIONANALYZER_H

#include <vector>

#include "QEVTypes.h"

class CQEVProxyPage;

struct CQEVReadDirectionParams {
    double m_dDominance = 2.0;      // one axis decides when its variance is at least this many times the other's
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
    // the page cannot be loaded.
    int AnalyzePage(CQEVProxyPage* pPage);
    // Writes the decision for the current page from the two variances.
    void Decide();

    // The last page's measures, for inspection.
    double GetVariance(int nAxis) const { return m_dVariance[nAxis]; }
    const std::vector<ProfileSegment>& GetProfile(int nAxis) const { return m_profile[nAxis]; }
    const std::vector<QEVRect>& GetCharBoxes() const { return m_charBoxes; }

    // Whether the first UTF-16 unit of a character's text is one of the
    // punctuation marks that are not counted.
    static bool IsSkippedPunctuation(wchar_t wc);

private:
    void CollectBoxes();
    void BuildProfile(int nAxis);
    void NormalizeProfile(int nAxis);
    void ComputeVariance(int nAxis);

    int m_nPageCount;
    CQEVProxyPage* m_pPage;
    std::vector<QEVRect> m_charBoxes;
    int m_nDefault;
    bool m_bInitialised;
    bool m_bDetect;
    std::vector<ProfileSegment> m_profile[2];   // 0 = x axis, 1 = y axis
    double m_dVariance[2];
    CQEVReadDirectionParams m_params;
};

#endif
