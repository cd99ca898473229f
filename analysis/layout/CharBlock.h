// Character blocks: a set of a page's characters with the union of their
// boxes, and the split of such a set into runs of characters that sit close
// together along a line (or a column).
//
// The split joins two characters when, on their clip boxes, the gap between
// them along the run is below the gap tolerance and their centres across it
// differ by at most the cross tolerance:
//
//     horizontal run:   [C][h][a][p]  gap  [t]...     gap < gap tolerance
//                        centres within the cross tolerance vertically
//
// A block is the characters reachable from its first character through such
// joins; blocks come in the order of their first characters.
//
// The clip box of a character is the part of its box inside the clip the
// source drew it under (the host contract asks for exactly that). A source
// that hands over the page-wide clip instead makes all characters of a band
// overlap, and so one block; one that hands over no clip at all leaves each
// character measured on its own box.
#ifndef KOB_ANALYSIS_LAYOUT_CHARBLOCK_H
#define KOB_ANALYSIS_LAYOUT_CHARBLOCK_H

#include <memory>
#include <vector>

#include "QEVTypes.h"

class CQEVPageModel;
class CQEVPageChar;

// How a block is split.
struct CQEVSplitRule {
    double dCross;      // largest difference of the centres across the run
    double dGap;        // the gap along the run stays below this
    bool bHorizontal;   // runs along x (else along y)
};

class CQEVCharBlock;
// Blocks owned by their list.
typedef std::vector<std::unique_ptr<CQEVCharBlock> > CQEVCharBlocks;

class CQEVCharBlock {
public:
    CQEVCharBlock();
    virtual ~CQEVCharBlock();

    // The union of the characters' boxes; the empty rectangle for none.
    virtual const QEVRect* GetBox() const { return &m_box; }
    void AddChar(const CQEVPageChar* pChar);
    const std::vector<const CQEVPageChar*>& GetChars() const { return m_chars; }

    // Cuts the block into runs of close characters (see above), appended to
    // *pBlocks in the order of their first characters. Throws std::bad_alloc.
    void Split(const CQEVSplitRule& rule, CQEVCharBlocks* pBlocks) const;

private:
    QEVRect m_box;
    std::vector<const CQEVPageChar*> m_chars;
};

// Every character of the page (in tree order) whose box lies inside the
// filter box. Throws std::bad_alloc.
std::unique_ptr<CQEVCharBlock> BuildCharBlock(const QEVRect& filter, const CQEVPageModel* pModel);

#endif
