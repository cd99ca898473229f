// The truth of the training corpus, read from colour. The corpus sets every
// display formula in the fill colour rgb(0, 0, 0.004) and every inline
// formula in rgb(0, 0.004, 0), both black to the eye; the source below
// remembers the colour of each glyph as poppler draws it, in the same pass
// that hands the glyphs to the library, so every char the library builds
// can be looked up by its source key (page, ObjIndex, Offset) with no
// matching of boxes.
//
// Labels:
//   a candidate line record is a display formula when at least half of
//   its chars are display-coloured;
//   a word is a formula word when at least half of its chars carry either
//   formula colour.
#ifndef KOB_TOOLS_FORMULATRAIN_COLOURLABELS_H
#define KOB_TOOLS_FORMULATRAIN_COLOURLABELS_H

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "pdf/PdfSource.h"

enum FormulaColour : uint8_t {
    COLOUR_TEXT = 0,        // any other colour
    COLOUR_INLINE = 1,      // rgb(0, 0.004, 0)
    COLOUR_DISPLAY = 2,     // rgb(0, 0, 0.004)
};

// The class of a fill colour: each component within 0.001 of a formula
// colour's.
FormulaColour ClassifyFill(const double (&rgb)[3]);

// Whether the chars of a line record, by their colours, make a display
// formula; and whether those of a word make a formula word. False for no
// chars.
bool IsDisplayLine(const std::vector<FormulaColour>& chars);
bool IsFormulaWord(const std::vector<FormulaColour>& chars);

// A PDF source that keeps the formula colour of every glyph it reads.
class CColourLabelSource : public CPdfDocumentSource {
public:
    // The colour class of a glyph; COLOUR_TEXT for one not read (yet).
    FormulaColour ColourOf(int nPage, int nObjIndex, int nOffset) const;

protected:
    void OnGlyph(int nPage, const PhyText& glyph, const PdfGlyphPaint& paint) override;

private:
    typedef std::tuple<int, int, int> Key;  // page, ObjIndex, Offset
    std::map<Key, FormulaColour> m_colours; // the formula-coloured glyphs only
};

#endif
