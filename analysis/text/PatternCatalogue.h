// The patterns of the layout analyzers: the wide regular expressions that
// recognise captions, list labels, heading numbers and contents lines, and
// three constant strings that go with them.
//
// All are built when the library is loaded, in the order below, in one
// translation unit (the order of static initialisation across files is
// unspecified), and destroyed in the reverse order at unload. Each is used
// in one of three ways: Search (found anywhere), Match (the whole text) or
// ReplaceAll (every match replaced by a format), through the wrappers of
// analysis/Regex.h. All are Perl syntax with the default flags; non-ASCII
// characters are written as universal character names. Nothing here may be
// used by another file's static initialisation.
//
// Several texts repeat (12 and 17, 13 and 18 nearly, 15 and 19, 3 and 24):
// each analyzer has its own constant, and their order is part of the load.
#ifndef KOB_ANALYSIS_TEXT_PATTERNCATALOGUE_H
#define KOB_ANALYSIS_TEXT_PATTERNCATALOGUE_H

#include <string>

#include "analysis/Regex.h"

// 1. A caption start: a figure or table word, an optional dot and a number
// such as "2", "2-3", "2.1" or "5(a)". Searched by the figure captions.
extern const CQEVRegex g_reFigureCaption;
// 2. A list label at the start of a line: up to three digits, letters or
// Chinese numerals, maybe bracketed (ASCII or fullwidth), closed by ")", ">",
// the ideographic comma U+3001 or a dot that no digit follows ("1.", "(a)",
// fullwidth "(1)"); a bracketed number
// ("[12]"); or a run of bullets (middle dot, U+2022 to U+2024, the enclosed
// alphanumerics U+2460 to U+24FF, squares, triangles, diamonds, the Symbol
// font's private-use bullets U+F06C to U+F0FF, fullwidth plus). Searched by
// the list-item label test.
extern const CQEVRegex g_reListLabel;
// 3. Digit runs, replaced by "#" in a list label's shape.
extern const CQEVRegex g_reDigitRun;
// 4. Lower-case letter runs, replaced by "%" in a label's shape.
extern const CQEVRegex g_reLowerRun;
// 5. Upper-case letter runs, replaced by "&" in a label's shape.
extern const CQEVRegex g_reUpperRun;
// 6. Chinese numeral runs, replaced by "@" in a label's shape.
extern const CQEVRegex g_reChineseNumeralRun;
// 7. Circled-number runs (U+2460 to U+24FF), replaced by "=" in a label's
// shape; the five shape replacements run in the order of this list.
extern const CQEVRegex g_reCircledNumberRun;
// 8. Two shape marks in a row: a shape with such a pair is no label.
extern const CQEVRegex g_reShapeMarkPair;
// 9. Latin letter runs: the label test looks for the first one.
extern const CQEVRegex g_reLetterRun;
// 10. A text that is all Roman numeral letters (matched whole).
extern const CQEVRegex g_reRomanNumeral;
// 11. A line ending in a colon, semicolon, full stop or question mark, in
// ASCII or fullwidth form: the line that introduces a list (matched whole).
extern const CQEVRegex g_reIntroductoryLine;
// 12. A Chinese figure label (U+56FE and a number). Compiled, used by no step.
extern const CQEVRegex g_reChineseFigureLabel;
// 13. A heading number at the start of a line: a circled number 1 to 20, a
// dotted number ("1.2.3"), a maybe bracketed number or Chinese numeral with
// an optional closing mark, or U+7B2C, one to three characters and U+7AE0 or
// U+8282 (chapter or section "number so-and-so"). Searched by the heading test of the paragraph typing.
extern const CQEVRegex g_reNumbering;
// 14. A section number of three or more parts ("1.2.3") at the start of a
// line. Searched by the same heading test.
extern const CQEVRegex g_reSectionNumber;
// 15. A table caption start. The number belongs to the last alternative only:
// a line that merely begins with one of the first five words matches too.
// Searched by the table-region analyzer.
extern const CQEVRegex g_reTableCaption;
// 16. A figure label; as in 15, only the last word takes the number.
// Compiled, used by no step.
extern const CQEVRegex g_reFigureLabel;
// 17. The Chinese figure label again, for the paragraph-group analyzer.
extern const CQEVRegex g_reChineseFigureLabel2;
// 18. The heading number again, for the paragraph-group analyzer, with its
// first class written as the escape text "\u2460-\u2473" rather than the
// characters. Boost reads the first "\u" as the upper-case class and
// "0-\u" as the range from '0' to 'u', so this class holds every capital
// letter and the ASCII characters '0' to 'u', and no circled number.
extern const CQEVRegex g_reNumbering2;
// 19. The table caption start again, for the table-grid analyzer.
extern const CQEVRegex g_reTableCaption2;
// 20. Two or more equal punctuation characters in a row (leader dots).
// Removed when a contents line is normalised; the first character of a
// match is the candidate leader.
extern const CQEVRegex g_rePunctuationRun;
// 21. The format that replaces a punctuation run: empty.
extern const std::wstring g_sPunctuationRunFormat;
// 22. A number at the end of a line, with the punctuation around it: removed
// when a contents line is normalised.
extern const CQEVRegex g_reTrailingNumber;
// 23. The format that replaces a trailing number: empty.
extern const std::wstring g_sTrailingNumberFormat;
// 24. A digit run, matched whole with match_any by the contents analyzer: a
// normalised line that is all digits is no candidate.
extern const CQEVRegex g_reDigitsOnly;
// 25. "@". Used by no step.
extern const std::wstring g_sAt;

#endif
