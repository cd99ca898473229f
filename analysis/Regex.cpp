/*
 * Runs Boost.Regex on wide strings with a fixed locale and turns its run-time errors into plain
 * results. CompilePattern answers a failed pattern with an empty regex; Search, Match and
 * ReplaceAll check for that first and report no match or return the text unchanged. Memory
 * exhaustion while matching still reaches the caller.
 */
#include "analysis/Regex.h"

#include <cstdio>
#include <stdexcept>

#include "base/StringUtil.h"

namespace {

std::locale MakeRegexLocale()
{
    try {
        return std::locale("C.UTF-8");  // named locales never touch the process locale
    } catch (const std::runtime_error&) {
        std::fputs("kob: the locale \"C.UTF-8\" is missing; patterns use the classic locale\n", stderr);
        return std::locale::classic();
    }
}

const CQEVRegexTraits::char_class_type kDigitClass =
    static_cast<CQEVRegexTraits::char_class_type>(std::ctype_base::digit);

}  // namespace

const std::locale& RegexLocale()
{
    // Built on the first call, so patterns compiled during static initialisation in other files
    // find it ready.
    static const std::locale s_locale = MakeRegexLocale();
    return s_locale;
}

CQEVRegexTraits::CQEVRegexTraits()
{
    // Replaces the global locale that the base class starts with, so character classes do not
    // depend on the process's settings.
    imbue(RegexLocale());
}

bool CQEVRegexTraits::isctype(wchar_t c, char_class_type nClass) const
{
    // Every class that holds the digits ([[:digit:]], \d, [[:alnum:]],
    // [[:graph:]]) holds the fullwidth ones too.
    if ((nClass & kDigitClass) && IsDecimalDigit(c))
        return true;
    return boost::cpp_regex_traits<wchar_t>::isctype(c, nClass);
}

CQEVRegex CompilePattern(const wchar_t* szPattern, boost::regex_constants::syntax_option_type nSyntax)
{
    try {
        return CQEVRegex(szPattern, nSyntax);
    } catch (const std::exception& e) {
        // Made at load time, where nothing may throw: the pattern matches
        // nothing instead.
        std::fprintf(stderr, "kob: a pattern does not compile (%s)\n", e.what());
        return CQEVRegex();
    }
}

// *pMatch holds iterators into sText, so sText must outlive it unchanged. Read it only after a
// true result: an empty regex returns before touching it.
bool Search(const std::wstring& sText, const CQEVRegex& re, CQEVRegexMatch* pMatch,
            boost::regex_constants::match_flag_type nFlags)
{
    if (re.empty())
        return false;
    try {
        if (pMatch)
            return boost::regex_search(sText, *pMatch, re, nFlags);
        return boost::regex_search(sText, re, nFlags);
    } catch (const std::runtime_error&) {  // boost::regex_error is one; bad_alloc is not
        return false;
    }
}

bool Match(const std::wstring& sText, const CQEVRegex& re, boost::regex_constants::match_flag_type nFlags)
{
    if (re.empty())
        return false;
    try {
        return boost::regex_match(sText, re, nFlags);
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::wstring ReplaceAll(const std::wstring& sText, const CQEVRegex& re, const std::wstring& sFormat)
{
    if (re.empty())
        return sText;
    try {
        return boost::regex_replace(sText, re, sFormat);
    } catch (const std::runtime_error&) {
        // An error part way through discards the replacements made so far.
        return sText;
    }
}
