#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algo/Geometry.h"
#include "analysis/text/ParaRule.h"
#include "analysis/text/ParaTyping.h"
#include "model/PageContent.h"

namespace {

const FontStyle kMain{nullptr, 10.0, 10.0, 1};
const FontStyle kLarge{nullptr, 14.0, 14.0, 2};

// Lines and blocks with hand-made boxes; size 10, so the first-line indent
// tolerance is 10, the short-line tolerance 20 and the figure room 30.
class ParaTypingTest : public ::testing::Test {
protected:
    struct LineSpec {
        double dLeft, dRight;
        const wchar_t* szText;
    };
    // A block of lines 12 apart from dTop down.
    std::unique_ptr<ParaBlock> Block(double dTop, const std::vector<LineSpec>& lines,
                                     const FontStyle* pChinese = &kMain)
    {
        std::unique_ptr<ParaBlock> pBlock(new ParaBlock());
        for (const LineSpec& l : lines) {
            m_contents.emplace_back(CreateContentOfType(CONTENT_TEXTLINE));
            IQEVPageContent* pLine = m_contents.back().get();
            pLine->SetBox(QEVRect(l.dLeft, dTop, l.dRight, dTop - 10));
            pLine->SetText(l.szText);
            pBlock->lines.push_back(PageObj{static_cast<int>(m_contents.size()), pLine});
            RectUnion(&pBlock->box, pLine->GetBox(), &pBlock->box);
            pBlock->text += l.szText;
            dTop -= 12;
        }
        pBlock->pChineseFont = pChinese;
        return pBlock;
    }
    std::vector<int> Types(ParaBlocks blocks)
    {
        ClassifyBlocks(&blocks, CQEVNewParaParams(), &kMain);
        std::vector<int> types;
        for (const std::unique_ptr<ParaBlock>& p : blocks)
            types.push_back(p->nParaType);
        return types;
    }
    template <class... T>
    static ParaBlocks Blocks(T... blocks)
    {
        ParaBlocks v;
        (v.push_back(std::move(blocks)), ...);
        return v;
    }

    // A figure or paragraph with a box.
    PageObj Object(uint32_t nType, const QEVRect& box)
    {
        m_contents.emplace_back(CreateContentOfType(nType));
        m_contents.back()->SetBox(box);
        return PageObj{static_cast<int>(m_contents.size()), m_contents.back().get()};
    }
    static int ImageType(const PageObj& figure) { return static_cast<CQEVPageCompImage*>(figure.pContent)->GetImageType(); }

    std::vector<std::unique_ptr<IQEVPageContent>> m_contents;
};

TEST_F(ParaTypingTest, Types)
{
    // A one-line numbered block is a heading; over two lines it is not.
    EXPECT_EQ(Types(Blocks(Block(700, {{72, 300, L"1.2 Title"}}))), (std::vector<int>{4}));
    EXPECT_EQ(Types(Blocks(Block(700, {{72, 300, L"1.2 Title"}, {72, 300, L"goes on"}}))), (std::vector<int>{0}));

    // Indented, closed by a mark, short last line: a paragraph by itself.
    EXPECT_EQ(Types(Blocks(Block(700, {{90, 300, L"Text"}, {72, 200, L"ends.\u3002"}}))), (std::vector<int>{0}));
    // Without the mark it opens one, which only a following 2 keeps open.
    EXPECT_EQ(Types(Blocks(Block(700, {{90, 300, L"Text"}, {72, 200, L"goes on"}}),
                           Block(600, {{72, 300, L"and ends."}, {72, 300, L"here."}}))),
              (std::vector<int>{1, 2}));
    EXPECT_EQ(Types(Blocks(Block(700, {{90, 300, L"Text"}, {72, 200, L"goes on"}}),
                           Block(600, {{90, 300, L"Another"}, {72, 300, L"block"}}))),
              (std::vector<int>{0, 1}));
    // The first block of a page may continue the page before, and the last
    // may go on beyond it.
    EXPECT_EQ(Types(Blocks(Block(700, {{72, 300, L"the end of it."}, {72, 300, L"the end."}}))),
              (std::vector<int>{2}));
}

TEST_F(ParaTypingTest, AOneLineOpeningThatTheNextBlockDoesNotOutreach)
{
    // A single line, then a block typed 2 that reaches at most 1.0 further.
    EXPECT_EQ(Types(Blocks(Block(700, {{72, 300, L"A line"}}),
                           Block(680, {{72, 301, L"and the rest"}, {72, 301, L"of it."}}))),
              (std::vector<int>{1, 2}));
    EXPECT_EQ(Types(Blocks(Block(700, {{72, 300, L"A line"}}),
                           Block(680, {{72, 301.5, L"and the rest"}, {72, 301.5, L"of it."}}))),
              (std::vector<int>{0, 0}));
}

TEST_F(ParaTypingTest, HeadingsMergeWithWhatIsBesideThem)
{
    // Two numbered lines in one style, far apart: one heading.
    ParaBlocks blocks = Blocks(Block(700, {{72, 150, L"1.2"}}), Block(500, {{72, 150, L"3.4"}}));
    ClassifyBlocks(&blocks, CQEVNewParaParams(), &kMain);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->text, L"1.23.4");
    EXPECT_EQ(blocks[0]->lines.size(), 2u);

