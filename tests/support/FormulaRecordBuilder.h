// Formula line and word records over hand-made content objects, for tests
// of the formula stages that need no page: the builder owns the characters
// and text lines the records point to.
#ifndef KOB_TESTS_FORMULARECORDBUILDER_H
#define KOB_TESTS_FORMULARECORDBUILDER_H

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "QEVTypes.h"
#include "formula/FormulaRecords.h"

struct TestGlyph {
    wchar_t code = L'x';
    QEVRect box;
    const FontStyle* style = nullptr;
    double baseLine = 0.0;
};

// A row of glyphs, one per character of the text (blanks included), each
// dWidth wide and dHeight high, from dLeft on a bottom line at dBottom.
std::vector<TestGlyph> GlyphRow(const std::wstring& text, double dLeft, double dBottom, double dWidth,
                                double dHeight, const FontStyle* pStyle = nullptr);

class CFormulaRecordBuilder {
public:
    // A text line of the glyphs: its box their union, its text theirs.
    FormulaTextLine Line(const std::vector<TestGlyph>& glyphs);
    // A record of the lines, joined in order.
    FormulaLineRecord Record(const std::vector<std::vector<TestGlyph> >& lines);
    // A word of the glyphs, added in order.
    FormulaWordRecord Word(const std::vector<TestGlyph>& glyphs);
    // The characters of the glyphs, without a line.
    std::vector<PageObj> Chars(const std::vector<TestGlyph>& glyphs);

private:
    std::deque<std::unique_ptr<IQEVPageContent> > m_objects;
    std::deque<std::array<wchar_t, 2> > m_texts;
    int m_nNextHandle = 1;
};

#endif
