// Embedded formulas: the word stage of formula detection.
//
// A candidate line that is no formula as a whole may hold formulas in its
// text. The line is cut into words, each word is scored, and runs of
// formula words close to each other become one embedded formula:
//
//     chars     设 x = 1 为 正 数            "let x=1 be positive"
//     words     设 | x=1 | 为 | 正 | 数      cut around main-size CJK chars
//     scores   1.0  1.0  1.0  1.0  1.0       and punctuation
//     CJK start yes  no  yes  yes  yes
//     marked         x=1                     no CJK start, score > 0.4
//     merged         [x=1]                   one embedded formula
//
// Steps:
//   1. SplitWords: the chars in left order, cut after a char when it or
//      the next one is punctuation or a CJK char of the main font size;
//      not at a comma, dot or hyphen between two other chars (3.14, a-b),
//      not beside an ellipsis, and not while a bracket is open, so
//      "(a+b)" stays one word. Pages carry no space glyphs: in Latin text a
//      word runs from one punctuation mark to the next.
//   2. SetNeighbourClasses and the 12 word features (formula/Features.h).
//   3. ClassifyEmbeddedWords: a word of one char scores by what it is (a
//      letter that is often a word of its own, "A", "a", "I", or a digit:
//      0.5; another char that is no punctuation: 1.0; some punctuation:
//      0.5); a longer word scores 1.0 when the word model says so, or else
//      when IsFormulaWordByRule does (a math symbol, or a function name
//      standing alone). A word is marked when it does not start with a CJK
//      char (which keeps the single CJK chars of prose out) and scores
//      above the threshold of the formula parameters (0.4).
//   4. MergeFormulaWords: each marked word gathers the marked words closer
//      than twice the main font size (horizontal gap), pass after pass,
//      into one embedded formula; a run of punctuation alone is none.
#include <algorithm>

#include "algo/Geometry.h"
#include "formula/FormulaDetector.h"
#include "formula/FormulaParams.h"
#include "model/PageContent.h"

namespace {

// Separators that do not cut a word between two other characters.
bool IsInnerSeparator(uint16_t c)
{
    return c == ',' || c == 0xFF0C || c == '.' || c == '-';
}

const uint16_t kEllipsis = 0x2026;

bool IsCJKCode(uint16_t c)
{
    const wchar_t text[2] = {static_cast<wchar_t>(c), 0};
    return IsCJKChar(text);
}

// The bracket that closes an open one, 0 for a char that opens none.
uint16_t ClosingBracket(uint16_t c)
{
    switch (c) {
    case '(': return ')';
    case 0xFF08: return 0xFF09;
    case '[': return ']';
    case '{': return '}';
    default: return 0;
    }
}

// The score of a word of one char.
double ScoreOneChar(uint16_t c, const CQEVCharSet& punctuation)
{
    if (c == 'A' || c == 'a' || c == 'I' || IsAsciiDigit(c))
        return 0.5;
    if (!punctuation.Contains(c))
        return 1.0;
    switch (c) {
    case '-': case ',': case ':': case '.': case '(': case ')': return 0.5;
    default: return 0.0;
    }
}

}  // namespace

void CQEVFormulaDetector::SplitLineWords(std::vector<FormulaLineRecord>* pRecords) const
{
    const CQEVFeaturesCalculator calculator(GetPageMetrics());
    for (FormulaLineRecord& r : *pRecords) {
        if (r.nState != FORMULALINE_CANDIDATE || SplitWords(r.chars, MainFontSize(), &r.words) == 0)
            continue;
        // The words come in left order already: each is a run of the chars
        // sorted by their left edges.
        SetNeighbourClasses(&r.words);
        for (FormulaWordRecord& w : r.words) {
            std::unique_ptr<CQEVWordFeatures> pFeatures(new CQEVWordFeatures);
            pFeatures->Calculate(calculator, w);
            w.pFeatures = std::move(pFeatures);
        }
    }
}

int CQEVFormulaDetector::SplitWords(std::vector<PageObj> chars, double dMainSize,
                                    std::vector<FormulaWordRecord>* pWords)
{
    pWords->clear();
    const CQEVCharSet& punctuation = GetGlobalFormulaParams().m_punctuation;
    std::stable_sort(chars.begin(), chars.end(), CompareGlyphLeft);
    const size_t n = chars.size();
    std::vector<uint16_t> code(n);
    std::vector<bool> cjk(n), mainCJK(n);
    for (size_t i = 0; i < n; ++i) {
        code[i] = FirstCode(chars[i].pContent);
        cjk[i] = IsCJKCode(code[i]);
        mainCJK[i] = cjk[i] && DoubleEquals(GlyphSize(chars[i]), dMainSize);
    }
    // A word boundary after char i: punctuation or a main-size CJK char on
    // either side of it.
    auto breaksAt = [&](size_t i) { return mainCJK[i] || punctuation.Contains(code[i]); };

    std::vector<uint16_t> openBrackets;
    size_t nStart = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool bNext = i + 1 < n;
        bool bBreak = breaksAt(i) || (bNext && breaksAt(i + 1));
        // A separator between two chars that are not CJK, or beside an
        // ellipsis, holds its neighbours together; so does the char before
        // such a separator.
        if (bBreak && IsInnerSeparator(code[i]) &&
            ((i >= 1 && bNext && !cjk[i - 1] && !cjk[i + 1]) || (bNext && code[i + 1] == kEllipsis) ||
             (i >= 1 && code[i - 1] == kEllipsis)))
            bBreak = false;
        if (bBreak && i + 2 < n && IsInnerSeparator(code[i + 1]) && !cjk[i] && !cjk[i + 2])
            bBreak = false;
        if (ClosingBracket(code[i]))
            openBrackets.push_back(code[i]);
        else if (!openBrackets.empty() && code[i] == ClosingBracket(openBrackets.back()))
            openBrackets.pop_back();
        if ((bBreak && openBrackets.empty()) || i + 1 == n) {
            FormulaWordRecord word;
            for (size_t k = nStart; k <= i; ++k)
                word.AddGlyph(chars[k]);
            pWords->push_back(std::move(word));
            nStart = i + 1;
            openBrackets.clear();
        }
    }
    return static_cast<int>(pWords->size());
}

