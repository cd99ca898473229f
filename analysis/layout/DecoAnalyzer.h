// Splits a page into its body and its decoration.
//
// Every direct child of the page root (after preparation: the images, the
// paths and the text lines) goes under a new Body composite when the centre
// of its box lies strictly inside the page's type-page box, and under a new
// Deco composite otherwise. The root then has exactly two children, Body
// first and Deco second, and every later analysis builds under the Body.
//
//     +-----------------------------+ page
//     |  Chapter One        header  |  centre above the type page: Deco
//     |  +-----------------------+  |
//     |  | body text  x centre   |  |  centre inside: Body
//     |  | ...                   |  |
//     |  +-----------------------+  |  centre on an edge: Deco
//     |            12               |  the page number: Deco
//     +-----------------------------+
//
// The type-page box is the one the page already has (set by the host or an
// earlier type-page pass), else the type-page analyzer's box for the page,
// else, when there is no type-page analyzer, the page box. The pass runs
// once per page (PAGESTATUS_DECORATION); a page that is not yet prepared is
// prepared first, so that its text lines take part in the split.
//
// Failures leave the tree as it was: Body and Deco are made before any child
// moves, and a step that fails afterwards puts every child back under the
// root in its order before the code is returned.
#ifndef KOB_ANALYSIS_LAYOUT_DECOANALYZER_H
#define KOB_ANALYSIS_LAYOUT_DECOANALYZER_H

#include "QEVTypes.h"

class CQEVPageModel;
class CQEVTypePageAnalyzer;

class CQEVDecoAnalyzer {
public:
    CQEVDecoAnalyzer();
    virtual ~CQEVDecoAnalyzer();

    // 2 for null, keeping the analyzer set before; else 0.
    int SetTypePageAnalyzer(CQEVTypePageAnalyzer* pAnalyzer);

    // Splits the page (1-based) once: 0, 4 without a page store, or the
    // first non-zero code of loading, preparing, the type-page analysis or
    // the split.
    int AnalyzePage(int nPage);

    // Moves the root's children under a new Body and a new Deco by the
    // centre of their boxes against the current region.
    int SplitBodyAndDeco(CQEVPageModel* pModel);

    // The box the last page was split by.
    const QEVRect& GetRegion() const { return m_region; }

private:
    CQEVTypePageAnalyzer* m_pTypePage;
    QEVRect m_region;
};

// Whether the centre of a box lies strictly inside a region (a NaN centre
// does not).
bool IsCentreStrictlyInside(const QEVRect& box, const QEVRect& region);

#endif
