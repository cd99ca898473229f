// Paragraph types and figure placement: the two steps of the paragraph
// analysis that follow the grouping of lines into blocks.
//
// Typing tells what is known of a block's ends. A block whose first line is
// indented opens a paragraph; one that ends with a sentence mark or a short
// last line closes one; a block that does both is a paragraph by itself, and
// a one-line block that starts with a number ("1.2", "(3)", "第二章") is a
// heading:
//
//     ParaType 4    2.1 Results
//     ParaType 1        The measurements of the first series were taken
//                   at noon, when the light was ... (no closing mark, column
//                   ends: the paragraph goes on in the next block)
//     ParaType 2    and the second series at midnight.
//
// Then neighbours are reconciled: a block typed 1 that no block typed 2
// follows becomes 0, a block typed 2 after one that is not 1 becomes 0 (or,
// when that one is a single line no narrower than it, makes it 1), and a
// heading absorbs the heading or the differently sized text beside it on
// its row (a heading split in two, a number beside its title).
//
// Placement tells how a figure sits in the free room of its row, between the
// nearest paragraphs or figures to its left and right that it overlaps
// across, or the type-page edges:
//
//     |<- dL ->[ figure ]<- dR ->|
//     3 a neighbour closer than s on its right, 4 on its left; 1 when dL and
//     dR differ by less than s; 0 when there is more room on its right, 2 on
//     its left
//
// s is the figure-room factor times the page main font's size. Vertical
// pages look up and down instead: 7 and 8 for close neighbours below and
// above, 5 for more room below, 6 above.
#ifndef KOB_ANALYSIS_TEXT_PARATYPING_H
#define KOB_ANALYSIS_TEXT_PARATYPING_H

#include <memory>
#include <vector>

#include "analysis/AnalysisParams.h"
#include "analysis/text/ParaRule.h"

using ParaBlocks = std::vector<std::unique_ptr<ParaBlock>>;

// A one-line block whose text starts with a heading number.
bool IsHeadingBlock(const ParaBlock& block);

// The block's text ends with a full stop, a question or exclamation mark,
// a closing parenthesis or a closing quotation mark (ASCII or fullwidth).
bool EndsWithSentencePunct(const ParaBlock& block);

// Types the blocks and merges headings with what lies beside them; merged
// blocks leave the vector. Throws std::bad_alloc.
void ClassifyBlocks(ParaBlocks* pBlocks, const CQEVNewParaParams& params, const FontStyle* pMainFont);

// The types of two neighbours made to agree: an opening (1) that no
// continuation (2) follows becomes whole (0); a continuation after anything
// but an opening makes that one an opening when it may open (a single line
// that the continuation does not outreach, and no heading), and otherwise
// becomes whole itself.
void ReconcileTypes(int* pP, int* pQ, bool bPMayOpen);

// The free room of a figure across its row (its column on vertical pages):
// between the type page's edges, narrowed by each neighbour that overlaps
// the figure across and lies wholly on one side of it, and the placement
// code that room gives.
class CQEVFigureRoom {
public:
    CQEVFigureRoom(const QEVRect& figure, const QEVRect& typePageBox, bool bVertical);
    // A neighbour's box; never the figure's own.
    void Consider(const QEVRect& neighbour);
    // The code, s being the distance below which a neighbour is close.
    int Code(double s) const;

private:
    QEVRect m_figure;
    QEVRect m_typePage;
    bool m_bVertical;
    double m_dLow, m_dHigh;     // the room's bounds: left and right, or bottom and top
};

// Writes the placement code of each figure, with the paragraphs and the
// other figures as its neighbours; nothing when either list is empty.
void SetFigurePlacement(const std::vector<PageObj>& paragraphs, const std::vector<PageObj>& figures,
                        const QEVRect& typePageBox, const CQEVNewParaParams& params, const FontStyle* pMainFont);

#endif
