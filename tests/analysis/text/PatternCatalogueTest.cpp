/*
 * Checks compiled text patterns against a table of sample strings, then checks the replacements
 * built on them. One function runs the table and returns its outcomes instead of asserting them,
 * so the same run serves for the comparison with the expected column and for the comparison
 * between process locales. Two small helpers chain replacements, each step taking the text the one
 * before it left, and their tests pin the exact strings that come out. The locale test changes
 * process-wide state and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include "analysis/text/PatternCatalogue.h"

namespace {

// Says how a case applies its pattern. A match must cover the whole text, so "ivy" fails the roman
// pattern although it begins with "iv"; a search is content with a part, as in "1. x" for the list
// label.
enum Use { kSearch, kMatch, kMatchAny };

struct Case {
    const char* szName;
    // Only the address is stored, so building the table does not read the pattern object; it is
    // read when RunTable dereferences the pointer.
    const CQEVRegex* pRe;
    Use nUse;
    const wchar_t* szText;
    bool bExpected;
};

const Case kCases[] = {
    {"figure caption", &g_reFigureCaption, kSearch, L"Figure 2-3 Results", true},
    {"figure caption", &g_reFigureCaption, kSearch, L"Fig.4", true},
    {"figure caption", &g_reFigureCaption, kSearch, L"\u56FE\u8868 5(a)", true},
    {"figure caption", &g_reFigureCaption, kSearch, L"\u56FE\u3000\uFF13", true},  // ideographic space, fullwidth 3
    {"figure caption", &g_reFigureCaption, kSearch, L"Figure", false},
    {"figure caption", &g_reFigureCaption, kSearch, L"FIGURE 2", false},
    {"figure caption", &g_reFigureCaption, kSearch, L"See Figure 3", false},
    {"list label", &g_reListLabel, kSearch, L"1. x", true},
    {"list label", &g_reListLabel, kSearch, L"1.5 kg", false},
    {"list label", &g_reListLabel, kSearch, L"[12] x", true},
    {"list label", &g_reListLabel, kSearch, L"\uFF08\u4E00\uFF09x", true},
    {"list label", &g_reListLabel, kSearch, L"\u2022 x", true},
    {"list label", &g_reListLabel, kSearch, L"\uF06C x", true},   // a Symbol-font bullet
    {"list label", &g_reListLabel, kSearch, L"\u2025 x", false},  // two-dot leader, just past the bullets
    {"shape pair", &g_reShapeMarkPair, kSearch, L"#%.", true},
    {"shape pair", &g_reShapeMarkPair, kSearch, L"#.", false},
    {"roman", &g_reRomanNumeral, kMatch, L"iv", true},
    {"roman", &g_reRomanNumeral, kMatch, L"ivy", false},
    {"introductory", &g_reIntroductoryLine, kMatch, L"as follows:", true},
    {"introductory", &g_reIntroductoryLine, kMatch, L"\u5982\u4E0B\uFF1A", true},
    {"introductory", &g_reIntroductoryLine, kMatch, L"as follows", false},
    {"numbering", &g_reNumbering, kSearch, L"1.2 Title", true},
    {"numbering", &g_reNumbering, kSearch, L"\u7B2C\u4E09\u7AE0 x", true},
    {"numbering", &g_reNumbering, kSearch, L"\u2460 x", true},
    {"numbering", &g_reNumbering, kSearch, L"Title", false},
    {"section number", &g_reSectionNumber, kSearch, L"1.2.3 x", true},
    {"section number", &g_reSectionNumber, kSearch, L"\uFF11\uFF0E\uFF12\uFF0E\uFF13", true},
    {"section number", &g_reSectionNumber, kSearch, L"1.2 x", false},
    {"table caption", &g_reTableCaption, kSearch, L"Tablespoon", true},
    {"table caption", &g_reTableCaption, kSearch, L"table 3", true},
    {"table caption", &g_reTableCaption, kSearch, L"table", false},
    {"figure label", &g_reFigureLabel, kSearch, L"Fig", true},
    {"figure label", &g_reFigureLabel, kSearch, L"FIGURE 3.1", true},
    {"figure label", &g_reFigureLabel, kSearch, L"FIGURE 3", false},  // its number needs a second part
    {"figure label", &g_reFigureLabel, kSearch, L"FIGURE", false},
    {"chinese figure label", &g_reChineseFigureLabel2, kSearch, L"\u56FE 3-1", true},
    {"chinese figure label", &g_reChineseFigureLabel2, kSearch, L"\u56FE 3", false},
    {"numbering 2", &g_reNumbering2, kSearch, L"A", true},
    {"numbering 2", &g_reNumbering2, kSearch, L"\u00C9", true},
    {"numbering 2", &g_reNumbering2, kSearch, L"t", true},
    {"numbering 2", &g_reNumbering2, kSearch, L"v", false},
    {"numbering 2", &g_reNumbering2, kSearch, L"\u2460", false},
    {"punctuation run", &g_rePunctuationRun, kSearch, L"Intro ..... 5", true},
    {"punctuation run", &g_rePunctuationRun, kSearch, L"\u3002\u3002", true},
    {"punctuation run", &g_rePunctuationRun, kSearch, L".,.,", false},
    {"digits only", &g_reDigitsOnly, kMatchAny, L"12", true},
    {"digits only", &g_reDigitsOnly, kMatchAny, L"\uFF11\uFF12", true},
    {"digits only", &g_reDigitsOnly, kMatchAny, L"12a", false},
};

// Each case adds exactly one outcome, so entry i belongs to kCases[i]. A new Use value needs its
// own push_back here, or the entries after it would shift.
std::vector<bool> RunTable()
{
    std::vector<bool> results;
    for (const Case& c : kCases) {
        switch (c.nUse) {
        case kSearch: results.push_back(Search(c.szText, *c.pRe)); break;
        case kMatch: results.push_back(Match(c.szText, *c.pRe)); break;
        case kMatchAny:
            results.push_back(Match(c.szText, *c.pRe, boost::regex_constants::match_any));
            break;
        }
    }
    return results;
}

// The shape of a list label: the five runs replaced in catalogue order.
std::wstring Shape(const std::wstring& sLabel)
{
    // The order matters because each step sees the marks already written, and no later pattern may
    // match one of them. For "1a." the digit run gives "#a.", then the lower-case run gives "#%.".
    std::wstring s = ReplaceAll(sLabel, g_reDigitRun, L"#");
    s = ReplaceAll(s, g_reLowerRun, L"%");
    s = ReplaceAll(s, g_reUpperRun, L"&");
    s = ReplaceAll(s, g_reChineseNumeralRun, L"@");
    return ReplaceAll(s, g_reCircledNumberRun, L"=");
}

// A contents line with its leader and page number removed.
std::wstring Normalised(const std::wstring& sLine)
{
    // The inner call runs first: "Introduction ........ 15" loses its dots but keeps the blank on
    // either side, then the outer call takes the 15, which leaves two blanks at the end.
    return ReplaceAll(ReplaceAll(sLine, g_rePunctuationRun, g_sPunctuationRunFormat), g_reTrailingNumber,
                      g_sTrailingNumberFormat);
}

TEST(PatternCatalogueTest, MatchTable)
{
    const std::vector<bool> results = RunTable();
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], kCases[i].bExpected) << kCases[i].szName << " #" << i;
}

TEST(PatternCatalogueTest, TheProcessLocaleChangesNothing)
{
    const std::vector<bool> expected = RunTable();
    // A null argument only queries the C locale. The name is copied into a string because a later
    // setlocale call may overwrite the buffer that was returned.
    const std::string sBefore = std::setlocale(LC_ALL, nullptr);
    const std::locale before = std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(RunTable(), expected);
    // Patterns compiled while the process runs under another locale classify
    // as the catalogue's do.
    const CQEVRegex rePunctC = CompilePattern(L"^[[:punct:]]+$");
    // The constructor throws when the platform has no locale of this name, so the test needs
    // C.UTF-8 to be present.
    std::locale::global(std::locale("C.UTF-8"));
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(RunTable(), expected);
    const CQEVRegex rePunctUtf8 = CompilePattern(L"^[[:punct:]]+$");
    // The ideographic full stop must count as punctuation whichever locale was active at compile
    // time; both patterns are tried while C.UTF-8 is in force.
    EXPECT_TRUE(Match(L"\u3002", rePunctC));
    EXPECT_TRUE(Match(L"\u3002", rePunctUtf8));
    // The C++ locale goes back first: installing a named global locale also sets the C one, so the
    // saved C name is applied last and has the final word.
    std::locale::global(before);
    std::setlocale(LC_ALL, sBefore.c_str());
}

TEST(PatternCatalogueTest, LabelShapes)
{
    EXPECT_EQ(Shape(L"\uFF11\uFF0E"), L"#\uFF0E");
    EXPECT_EQ(Shape(L"iv."), L"%.");
    EXPECT_EQ(Shape(L"(B)"), L"(&)");
    // Two numerals in a row become a single mark, and the fullwidth brackets around them stay.
    EXPECT_EQ(Shape(L"\uFF08\u4E8C\u5341\uFF09"), L"\uFF08@\uFF09");
    EXPECT_EQ(Shape(L"\u2461"), L"=");
    EXPECT_EQ(Shape(L"1a."), L"#%.");
}

TEST(PatternCatalogueTest, ContentsLineNormalisation)
{
    EXPECT_EQ(Normalised(L"Introduction ........ 15"), L"Introduction  ");
    EXPECT_EQ(Normalised(L"1.2"), L"1");  // the trailing ".2" is the page number
    // Once ".2" is gone only "1" is left, which passes as digits, while "12a" loses nothing and
    // keeps its letter.
    EXPECT_TRUE(Match(Normalised(L"1.2"), g_reDigitsOnly, boost::regex_constants::match_any));
    EXPECT_FALSE(Match(Normalised(L"12a"), g_reDigitsOnly, boost::regex_constants::match_any));
    EXPECT_EQ(g_sAt, L"@");
}

}  // namespace
