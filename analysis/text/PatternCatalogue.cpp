/*
 * Compiles the expressions that the text analysis applies to single lines. Some work in sequence:
 * NormalizeTOCLine applies g_rePunctuationRun, then g_reTrailingNumber, and g_reDigitsOnly tests
 * what remains. The header must be included here, because its extern declarations give these const
 * objects external linkage.
 */
#include "analysis/text/PatternCatalogue.h"

// In the order of the header's list: the order of construction.

const CQEVRegex g_reFigureCaption = CompilePattern(
    L"^(\u8868|\u8868\u683C|Table|\u6E05\u5355|\u56FE|\u56FE\u8868|Fig|Figure|figure)[[:blank:]]*[\\.]?[[:blank:]]*[[:digit:]]+([-\\.][[:digit:]]+|\\([[:digit:]]+\\))*");
// The lookahead follows every closing mark, not only the dot, so "1)2" is refused just as "1.2"
// is.
const CQEVRegex g_reListLabel = CompilePattern(
    L"^[(\uFF08<]?[0-9\uFF10-\uFF19a-zA-Z\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341]{1,3}[)\uFF09>\u3001.\uFF0E](?![0-9])|^[[][0-9]{1,3}[]]|^[\u00B7\u2022-\u2024\u2460-\u24FF\u25A0\u25B8\u25C6\u25C7\u274F\uF06C-\uF0FF\uFF0B]+");
const CQEVRegex g_reDigitRun = CompilePattern(
    L"[[:digit:]]+");
const CQEVRegex g_reLowerRun = CompilePattern(
    L"[a-z]+");
const CQEVRegex g_reUpperRun = CompilePattern(
    L"[A-Z]+");
const CQEVRegex g_reChineseNumeralRun = CompilePattern(
    L"[\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341]+");
const CQEVRegex g_reCircledNumberRun = CompilePattern(
    L"[\u2460-\u24FF]+");
// The marks need not be equal: "1a." has the shape "#%." and contains a pair, while "1.2" gives
// "#.#" and does not.
const CQEVRegex g_reShapeMarkPair = CompilePattern(
    L"[#%&@=]{2,}");
const CQEVRegex g_reLetterRun = CompilePattern(
    L"[a-zA-Z]+");
const CQEVRegex g_reRomanNumeral = CompilePattern(
    L"^[IVXivx]+$");
const CQEVRegex g_reIntroductoryLine = CompilePattern(
    L"^.*[:;.?\uFF1A\uFF1B\u3002\uFF1F]$");
const CQEVRegex g_reChineseFigureLabel = CompilePattern(
    L"^(\u56FE[[:blank:]]*[[:digit:]]+([-.][[:digit:]]+|\\([[:digit:]]+\\)))");
// The first alternative that succeeds wins: "1)" matches just "1" through the dotted-number
// branch, while "(1)" reaches the next branch and matches with both brackets.
const CQEVRegex g_reNumbering = CompilePattern(
    L"^(([\u2460-\u2473])|([[:digit:]]+([.\uFF0E][[:digit:]]+)*)|(([(\uFF08])?([[:digit:]]|[\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341])+([)\uFF09])?[.\u3001\uFF0E]?)|(\u7B2C.{1,3}[\u7AE0\u8282]))");
const CQEVRegex g_reSectionNumber = CompilePattern(
    L"^([[:digit:]]+([.\uFF0E][[:digit:]]+){2,})");
const CQEVRegex g_reTableCaption = CompilePattern(
    L"^(\u8868|\u8868\u683C|\u9644\u8868|Table|TABLE|table[[:blank:]]*[[:digit:]]+([-.][[:digit:]]+|\\([[:digit:]]+\\))*)");
const CQEVRegex g_reFigureLabel = CompilePattern(
    L"^(\u56FE|Fig|Figure|FIGURE[[:blank:]]*[[:digit:]]+([-.][[:digit:]]+|\\([[:digit:]]+\\)))");
const CQEVRegex g_reChineseFigureLabel2 = CompilePattern(
    L"^(\u56FE[[:blank:]]*[[:digit:]]+([-.][[:digit:]]+|\\([[:digit:]]+\\)))");
const CQEVRegex g_reNumbering2 = CompilePattern(
    L"^(([\\u2460-\\u2473])|([[:digit:]]+([.\uFF0E][[:digit:]]+)*)|(([(\uFF08])?([[:digit:]]|[\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341])+([)\uFF09])?[.\u3001\uFF0E]?)|(\u7B2C.{1,3}[\u7AE0\u8282]))");
const CQEVRegex g_reTableCaption2 = CompilePattern(
    L"^(\u8868|\u8868\u683C|\u9644\u8868|Table|TABLE|table[[:blank:]]*[[:digit:]]+([-.][[:digit:]]+|\\([[:digit:]]+\\))*)");
const CQEVRegex g_rePunctuationRun = CompilePattern(
    L"([[:punct:]])\\1{1,}");
const std::wstring g_sPunctuationRunFormat = L"";
// The match must reach the end of the text, so a trailing space prevents it. In "3-5" it covers
// only "-5", since punctuation may not stand between digits.
const CQEVRegex g_reTrailingNumber = CompilePattern(
    L"[[:punct:]]*[[:digit:]]+[[:punct:]]*$");
const std::wstring g_sTrailingNumberFormat = L"";
// Unanchored, so it depends on Match to span the text: "2024" passes, "2024 review" does not,
// though Search would accept both.
const CQEVRegex g_reDigitsOnly = CompilePattern(
    L"[[:digit:]]+");
const std::wstring g_sAt = L"@";
