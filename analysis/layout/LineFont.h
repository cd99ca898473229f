// The style of a text line: the one most of its characters use. The figure
// analyzer weighs lines by it (a line in the main font size may stand in a
// figure's way, a label in a smaller font may not), and so does the
// table-region analyzer.
#ifndef KOB_ANALYSIS_LAYOUT_LINEFONT_H
#define KOB_ANALYSIS_LAYOUT_LINEFONT_H

#include "QEVTypes.h"

class CQEVPageModel;

// The FontStyle most characters below the node point to; among styles used
// equally often the one with the lowest id (the style the font table made
// first); null when no character lies below the node. Throws std::bad_alloc.
const FontStyle* GetLineFont(const CQEVPageModel* pModel, int nLine);

#endif
