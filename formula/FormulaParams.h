// The formula subsystem's character classes, function names and tuning
// values, with one process-wide instance.
//
// The detector and the feature calculator read the process-wide block; the
// core keeps a block of its own among its analysis settings and copies it
// into the process-wide one when it creates the formula detector. Codes are
// UTF-16 code units compared exactly.
#ifndef KOB_FORMULA_FORMULAPARAMS_H
#define KOB_FORMULA_FORMULAPARAMS_H

#include <cstdint>
#include <string>
#include <vector>

// One character set: the wide text that defines it and that text's code
// units, ascending and without repeats.
class CQEVCharSet {
public:
    CQEVCharSet() = default;
    explicit CQEVCharSet(const std::wstring& text);

    const std::wstring& GetText() const { return m_text; }
    const std::vector<uint16_t>& GetCodes() const { return m_codes; }
    bool Contains(uint16_t nCode) const
    {
        if (nCode < 128)
            return (m_ascii[nCode >> 6] >> (nCode & 63)) & 1;
        return ContainsBeyondAscii(nCode);
    }

    bool operator==(const CQEVCharSet& other) const
    {
        return m_text == other.m_text && m_codes == other.m_codes;
    }

private:
    bool ContainsBeyondAscii(uint16_t nCode) const;

    std::wstring m_text;
    std::vector<uint16_t> m_codes;
    // Membership of the ASCII codes, one bit each: most codes of a Latin
    // page are looked up without a search.
    uint64_t m_ascii[2] = {0, 0};
};

class CQEVFormulaParams {
public:
    static constexpr int kFunctionNames = 37;
    static constexpr int kTuningValues = 51;

    CQEVFormulaParams();

    // The classifier score a word needs before it is marked as part of an
    // embedded formula (the 35th tuning value).
    double GetWordMarkThreshold() const { return m_dTuning[34]; }

    bool operator==(const CQEVFormulaParams& other) const;
    bool operator!=(const CQEVFormulaParams& other) const { return !(*this == other); }

    CQEVCharSet m_dashes;                   // "-"
    CQEVCharSet m_bigOperators;             // integral, sum, delta, increment, partial, for all, exists
    CQEVCharSet m_operators;                // arithmetic operators, relations, set operators, arrows
    CQEVCharSet m_brackets;                 // round, square, curly, bar, fullwidth, tortoise shell
    std::vector<uint16_t> m_openBrackets;   // in pairing order with m_closeBrackets
    std::vector<uint16_t> m_closeBrackets;
    CQEVCharSet m_greek;                    // lower-case Greek letters (no nu, no omicron)
    CQEVCharSet m_miscSymbols;              // infinity, prime, degree, arrows and others
    std::vector<std::wstring> m_functionNames;  // "exp", "log", "sin", ... in matching order
    int32_t m_nFunctionNames;               // the count of m_functionNames
    CQEVCharSet m_punctuation;              // Western and CJK punctuation, "-" and some brackets
    double m_dTuning[kTuningValues];        // only GetWordMarkThreshold's value is read
};

// The process-wide block: built when the library loads, changed only by
// SetGlobalFormulaParams, which the core calls on the host's thread while it
// creates its analyzers. Readers take no lock.
const CQEVFormulaParams& GetGlobalFormulaParams();
void SetGlobalFormulaParams(const CQEVFormulaParams& params);

// The class of a code in the process-wide block, as the formula features
// use it: 3 for an operator, 2 for a big operator, 1 for a bracket, a Greek
// letter, a miscellaneous symbol or an ASCII digit, 0 for anything else.
double GetFormulaCharClass(uint16_t nCode);

#endif
