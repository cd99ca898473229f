#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/FormulaDetector.h"
#include "support/FormulaRecordBuilder.h"

namespace {

FontInfo g_font{1, L"Song", L"Song", 0, 0};
FontStyle g_main{&g_font, 10.0, 10.0, 1};
FontStyle g_small{&g_font, 7.0, 7.0, 2};

// The glyphs of a text, 6 wide and touching, all in the main size except
// the chars of szSmall, which are set smaller.
std::vector<TestGlyph> Text(const std::wstring& text, const std::wstring& small = L"")
{
    std::vector<TestGlyph> glyphs = GlyphRow(text, 0, 100, 6, 10, &g_main);
    for (TestGlyph& g : glyphs) {
        if (small.find(g.code) != std::wstring::npos)
            g.style = &g_small;
    }
    return glyphs;
}

// The words' texts, separated by "|".
std::wstring Joined(const std::vector<FormulaWordRecord>& words)
{
    std::wstring out;
    for (const FormulaWordRecord& w : words)
        out += (out.empty() ? L"" : L"|") + w.strText;
    return out;
}

// A classifier that answers the same for everything, and counts.
class CFixedAnswer : public IQEVBinaryCassifier {
public:
    explicit CFixedAnswer(int32_t nAnswer) : m_nAnswer(nAnswer) {}
    int32_t Classify(const CQEVFeatures*) override
    {
        ++m_nCalls;
        return m_nAnswer;
    }
    int m_nCalls = 0;

private:
    int32_t m_nAnswer;
};

}  // namespace

TEST(FormulaWordsTest, SplittingALineIntoWords)
{
    const struct {
        std::wstring text;
        std::wstring small;     // chars set below the main size
        std::wstring words;
    } kCases[] = {
        {L"3.14", L"", L"3.14"},
        {L"a-b", L"", L"a-b"},
        {L"a,b", L"", L"a,b"},
        {L"x\uFF0C\u4E2D", L"", L"x|\uFF0C|\u4E2D"},
        {L"(a+b)", L"", L"(a+b)"},
        // An open bracket keeps the word open to the end of the line.
        {L"x(a,b", L"", L"x|(a,b"},
        {L"\u4E2D\u6587\u5B57", L"", L"\u4E2D|\u6587|\u5B57"},
        {L"x\u4E2Dy", L"\u4E2D", L"x\u4E2Dy"},
        {L"\u4E2D,\u6587", L"", L"\u4E2D|,|\u6587"},
        // A comma beside an ellipsis sticks to it.
        {L"x,\u2026y", L"", L"x|,\u2026|y"},
        {L"\u2026,x", L"", L"\u2026|,x"},
        {L"\u8BBEx=1\u4E3A", L"", L"\u8BBE|x=1|\u4E3A"},
    };
    for (const auto& c : kCases) {
        CFormulaRecordBuilder b;
        std::vector<FormulaWordRecord> words;
        const int n = CQEVFormulaDetector::SplitWords(b.Chars(Text(c.text, c.small)), 10.0, &words);
        EXPECT_EQ(Joined(words), c.words) << "text " << testing::PrintToString(c.text);
        EXPECT_EQ(n, static_cast<int>(words.size()));
    }
}

TEST(FormulaWordsTest, WordsFollowTheLeftEdgesAndReplaceEarlierWords)
{
    CFormulaRecordBuilder b;
    std::vector<TestGlyph> glyphs = Text(L"b=ac");
    std::swap(glyphs[0], glyphs[3]);    // handed over as "c=ab"
    std::vector<FormulaWordRecord> words(3);
    EXPECT_EQ(CQEVFormulaDetector::SplitWords(b.Chars(glyphs), 10.0, &words), 1);
    EXPECT_EQ(Joined(words), L"b=ac");
    EXPECT_EQ(words[0].box.left, 0);
    EXPECT_EQ(words[0].box.right, 24);
    EXPECT_EQ(CQEVFormulaDetector::SplitWords({}, 10.0, &words), 0);
    EXPECT_TRUE(words.empty());
}

