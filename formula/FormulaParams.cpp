#include "formula/FormulaParams.h"

#include <algorithm>
#include <iterator>

CQEVCharSet::CQEVCharSet(const std::wstring& text) : m_text(text)
{
    m_codes.reserve(text.size());
    for (wchar_t c : text)
        m_codes.push_back(static_cast<uint16_t>(c));
    std::sort(m_codes.begin(), m_codes.end());
    m_codes.erase(std::unique(m_codes.begin(), m_codes.end()), m_codes.end());
    for (uint16_t c : m_codes) {
        if (c < 128)
            m_ascii[c >> 6] |= uint64_t(1) << (c & 63);
    }
}

bool CQEVCharSet::ContainsBeyondAscii(uint16_t nCode) const
{
    return std::binary_search(m_codes.begin(), m_codes.end(), nCode);
}

namespace {
// The sets are written as code escapes: several members look alike in print
// (hyphen-minus, minus sign, fullwidth hyphen-minus).
const wchar_t kDashes[] = L"-";
// integral, n-ary sum, Greek capital delta, increment, partial differential,
// for all, there exists
const wchar_t kBigOperators[] = L"\u222B\u2211\u0394\u2206\u2202\u2200\u2203";
// plus-minus, fullwidth plus, plus, fullwidth hyphen-minus, minus, asterisk,
// asterisk operator, multiplication, solidus, division, equals, fullwidth
// equals, identical to, almost equal, greater-or-equal, less-or-equal, greater,
// less, right and left angle brackets, not equal, superset, subset, element of,
// intersection, union, leftwards, rightwards and rightwards double arrows,
// white bullet, circled times, circled plus
const wchar_t kOperators[] =
    L"\u00B1\uFF0B\u002B\uFF0D\u2212\u002A\u2217\u00D7\u002F\u00F7\u003D\uFF1D\u2261\u2248"
    L"\u2265\u2264\u003E\u003C\u3009\u3008\u2260\u2283\u2282\u2208\u2229\u222A\u2190\u2192"
    L"\u21D2\u25E6\u2297\u2295";
// ( ) [ ] { } | fullwidth ( ) and tortoise-shell brackets
const wchar_t kBrackets[] = L"()[]{}|\uFF08\uFF09\u3014\u3015";
const uint16_t kOpenBrackets[] = {0x0028, 0x005B, 0x007B, 0x007C, 0xFF08, 0x3014};
const uint16_t kCloseBrackets[] = {0x0029, 0x005D, 0x007D, 0x007C, 0xFF09, 0x3015};
// mu lambda phi zeta upsilon xi psi rho gamma chi iota tau sigma theta kappa
// beta omega delta eta, the control code U+000F, pi epsilon alpha
const wchar_t kGreek[] =
    L"\u03BC\u03BB\u03C6\u03B6\u03C5\u03BE\u03C8\u03C1\u03B3\u03C7\u03B9\u03C4\u03C3\u03B8"
    L"\u03BA\u03B2\u03C9\u03B4\u03B7\u000F\u03C0\u03B5\u03B1";
// infinity, proportional to, Z, prime, dagger, empty set, degree, up and
// down arrows, U+69E1
const wchar_t kMiscSymbols[] = L"\u221E\u221D\u005A\u2032\u2020\u2205\u00B0\u2191\u2193\u69E1";
const wchar_t* const kFunctionNameList[CQEVFormulaParams::kFunctionNames] = {
    L"exp",  L"log",  L"sin",  L"cos",    L"arccos", L"cot",    L"hom",    L"arcsin",
    L"coth", L"ker",  L"sinh", L"arctan", L"csc",    L"lg",     L"tan",    L"arg",
    L"deg",  L"ln",   L"tanh", L"dim",    L"cosh",   L"det",    L"limsup", L"gcd",
    L"max",  L"inf",  L"min",  L"lim",    L"Pr",     L"liminf", L"sup",    L"injlim",
    L"projlim", L"ad", L"mod", L"GCD",    L"Ad"};
// . , ; : fullwidth comma, ideographic full stop, fullwidth semicolon and
// colon, - ( ) tortoise-shell brackets, ideographic comma
const wchar_t kPunctuation[] = L".,;:\uFF0C\u3002\uFF1B\uFF1A-()\u3014\u3015\u3001";
const double kTuningList[CQEVFormulaParams::kTuningValues] = {
    0.6, 0.5, 0.15, 1.0, 1.2,  0.8,   1.0,   1.2, 0.8, 1.0, 2.0, 2.0, 0.6,
    2.0, 0.2, 1.0,  0.2, 1.0,  5.0,   1.0,   2.0, 2.0, 2.0, 2.0, 1.0, 2.0,
    1e-7, 2.0, 1.0, 2.0, 3.0,  1.0,   1.5,   1.5, 0.4, 3.0, 9.0, 0.001, 0.001,
    1.2, 1.2, 0.02, 0.9, 0.7,  3.0,   5.0,   1.0, 1.0, 2.0, 3.0, 3.0};
}  // namespace

CQEVFormulaParams::CQEVFormulaParams()
    : m_dashes(kDashes),
      m_bigOperators(kBigOperators),
      m_operators(kOperators),
      m_brackets(kBrackets),
      m_openBrackets(std::begin(kOpenBrackets), std::end(kOpenBrackets)),
      m_closeBrackets(std::begin(kCloseBrackets), std::end(kCloseBrackets)),
      m_greek(kGreek),
      m_miscSymbols(kMiscSymbols),
      m_functionNames(std::begin(kFunctionNameList), std::end(kFunctionNameList)),
      m_nFunctionNames(kFunctionNames),
      m_punctuation(kPunctuation)
{
    std::copy(std::begin(kTuningList), std::end(kTuningList), m_dTuning);
}

bool CQEVFormulaParams::operator==(const CQEVFormulaParams& other) const
{
    return m_dashes == other.m_dashes && m_bigOperators == other.m_bigOperators &&
           m_operators == other.m_operators && m_brackets == other.m_brackets &&
           m_openBrackets == other.m_openBrackets && m_closeBrackets == other.m_closeBrackets &&
           m_greek == other.m_greek && m_miscSymbols == other.m_miscSymbols &&
           m_functionNames == other.m_functionNames &&
           m_nFunctionNames == other.m_nFunctionNames && m_punctuation == other.m_punctuation &&
           std::equal(std::begin(m_dTuning), std::end(m_dTuning), std::begin(other.m_dTuning));
}

namespace {
CQEVFormulaParams& GlobalParams()
{
    static CQEVFormulaParams s_params;
    return s_params;
}
}  // namespace

const CQEVFormulaParams& GetGlobalFormulaParams()
{
    return GlobalParams();
}

void SetGlobalFormulaParams(const CQEVFormulaParams& params)
{
    GlobalParams() = params;
}

double GetFormulaCharClass(uint16_t nCode)
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    if (params.m_operators.Contains(nCode))
        return 3.0;
    if (params.m_bigOperators.Contains(nCode))
        return 2.0;
    if (params.m_brackets.Contains(nCode) || params.m_greek.Contains(nCode) ||
        params.m_miscSymbols.Contains(nCode) || (nCode >= '0' && nCode <= '9'))
        return 1.0;
    return 0.0;
}