    // A number and its title in a larger size on its row; the same title a
    // row lower stays apart.
    blocks = Blocks(Block(700, {{72, 90, L"2"}}, nullptr), Block(701, {{100, 300, L"Method"}}, &kLarge));
    ClassifyBlocks(&blocks, CQEVNewParaParams(), &kMain);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->nParaType, 4);
    EXPECT_EQ(blocks[0]->text, L"2Method");
    blocks = Blocks(Block(700, {{72, 90, L"2"}}, nullptr), Block(680, {{100, 300, L"Method"}}, &kLarge));
    ClassifyBlocks(&blocks, CQEVNewParaParams(), &kMain);
    EXPECT_EQ(blocks.size(), 2u);
}

TEST_F(ParaTypingTest, SentenceEnds)
{
    for (const wchar_t* sz : {L"a.", L"a\u3002", L"a?", L"a\uFF1F", L"a!", L"a\uFF01", L"a)", L"a\uFF09", L"a\"", L"a\u201D"})
        EXPECT_TRUE(EndsWithSentencePunct(*Block(700, {{72, 300, sz}})));
    for (const wchar_t* sz : {L"a", L"a,", L"a:", L""})
        EXPECT_FALSE(EndsWithSentencePunct(*Block(700, {{72, 300, sz}})));
}

TEST_F(ParaTypingTest, FigurePlacement)
{
    // The type page 72 to 540; the figure room is 30.
    const QEVRect typePage(72, 720, 540, 72);
    struct Case {
        const char* szName;
        QEVRect figure;
        QEVRect neighbour;      // a paragraph
        int nExpected;
    } cases[] = {
        {"10 s from the left margin, 2 s from the right", QEVRect(172, 500, 520, 400), QEVRect(72, 300, 540, 200), 2},
        {"a paragraph 0.5 s to its right", QEVRect(172, 500, 300, 400), QEVRect(305, 480, 540, 420), 3},
        {"a paragraph close on its left", QEVRect(250, 500, 400, 400), QEVRect(72, 480, 240, 420), 4},
        {"centred", QEVRect(200, 500, 412, 400), QEVRect(72, 300, 540, 200), 1},
        {"more room on its right", QEVRect(100, 500, 300, 400), QEVRect(72, 300, 540, 200), 0},
        // Neighbours that do not overlap it across do not count.
        {"a paragraph close on its right, but lower", QEVRect(172, 500, 300, 400), QEVRect(305, 390, 540, 300), 0},
    };
    for (const Case& c : cases) {
        const PageObj figure = Object(CONTENT_COMPIMAGE, c.figure);
        SetFigurePlacement({Object(CONTENT_PARA, c.neighbour)}, {figure}, typePage, CQEVNewParaParams(), &kMain);
        EXPECT_EQ(ImageType(figure), c.nExpected) << c.szName;
    }
    // Two figures side by side are each other's neighbours.
    const PageObj left = Object(CONTENT_COMPIMAGE, QEVRect(72, 500, 290, 400));
    const PageObj right = Object(CONTENT_COMPIMAGE, QEVRect(300, 500, 540, 400));
    SetFigurePlacement({Object(CONTENT_PARA, QEVRect(72, 300, 540, 200))}, {left, right}, typePage,
                       CQEVNewParaParams(), &kMain);
    EXPECT_EQ(ImageType(left), 3);
    EXPECT_EQ(ImageType(right), 4);
    // Without paragraphs nothing is placed.
    const PageObj alone = Object(CONTENT_COMPIMAGE, QEVRect(100, 500, 300, 400));
    SetFigurePlacement({}, {alone}, typePage, CQEVNewParaParams(), &kMain);
    EXPECT_EQ(ImageType(alone), 9);
}

TEST_F(ParaTypingTest, FigurePlacementOnAVerticalPage)
{
    g_nParaOrientation = 2;
    const QEVRect typePage(72, 720, 540, 72);
    struct Case {
        QEVRect figure, neighbour;
        int nExpected;
    } cases[] = {
        {QEVRect(200, 400, 300, 300), QEVRect(150, 295, 350, 100), 7},   // a paragraph just below
        {QEVRect(200, 400, 300, 300), QEVRect(150, 700, 350, 405), 8},   // just above
        {QEVRect(200, 446, 300, 346), QEVRect(600, 700, 700, 100), 1},   // centred
        {QEVRect(200, 600, 300, 500), QEVRect(600, 700, 700, 100), 5},   // more room below
        {QEVRect(200, 200, 300, 100), QEVRect(600, 700, 700, 100), 6},   // more room above
    };
    for (const Case& c : cases) {
        const PageObj figure = Object(CONTENT_COMPIMAGE, c.figure);
        SetFigurePlacement({Object(CONTENT_PARA, c.neighbour)}, {figure}, typePage, CQEVNewParaParams(), &kMain);
        EXPECT_EQ(ImageType(figure), c.nExpected) << c.figure.top;
    }
    g_nParaOrientation = 0;
}

}  // namespace