TEST(FormulaWordsTest, NeighbourClasses)
{
    CFormulaRecordBuilder b;
    std::vector<FormulaWordRecord> one{b.Word(Text(L"x"))};
    CQEVFormulaDetector::SetNeighbourClasses(&one);
    EXPECT_EQ(one[0].dPrevClass, 0.0);
    EXPECT_EQ(one[0].dNextClass, -1.0);

    // Classes: '=' 3, sum 2, '(' and digits 1, letters 0.
    std::vector<FormulaWordRecord> three{b.Word(Text(L"a=")), b.Word(Text(L"(b")), b.Word(Text(L"\u22117"))};
    CQEVFormulaDetector::SetNeighbourClasses(&three);
    EXPECT_EQ(three[0].dPrevClass, -1.0);
    EXPECT_EQ(three[0].dNextClass, 1.0);
    EXPECT_EQ(three[1].dPrevClass, 3.0);
    EXPECT_EQ(three[1].dNextClass, 2.0);
    EXPECT_EQ(three[2].dPrevClass, 0.0);
    EXPECT_EQ(three[2].dNextClass, -1.0);
}

TEST(FormulaWordsTest, ScoresFlagsAndMarks)
{
    const struct {
        std::wstring text;
        int32_t classifierAnswer;
        double score;
        double cjkStart;
        int32_t mark;
    } kCases[] = {
        {L"\u03B1", -1, 1.0, 1.0, FORMULAWORD_CANDIDATE},
        {L"x", -1, 1.0, 1.0, FORMULAWORD_CANDIDATE},
        {L"a", -1, 0.5, 1.0, FORMULAWORD_CANDIDATE},
        {L"I", -1, 0.5, 1.0, FORMULAWORD_CANDIDATE},
        {L"7", -1, 0.5, 1.0, FORMULAWORD_CANDIDATE},
        {L"-", -1, 0.5, 1.0, FORMULAWORD_CANDIDATE},
        {L"\uFF0C", -1, 0.0, 1.0, FORMULAWORD_NONE},
        {L";", -1, 0.0, 1.0, FORMULAWORD_NONE},
        // A CJK char of its own scores high but is prose: never marked.
        {L"\u8BBE", -1, 1.0, 0.0, FORMULAWORD_NONE},
        {L"\u8BBE", 1, 1.0, 0.0, FORMULAWORD_NONE},
        // Longer words: the model, else the rule.
        {L"ab", -1, 0.0, 1.0, FORMULAWORD_NONE},
        {L"ab", 0, 0.0, 1.0, FORMULAWORD_NONE},
        {L"ab", 1, 1.0, 1.0, FORMULAWORD_CANDIDATE},
        {L"a+b", -1, 1.0, 1.0, FORMULAWORD_CANDIDATE},
        {L"\u8BBEa+b", -1, 1.0, 0.0, FORMULAWORD_NONE},
    };
    for (const auto& c : kCases) {
        CFormulaRecordBuilder b;
        std::vector<FormulaWordRecord> words{b.Word(Text(c.text))};
        words[0].pFeatures.reset(new CQEVWordFeatures);
        CFixedAnswer classifier(c.classifierAnswer);
        CQEVFormulaDetector::ClassifyEmbeddedWords(&words, &classifier);
        const std::string name = testing::PrintToString(c.text) + " answered " + std::to_string(c.classifierAnswer);
        EXPECT_EQ(words[0].dScore, c.score) << name;
        EXPECT_EQ(words[0].dCJKStart, c.cjkStart) << name;
        EXPECT_EQ(words[0].nMark, c.mark) << name;
        // The model sees the longer words only, where the rule says no;
        // their features go.
        const bool bLonger = c.text.size() > 1;
        const bool bAsked = bLonger && !CQEVFormulaDetector::IsFormulaWordByRule(words[0]);
        EXPECT_EQ(classifier.m_nCalls, bAsked ? 1 : 0) << name;
        EXPECT_EQ(words[0].pFeatures == nullptr, bLonger) << name;
    }
}

