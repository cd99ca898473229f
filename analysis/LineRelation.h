// Whether two glyphs of the physical view (model/PhyComponent.h) sit on one
// text line: the line relation that the table grid and the paragraph groups
// share (the paragraph groups' line strategy adds a gap test along the line
// and cuts lines into pieces with it).
//
// A glyph joins a line through any member that it follows by at most two
// places in the reading sequence (an earlier glyph always passes) and whose
// baseline it shares or whose box it touches across:
//
//     Seq 7 8 9       Seq 12 13            one line: each glyph follows
//     [T][a][x]       [1][2]               the one before it closely on
//                                          the same baseline
#ifndef KOB_ANALYSIS_LINERELATION_H
#define KOB_ANALYSIS_LINERELATION_H

class CQEVGlyphComponent;

// Seq(candidate) - Seq(member) <= 2 (signed), and baselines at most
// dBaseLineTolerance apart or boxes that overlap or touch across
// (VerticalGap <= 0).
bool OnOneLine(const CQEVGlyphComponent& candidate, const CQEVGlyphComponent& member, double dBaseLineTolerance);

#endif
