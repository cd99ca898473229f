// Figures: a page's images and drawings grouped into figure objects, each
// with its caption and its labels.
//
// The idea: pictures and drawings that lie close together, with no running
// text between them, make one figure; a line that starts with a figure or
// table label and a number ("Figure 3.2", "Fig. 12", "表 2-1") is a
// caption, and each caption goes to the figure it is nearest to; small
// text over and beside a figure (axis labels, legends) belongs to it.
//
//     +-----------------------------+
//     |  +----+ +----+     legend   |  images, path lines and path curves
//     |  |    | |    |  +--+        |  grouped (FigureGrouping.h), the
//     |  |    | |    |  |  |        |  8 pt labels absorbed: one figure
//     |  +----+ +----+  +--+        |
//     |   2019   2020   2021        |
//     |  Figure 2. Sales by year    |  the caption, inside the figure
//     +-----------------------------+
//     Body text in the main font stays outside: a line in the main font
//     size longer than a third of the mean line is text, and no figure
//     grows across it.
//
// Steps of AnalyzePage, after the page is prepared, has its type-page box,
// Body and Deco and path groups:
//   1. measure the text lines (mean length and height; the style of each
//      line; which lines are text that blocks a figure);
//   2. take the images, path lines and path curves out of the Body and
//      group them (GroupCandidates);
//   3. turn each group that is large enough, thick enough and inside the
//      type page into a figure; put the others back (BuildFigures);
//   4. find the captions (MatchCaptionText, FigureCaptions.cpp);
//   5. merge figures that line up with no caption between them
//      (MergeAlignedFigures);
//   6. pair captions with figures by the least sum of centre distances,
//      where no text stands between them (MatchCaptions); dissolve the
//      captions that no figure took;
//   7. absorb small lines touching a figure (AbsorbLines: they follow its
//      caption); merge figures that overlap (MergeOverlappingFigures).
// New figures have ImageType 9 until the paragraph stage places them. The
// page is marked with PAGESTATUS_FIGURE, also when it has nothing to group.
// A page without a type-page box is measured against its page box.
//
// Text blocks a figure (IsFreeOfText, not strict) when a line meets the box
// in question and is longer than m_dBlockingLength of the page's mean line
// length and its style (GetLineFont) is at least the main font's size. A
// line without characters never blocks, and without a main font nothing
// does; the lines of a caption block like any other. The caption test is
// strict: any caption meeting the box blocks.
//
// Failures: codes of loading the page and of the analyses it needs come
// back before anything changes. Once the tree has changed, running out of
// memory ends the pass with 4 after every object it had taken out is back
// in the Body (inside its new figure, if it had one); the page is then
// marked all the same, so that a second call does not group a half-done
// page again.
//
// Parameters: CQEVFigureParams (analysis/AnalysisParams.h).
#ifndef KOB_ANALYSIS_LAYOUT_FIGUREANALYZER_H
#define KOB_ANALYSIS_LAYOUT_FIGUREANALYZER_H

#include <functional>
#include <memory>
#include <vector>

#include "QEVTypes.h"
#include "analysis/AnalysisParams.h"
#include "model/ContentTree.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVDecoAnalyzer;
class CQEVTableRegionAnalyzer;
class CQEVPageModel;
class CQEVPathAnalyzer;
struct CQEVFigureGroup;

class CQEVFigureAnalyzer {
public:
    CQEVFigureAnalyzer();
    virtual ~CQEVFigureAnalyzer();

    // Not owned; each may be null. The type-page and decoration analyzers
    // serve the own path analyzer too.
    void SetMainFontAnalyzer(CQEVMainFontAnalyzer* pAnalyzer) { m_pMainFontAnalyzer = pAnalyzer; }
    void SetTypePageAnalyzer(CQEVTypePageAnalyzer* pAnalyzer);
    void SetDecoAnalyzer(CQEVDecoAnalyzer* pAnalyzer);
    // Kept for the table regions' sake; no step uses it.
    void SetTableRegionAnalyzer(CQEVTableRegionAnalyzer* pAnalyzer) { m_pTableRegion = pAnalyzer; }

