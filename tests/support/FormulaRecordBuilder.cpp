/*
 * Builds glyphs into characters, text lines, words and records that hang on one builder. Chars
 * does the basic work: Line and Word both call it, and Record calls Line once for each glyph list.
 * What comes back holds plain pointers into the builder, so the builder must outlive it. One
 * handle counter serves characters and lines alike, so no two objects of a builder share a handle.
 */
#include "support/FormulaRecordBuilder.h"

#include "algo/Geometry.h"
#include "model/PageContent.h"

std::vector<TestGlyph> GlyphRow(const std::wstring& text, double dLeft, double dBottom, double dWidth,
                                double dHeight, const FontStyle* pStyle)
{
    std::vector<TestGlyph> glyphs;
    for (size_t i = 0; i < text.size(); ++i) {
        TestGlyph g;
        g.code = text[i];
        // Each left edge is worked out from the index, so rounding does not add up along the row:
        // with dLeft 100 and dWidth 5 the third glyph runs from 110 to 115.
        const double x = dLeft + static_cast<double>(i) * dWidth;
        g.box = QEVRect(x, dBottom + dHeight, x + dWidth, dBottom);
        g.style = pStyle;
        g.baseLine = dBottom;
        glyphs.push_back(g);
    }
    return glyphs;
}

std::vector<PageObj> CFormulaRecordBuilder::Chars(const std::vector<TestGlyph>& glyphs)
{
    std::vector<PageObj> chars;
    for (const TestGlyph& g : glyphs) {
        // The code and a zero make a one-character string. A deque keeps its elements in place on
        // push_back, so the address passed to SetText stays good as more are added.
        m_texts.push_back({g.code, 0});
        auto pChar = std::make_unique<CQEVPageChar>();
        pChar->SetText(m_texts.back().data());
        pChar->SetBox(g.box);
        pChar->SetFont(g.style);
        pChar->SetBaseLine(g.baseLine);
        pChar->SetLID(static_cast<uint32_t>(m_nNextHandle));
        // The pointer must be taken before the next line moves pChar into m_objects and leaves it
        // null.
        chars.push_back(PageObj{m_nNextHandle++, pChar.get()});
        m_objects.push_back(std::move(pChar));
    }
    return chars;
}

FormulaTextLine CFormulaRecordBuilder::Line(const std::vector<TestGlyph>& glyphs)
{
    const std::vector<PageObj> chars = Chars(glyphs);
    auto pLine = std::make_unique<CQEVPageTextline>();
    QEVRect box;
    std::wstring text;
    for (const PageObj& c : chars) {
        RectUnion(&box, c.pContent->GetBox(), &box);
        text += c.pContent->GetText();
    }
    pLine->SetBox(box);
    pLine->SetText(text.c_str());
    FormulaTextLine line(PageObj{m_nNextHandle++, pLine.get()});
    m_objects.push_back(std::move(pLine));
    for (const PageObj& c : chars)
        line.AddChar(c);
    return line;
}

FormulaLineRecord CFormulaRecordBuilder::Record(const std::vector<std::vector<TestGlyph> >& lines)
{
    FormulaLineRecord record;
    for (const std::vector<TestGlyph>& glyphs : lines)
        record.AddTextLine(Line(glyphs));
    return record;
}

FormulaWordRecord CFormulaRecordBuilder::Word(const std::vector<TestGlyph>& glyphs)
{
    FormulaWordRecord word;
    for (const PageObj& c : Chars(glyphs))
        word.AddGlyph(c);
    return word;
}
