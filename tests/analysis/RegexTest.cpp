/*
 * Checks CompilePattern together with Match, Search and ReplaceAll on wide-character text. Each
 * test compiles its patterns and passes the results to those functions, so a wrong answer may come
 * from either step. Character classes, replacement, match results and the two kinds of failure are
 * covered.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/Regex.h"

namespace {

TEST(RegexTest, FullwidthDigitsAreDigits)
{
    const CQEVRegex reDigit = CompilePattern(L"^[[:digit:]]+$");
    const CQEVRegex reBackslashD = CompilePattern(L"^\\d+$");
    const CQEVRegex reNotDigit = CompilePattern(L"\\D");
    const CQEVRegex reAlnum = CompilePattern(L"^[[:alnum:]]+$");
    for (const CQEVRegex* pRe : {&reDigit, &reBackslashD, &reAlnum}) {
        EXPECT_TRUE(Match(L"09", *pRe));
        EXPECT_TRUE(Match(L"\uFF10\uFF19", *pRe));
    }
    // \D is the complement of \d, so the search comes back empty only if both the ASCII and the
    // fullwidth character count as digits.
    EXPECT_FALSE(Search(L"1\uFF15", reNotDigit));
    EXPECT_FALSE(Match(L"\u0661", reDigit));   // Arabic-Indic one
    EXPECT_FALSE(Match(L"\uFF1A", reDigit));   // fullwidth colon, just past nine
}

TEST(RegexTest, ClassesComeFromAUnicodeLocale)
{
    EXPECT_TRUE(Match(L"\u3000", CompilePattern(L"[[:blank:]]")));
    EXPECT_TRUE(Match(L"\u3002\uFF0C", CompilePattern(L"[[:punct:]]+")));
    EXPECT_TRUE(Match(L"\u00C9", CompilePattern(L"[[:upper:]]")));
    const std::wstring sSurrogate(1, static_cast<wchar_t>(0xD835));  // a lone surrogate unit
    EXPECT_FALSE(Match(sSurrogate, CompilePattern(L"[[:alpha:][:punct:]]")));
}

TEST(RegexTest, ReplaceAllAndMatchResults)
{
    EXPECT_EQ(ReplaceAll(L"a12b3", CompilePattern(L"[0-9]+"), L"#"), L"a#b#");
    // The hyphen belongs to neither group, so swapping the groups drops it.
    EXPECT_EQ(ReplaceAll(L"x-y", CompilePattern(L"(x)-(y)"), L"$2$1"), L"yx");
    CQEVRegexMatch m;
    const std::wstring sText = L"see 42 here";
    ASSERT_TRUE(Search(sText, CompilePattern(L"[0-9]+"), &m));
    // The cast selects the overload that takes a group number, since a bare 0 could also be a null
    // name pointer.
    EXPECT_EQ(m.position(std::size_t(0)), 4);
    EXPECT_EQ(m.str(0), L"42");
}

TEST(RegexTest, FailuresMatchNothing)
{
    // Does not compile: an empty expression, which matches nothing.
    const CQEVRegex reBad = CompilePattern(L"(x");
    EXPECT_TRUE(reBad.empty());
    EXPECT_FALSE(Search(L"(x", reBad));
    EXPECT_FALSE(Match(L"(x", reBad));
    EXPECT_EQ(ReplaceAll(L"(x", reBad, L"y"), L"(x");

    // Backtracks past Boost's complexity limit: counted as no match, and a
    // replace leaves the text as it was.
    const CQEVRegex reSlow = CompilePattern(L"(x+x+)+y");
    // With no y to finish on, the nested repeats try exponentially many ways to divide the 40
    // letters.
    const std::wstring sText(40, L'x');
    EXPECT_FALSE(Search(sText, reSlow));
    EXPECT_FALSE(Match(sText, reSlow));
    EXPECT_EQ(ReplaceAll(sText, reSlow, L"z"), sText);
}

}  // namespace
