/*
 * Checks the formula parameter block: its default sets and tuning values, its copying and
 * comparison, and the character class derived from it. GetFormulaCharClass reads the process-wide
 * block, so a test that replaces that block holds a GlobalParamsGuard to put the old one back.
 * ChangedEverywhere supplies the contrasting block for both the copy test and the process-wide
 * test.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "formula/FormulaParams.h"

namespace {

// Restores the process-wide block when a test that changes it ends.
class GlobalParamsGuard {
public:
    // The guard keeps a full copy, and its destructor restores it even when a failed ASSERT leaves
    // the test early. Create it before the first change, or it saves the changed block.
    GlobalParamsGuard() : m_saved(GetGlobalFormulaParams()) {}
    ~GlobalParamsGuard() { SetGlobalFormulaParams(m_saved); }

private:
    CQEVFormulaParams m_saved;
};

// A block that differs from the defaults in every member.
CQEVFormulaParams ChangedEverywhere()
{
    CQEVFormulaParams p;
    p.m_dashes = CQEVCharSet(L"\u2013");
    p.m_bigOperators = CQEVCharSet(L"\u220F");
    p.m_operators = CQEVCharSet(L"x");
    p.m_brackets = CQEVCharSet(L"<>");
    p.m_openBrackets = {'<'};
    p.m_closeBrackets = {'>'};
    p.m_greek = CQEVCharSet(L"\u03BD");
    p.m_miscSymbols = CQEVCharSet(L"#");
    p.m_functionNames = {L"sec"};
    p.m_nFunctionNames = 1;
    p.m_punctuation = CQEVCharSet(L"!");
    // Each slot gets a value of its own, so a copy that skips or shifts an entry shows up.
    for (int i = 0; i < CQEVFormulaParams::kTuningValues; ++i)
        p.m_dTuning[i] = -i;
    return p;
}

}  // namespace

TEST(FormulaParamsTest, CharClass)
{
    // Operators give 3, big operators 2, and codes in no set 0. The hyphen also gives 0 although
    // it is in the dash and punctuation sets, while the minus sign 0x2212 gives 3.
    const struct {
        uint16_t code;
        double cls;
    } kCases[] = {
        {'=', 3.0},    {0x2211, 2.0}, {'(', 1.0},    {0x03B1, 1.0}, {'7', 1.0}, {'x', 0.0},
        {0x000F, 1.0}, {0x220F, 0.0}, {'-', 0.0},    {0x2212, 3.0}, {'|', 1.0}, {0xFF0D, 3.0},
        {'Z', 1.0},    {0x03BD, 0.0}, {0x69E1, 1.0}, {0, 0.0},      {0xFFFF, 0.0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetFormulaCharClass(c.code), c.cls) << std::hex << c.code;
}

TEST(FormulaParamsTest, DefaultsWhereTheSetsMeet)
{
    const CQEVFormulaParams p;
    EXPECT_EQ(p.m_bigOperators.GetCodes().size(), 7u);
    EXPECT_EQ(p.m_operators.GetCodes().size(), 32u);
    EXPECT_EQ(p.m_brackets.GetCodes().size(), 11u);
    EXPECT_EQ(p.m_greek.GetCodes().size(), 23u);
    EXPECT_EQ(p.m_miscSymbols.GetCodes().size(), 10u);
    EXPECT_EQ(p.m_punctuation.GetCodes().size(), 14u);
    ASSERT_EQ(p.m_functionNames.size(), 37u);
    // The count is a member apart from the list, so whoever changes the names must keep the two
    // equal.
    EXPECT_EQ(p.m_nFunctionNames, 37);
    // The order matters as well as the contents: the node tests expect "sinh" to split after "sin"
    // because the first name listed wins.
    EXPECT_EQ(p.m_functionNames.front(), L"exp");
    EXPECT_EQ(p.m_functionNames[28], L"Pr");
    EXPECT_EQ(p.m_functionNames.back(), L"Ad");
    EXPECT_EQ(p.GetWordMarkThreshold(), 0.4);
    EXPECT_EQ(p.m_dTuning[26], 1e-7);
    EXPECT_EQ(p.m_dTuning[50], 3.0);

    // "-" is a dash and punctuation, never an operator; "|" opens and closes.
    EXPECT_TRUE(p.m_dashes.Contains('-'));
    EXPECT_TRUE(p.m_punctuation.Contains('-'));
    EXPECT_FALSE(p.m_operators.Contains('-'));
    // The same index in both lists makes "|" its own partner, while the bracket set holds it once.
    EXPECT_EQ(p.m_openBrackets[3], '|');
    EXPECT_EQ(p.m_closeBrackets[3], '|');
    EXPECT_EQ(p.m_openBrackets.size(), 6u);
    // The n-ary product belongs to no set.
    for (const CQEVCharSet* s : {&p.m_dashes, &p.m_bigOperators, &p.m_operators, &p.m_brackets,
                                 &p.m_greek, &p.m_miscSymbols, &p.m_punctuation})
        EXPECT_FALSE(s->Contains(0x220F));
    // A set keeps its defining text as well as its codes.
    EXPECT_EQ(p.m_brackets.GetText(), L"()[]{}|\uFF08\uFF09\u3014\u3015");
}

TEST(FormulaParamsTest, CopyAndAssignmentTakeEveryMember)
{
    const CQEVFormulaParams changed = ChangedEverywhere();
    const CQEVFormulaParams defaults;
    // If the two blocks were equal, the copy checks below would prove nothing.
    ASSERT_NE(changed, defaults);

    CQEVFormulaParams copy(changed);
    EXPECT_EQ(copy, changed);
    CQEVFormulaParams assigned;
    assigned = changed;
    EXPECT_EQ(assigned, changed);
    // Comparing the values directly does not rely on the block's own equality operator.
    for (int i = 0; i < CQEVFormulaParams::kTuningValues; ++i)
        EXPECT_EQ(assigned.m_dTuning[i], -i);

    CQEVFormulaParams& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned, changed);

    // The equality itself sees a change in any single member.
    CQEVFormulaParams oneOff = changed;
    oneOff.m_dTuning[50] = 7;
    EXPECT_NE(oneOff, changed);
    // Taking the whole block again undoes the tuning change, so the next difference comes from the
    // bracket list alone.
    oneOff = changed;
    oneOff.m_closeBrackets.push_back('>');
    EXPECT_NE(oneOff, changed);
}

TEST(FormulaParamsTest, TheProcessWideBlockDecidesTheCharClass)
{
    GlobalParamsGuard guard;
    SetGlobalFormulaParams(ChangedEverywhere());
    // The three results swap against the defaults: "x" is now an operator, the product a big
    // operator, and "=" is in no set.
    EXPECT_EQ(GetFormulaCharClass('x'), 3.0);
    EXPECT_EQ(GetFormulaCharClass(0x220F), 2.0);
    EXPECT_EQ(GetFormulaCharClass('='), 0.0);
    EXPECT_EQ(GetGlobalFormulaParams(), ChangedEverywhere());
}