    // The figures of a page (1-based), once (PAGESTATUS_FIGURE): 0; 1 when
    // the page has no Body; the code of loading or preparing the page or of
    // the type-page, decoration or path analysis; 4 when memory runs out.
    int AnalyzePage(int nPage);

private:
    int RunPrerequisites(int nPage, CQEVPageModel* pModel);
    int AnalyzeBody();
    int ChangeTree(std::vector<PageObj>* pLines, const std::vector<PageObj>& candidates);
    // The objects of the types in the mask below a node, depth-first.
    std::vector<PageObj> Collect(int nStart, uint32_t nMask) const;
    void MeasureLines(std::vector<PageObj>* pLines);
    void CollectCandidates(std::vector<PageObj>* pCandidates) const;
    void GroupCandidates(const std::vector<PageObj>& candidates, const std::vector<PageObj>& lines,
                         std::vector<CQEVFigureGroup>* pGroups) const;
    void BuildFigures(const std::vector<PageObj>& candidates, const std::vector<CQEVFigureGroup>& groups);
    bool IsFigure(const std::vector<PageObj>& candidates, const CQEVFigureGroup& group) const;
    // The caption steps (FigureCaptions.cpp).
    void MatchCaptionText(std::vector<PageObj>* pLines, std::vector<PageObj>* pCaptions);
    int MatchCaptions(const std::vector<PageObj>& lines, const std::vector<PageObj>& captions);
    void DissolveUnmatchedCaptions(const std::vector<PageObj>& captions);
    void DissolveCaption(int nCaption);
    void MergeAlignedFigures(const std::vector<PageObj>& lines, const std::vector<PageObj>& captions);
    void AbsorbLines(std::vector<PageObj>* pLines);
    void MergeOverlappingFigures(const std::vector<PageObj>& lines);

    // Joins the Body's figures by passes: f joins a group when
    // nearMember(box of a member, box of f, group box) holds for a member
    // and isFree(union of the group box and f's box) holds. The union does
    // not depend on the member, so it is tested once.
    using MemberTest = std::function<bool(const QEVRect&, const QEVRect&, const QEVRect&)>;
    using UnionTest = std::function<bool(const QEVRect&)>;
    void MergeFigures(const MemberTest& nearMember, const UnionTest& isFree);

    // No line of the list stands in rect's way (see above).
    bool IsFreeOfText(const std::vector<PageObj>& lines, const QEVRect& rect, bool bStrict) const;
    bool IsBlockingLine(int nLine) const;

    // The tree operations of the pass. A node taken out of its parent or
    // made by the pass is remembered first, so that a failure can put it
    // back (Recover).
    void Detach(int nHandle);
    int NewNode(uint32_t nType, int* pHandle);
    void Attach(int nParent, int nChild);
    void Refresh(int nHandle);
    void Recover();

    CQEVFigureParams m_params;
    CQEVMainFontAnalyzer* m_pMainFontAnalyzer;
    CQEVTypePageAnalyzer* m_pTypePage;
    CQEVDecoAnalyzer* m_pDeco;
    CQEVTableRegionAnalyzer* m_pTableRegion;
    std::unique_ptr<CQEVPathAnalyzer> m_pPath;

    // The page in work.
    CQEVPageModel* m_pModel;                // null between calls
    int m_nBody;
    QEVRect m_typePageBox;                  // the page box when the page has no type page
    double m_dMeanLineLength;
    double m_dMeanLineHeight;
    const FontStyle* m_pMainFont;           // over all characters of the document; may be null
    std::vector<const FontStyle*> m_lineFonts;  // by handle: the style of each text line
    std::vector<char> m_lineBlocks;         // by handle: the line is text that blocks a figure
    std::vector<int> m_loose;               // nodes the pass took out or made
};

#endif
