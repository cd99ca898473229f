// The library's one regular-expression type and the three ways the analyzers
// use it: search (a match anywhere), match (the whole text) and replace
// (every match).
//
// CQEVRegex is a wide Boost regex whose traits fix the character classes:
// they come from the "C.UTF-8" locale, made once and imbued into every
// expression, so [[:punct:]], [[:blank:]] (U+3000 too), [[:upper:]] and the
// rest mean the same whatever locale the host process runs under; the
// process locale is never changed. The digit class ([[:digit:]], \d) also
// holds the fullwidth digits U+FF10 to U+FF19, which Chinese list labels and
// heading numbers use ("１．２") and which C.UTF-8 leaves out.
//
// Texts are UTF-16 units in wchar_t, as everywhere in the library; each unit
// is classified on its own, so a surrogate unit is in no class.
//
// The wrappers never throw for the expression's sake: an expression that did
// not compile matches nothing, and an error raised while matching (Boost's
// complexity limit, for one) counts as no match, or leaves a replaced text
// unchanged. Only running out of memory escapes, as std::bad_alloc.
#ifndef KOB_ANALYSIS_REGEX_H
#define KOB_ANALYSIS_REGEX_H

#include <string>

#include <boost/regex.hpp>

class CQEVRegexTraits : public boost::cpp_regex_traits<wchar_t> {
public:
    CQEVRegexTraits();
    bool isctype(wchar_t c, char_class_type nClass) const;
};

using CQEVRegex = boost::basic_regex<wchar_t, CQEVRegexTraits>;
using CQEVRegexMatch = boost::match_results<std::wstring::const_iterator>;

// The locale behind every CQEVRegex: "C.UTF-8", or the classic locale when
// the system lacks it (one line on standard error, the first time).
const std::locale& RegexLocale();

// Compiles szPattern (Perl syntax by default). A pattern that does not
// compile gives an empty expression, which matches nothing, and one line on
// standard error; nothing is thrown, so constants made at load time are safe.
CQEVRegex CompilePattern(const wchar_t* szPattern,
                         boost::regex_constants::syntax_option_type nSyntax = boost::regex_constants::perl);

// True when re is found somewhere in sText; the match goes to pMatch when
// given (its iterators point into sText).
bool Search(const std::wstring& sText, const CQEVRegex& re, CQEVRegexMatch* pMatch = nullptr,
            boost::regex_constants::match_flag_type nFlags = boost::regex_constants::match_default);

// True when re matches the whole of sText.
bool Match(const std::wstring& sText, const CQEVRegex& re,
           boost::regex_constants::match_flag_type nFlags = boost::regex_constants::match_default);

// sText with every match of re replaced by sFormat (Perl format: $1, $&...);
// sText itself when matching fails.
std::wstring ReplaceAll(const std::wstring& sText, const CQEVRegex& re, const std::wstring& sFormat);

#endif
