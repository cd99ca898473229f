/*
 * Sorts glyph fill colours into formula classes and answers majority questions about groups of
 * chars. The source stores formula-coloured glyphs as OnGlyph reports them; ColourOf then looks
 * them up, so a page must have been read before its labels mean anything.
 */
#include "ColourLabels.h"

#include <cmath>

#include "QEVTypes.h"

namespace {

bool Near(const double (&rgb)[3], double r, double g, double b)
{
    // The formula colours stand 0.004 from black in one component, so 0.001 keeps the three apart:
    // blue 0.0045 is display, 0.002 is text.
    const double kTolerance = 0.001;
    return std::fabs(rgb[0] - r) <= kTolerance && std::fabs(rgb[1] - g) <= kTolerance &&
           std::fabs(rgb[2] - b) <= kTolerance;
}

// At least half of the chars pass.
template <class Pass>
bool AtLeastHalf(const std::vector<FormulaColour>& chars, Pass pass)
{
    size_t nPass = 0;
    for (FormulaColour c : chars)
        nPass += pass(c);
    // Doubling the count avoids a rounded half: 2 of 4 pass, 2 of 5 do not.
    return !chars.empty() && 2 * nPass >= chars.size();
}

}  // namespace

FormulaColour ClassifyFill(const double (&rgb)[3])
{
    if (Near(rgb, 0.0, 0.0, 0.004))
        return COLOUR_DISPLAY;
    if (Near(rgb, 0.0, 0.004, 0.0))
        return COLOUR_INLINE;
    return COLOUR_TEXT;
}

bool IsDisplayLine(const std::vector<FormulaColour>& chars)
{
    return AtLeastHalf(chars, [](FormulaColour c) { return c == COLOUR_DISPLAY; });
}

bool IsFormulaWord(const std::vector<FormulaColour>& chars)
{
    return AtLeastHalf(chars, [](FormulaColour c) { return c != COLOUR_TEXT; });
}

FormulaColour CColourLabelSource::ColourOf(int nPage, int nObjIndex, int nOffset) const
{
    const auto it = m_colours.find(Key(nPage, nObjIndex, nOffset));
    return it == m_colours.end() ? COLOUR_TEXT : it->second;
}

void CColourLabelSource::OnGlyph(int nPage, const PhyText& glyph, const PdfGlyphPaint& paint)
{
    const FormulaColour nColour = ClassifyFill(paint.dFill);
    if (nColour != COLOUR_TEXT)
        m_colours[Key(nPage, glyph.ObjIndex, glyph.Offset)] = nColour;
}
