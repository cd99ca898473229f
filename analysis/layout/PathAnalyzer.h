// Groups the vector paths of a page's Body into path lines and path curves.
//
// A source hands over one path record per drawing operation, so a ruling is
// a run of thin records end to end, a frame four runs, a plotted curve
// thousands of short strokes. The pass gathers thin paths that touch and run
// the same way into one path line each, wraps every other path alone in a
// path curve, and moves paths outside the page to the Deco:
//
//     ======+======+=====      three thin horizontal records that touch:
//                               one path line
//           |                  a thin vertical record crossing them: a path
//           |                  line of its own (opposite orientations never
//                               join)
//       +-------+
//       |///////|              a filled shape: a path curve
//       +-------+
//
// Touch: both boxes grown by 1.0 on every side overlap or meet on both axes,
// and both are wider than tall or both taller than wide. A path is thin
// when its box is less than 1.5 wide or less than 1.5 tall.
//
// Steps: split the page first when it is not (decorations), find the Body,
// collect its paths in walk order, detach them, send those outside the page
// box to the Deco and the thick ones into path curves, and gather the thin
// ones into path lines. A group is the touch component of its first path;
// inside it, paths join in the order of a pass-by-pass reading: a path joins
// in the first pass over the list in which it touches a path already in the
// group, and within a pass in list order. The components come from the
// rectangle index, the joining order from a search over the component that
// takes joins in (pass, list position) order, so a curve of thousands of
// strokes costs a few index queries per stroke instead of passes over all
// pairs. The Body ends with its other children in their order, then the
// path curves in path order, then the path lines in the order of their
// first paths; PAGESTATUS_PATH marks the page once there was a path.
//
// A failure after the paths were detached puts them back at the end of the
// Body in their order, and the page keeps its status.
#ifndef KOB_ANALYSIS_LAYOUT_PATHANALYZER_H
#define KOB_ANALYSIS_LAYOUT_PATHANALYZER_H

#include <vector>

#include "QEVTypes.h"

class CQEVDecoAnalyzer;
class CQEVPageModel;
class CQEVProxyPage;
class CQEVTypePageAnalyzer;
class IQEVPageContent;

// The reach a path box is grown by before the touch test, and the size below
// which a box is thin, in page units.
struct CQEVPathParams {
    double m_dTouchReach = 1.0;
    double m_dThinSize = 1.5;
};

class CQEVPathAnalyzer {
public:
    // One path of the working list.
    struct PathRecord {
        int nHandle;
        IQEVPageContent* pContent;
    };

    CQEVPathAnalyzer();
    virtual ~CQEVPathAnalyzer();

    void SetTypePageAnalyzer(CQEVTypePageAnalyzer* pAnalyzer) { m_pTypePage = pAnalyzer; }
    void SetDecoAnalyzer(CQEVDecoAnalyzer* pAnalyzer) { m_pDeco = pAnalyzer; }

    // Groups the Body's paths once (PAGESTATUS_PATH): 0; 1 when the page has
    // no Body (and without a decoration analyzer to split it) or no Deco;
    // the code of the decoration or type-page analysis, of loading the page,
    // or of the grouping.
    int AnalyzePage(CQEVProxyPage* pPage);

    // Detaches the paths and puts each in its place; on failure they go back
    // to the end of the Body in their order.
    int GroupPaths(const std::vector<PathRecord>& paths);
    // The path lines of the thin paths, appended to the Body, which is then
    // refreshed.
    int ClusterTouchingPaths(int nBody, const std::vector<PathRecord>& thinPaths);

    bool IsThinBox(const QEVRect& box) const;
    bool PathBoxesTouch(const QEVRect& a, const QEVRect& b) const;
    // The path lines of a list of thin boxes: each group the indexes of its
    // boxes in joining order, groups in the order of their first boxes.
    // Throws std::bad_alloc.
    std::vector<std::vector<int> > GroupTouchingBoxes(const std::vector<QEVRect>& boxes) const;

private:
    void Restore(const std::vector<PathRecord>& paths, const std::vector<int>& newNodes);

    CQEVPageModel* m_pModel;    // the page's model while a pass runs
    CQEVTypePageAnalyzer* m_pTypePage;
    CQEVDecoAnalyzer* m_pDeco;
    QEVRect m_pageBox;
    int m_nBody;
    int m_nDeco;
    std::vector<int> m_newNodes;    // groups made by the current pass
    CQEVPathParams m_params;
};

#endif
