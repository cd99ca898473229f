/*
 * Tests disjoint sets, the assignment solver and string distances in two ways: small cases with
 * results worked out by hand, and random input compared with slow but simple reference versions
 * written here. The random engines have fixed seeds, so a failing round comes up again on the next
 * run. The helpers that call the code under test hold expectations of their own; a failure there
 * is recorded and the test goes on with whatever value came back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "QEVTypes.h"
#include "algo/AssignmentSolver.h"
#include "algo/DisjointSet.h"
#include "algo/StringDistance.h"

// ---------------------------------------------------------------------------
// CDisjointSet
// ---------------------------------------------------------------------------

TEST(DisjointSetTest, UnionBySizeOnEqualSizesTakesTheSecondRoot)
{
    CDisjointSet ds;
    EXPECT_EQ(ds.CountSets(), 0u);
    ds.Resize(5);
    // The capacity is larger than the size asked for, and only the five entries in use count as
    // sets.
    EXPECT_EQ(ds.GetCapacity(), 8u);
    EXPECT_EQ(ds.CountSets(), 5u);

    // Both sets have one member, and on such a tie the second argument's root stays root, so 0
    // goes under 1. The checks below that expect 1 rest on this choice.
    ds.Union(0, 1);
    EXPECT_EQ(ds.Find(0), 1);
    ds.Union(2, 0);  // {2} joins the larger {0, 1}
    EXPECT_EQ(ds.Find(2), 1);
    EXPECT_EQ(ds.Find(0), 1);
    ds.Union(3, 4);
    EXPECT_EQ(ds.CountSets(), 2u);
    ds.Union(1, 4);  // {0, 1, 2} is larger: 4's root joins 1
    EXPECT_EQ(ds.Find(3), 1);
    EXPECT_EQ(ds.CountSets(), 1u);
}

TEST(DisjointSetTest, CountSets)
{
    CDisjointSet ds;
    ds.Resize(5);
    ds.Union(0, 1);
    ds.Union(3, 4);
    ds.Union(4, 3);  // already joined
    // The sets are {0, 1}, {2} and {3, 4}; joining 3 and 4 a second time must not lower the count
    // again.
    EXPECT_EQ(ds.CountSets(), 3u);
}

TEST(DisjointSetTest, GrowKeepsSetsAndAddsSingletons)
{
    CDisjointSet ds;
    ds.Resize(3);
    ds.Union(0, 2);
    // Goes past the first capacity, so the links made before must survive the growth.
    ds.Resize(20);
    EXPECT_EQ(ds.GetCapacity(), 32u);
    EXPECT_EQ(ds.Find(0), ds.Find(2));
    // Twenty entries less the one union of 0 and 2.
    EXPECT_EQ(ds.CountSets(), 19u);
}

TEST(DisjointSetTest, RegrowAfterShrinkGivesSingletons)
{
    CDisjointSet ds;
    ds.Resize(8);
    // Joins all eight entries. The first union is a tie that makes 1 the root, and the later
    // single entries join that larger set, so the root is still in range after the shrink to 2.
    for (int i = 1; i < 8; ++i)
        ds.Union(0, i);
    ds.Resize(2);
    ds.Resize(8);  // within the capacity: the stale entries 2..7 are reset
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(ds.Find(i), i);
    EXPECT_EQ(ds.CountSets(), 7u);  // {0, 1} and six singletons
}

TEST(DisjointSetTest, AgreesWithNaiveLabelsOnRandomUnions)
{
    std::mt19937 rng(7);
    for (int nRound = 0; nRound < 20; ++nRound) {
        const int n = 1 + static_cast<int>(rng() % 200);
        CDisjointSet ds;
        ds.Resize(static_cast<unsigned>(n));
        // The reference: two entries are in the same set exactly when their labels are equal.
        std::vector<int> vLabel(n);
        std::iota(vLabel.begin(), vLabel.end(), 0);
        for (int k = 0; k < n; ++k) {
            int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
            ds.Union(a, b);
            // Copies are needed because the loop below overwrites vLabel[a] itself; comparing with
            // the element would miss the entries after it.
            int la = vLabel[a], lb = vLabel[b];
            for (int& l : vLabel)
                if (l == la)
                    l = lb;
        }
        std::vector<int> vDistinct = vLabel;
        std::sort(vDistinct.begin(), vDistinct.end());
        vDistinct.erase(std::unique(vDistinct.begin(), vDistinct.end()), vDistinct.end());
        EXPECT_EQ(ds.CountSets(), vDistinct.size());
        // Compares only whether two entries are together, since the solver-independent labels need
        // not equal the roots. The step of 7 checks a sample of the pairs to keep the larger
        // rounds short.
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; b += 7)
                EXPECT_EQ(ds.Find(a) == ds.Find(b), vLabel[a] == vLabel[b]);
    }
}

// ---------------------------------------------------------------------------
// CAssignmentSolver
// ---------------------------------------------------------------------------

namespace {

// Serves costs from a table. The column count is taken from the first row, so all rows must have
// the same length.
class CMatrixWeights : public CWeightCalculator {
public:
    explicit CMatrixWeights(std::vector<std::vector<int>> vCost) : m_vCost(std::move(vCost)) {}
    int GetWeight(int nRow, int nColumn) override { return m_vCost[nRow][nColumn]; }
    int Rows() const { return static_cast<int>(m_vCost.size()); }
    int Columns() const { return m_vCost.empty() ? 0 : static_cast<int>(m_vCost[0].size()); }

private:
    std::vector<std::vector<int>> m_vCost;
};

std::vector<int> SolveMatrix(const std::vector<std::vector<int>>& vCost, int nRowsForEmpty = 0)
{
    CMatrixWeights w(vCost);
    int nRows = vCost.empty() ? nRowsForEmpty : w.Rows();
    int nCols = w.Columns();
    CAssignmentSolver solver;
    EXPECT_EQ(solver.Init(nRows, nCols), QEV_OK);
    solver.FillCosts(nRows, nCols, &w);
    // The result has one entry for each column of the padded problem and holds the row given to
    // it. -2 is no row index, so an entry that Solve leaves unwritten shows up in the checks.
    std::vector<int> vResult(solver.GetSize(), -2);
    EXPECT_TRUE(solver.Solve(vResult.data()));
    return vResult;
}

// The cost of the real pairs of a padded assignment (result[column] = row).
int64_t RealCost(const std::vector<std::vector<int>>& vCost, const std::vector<int>& vResult)
{
    // Needs 64 bits: five costs of nearly 2000000000 add up to about 10000000000.
    int64_t nTotal = 0;
    const int nRows = static_cast<int>(vCost.size());
    const int nCols = static_cast<int>(vCost[0].size());
    // A pair with a filler row or column costs nothing. For the costs {5, 9, 1}, {10, 3, 2} and
    // the result {2, 1, 0}, column 0 has filler row 2 and is skipped, which leaves 3 + 1 = 4.
    for (int j = 0; j < static_cast<int>(vResult.size()); ++j)
        if (j < nCols && vResult[j] < nRows)
            nTotal += vCost[vResult[j]][j];
    return nTotal;
}

// The least real cost over every way to pair min(rows, columns) rows and
// columns one to one.
int64_t BruteForceCost(const std::vector<std::vector<int>>& vCost)
{
    const int nRows = static_cast<int>(vCost.size());
    const int nCols = static_cast<int>(vCost[0].size());
    const int n = std::max(nRows, nCols);
    std::vector<int> vPerm(n);
    // next_permutation reaches every order only when it starts from the sorted one. The number of
    // orders is n!, so this suits small matrices only: at most 120 for the random ones here.
    std::iota(vPerm.begin(), vPerm.end(), 0);
    int64_t nBest = INT64_MAX;
    do {
        nBest = std::min(nBest, RealCost(vCost, vPerm));
    } while (std::next_permutation(vPerm.begin(), vPerm.end()));
    return nBest;
}

// Takes a copy because it sorts. After sorting, entry i must be i, so a repeated, missing or
// negative row fails.
bool IsPermutation(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    for (int i = 0; i < static_cast<int>(v.size()); ++i)
        if (v[i] != i)
            return false;
    return true;
}

}  // namespace

TEST(AssignmentSolverTest, KnownProblems)
{
    // Row 1 takes column 0 and row 0 column 1, at 2 + 1 = 3; the other pairing costs 4 + 0 = 4.
    EXPECT_EQ(SolveMatrix({{4, 1}, {2, 0}}), (std::vector<int>{1, 0}));
    // Two rows, three columns: the filler row takes column 0.
    EXPECT_EQ(SolveMatrix({{5, 9, 1}, {10, 3, 2}}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(SolveMatrix({{7}}), (std::vector<int>{0}));
}

TEST(AssignmentSolverTest, MoreRowsThanColumnsStaysOptimal)
{
    // Four captions, two figures: the filler columns' potentials pass the
    // 32-bit range here.
    std::vector<std::vector<int>> vCost = {{538, 438}, {2, 183}, {229, 701}, {553, 151}};
    std::vector<int> vResult = SolveMatrix(vCost);
    ASSERT_EQ(vResult.size(), 4u);
    // Row 1 at cost 2 and row 3 at cost 151 give the 153 below. Rows 0 and 2 go to the filler
    // columns, where either order is equally good, so those entries are checked only as part of a
    // permutation.
    EXPECT_EQ(vResult[0], 1);
    EXPECT_EQ(vResult[1], 3);
    EXPECT_EQ(RealCost(vCost, vResult), 153);
    EXPECT_TRUE(IsPermutation(vResult));
}

TEST(AssignmentSolverTest, AgreesWithBruteForceOnRandomMatrices)
{
    std::mt19937 rng(12345);
    for (int nRound = 0; nRound < 600; ++nRound) {
        const int nRows = 1 + static_cast<int>(rng() % 5);
        const int nCols = 1 + static_cast<int>(rng() % 5);
        // Small ranges give many ties; large ones exercise the arithmetic.
        const int nRange = nRound % 3 == 0 ? 4 : (nRound % 3 == 1 ? 1000 : 2000000000);
        std::vector<std::vector<int>> vCost(nRows, std::vector<int>(nCols));
        for (auto& row : vCost)
            for (int& c : row)
                c = static_cast<int>(rng() % nRange);
        std::vector<int> vResult = SolveMatrix(vCost);
        ASSERT_EQ(static_cast<int>(vResult.size()), std::max(nRows, nCols));
        // Must stop the test before RealCost runs, because RealCost uses the entries as row
        // indexes and checks them only against the upper end.
        ASSERT_TRUE(IsPermutation(vResult)) << nRows << "x" << nCols;
        // Compares costs, not assignments: with ties, several assignments can be the best.
        EXPECT_EQ(RealCost(vCost, vResult), BruteForceCost(vCost)) << "round " << nRound;
    }
}

TEST(AssignmentSolverTest, EmptyProblem)
{
    CAssignmentSolver solver;
    EXPECT_EQ(solver.Init(0, 0), QEV_OK);
    EXPECT_EQ(solver.GetSize(), 0);
    // Init accepts an empty problem, but Solve reports false for it.
    EXPECT_FALSE(solver.Solve(nullptr));
}

// ---------------------------------------------------------------------------
// String distances
// ---------------------------------------------------------------------------

namespace {

// Widens char by char, which is enough for the ASCII texts used here.
std::wstring W(const char* sz)
{
    return std::wstring(sz, sz + std::char_traits<char>::length(sz));
}

// The full dynamic-programming tables, as the textbooks write them.
int FullLcs(const std::wstring& a, const std::wstring& b)
{
    // t[i][j] is the result for the first i units of a and the first j of b. Row 0 and column 0
    // stay 0, since an empty text shares nothing.
    std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

int FullLevenshtein(const std::wstring& a, const std::wstring& b)
{
    // Same layout as in FullLcs, but the borders count up: turning i units into an empty text
    // takes i deletions, and the reverse takes as many insertions.
    std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 0; i <= a.size(); ++i)
        t[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= b.size(); ++j)
        t[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            t[i][j] = std::min({t[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), t[i - 1][j] + 1,
                                t[i][j - 1] + 1});
    return t[a.size()][b.size()];
}

int Lcs(const std::wstring& a, const std::wstring& b)
{
    // -1 is no possible length, so a call that reports success without setting the result is
    // noticed.
    int n = -1;
    EXPECT_EQ(LcsLength(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), &n), QEV_OK);
    return n;
}

int Edit(const std::wstring& a, const std::wstring& b)
{
    int n = -1;
    EXPECT_EQ(EditDistance(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), &n),
              QEV_OK);
    return n;
}

}  // namespace

TEST(StringDistanceTest, KnownValues)
{
    // BCBA is one common subsequence of length 4. The next line swaps the texts, which must not
    // change the length.
    EXPECT_EQ(Lcs(W("ABCBDAB"), W("BDCABA")), 4);
    EXPECT_EQ(Lcs(W("BDCABA"), W("ABCBDAB")), 4);
    EXPECT_EQ(Lcs(W(""), W("abc")), 0);
    EXPECT_EQ(Lcs(W(""), W("")), 0);
    // Drop the f and append an n.
    EXPECT_EQ(Edit(W("flaw"), W("lawn")), 2);
    EXPECT_EQ(Edit(W(""), W("abc")), 3);
    EXPECT_EQ(Edit(W("abc"), W("")), 3);
    // Replace k by s and e by i, then append g.
    EXPECT_EQ(Edit(W("kitten"), W("sitting")), 3);
}

TEST(StringDistanceTest, UnitsCompareAsSixteenBits)
{
    // 0x1FFFF is not a UTF-16 unit; compared as 16 bits it is 0xFFFF.
    std::wstring a = {static_cast<wchar_t>(0xFFFF), L'x'};
    std::wstring b = {static_cast<wchar_t>(0x1FFFF), L'x'};
    EXPECT_EQ(Lcs(a, b), 2);
    EXPECT_EQ(Edit(a, b), 0);
}

TEST(StringDistanceTest, AgreesWithFullTablesOnRandomStrings)
{
    std::mt19937 rng(99);
    for (int nRound = 0; nRound < 300; ++nRound) {
        std::wstring a, b;
        // Lengths run from 0 to 11, so empty texts occur too, and three letters make matches
        // frequent.
        size_t nA = rng() % 12, nB = rng() % 12;
        for (size_t i = 0; i < nA; ++i)
            a.push_back(static_cast<wchar_t>(L'a' + rng() % 3));
        for (size_t i = 0; i < nB; ++i)
            b.push_back(static_cast<wchar_t>(L'a' + rng() % 3));
        EXPECT_EQ(Lcs(a, b), FullLcs(a, b));
        EXPECT_EQ(Edit(a, b), FullLevenshtein(a, b));
    }
}

// The bit-parallel matcher against LcsLength: few distinct units so that
// matches repeat, surrogate halves and units that differ only above 16 bits,
// patterns from empty to several words, one matcher reused for every pattern
// (a unit left over from an earlier pattern would show).
TEST(StringDistanceTest, MatcherAgreesWithLcsLength)
{
    const wchar_t kUnits[] = {L'a', L'b', L'c', L'.', static_cast<wchar_t>(0xD83D),
                              static_cast<wchar_t>(0xDE00), static_cast<wchar_t>(0x1FFFF),
                              static_cast<wchar_t>(0xFFFF)};
    std::mt19937 rng(7);
    CLcsMatcher matcher;
    for (int nRound = 0; nRound < 400; ++nRound) {
        // Uses the first 2 to 8 units of the table. The last two, which are equal in their low 16
        // bits, appear together only when the value is 8.
        const int nAlphabet = 2 + static_cast<int>(rng() % 7);
        auto random = [&](size_t nMax) {
            std::wstring s(rng() % (nMax + 1), L' ');
            for (wchar_t& c : s)
                c = kUnits[rng() % static_cast<unsigned>(nAlphabet)];
            return s;
        };
        // Every fourth round allows patterns of up to 200 units; the others stop at 70, a little
        // past one 64-bit word.
        const std::wstring a = random(nRound % 4 == 0 ? 200 : 70), b = random(150);
        ASSERT_EQ(matcher.SetPattern(a.data(), static_cast<int>(a.size())), QEV_OK);
        EXPECT_EQ(matcher.Length(b.data(), static_cast<int>(b.size())), Lcs(a, b))
            << a.size() << " against " << b.size();
    }
}

TEST(StringDistanceTest, MatcherAtWordEdges)
{
    // All equal units: the LCS is the shorter length, at 63, 64, 65 and 128.
    CLcsMatcher matcher;
    for (int nLen : {1, 63, 64, 65, 127, 128, 129}) {
        const std::wstring a(static_cast<size_t>(nLen), L'x');
        ASSERT_EQ(matcher.SetPattern(a.data(), nLen), QEV_OK);
        // Covers an empty text, one word exactly, and a text longer than every pattern, so either
        // side can be the shorter one.
        for (int nOther : {0, 1, 64, 130}) {
            const std::wstring b(static_cast<size_t>(nOther), L'x');
            EXPECT_EQ(matcher.Length(b.data(), nOther), std::min(nLen, nOther)) << nLen << " " << nOther;
        }
    }
    // A null pattern is refused when its length says there is something to read.
    EXPECT_EQ(matcher.SetPattern(nullptr, 3), QEV_E_INVALIDARG);
}

TEST(StringDistanceTest, BadArgumentsLeaveTheResultAlone)
{
    // An arbitrary start value that both failing calls below must leave as it is.
    int n = 77;
    EXPECT_EQ(LcsLength(L"a", -1, L"b", 1, &n), QEV_E_INVALIDARG);
    EXPECT_EQ(EditDistance(nullptr, 2, L"b", 1, &n), QEV_E_INVALIDARG);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(EditDistance(L"a", 1, L"b", 1, nullptr), QEV_E_INVALIDARG);
    // Null is accepted together with length 0 and counts as an empty text, so the result is set to
    // 0.
    EXPECT_EQ(LcsLength(nullptr, 0, nullptr, 0, &n), QEV_OK);
    EXPECT_EQ(n, 0);
}
