/*
 * Runs GroupFigureCandidates and LiteralGroupCandidates on the same random boxes and demands equal
 * results. The helpers draw candidate boxes and blocking lines from a seeded generator, and
 * ExpectSameGroups hands both lists to the two functions and compares the groups one by one. Group
 * order, member order and box all have to agree, since each group is compared as text.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/layout/FigureGrouping.h"
#include "support/FigureGroupOracle.h"
#include "support/PageFixture.h"

namespace {

// Values on a half-unit grid, so that boxes often meet exactly at the
// margin, where touching is not yet overlapping.
double Grid(std::mt19937& rng, double dLo, double dHi)
{
    // The bounds are doubled, drawn as whole numbers and halved again, both ends included: 0.5 to
    // 15 draws 1 to 30 and gives 0.5, 1.0, up to 15.0.
    std::uniform_int_distribution<int> d(static_cast<int>(dLo * 2), static_cast<int>(dHi * 2));
    return d(rng) / 2.0;
}

QEVRect RandomBox(std::mt19937& rng, double dExtent, double dMaxSide)
{
    const double x = Grid(rng, 0, dExtent), y = Grid(rng, 0, dExtent);
    const double w = Grid(rng, 0.5, dMaxSide), h = Grid(rng, 0.5, dMaxSide);
    // Two of the four outcomes reach the default, so about half the boxes keep both drawn sides.
    switch (rng() % 4) {
    case 0: return QEVRect(x, y + 0.5, x + w, y);           // a thin rule
    case 1: return QEVRect(x, y + h, x + 0.5, y);
    default: return QEVRect(x, y + h, x + w, y);
    }
}

// A line of text, now and then right across the page.
QEVRect RandomLine(std::mt19937& rng, double dExtent)
{
    const double y = Grid(rng, 0, dExtent);
    if (rng() % 3 == 0)
        return QEVRect(-50, y + 9.6, dExtent + 50, y);
    const double x = Grid(rng, 0, dExtent);
    return QEVRect(x, y + 9.6, x + Grid(rng, 10, 80), y);
}

std::string Describe(const std::vector<int>& members, const QEVRect& box)
{
    std::string s = DescribeRect(box) + " [";
    for (int m : members)
        s += std::to_string(m) + " ";
    return s + "]";
}

void ExpectSameGroups(const std::vector<QEVRect>& candidates, const std::vector<QEVRect>& blockers,
                      const std::string& strCase)
{
    const std::vector<CQEVFigureGroup> fast = GroupFigureCandidates(candidates, blockers, 2.5);
    const std::vector<OracleGroup> literal = LiteralGroupCandidates(candidates, blockers, 2.5);
    // The sizes must agree before the loop indexes both lists with g. A failed ASSERT leaves only
    // this function, so the calling test goes on to its next page.
    ASSERT_EQ(fast.size(), literal.size()) << strCase;
    for (size_t g = 0; g < fast.size(); ++g)
        ASSERT_EQ(Describe(fast[g].members, fast[g].box), Describe(literal[g].members, literal[g].box))
            << strCase << ", group " << g;
}

TEST(FigureGroupingTest, SameGroupsAsTheLiteralPassesOnRandomPages)
{
    std::mt19937 rng(20240301);
    for (int nPage = 0; nPage < 3000; ++nPage) {
        // Odd pages crowd their boxes into 80 units and even ones spread them over 200; every
        // fifth page also allows sides up to 60.
        const double dExtent = nPage % 2 ? 80 : 200;
        std::vector<QEVRect> candidates, blockers;
        const int nCandidates = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < nCandidates; ++i)
            candidates.push_back(RandomBox(rng, dExtent, nPage % 5 == 0 ? 60 : 15));
        const int nBlockers = static_cast<int>(rng() % 5);
        for (int i = 0; i < nBlockers; ++i)
            blockers.push_back(RandomLine(rng, dExtent));
        ExpectSameGroups(candidates, blockers, "page " + std::to_string(nPage));
    }
}

// Dense drawings: hundreds of markers, rules across the whole plot, text in
// between; many passes and long near lists.
TEST(FigureGroupingTest, SameGroupsAsTheLiteralPassesOnDenseDrawings)
{
    std::mt19937 rng(7);
    for (int nPage = 0; nPage < 20; ++nPage) {
        std::vector<QEVRect> candidates, blockers;
        for (int i = 0; i < 300; ++i) {
            const double x = Grid(rng, 0, 300), y = Grid(rng, 0, 300);
            candidates.push_back(QEVRect(x, y + 2, x + 2, y));
        }
        // The rules follow the markers, so they hold indices 300 to 309 and each can link markers
        // far apart.
        for (int i = 0; i < 10; ++i) {
            const double y = Grid(rng, 0, 300);
            candidates.push_back(QEVRect(0, y + 0.5, 300, y));
        }
        for (int i = 0; i < 6; ++i)
            blockers.push_back(RandomLine(rng, 300));
        ExpectSameGroups(candidates, blockers, "drawing " + std::to_string(nPage));
    }
}

}  // namespace
