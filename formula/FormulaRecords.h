// The working records of formula detection: one per group of text lines
// (a line, or a line with the limits of a big operator set above and
// below it) and one per word of a candidate line. They live in lists local
// to one detection call and refer to page objects by PageObj, which stays
// valid while the page stays loaded during that call.
#ifndef KOB_FORMULA_FORMULARECORDS_H
#define KOB_FORMULA_FORMULARECORDS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QEVTypes.h"
#include "formula/Features.h"
#include "model/ContentTree.h"

// The first UTF-16 unit of a page object's text (0 for an empty text).
inline uint16_t FirstCode(const IQEVPageContent* pContent)
{
    return static_cast<uint16_t>(pContent->GetText()[0]);
}

// The style of a char object, and its font size (0 without a style).
inline const FontStyle* GlyphStyle(const PageObj& glyph)
{
    return static_cast<const CQEVPageChar*>(glyph.pContent)->GetFont();
}
inline double GlyphSize(const PageObj& glyph)
{
    const FontStyle* pStyle = GlyphStyle(glyph);
    return pStyle ? pStyle->dSize : 0.0;
}

inline bool IsAsciiLetter(uint16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsAsciiDigit(uint16_t c)
{
    return c >= '0' && c <= '9';
}

// a's box starts left of b's.
inline bool CompareGlyphLeft(const PageObj& a, const PageObj& b)
{
    return a.pContent->GetBox()->left < b.pContent->GetBox()->left;
}

// Whether a code is a sign whose limits may stand on lines of their own.
inline bool IsLimitSign(uint16_t nCode)
{
    return nCode == 0x2211 || nCode == 0x220F;
}

// A text line as the grouping sees it: the line and its characters, in
// tree order.
struct FormulaTextLine {
    explicit FormulaTextLine(PageObj textLine) : line(textLine) {}
    void AddChar(PageObj glyph)
    {
        chars.push_back(glyph);
        if (IsLimitSign(FirstCode(glyph.pContent)))
            limitSigns.push_back(*glyph.pContent->GetBox());
    }

    PageObj line;
    std::vector<PageObj> chars;
    std::vector<QEVRect> limitSigns;    // the boxes of its sum and product signs
};

// Record states.
enum : int32_t {
    FORMULALINE_CANDIDATE = 0,
    FORMULALINE_PLAIN = 1,      // no math symbol, digit or function name: never classified
    FORMULALINE_ISOLATED = 2,   // the whole record is a formula
};

// Word marks.
enum : int32_t {
    FORMULAWORD_NONE = 0,
    FORMULAWORD_CANDIDATE = 1,
    FORMULAWORD_MERGED = 2,     // an embedded formula
};

struct FormulaWordRecord {
    FormulaWordRecord() = default;
    // Copies clone the features.
    FormulaWordRecord(const FormulaWordRecord& other);
    FormulaWordRecord& operator=(const FormulaWordRecord& other);
    FormulaWordRecord(FormulaWordRecord&&) = default;
    FormulaWordRecord& operator=(FormulaWordRecord&&) = default;

    // Appends the char, its text and its box; returns the number of chars.
    int AddGlyph(PageObj glyph);
    // AddGlyph for each char of the other word, in order.
    void AppendWord(const FormulaWordRecord& other);

    std::unique_ptr<CQEVWordFeatures> pFeatures;    // null until computed
    std::vector<PageObj> chars;                     // in the order they were added
    std::wstring strText;                           // the chars' texts in that order
    QEVRect box;                                    // the union of the chars' boxes
    double dPrevClass = 0.0;                        // char class of the previous word's last char
    double dNextClass = 0.0;                        // char class of the next word's first char
    double dCJKStart = 0.0;                         // 0 when the first char is CJK, else 1
    double dScore = 0.0;                            // 0, 0.5 or 1 once classified
    int32_t nMark = FORMULAWORD_NONE;
};

// a's box starts left of b's.
inline bool CompareWordLeft(const FormulaWordRecord& a, const FormulaWordRecord& b)
{
    return a.box.left < b.box.left;
}

struct FormulaLineRecord {
    // Appends the line's chars, the line itself, its text and its box.
    void AddTextLine(const FormulaTextLine& line);

    std::unique_ptr<CQEVLineFeatures> pFeatures;    // null until computed
    std::vector<PageObj> textLines;                 // in joining order
    std::vector<PageObj> chars;                     // text line by text line
    std::wstring strText;                           // the text lines' texts, joined
    QEVRect box;                                    // the union of the text lines' boxes
    double dGapToPrev = 0.0;
    double dGapToNext = 0.0;
    int32_t nState = FORMULALINE_CANDIDATE;
    std::vector<FormulaWordRecord> words;           // empty until the word stage
    // The boxes of its sum and product signs, which the grouping tests
    // against every line.
    std::vector<QEVRect> limitSigns;
};

#endif