TEST(FormulaWordsTest, AWordWithoutFeaturesOrModelFallsBackToTheRule)
{
    CFormulaRecordBuilder b;
    std::vector<FormulaWordRecord> words{b.Word(Text(L"a+b")), b.Word(Text(L"ab"))};
    CQEVFormulaDetector::ClassifyEmbeddedWords(&words, nullptr);
    EXPECT_EQ(words[0].nMark, FORMULAWORD_CANDIDATE);
    EXPECT_EQ(words[1].nMark, FORMULAWORD_NONE);
}

TEST(FormulaWordsTest, FormulaWordsByRule)
{
    const struct {
        std::wstring text;
        bool formula;
    } kCases[] = {
        {L"\u03B1", true},
        {L"a=b", true},
        {L"2sin(", true},
        {L"1max", true},            // the name ends the text
        {L"\u221E", true},
        {L"since", false},          // a letter follows
        {L"sinx", false},
        {L"xlog2", false},          // a letter comes before
        {L"(a)", false},            // brackets do not count
        {L"12", false},             // nor do digits
        {L"maxsin", false},         // only a name's first occurrence counts
        {L"asin(ln", true},         // "ln" after the failed "sin"
    };
    for (const auto& c : kCases) {
        CFormulaRecordBuilder b;
        EXPECT_EQ(CQEVFormulaDetector::IsFormulaWordByRule(b.Word(Text(c.text))), c.formula)
            << testing::PrintToString(c.text);
    }
}

TEST(FormulaWordsTest, MarkedWordsCloseTogetherMerge)
{
    // Main size 10, so the tolerance is 20: words 15 apart merge, 25 apart
    // do not. From left to right a (0..6), b (21..27), c (42..48), d
    // (73..79), two full stops (80..86 and 120..126): c is within reach of
    // a only once b has joined, and d never.
    CFormulaRecordBuilder b;
    auto word = [&](wchar_t c, double dLeft, int32_t nMark) {
        FormulaWordRecord w = b.Word(GlyphRow(std::wstring(1, c), dLeft, 100, 6, 10, &g_main));
        w.nMark = nMark;
        return w;
    };
    std::vector<FormulaWordRecord> words{word(L'a', 0, FORMULAWORD_CANDIDATE), word(L'c', 42, FORMULAWORD_CANDIDATE),
                                         word(L'b', 21, FORMULAWORD_CANDIDATE), word(L'p', 30, FORMULAWORD_NONE),
                                         word(L'd', 73, FORMULAWORD_CANDIDATE), word(L'.', 120, FORMULAWORD_CANDIDATE),
                                         word(L'.', 80, FORMULAWORD_CANDIDATE)};
    CQEVFormulaDetector::MergeFormulaWords(&words, 20.0);
    ASSERT_EQ(words.size(), 4u);
    // Sorted by left edge; the merged word's chars in merging order.
    EXPECT_EQ(words[0].strText, L"abc");
    EXPECT_EQ(words[0].nMark, FORMULAWORD_MERGED);
    EXPECT_EQ(words[0].box.left, 0);
    EXPECT_EQ(words[0].box.right, 48);
    EXPECT_EQ(words[1].strText, L"p");
    EXPECT_EQ(words[1].nMark, FORMULAWORD_NONE);
    // The full stop next to d joins it; the one alone is no formula.
    EXPECT_EQ(words[2].strText, L"d.");
    EXPECT_EQ(words[2].nMark, FORMULAWORD_MERGED);
    EXPECT_EQ(words[3].strText, L".");
    EXPECT_EQ(words[3].nMark, FORMULAWORD_NONE);
}
