/*
 * Checks the two steps that turn drawn line segments into table frames, each through a list of
 * named cases. NormalizeRulings must orient, merge and filter segments given in either direction;
 * BuildGridBoxes takes rulings already in that form and must return the boxes they frame. Results
 * are turned into text and compared whole, so their order and number matter as much as their
 * coordinates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/table/TableAnalyzer.h"
#include "analysis/table/TableRulings.h"
#include "support/PageFixture.h"

namespace {

// The expected values below are worked out from these numbers, so changing one can change which
// cases merge, cross or drop. With the weight of 0.5, horizontals at y 500 and 500.4 merge at
// 500.2.
CQEVTableGridSettings Settings()
{
    CQEVTableGridSettings s;
    s.m_dCrossingTolerance = 2.0;
    s.m_dRulingOffsetTolerance = 1.0;
    s.m_dRulingGapTolerance = 2.0;
    s.m_dMergeWeight = 0.5;
    s.m_dMinRulingLength = 10.0;
    return s;
}

// Left, top, right, bottom with y growing upwards: 745 lies above the box, 45 below it. A ruling
// on the edge, at x = 60, still counts as inside.
const QEVRect kTypeBox(60, 740, 552, 50);

struct RulingCase {
    const char* szWhat;
    std::vector<QEVSegment> segments;
    std::string strRulings;
};

TEST(TableRulingsTest, NormalizeRulings)
{
    // Several cases sit right on a limit. A gap of exactly 2 (200 to 202) keeps rulings apart; a
    // length of 9 is dropped while exactly 10 stays. Length is judged after merging: pieces of 6
    // and 5 units would each go, but merged they span 100 to 112 and stay.
    const RulingCase cases[] = {
        {"oriented: verticals top first, horizontals left first",
         {{100, 200, 100, 300}, {300, 500, 200, 500}},
         "{100 300 100 200} {200 500 300 500}"},
        {"collinear horizontals 0.5 apart merge at the mean y",
         {{100, 500, 200, 500}, {200.5, 500.4, 300, 500.4}},
         "{100 500.2 300 500.2}"},
        {"a gap of the gap tolerance keeps them apart",
         {{100, 500, 200, 500}, {202, 500, 300, 500}},
         "{100 500 200 500} {202 500 300 500}"},
        {"an offset beyond the offset tolerance keeps them apart",
         {{100, 500, 200, 500}, {150, 501.5, 300, 501.5}},
         "{100 500 200 500} {150 501.5 300 501.5}"},
        {"overlapping verticals merge into their union",
         {{100, 400, 100, 300}, {100.5, 350, 100.5, 250}},
         "{100.25 400 100.25 250}"},
        // The third reaches the group through the second only, found on
        // the repeated pass; each merge takes the mean with the one so far.
        {"a chain merges through the repeated pass",
         {{100, 500, 200, 500}, {401, 500, 500, 500}, {201, 500, 400, 500}},
         "{100 500 500 500}"},
        {"a vertical and a horizontal never merge",
         {{100, 500, 100, 400}, {100, 500, 200, 500}},
         "{100 500 100 400} {100 500 200 500}"},
        {"short rulings go",
         {{100, 500, 109, 500}, {100, 480, 100, 471}, {100, 300, 110, 300}},
         "{100 300 110 300}"},
        {"pieces too short alone count merged",
         {{100, 500, 106, 500}, {107, 500, 112, 500}},
         "{100 500 112 500}"},
        {"rulings outside the type box go",
         {{30, 500, 30, 400}, {560, 500, 560, 400}, {100, 745, 200, 745}, {100, 45, 200, 45}, {60, 500, 60, 400}},
         "{60 500 60 400}"},
        {"a slanted segment stays and merges with nothing",
         {{100, 100, 200, 200}, {100, 100, 200, 100}},
         "{100 100 200 200} {100 100 200 100}"},
    };
    for (const RulingCase& c : cases) {
        // NormalizeRulings changes the vector it is given, so it works on a copy of the const
        // case.
        std::vector<QEVSegment> rulings = c.segments;
        NormalizeRulings(&rulings, Settings(), kTypeBox);
        EXPECT_EQ(DescribeSegments(rulings), c.strRulings) << c.szWhat;
    }
}

struct GridCase {
    const char* szWhat;
    std::vector<QEVSegment> rulings;    // normalised
    std::string strGrids;
};

TEST(TableRulingsTest, BuildGridBoxes)
{
    // A box takes its top and bottom from a vertical, its left and right from the widest
    // horizontal crossing it. A horizontal starting at x = 102 is exactly 2 from the vertical at
    // 100 and crosses it; one starting at 102.5 does not. An empty string means no box.
    const GridCase cases[] = {
        {"a frame: one vertical and the widest horizontal crossing it",
         {{100, 400, 400, 400}, {100, 340, 300, 340}, {100, 400, 100, 340}, {400, 400, 400, 340}},
         "{100, 400, 400, 340}"},
        {"of two verticals over one span the longer stays",
         {{100, 400, 400, 400}, {100, 400, 100, 350}, {400, 420, 400, 340}},
         "{100, 420, 400, 340}"},
        {"of equal widths the one given last is the widest",
         {{100, 400, 400, 400}, {90, 340, 390, 340}, {100, 400, 100, 340}},
         "{90, 400, 390, 340}"},
        {"crossing within the tolerance",
         {{102, 401.5, 400, 401.5}, {100, 400, 100, 340}},
         "{102, 400, 400, 340}"},
        {"beyond the tolerance no crossing",
         {{102.5, 400, 400, 400}, {100, 400, 100, 340}},
         ""},
        {"a horizontal serves the first vertical it crosses",
         {{100, 400, 400, 400}, {100, 400, 100, 340}, {200, 450, 200, 401}},
         "{100, 400, 400, 340}"},
        {"verticals over different spans frame one box each",
         {{100, 400, 400, 400}, {100, 300, 400, 300}, {100, 400, 100, 350}, {100, 340, 100, 290}},
         "{100, 400, 400, 350} {100, 340, 400, 290}"},
        {"a slanted segment is ignored", {{100, 400, 400, 400}, {100, 400, 130, 340}}, ""},
    };
    for (const GridCase& c : cases) {
        std::vector<QEVRect> grids;
        BuildGridBoxes(c.rulings, Settings().m_dCrossingTolerance, &grids);
        EXPECT_EQ(DescribeRects(grids), c.strGrids) << c.szWhat;
    }
}

}  // namespace
