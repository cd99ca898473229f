#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analysis/table/LineGrid.h"
#include "support/LineGridOracle.h"

namespace {

// Styles by number; no record is read but its address.
FontStyle g_styles[3];

GridLine Line(int nHandle, const QEVRect& box, const FontStyle* pStyle = &g_styles[0])
{
    return GridLine{PageObj{nHandle, nullptr}, box, pStyle};
}

// Each block as the handles of its lines, with its row count at the end.
std::vector<std::vector<int>> Shape(const std::vector<CandidateBlock>& blocks)
{
    std::vector<std::vector<int>> shape;
    for (const CandidateBlock& block : blocks) {
        std::vector<int> item;
        for (const PageObj& line : block.lines)
            item.push_back(line.nHandle);
        item.push_back(-block.nRows);
        shape.push_back(item);
    }
    return shape;
}

std::vector<CandidateBlock> Chain(std::vector<GridLine> lines, bool bVertical = false)
{
    OrderGridLines(&lines, bVertical);
    return ChainColumns(lines, bVertical);
}

using Blocks = std::vector<std::vector<int>>;

TEST(LineGridTest, CellsChainIntoColumnsAndAWideLineEndsThem)
{
    std::vector<GridLine> lines;
    // Three rows of three cells, given right to left and bottom up, then a
    // line across all columns and a cell under it.
    for (int r = 2; r >= 0; --r)
        for (int c = 2; c >= 0; --c)
            lines.push_back(Line(10 * r + c, QEVRect(100 + 60 * c, 600 - 12 * r, 140 + 60 * c, 591 - 12 * r)));
    lines.push_back(Line(30, QEVRect(100, 564, 260, 555)));
    lines.push_back(Line(40, QEVRect(100, 552, 140, 543)));
    const std::vector<CandidateBlock> blocks = Chain(lines);
    EXPECT_EQ(Shape(blocks), (Blocks{{0, 10, 20, -3}, {1, 11, 21, -3}, {2, 12, 22, -3}, {30, 40, -2}}));
    EXPECT_EQ(blocks[0].box.left, 100);
    EXPECT_EQ(blocks[0].box.top, 600);
    EXPECT_EQ(blocks[0].box.right, 140);
    EXPECT_EQ(blocks[0].box.bottom, 567);
}

TEST(LineGridTest, StylesAndPartnersDecideLinks)
{
    const QEVRect upper(100, 600, 140, 591), lower(100, 588, 140, 579);
    // Another style, or no characters: no link.
    EXPECT_EQ(Shape(Chain({Line(1, upper), Line(2, lower, &g_styles[1])})), (Blocks{{1, -1}, {2, -1}}));
    EXPECT_EQ(Shape(Chain({Line(1, upper, nullptr), Line(2, lower, nullptr)})), (Blocks{{1, -1}, {2, -1}}));
    // A line over two partners links to neither; the second of two lines
    // over one partner neither.
    EXPECT_EQ(Shape(Chain({Line(1, QEVRect(100, 600, 200, 591)), Line(2, QEVRect(100, 588, 140, 579)),
                           Line(3, QEVRect(160, 588, 200, 579))})),
              (Blocks{{1, -1}, {2, -1}, {3, -1}}));
    EXPECT_EQ(Shape(Chain({Line(1, QEVRect(100, 600, 140, 591)), Line(2, QEVRect(160, 600, 200, 591)),
                           Line(3, QEVRect(100, 588, 200, 579))})),
              (Blocks{{1, -1}, {2, -1}, {3, -1}}));
    // Touching rows are two rows; touching columns do not link.
    EXPECT_EQ(Shape(Chain({Line(1, QEVRect(100, 600, 140, 590)), Line(2, QEVRect(140, 590, 180, 580))})),
              (Blocks{{1, -1}, {2, -1}}));
}

TEST(LineGridTest, EqualCentresFormOneRowLeftToRight)
{
    // Centres 1e-7 apart are equal: the x order decides. Lines that tie on
    // both keep their order.
    const std::vector<GridLine> lines = {Line(3, QEVRect(300, 600, 340, 591)),
                                         Line(1, QEVRect(100, 600.0000001, 140, 591.0000001)),
                                         Line(2, QEVRect(200, 600, 240, 591)), Line(4, QEVRect(200, 600, 240, 591))};
    std::vector<GridLine> ordered = lines;
    OrderGridLines(&ordered, false);
    std::vector<int> order;
    for (const GridLine& line : ordered)
        order.push_back(line.obj.nHandle);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(Shape(ChainColumns(ordered, false)), (Blocks{{1, -1}, {2, -1}, {4, -1}, {3, -1}}));
}

TEST(LineGridTest, VerticalColumnsRunLeftToRight)
{
    // The same cells mirrored: columns of text read top down, the rows of the
    // grid run from left to right.
    std::vector<GridLine> lines;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            lines.push_back(Line(10 * r + c, QEVRect(100 + 12 * r, 600 - 60 * c, 109 + 12 * r, 560 - 60 * c)));
    EXPECT_EQ(Shape(Chain(lines, true)), (Blocks{{0, 10, 20, -3}, {1, 11, 21, -3}}));
}

// Random small pages: most cells of a jittered grid filled, mostly in the
// page's style, some spanning two columns or off their row, a few lines
// anywhere, shuffled.
std::vector<GridLine> RandomPage(std::mt19937* pRng)
{
    std::uniform_int_distribution<int> cols(1, 5), rows(1, 8), percent(0, 99), style(0, 3), extra(0, 3);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0), anywhere(0.0, 300.0);
    const int nCols = cols(*pRng), nRows = rows(*pRng), nPageStyle = style(*pRng) % 3;
    std::vector<GridLine> lines;
    auto add = [&](double x, double y, double dWidth) {
        const int s = percent(*pRng) < 85 ? nPageStyle : style(*pRng);
        const int nHandle = static_cast<int>(lines.size()) + 1;
        lines.push_back(Line(nHandle, QEVRect(x, y, x + dWidth, y - 9), s == 3 ? nullptr : &g_styles[s]));
    };
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nCols; ++c)
            if (percent(*pRng) < 80)
                add(100 + 50 * c + jitter(*pRng), 600 - 11 * r + (percent(*pRng) < 30 ? jitter(*pRng) : 0),
                    percent(*pRng) < 10 ? 80 : 30);
    for (int n = extra(*pRng); n > 0; --n)
        add(100 + anywhere(*pRng), 600 - anywhere(*pRng) / 3, 10 + anywhere(*pRng) / 3);
    std::shuffle(lines.begin(), lines.end(), *pRng);
    return lines;
}

TEST(LineGridTest, MatchesTheLiteralGridOnRandomPages)
{
    std::mt19937 rng(23);
    int nLongChains = 0;    // so that the pages show what chaining does
    for (int nPage = 0; nPage < 3000; ++nPage) {
        const std::vector<GridLine> lines = RandomPage(&rng);
        for (bool bVertical : {false, true}) {
            const std::vector<CandidateBlock> fast = Chain(lines, bVertical);
            const std::vector<CandidateBlock> literal = LiteralLineGrid(lines, bVertical);
            ASSERT_EQ(Shape(fast), Shape(literal)) << "page " << nPage << " vertical " << bVertical;
            for (size_t i = 0; i < fast.size(); ++i) {
                nLongChains += fast[i].nRows >= 3;
                EXPECT_EQ(fast[i].pStyle, literal[i].pStyle);
                EXPECT_TRUE(fast[i].box.left == literal[i].box.left && fast[i].box.top == literal[i].box.top &&
                            fast[i].box.right == literal[i].box.right && fast[i].box.bottom == literal[i].box.bottom)
                    << "page " << nPage << " block " << i;
            }
        }
    }
    EXPECT_GT(nLongChains, 500);
}

}  // namespace