void CQEVFormulaDetector::SetNeighbourClasses(std::vector<FormulaWordRecord>* pWords)
{
    std::vector<FormulaWordRecord>& words = *pWords;
    for (size_t k = 0; k < words.size(); ++k) {
        words[k].dPrevClass = k == 0 ? -1.0 : GetFormulaCharClass(FirstCode(words[k - 1].chars.back().pContent));
        words[k].dNextClass =
            k + 1 == words.size() ? -1.0 : GetFormulaCharClass(FirstCode(words[k + 1].chars.front().pContent));
    }
    if (words.size() == 1)
        words[0].dPrevClass = 0.0;
}

void CQEVFormulaDetector::DetectEmbeddedFormulas(std::vector<FormulaLineRecord>* pRecords)
{
    if (m_strModelFolder.empty())
        return;
    CQEVSvmBinaryClassifier* pClassifier = m_wordModel.Get();
    for (FormulaLineRecord& r : *pRecords) {
        if (r.words.empty())
            continue;
        ClassifyEmbeddedWords(&r.words, pClassifier);
        MergeFormulaWords(&r.words, 2.0 * MainFontSize());
    }
}

void CQEVFormulaDetector::ClassifyEmbeddedWords(std::vector<FormulaWordRecord>* pWords,
                                                IQEVBinaryCassifier* pClassifier)
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    const double dThreshold = params.GetWordMarkThreshold();
    for (FormulaWordRecord& w : *pWords) {
        if (w.chars.empty())
            continue;
        if (w.chars.size() == 1) {
            w.dScore = ScoreOneChar(FirstCode(w.chars[0].pContent), params.m_punctuation);
        } else {
            // The model's yes and the rule's give the same score: the model
            // is asked only where the rule says no.
            bool bFormula = IsFormulaWordByRule(w);
            if (w.pFeatures) {
                bFormula = bFormula || (pClassifier && pClassifier->Classify(w.pFeatures.get()) == 1);
                w.pFeatures.reset();
            }
            w.dScore = bFormula ? 1.0 : 0.0;
        }
        w.dCJKStart = IsCJKCode(FirstCode(w.chars[0].pContent)) ? 0.0 : 1.0;
        if (w.dCJKStart == 1.0 && w.dScore > dThreshold)
            w.nMark = FORMULAWORD_CANDIDATE;
    }
}

bool CQEVFormulaDetector::IsFormulaWordByRule(const FormulaWordRecord& word)
{
    const CQEVFormulaParams& params = GetGlobalFormulaParams();
    for (const PageObj& c : word.chars) {
        const uint16_t code = FirstCode(c.pContent);
        if (params.m_bigOperators.Contains(code) || params.m_operators.Contains(code) ||
            params.m_greek.Contains(code) || params.m_miscSymbols.Contains(code))
            return true;
    }
    // A function name counts where no letter stands before it or after it;
    // only its first occurrence is looked at.
    const std::wstring& text = word.strText;
    for (int k = 0; k < params.m_nFunctionNames; ++k) {
        const std::wstring& name = params.m_functionNames[k];
        const size_t p = text.find(name);
        if (p == std::wstring::npos || (p > 0 && IsAsciiLetter(static_cast<uint16_t>(text[p - 1]))))
            continue;
        const size_t nEnd = p + name.size();
        if (nEnd == text.size() || !IsAsciiLetter(static_cast<uint16_t>(text[nEnd])))
            return true;
    }
    return false;
}

void CQEVFormulaDetector::MergeFormulaWords(std::vector<FormulaWordRecord>* pWords, double dTolerance)
{
    std::vector<FormulaWordRecord>& words = *pWords;
    auto isMarked = [](const FormulaWordRecord& w) { return w.nMark == FORMULAWORD_CANDIDATE; };
    for (auto it = std::find_if(words.begin(), words.end(), isMarked); it != words.end();
         it = std::find_if(words.begin(), words.end(), isMarked)) {
        FormulaWordRecord merged(std::move(*it));
        words.erase(it);
        merged.nMark = FORMULAWORD_MERGED;
        // A word may come within reach only through one merged after it
        // was passed: pass again until a pass takes none.
        for (bool bMerged = true; bMerged;) {
            bMerged = false;
            for (size_t i = 0; i < words.size();) {
                if (isMarked(words[i]) && IsHorizontalGapBelow(&merged.box, &words[i].box, dTolerance)) {
                    merged.AppendWord(words[i]);
                    words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
                    bMerged = true;
                } else {
                    ++i;
                }
            }
        }
        // Punctuation scores as if it might belong to a formula; a run of
        // punctuation alone (the full stop of a sentence) is none.
        const CQEVCharSet& punctuation = GetGlobalFormulaParams().m_punctuation;
        if (std::all_of(merged.chars.begin(), merged.chars.end(),
                        [&](const PageObj& c) { return punctuation.Contains(FirstCode(c.pContent)); }))
            merged.nMark = FORMULAWORD_NONE;
        words.push_back(std::move(merged));
    }
    std::stable_sort(words.begin(), words.end(), CompareWordLeft);
}
