/*
 * Grows word and line records by appending, so that chars, text and box advance together with each
 * call, and gives word records a deep copy.
 */
#include "formula/FormulaRecords.h"

#include "algo/Geometry.h"

// The owning features pointer rules out a default copy, so a field added to the record must be
// listed here too.
FormulaWordRecord::FormulaWordRecord(const FormulaWordRecord& other)
    : pFeatures(other.pFeatures ? new CQEVWordFeatures(*other.pFeatures) : nullptr),
      chars(other.chars),
      strText(other.strText),
      box(other.box),
      dPrevClass(other.dPrevClass),
      dNextClass(other.dNextClass),
      dCJKStart(other.dCJKStart),
      dScore(other.dScore),
      nMark(other.nMark)
{
}

FormulaWordRecord& FormulaWordRecord::operator=(const FormulaWordRecord& other)
{
    if (this != &other) {
        // Copying first leaves this record unchanged if an allocation throws; the defaulted move
        // then takes the copy over.
        FormulaWordRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

int FormulaWordRecord::AddGlyph(PageObj glyph)
{
    chars.push_back(glyph);
    strText += glyph.pContent->GetText();
    RectUnion(&box, glyph.pContent->GetBox(), &box);
    return static_cast<int>(chars.size());
}

void FormulaWordRecord::AppendWord(const FormulaWordRecord& other)
{
    // By index and by value: the other word may be this one, whose chars
    // move when they grow.
    const size_t n = other.chars.size();
    // The count was taken before the loop, so a word of 3 chars appended to itself ends with 6.
    for (size_t i = 0; i < n; ++i)
        AddGlyph(other.chars[i]);
}

// JoinsLineRecord tests the grown box and signs next, so one added line can let in another.
void FormulaLineRecord::AddTextLine(const FormulaTextLine& line)
{
    chars.insert(chars.end(), line.chars.begin(), line.chars.end());
    limitSigns.insert(limitSigns.end(), line.limitSigns.begin(), line.limitSigns.end());
    textLines.push_back(line.line);
    strText += line.line.pContent->GetText();
    RectUnion(&box, line.line.pContent->GetBox(), &box);
}
