// The reading order of the body's figures, tables and paragraphs.
//
// The blocks are ordered by a recursive XY cut. Project their boxes onto
// one axis; the runs of covered bins are strips, read in order (top down;
// left to right on a horizontal page, right to left on a vertical one); the
// blocks of each strip are ordered by cutting along the other axis, and so
// on, until a region cuts along neither axis. A page whose columns are
// interrupted by no full-width block thus reads column by column. Where a
// full-width title sits above columns whose gaps line up, the y cut would
// read the page row by row, so adjacent y strips whose blocks together form
// two or more columns are merged before they are cut:
//
//     +---------------------------+
//     |  title                    |  strip 1
//     +---------------------------+
//     +-----------+   +-----------+
//     |  A        |   |  C        |  strip 2 \  A, B, C, D form two columns
//     +-----------+   +-----------+           >  across the two strips:
//     +-----------+   +-----------+           >  merged, then cut along x
//     |  B        |   |  D        |  strip 3 /
//     +-----------+   +-----------+
//
//     order: title, A, B, C, D
//
// Two strips merge when the blocks lying wholly inside them number more
// than two and fall into two or more runs across; the merged strip may then
// merge with the next one. On a vertical page the x strips merge the same
// way, and y strips never do.
//
// Steps (AnalyzePage): find the Body; take its direct children that are
// figures, tables or paragraphs, in their order, out of the tree; order them
// (OrderRegion, y first on horizontal pages, x first on vertical ones); and
// append them to the Body again, after its other children (text lines and
// captions outside blocks keep their order, first). Every level projects
// onto the whole clip box of the page, in bins of kBinSize page units.
//
// Nothing is lost: an item that fits no strip of a level (narrower than a
// bin and beyond the last run, or outside the clip box) follows the placed
// ones of that level in its order, and the items are always appended again.
// The stage has no status bit and runs on every call. A page that is not yet
// prepared is prepared first, so that after any analysis run its text lines
// exist in reading order (with no other analysis switched on, this is the
// only stage); a page without a Body has no blocks and stays as it is.
#ifndef KOB_ANALYSIS_LAYOUT_READINGORDERANALYZER_H
#define KOB_ANALYSIS_LAYOUT_READINGORDERANALYZER_H

#include <cstddef>
#include <vector>

#include "QEVTypes.h"
#include "model/ContentTree.h"

class CQEVPageModel;

// The recursive XY cut over plain boxes: the one implementation behind the
// reading order of the Body's blocks and of any other caller's boxes (the
// paragraph groups order theirs with it). Every level projects onto the
// whole region, in bins of the given size; the read direction decides the
// strip order and where strips merge, as described above.
class CQEVXYCut {
public:
    CQEVXYCut(const QEVRect& region, double dBinSize, int nReadDirection)
        : m_region(region), m_dBinSize(dBinSize), m_nReadDirection(nReadDirection) {}

    // The indices of the boxes in reading order, cutting along nAxis
    // (CQEVProjBBox::AXIS_X or AXIS_Y) first. Boxes that fit no strip of a
    // level follow the placed ones of that level in their order. Throws
    // std::bad_alloc.
    std::vector<size_t> Order(const std::vector<QEVRect>& boxes, int nAxis) const;

    // Merges adjacent strips of a descending cut list along nAxis whose
    // boxes form columns across them, by removing the entry between them.
    // Throws std::bad_alloc.
    void MergeStrips(const std::vector<QEVRect>& boxes, std::vector<int>& cuts, int nAxis) const;

private:
    bool IsHorizontal() const { return m_nReadDirection == 0 || m_nReadDirection == 1; }
    bool IsVertical() const { return m_nReadDirection == 2 || m_nReadDirection == 3; }
    // Reorders the indices of one region.
    void OrderIndices(const std::vector<QEVRect>& boxes, std::vector<size_t>* pOrder, int nAxis) const;

    QEVRect m_region;
    double m_dBinSize;
    int m_nReadDirection;
};

class CQEVReadingOrderAnalyzer {
public:
    // The width of one projection bin, in page units.
    static constexpr double kBinSize = 0.8;

    CQEVReadingOrderAnalyzer();
    virtual ~CQEVReadingOrderAnalyzer();

    // Orders the Body's blocks of the page (1-based): 0, the load or
    // preparation code of the page, or 4 when memory runs out (the blocks
    // then keep their order, after the Body's other children).
    int AnalyzePage(int nPage);

    // The region and reading direction OrderRegion works with; AnalyzePage
    // sets them from the page.
    void SetRegion(const QEVRect& region, int nReadDirection);

    // Reorders items in place, cutting along nAxis (CQEVProjBBox::AXIS_X or
    // AXIS_Y) first; 0. Throws std::bad_alloc.
    int OrderRegion(std::vector<PageObj>& items, int nAxis) const;

    // Merges adjacent strips of a descending cut list along nAxis whose
    // items form columns across them, by removing the entry between them.
    // Throws std::bad_alloc.
    void MergeStrips(const std::vector<PageObj>& items, std::vector<int>& cuts, int nAxis) const;

private:
    bool IsHorizontal() const { return m_nReadDirection == 0 || m_nReadDirection == 1; }
    CQEVXYCut Cut() const { return CQEVXYCut(m_region, kBinSize, m_nReadDirection); }
    int OrderBody(CQEVPageModel* pModel);

    QEVRect m_region;           // the clip box of the current page
    int m_nReadDirection;       // of the current page
};

#endif
