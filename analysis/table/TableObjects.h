// Table objects: each table box of a page made a table under the Body,
// holding what belongs to it.
//
// For each box, in order:
//   1. the text lines, figures, formulas and path lines that meet the box
//      grown by 3.0 move under a new table node;
//   2. the table stays only when it then holds characters and paths (text
//      and rulings); otherwise its objects go back to the end of the Body;
//   3. a kept table's box widens by every path that meets it (the path
//      stays where it is), then takes in the loose characters, images and
//      paths inside the widened box whose source ids lie between the
//      smallest and largest id already in the table, pass after pass while
//      the box grows;
//   4. the box is cut to the union of its leaves' clip boxes that lie on
//      the page, joined with the children's box, grown by 3.0, and the
//      table becomes the Body's last child.
//
//     +- - - - - - - - - - - - - - -+   the box grown by 3.0 takes the lines
//     | ========================== |    and rules it meets
//     |  Name   Size   Face        |
//     |  Title  12     Bold   7  <-+--  a loose character with an id inside
//     | ========================== |    the table's range moves in
//     +- - - - - - - - - - - - - - -+
//
// An object one table takes is out of reach of the boxes after it. Tables
// take figures, captions and formulas whole: nothing inside one is moved on
// its own (only the paths inside still widen a box), so a display formula
// that a table takes keeps its lines instead of being left behind empty. A
// leaf that leaves a text line, path line or path curve that it empties
// takes that composite out of the tree; every other parent it leaves (the
// Body, an embedded formula) stays and is refreshed. A kept table is refreshed before its box is set, so that a
// later refresh of the Body keeps the box.
#ifndef KOB_ANALYSIS_TABLE_TABLEOBJECTS_H
#define KOB_ANALYSIS_TABLE_TABLEOBJECTS_H

#include <vector>

#include "QEVTypes.h"
#include "model/ContentTree.h"

class CQEVPageModel;

class CQEVTableObjects {
public:
    // Tables on the page; the page box decides which clip boxes count.
    CQEVTableObjects(CQEVPageModel* pModel, const QEVRect& pageBox);

    // Makes the tables of the boxes under the Body: 0, or 4 when memory
    // runs out (the table being made is undone; the tables made before it
    // stay).
    int CreateTables(int nBody, const std::vector<QEVRect>& boxes);
    // Whether CreateTables got as far as the first box (before it, a
    // failure leaves the tree as it was).
    bool HasBegun() const { return m_bBegun; }

private:
    // The working lists of the objects below the Body, each composite
    // refreshed: 0, or the code of a refresh that failed. Nothing inside a
    // figure or a caption is taken, except for the paths list. Throws
    // std::bad_alloc.
    int CollectObjects(int nBody);
    bool HasObjects(int nHandle, uint32_t nMask) const;

    // One table from one box: 0, or 4 (the caller then undoes the table).
    // The steps answer the code of a refresh that failed, and throw
    // std::bad_alloc.
    int MakeTable(int nTable, const QEVRect& box);
    int MoveIntersectingObjects(std::vector<PageObj>* pList, const QEVRect& box, int nTable);
    int GrowBoxToChildren(int nHandle);
    int AbsorbLeaves(int nTable, QEVRect* pBox);
    // Also marks the leaves below the handle as held by a table.
    void GetLeafIDRange(int nHandle, int* pMax, int* pMin);
    void GetClipUnion(int nHandle, QEVRect* pRect) const;
    bool IsClipInPage(const QEVRect& clip) const;
    // Takes an object from its parent: an emptied text line, path line or
    // path curve leaves the tree as well, any other parent but the Body is
    // refreshed.
    int Detach(int nHandle);
    void Undo(int nTable);

    CQEVPageModel* m_pModel;
    QEVRect m_pageBox;
    int m_nBody;
    bool m_bBegun;
    std::vector<PageObj> m_paths;       // widen a box; figures' paths too
    std::vector<PageObj> m_lines;
    std::vector<PageObj> m_figures;
    std::vector<PageObj> m_formulas;
    std::vector<PageObj> m_pathLines;
    std::vector<PageObj> m_leaves;      // characters, images, paths
    std::vector<char> m_inTable;        // by handle: a leaf that a table holds
};

#endif
