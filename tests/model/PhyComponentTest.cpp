/*
 * Checks the component tree laid over a page's stored records: leaves that read their records,
 * composites that own and measure their children, iterators over both, font counting, and
 * regrouping by a pairwise relation. Tests build trees with the fixture's factories, turn a walk
 * or the groups into a short string and compare that. Records made by the factories belong to the
 * fixture, which outlives the trees in a test body, so the leaves' pointers stay good. A component
 * handed to a composite is freed by it, and one taken out again has to be freed by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/PhyComponent.h"

namespace {

// Records live in deques so that components can point into them while more
// are made.
class PhyFixture : public ::testing::Test {
protected:
    // The component must get the address of the deque's element, since the local record is gone on
    // return. The caller owns the new component until a composite takes it.
    CQEVGlyphComponent* Glyph(wchar_t c, QEVRect box = QEVRect(0, 10, 5, 0),
                              const FontStyle* pStyle = nullptr)
    {
        CQEVStoredText record;
        record.wcUnicode = c;
        record.BBox = box;
        record.pFontStyle = pStyle;
        m_texts.push_back(record);
        return new CQEVGlyphComponent(&m_texts.back());
    }
    CQEVImageComponent* Image(QEVRect box)
    {
        CQEVStoredImage record;
        record.BBox = box;
        m_images.push_back(record);
        return new CQEVImageComponent(&m_images.back());
    }
    CQEVPathComponent* Path()
    {
        m_paths.push_back(CQEVStoredPath());
        return new CQEVPathComponent(&m_paths.back());
    }
    // Children are added in list order and belong to the group from then on, so nested calls build
    // a whole tree that the outermost pointer frees.
    static CQEVPhyComposite* Group(std::vector<IQEVPhyComponent*> children)
    {
        CQEVPhyComposite* pGroup = new CQEVPhyComposite;
        for (IQEVPhyComponent* pChild : children)
            pGroup->Add(pChild);
        return pGroup;
    }

    std::deque<CQEVStoredText> m_texts;
    std::deque<CQEVStoredImage> m_images;
    std::deque<CQEVStoredPath> m_paths;
};

// What an iterator yields, one character per item: a glyph's code, '#' for
// a composite, '?' for anything else.
std::wstring Walk(IQEVIterator* pIt)
{
    std::wstring str;
    // Starts wherever the iterator stands and leaves it done; a second walk with the same iterator
    // needs First() before it.
    for (; !pIt->IsDone(); pIt->Next()) {
        IQEVPhyComponent* p = pIt->CurrentItem();
        if (p->GetKind() == PHYKIND_GLYPH)
            str.push_back(static_cast<wchar_t>(static_cast<CQEVGlyphComponent*>(p)->GetCode()));
        else
            str.push_back(p->GetKind() == PHYKIND_COMPOSITE ? L'#' : L'?');
    }
    return str;
}

std::wstring Children(CQEVPhyComposite* pComposite)
{
    std::unique_ptr<IQEVIterator> pIt(pComposite->CreateIterator());
    return Walk(pIt.get());
}

// The text of every child group, separated by '|'.
std::wstring GroupTexts(CQEVPhyComposite* pComposite)
{
    std::wstring str;
    for (size_t i = 0; i < pComposite->GetChildCount(); ++i) {
        if (i)
            str += L'|';
        // The children have to be composites, as after GroupByRelation: for a leaf GetComposite()
        // is null and this would dereference it.
        str += pComposite->GetChild(i)->GetComposite()->GetText();
    }
    return str;
}

bool SameRect(const QEVRect& a, const QEVRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// ---------------------------------------------------------------------------
// Iterators
// ---------------------------------------------------------------------------

TEST_F(PhyFixture, LeafWalksGoDepthFirstBothWays)
{
    // [1, k [2, 3], 4] and a deeper one: [[[[1]], 2], [], 3 [4 [5]]]
    std::unique_ptr<CQEVPhyComposite> pFlat(
        Group({Glyph('1'), Group({Glyph('2'), Glyph('3')}), Glyph('4')}));
    std::unique_ptr<CQEVPhyComposite> pDeep(
        Group({Group({Group({Group({Glyph('1')})}), Glyph('2')}), Group({}),
               Group({Glyph('3'), Group({Glyph('4'), Group({Glyph('5')})})})}));
    // A composite with children is opened and not reported itself, while a nested empty one counts
    // as a leaf and shows as '#'. The backward string is the exact mirror, so both walks agree on
    // what a leaf is.
    struct {
        CQEVPhyComposite* pRoot;
        const wchar_t* szForward;
        const wchar_t* szBackward;
    } cases[] = {
        {pFlat.get(), L"1234", L"4321"},
        {pDeep.get(), L"12#345", L"543#21"},
    };
    for (const auto& c : cases) {
        CQEVLeafIterator forward(c.pRoot);
        EXPECT_EQ(Walk(&forward), c.szForward);
        CQEVLeafRevIterator backward(c.pRoot);
        EXPECT_EQ(Walk(&backward), c.szBackward);
        // Starting over does not stack a second walk on the first.
        forward.First();
        forward.First();
        EXPECT_EQ(Walk(&forward), c.szForward);
        EXPECT_EQ(forward.CurrentItem(), nullptr);
        forward.Next();  // past the end: stays done
        EXPECT_TRUE(forward.IsDone());
    }
}

TEST_F(PhyFixture, LeafWalkOverAnEmptyCompositeOrALeafIsDoneAtOnce)
{
    // An empty composite is reported when nested but not when it is the root of the walk, because
    // the iterator yields what lies beneath the root. A leaf as root gives nothing for the same
    // reason.
    CQEVPhyComposite empty;
    CQEVLeafIterator it(&empty);
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(it.CurrentItem(), nullptr);
    CQEVLeafRevIterator rev(&empty);
    EXPECT_TRUE(rev.IsDone());
    std::unique_ptr<CQEVGlyphComponent> pGlyph(Glyph('a'));
    CQEVLeafIterator overLeaf(pGlyph.get());
    EXPECT_TRUE(overLeaf.IsDone());
}

TEST_F(PhyFixture, LeafWalkStoppedHalfwayFreesItsStack)
{
    std::unique_ptr<CQEVPhyComposite> pRoot(
        Group({Group({Group({Glyph('1'), Glyph('2')})}), Glyph('3')}));
    CQEVLeafIterator* pIt = new CQEVLeafIterator(pRoot.get());
    ASSERT_FALSE(pIt->IsDone());
    EXPECT_EQ(static_cast<CQEVGlyphComponent*>(pIt->CurrentItem())->GetCode(), '1');
    delete pIt;  // three levels deep; the leak checker sees any left behind
}

TEST_F(PhyFixture, VectorIteratorsWalkTheDirectChildren)
{
    std::unique_ptr<CQEVPhyComposite> pRoot(
        Group({Glyph('a'), Group({Glyph('x')}), Image(QEVRect(0, 1, 1, 0))}));
    std::unique_ptr<IQEVIterator> pForward(pRoot->CreateIterator());
    // This iterator does not descend: the group shows as '#' and its 'x' does not appear, and the
    // image shows as '?'.
    EXPECT_EQ(Walk(pForward.get()), L"a#?");
    pForward->Next();
    EXPECT_TRUE(pForward->IsDone());
    EXPECT_EQ(pForward->CurrentItem(), nullptr);
    std::unique_ptr<IQEVIterator> pBackward(pRoot->CreateRevIterator());
    EXPECT_EQ(Walk(pBackward.get()), L"?#a");
    pBackward->Next();
    EXPECT_TRUE(pBackward->IsDone());
    // For the backward iterator First() means the last child.
    pBackward->First();
    EXPECT_EQ(Walk(pBackward.get()), L"?#a");

    CQEVPhyComposite empty;
    std::unique_ptr<IQEVIterator> pEmpty(empty.CreateIterator());
    EXPECT_TRUE(pEmpty->IsDone());
    std::unique_ptr<IQEVIterator> pEmptyRev(empty.CreateRevIterator());
    EXPECT_TRUE(pEmptyRev->IsDone());
    EXPECT_EQ(pEmptyRev->CurrentItem(), nullptr);

    // Leaves have no children in either direction.
    std::unique_ptr<IQEVIterator> pLeaf(pRoot->GetChild(0)->CreateIterator());
    std::unique_ptr<IQEVIterator> pLeafRev(pRoot->GetChild(0)->CreateRevIterator());
    EXPECT_TRUE(pLeaf->IsDone());
    EXPECT_TRUE(pLeafRev->IsDone());
    EXPECT_EQ(pLeaf->CurrentItem(), nullptr);
}

// ---------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------

TEST_F(PhyFixture, LeavesReadTheirRecords)
{
    FontStyle style{nullptr, 9.0, 8.0, 1};
    CQEVStoredText text;
    text.ObjIndex = 7;
    text.Seq = 3;
    text.wcUnicode = 0x4E2D;
    text.BaseLine = 2.5;
    text.BBox = QEVRect(1, 4, 3, 2);
    text.ClipBox = QEVRect(0, 5, 4, 1);
    text.pFontStyle = &style;
    CQEVGlyphComponent glyph(&text);
    EXPECT_EQ(glyph.GetKind(), PHYKIND_GLYPH);
    EXPECT_EQ(glyph.GetComposite(), nullptr);
    // Comparing addresses shows that the leaf hands out the record's own rectangle, not a copy, so
    // the record has to outlive the component.
    EXPECT_EQ(glyph.GetData(), &text.BBox);
    EXPECT_EQ(glyph.GetClipBox(), &text.ClipBox);
    EXPECT_EQ(glyph.GetObjIndex(), 7);
    EXPECT_EQ(glyph.GetSeq(), 3);
    EXPECT_EQ(glyph.GetCode(), 0x4E2D);
    EXPECT_EQ(glyph.GetBaseLine(), 2.5);
    EXPECT_EQ(glyph.GetFont(), &style);
    EXPECT_EQ(glyph.GetText(), std::wstring(1, 0x4E2D));
    EXPECT_EQ(glyph.GetMetric(), 0.0);

    // SetCode changes the mapped code and the text, not the source code.
    glyph.SetCode(0x2211);
    EXPECT_EQ(glyph.GetText(), std::wstring(1, 0x2211));
    EXPECT_EQ(glyph.GetMappedCode(), 0x2211);
    EXPECT_EQ(glyph.GetCode(), 0x4E2D);

    CQEVStoredImage image;
    image.ObjIndex = 4;
    image.BBox = QEVRect(0, 9, 9, 0);
    CQEVImageComponent imageComponent(&image);
    EXPECT_EQ(imageComponent.GetKind(), PHYKIND_IMAGE);
    EXPECT_EQ(imageComponent.GetData(), &image.BBox);
    EXPECT_EQ(imageComponent.GetObjIndex(), 4);

    CQEVStoredPath path;
    path.ObjIndex = 5;
    path.Operand0 = 10;
    path.Operand1 = 11;
    path.Operand2 = 12;
    path.Operand3 = 13;
    path.Operand4 = 14;
    path.Operand5 = 15;
    path.Operand6 = 16;
    path.OpType = 3;
    path.EndType = 2;
    path.Width = 0.5;
    path.FillColor = 0xFF00FFu;
    CQEVPathComponent pathComponent(&path);
    EXPECT_EQ(pathComponent.GetKind(), PHYKIND_PATH);
    // A path's box stays the empty rectangle; it is not worked out from the operands, so code that
    // needs a path's extent cannot get it from here.
    EXPECT_TRUE(SameRect(*pathComponent.GetData(), QEVRect()));
    EXPECT_EQ(pathComponent.GetObjIndex(), 5);
    EXPECT_EQ(pathComponent.GetOpType(), 3);
    EXPECT_EQ(pathComponent.GetEndType(), 2);
    EXPECT_EQ(pathComponent.GetWidth(), 0.5);
    EXPECT_EQ(pathComponent.GetFillColor(), 0xFF00FFu);
    // The seven operands were set to 10 through 16, so index i must give 10 + i. Indexes outside 0
    // to 6 give 0.0 instead of reading past the end.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pathComponent.GetOperand(i), 10.0 + i) << i;
    EXPECT_EQ(pathComponent.GetOperand(7), 0.0);
    EXPECT_EQ(pathComponent.GetOperand(-1), 0.0);
}

TEST_F(PhyFixture, AGlyphCopyKeepsItsValuesButNoParent)
{
    CQEVPhyComposite group;
    CQEVGlyphComponent* pGlyph = Glyph('x');
    group.Add(pGlyph);
    pGlyph->SetCode('y');
    pGlyph->SetMetric(3.25);
    pGlyph->SetWord(9);

    // The copy shares the record and takes over the mapped code, metric and word, but it is in no
    // group. With the parent copied too, Detach on it would look for a child the group does not
    // hold and throw.
    CQEVGlyphComponent copy(*pGlyph);
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(copy.GetRecord(), pGlyph->GetRecord());
    EXPECT_EQ(copy.GetText(), L"y");
    EXPECT_EQ(copy.GetMappedCode(), 'y');
    EXPECT_EQ(copy.GetMetric(), 3.25);
    EXPECT_EQ(copy.GetWord(), 9);
    copy.Detach();  // no parent: nothing to do
    EXPECT_EQ(group.GetChildCount(), 1u);
}

TEST_F(PhyFixture, AddWidensTheBoxAndAPathAddsNothing)
{
    // The second row lies wholly below and left of the origin. If the path's empty box counted as
    // four zeros, top would rise from -5 to max(-5, 0) = 0 and right from -10 to 0.
    struct {
        QEVRect glyph;
        QEVRect expected;
    } cases[] = {
        {QEVRect(2, 8, 6, 3), QEVRect(2, 8, 6, 3)},
        // The path's box is the empty rectangle, also below the origin.
        {QEVRect(-20, -5, -10, -8), QEVRect(-20, -5, -10, -8)},
    };
    for (const auto& c : cases) {
        CQEVPhyComposite group;
        group.Add(Glyph('a', c.glyph));
        group.Add(Path());
        EXPECT_TRUE(SameRect(*group.GetData(), c.expected));
    }

    CQEVPhyComposite group;
    group.Add(Glyph('a', QEVRect(0, 10, 5, 0)));
    group.Add(Image(QEVRect(3, 20, 30, 5)));
    // The union takes the smaller left and bottom and the larger top and right: min(0, 3) = 0,
    // max(10, 20) = 20, max(5, 30) = 30, min(0, 5) = 0.
    EXPECT_TRUE(SameRect(*group.GetData(), QEVRect(0, 20, 30, 0)));
    EXPECT_EQ(group.GetChild(1)->GetParent(), &group);
    EXPECT_EQ(group.GetComposite(), &group);
    EXPECT_EQ(group.GetKind(), PHYKIND_COMPOSITE);
}

TEST_F(PhyFixture, RemovingOrDetachingAStrangerThrows)
{
    CQEVPhyComposite group;
    CQEVGlyphComponent* pA = Glyph('a');
    CQEVGlyphComponent* pB = Glyph('b');
    group.Add(pA);
    group.Add(pB);
    std::unique_ptr<CQEVGlyphComponent> pStranger(Glyph('s'));
    try {
        group.RemoveChild(pStranger.get());
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Component can't be found!");
    }

    // Detach takes a child out without deleting it.
    std::unique_ptr<CQEVGlyphComponent> pOwnedA(pA);
    // From here on the group no longer frees the glyph and the pointer above is its sole owner.
    // Before the Detach both would delete it, so nothing that can return early may stand between
    // the two lines.
    pA->Detach();
    EXPECT_EQ(pA->GetParent(), nullptr);
    EXPECT_EQ(Children(&group), L"b");

    // RemoveChild leaves the parent pointer; a later Detach finds the parent
    // no longer holds the child.
    std::unique_ptr<CQEVGlyphComponent> pOwnedB(pB);
    // Ownership passes to the test as with Detach, but the parent pointer goes stale, so a caller
    // of RemoveChild cannot rely on GetParent() or Detach() afterwards without setting the parent
    // anew.
    group.RemoveChild(pB);
    EXPECT_EQ(group.GetChildCount(), 0u);
    EXPECT_EQ(pB->GetParent(), &group);
    try {
        pB->Detach();
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Component can't be found!");
    }
    // A parent that is no composite cannot hold anything either.
    pB->SetParent(pStranger.get());
    EXPECT_THROW(pB->Detach(), std::invalid_argument);
}

TEST_F(PhyFixture, FlattenKeepsLeafOrderAndEmptyComposites)
{
    // [a, k [b, m [c], e []], d]  ->  [a, b, c, e, d]
    CQEVPhyComposite* pEmpty = new CQEVPhyComposite;
    std::unique_ptr<CQEVPhyComposite> pRoot(Group(
        {Glyph('a'), Group({Glyph('b'), Group({Glyph('c')}), pEmpty}), Glyph('d')}));
    // Copied by value, because a pointer would show the box after Flatten() and the later
    // comparison would prove nothing.
    QEVRect box = *pRoot->GetData();
    pRoot->Flatten();
    EXPECT_EQ(Children(pRoot.get()), L"abc#d");
    // The empty composite itself moves up, not a replacement. It follows a, b and c, so it lands
    // at index 3.
    EXPECT_EQ(pRoot->GetChild(3), pEmpty);
    for (size_t i = 0; i < pRoot->GetChildCount(); ++i)
        EXPECT_EQ(pRoot->GetChild(i)->GetParent(), pRoot.get());
    EXPECT_TRUE(SameRect(*pRoot->GetData(), box));

    // Flat already: nothing changes.
    pRoot->Flatten();
    EXPECT_EQ(Children(pRoot.get()), L"abc#d");

    CQEVPhyComposite empty;
    empty.Flatten();
    EXPECT_EQ(empty.GetChildCount(), 0u);
}

TEST_F(PhyFixture, TextIsTheSourceCodesOfTheGlyphLeaves)
{
    std::unique_ptr<CQEVPhyComposite> pRoot(
        Group({Glyph('a'), Image(QEVRect(0, 1, 1, 0)), Group({Glyph('b'), Path()}), Glyph('c')}));
    // A mapped code affects the glyph's own text but not the composite's: the first letter is
    // still 'a', not 'z'. The image and the path add no characters.
    static_cast<CQEVGlyphComponent*>(pRoot->GetChild(0))->SetCode('z');
    EXPECT_EQ(pRoot->GetText(), L"abc");
    CQEVPhyComposite empty;
    EXPECT_EQ(empty.GetText(), L"");
}

// ---------------------------------------------------------------------------
// Dominant font
// ---------------------------------------------------------------------------

TEST_F(PhyFixture, DominantFontCountsAcceptedGlyphs)
{
    // Ids, not addresses, break ties: the style with id 3 sits at a higher
    // address than the one with id 5 and is met second.
    FontStyle styles[3] = {{nullptr, 10, 10, 5}, {nullptr, 12, 12, 3}, {nullptr, 9, 9, 7}};
    const FontStyle* p5 = &styles[0];
    const FontStyle* p3 = &styles[1];
    const FontStyle* p7 = &styles[2];
    const wchar_t kHan = 0x4E2D;

    // A row lists glyphs with their styles, then the winner overall, among Latin letters and among
    // the rest. In the third row p5 leads 3 to 2 overall, p7 has both letters, and p5 has the two
    // Han characters and the digit. Where no styled glyph passes the filter, the answer is null.
    struct {
        std::vector<std::pair<wchar_t, const FontStyle*> > glyphs;
        const FontStyle* pMain;
        const FontStyle* pLatin;
        const FontStyle* pNonLatin;
    } cases[] = {
        // 3 against 2: the first style met is not what decides.
        {{{'a', p3}, {'b', p5}, {'c', p5}, {'d', p5}, {'e', p3}}, p5, p5, nullptr},
        // a tie of 2 against 2 goes to the smaller id
        {{{'a', p5}, {'b', p5}, {'c', p3}, {'d', p3}}, p3, p3, nullptr},
        // Latin letters in one style, Han and digits in another
        {{{'x', p7}, {'y', p7}, {kHan, p5}, {'1', p5}, {kHan, p5}}, p5, p7, p5},
        // glyphs without a style are not counted
        {{{'a', nullptr}, {'b', nullptr}, {'c', p7}}, p7, p7, nullptr},
        {{}, nullptr, nullptr, nullptr},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        CQEVPhyComposite root;
        CQEVPhyComposite* pNested = new CQEVPhyComposite;  // leaves count at any depth
        root.Add(pNested);
        root.Add(Image(QEVRect(0, 1, 1, 0)));
        for (const auto& g : cases[i].glyphs)
            pNested->Add(Glyph(g.first, QEVRect(0, 10, 5, 0), g.second));
        EXPECT_EQ(root.GetMainFont(), cases[i].pMain) << i;
        EXPECT_EQ(root.GetMainLatinFont(), cases[i].pLatin) << i;
        EXPECT_EQ(root.GetMainNonLatinFont(), cases[i].pNonLatin) << i;
        EXPECT_EQ(root.GetDominantFont(CQEVNoCodeLimit()), cases[i].pMain) << i;
    }
}

TEST_F(PhyFixture, CodeLimitsSplitLatinFromTheRest)
{
    // The neighbours '?' (0x3F) and '@' (0x40) fix the lower edge of the Latin range, so '@'
    // counts as Latin while the digit '1' does not. At the upper end 0x00E9 is still in and 0x03B1
    // is out. The non-Latin filter must give the opposite answer for the same glyph, so that a
    // glyph counts on one side or the other.
    struct {
        wchar_t code;
        bool bLatin;
    } cases[] = {{'A', true}, {'z', true}, {'@', true}, {0x00E9, true}, {'1', false},
                 {'?', false}, {0x4E2D, false}, {0x03B1, false}};
    for (const auto& c : cases) {
        std::unique_ptr<CQEVGlyphComponent> pGlyph(Glyph(c.code));
        EXPECT_EQ(CQEVLatinCodeLimit().Accept(pGlyph.get()), c.bLatin) << int(c.code);
        EXPECT_EQ(CQEVNonLatinCodeLimit().Accept(pGlyph.get()), !c.bLatin) << int(c.code);
        EXPECT_TRUE(CQEVNoCodeLimit().Accept(pGlyph.get()));
    }
}

// ---------------------------------------------------------------------------
// Grouping
// ---------------------------------------------------------------------------

namespace {

// A relation given as a set of (candidate, member) code pairs; it logs every
// question it is asked.
class CLoggingRelation : public IQEVContentBinaryStrategy {
public:
    explicit CLoggingRelation(std::vector<std::wstring> pairs, int nThrowAt = -1)
        : m_pairs(std::move(pairs)), m_nThrowAt(nThrowAt)
    {
    }
    bool Join(IQEVPhyComponent* pCandidate, IQEVPhyComponent* pMember) override
    {
        // The number of logged questions is the zero-based index of the current one, and the
        // default -1 matches no size. The check comes before logging: with 2, two questions are
        // answered and logged and the third throws.
        if (static_cast<int>(m_log.size()) == m_nThrowAt)
            throw std::runtime_error("relation failed");
        std::wstring strPair;
        // The candidate comes first, so "ba" means b asks to join a. The casts need glyph
        // children; a root that already holds groups cannot be used with this relation.
        strPair += static_cast<wchar_t>(static_cast<CQEVGlyphComponent*>(pCandidate)->GetCode());
        strPair += static_cast<wchar_t>(static_cast<CQEVGlyphComponent*>(pMember)->GetCode());
        m_log.push_back(strPair);
        for (const std::wstring& p : m_pairs)
            if (p == strPair)
                return true;
        return false;
    }
    std::vector<std::wstring> m_log;

private:
    std::vector<std::wstring> m_pairs;
    int m_nThrowAt;
};

}  // namespace

TEST_F(PhyFixture, GroupByRelationClosesOverTheRelationInItsOrder)
{
    using Log = std::vector<std::wstring>;
    // The first free child starts a group. A pass offers the remaining children in order,
    // comparing each with the members from newest to oldest until one accepts it, and passes
    // repeat while the last one added something. For abcd, b fails against a, c joins a, and d
    // fails against c and a. The second pass asks bc, ba, dc and da in vain; then b starts the
    // next group and d joins it. That makes nine questions.
    struct {
        const wchar_t* szChildren;
        Log pairs;       // (candidate, member) pairs that join
        const wchar_t* szGroups;
        Log questions;   // what the relation is asked, in order
    } cases[] = {
        // A chain: c joins through b, which joins later in the same pass, so
        // a second pass picks c up.
        {L"acb", {L"ba", L"cb"}, L"abc", {L"ca", L"ba", L"cb"}},
        // Members are tried from the newest back to the first.
        {L"abc", {L"ba", L"ca"}, L"abc", {L"ba", L"cb", L"ca"}},
        // Never true: one group per child.
        {L"abc", {}, L"a|b|c", {L"ba", L"ca", L"cb"}},
        // Only ever asked (candidate, member): a later element is never the
        // member of an earlier candidate's question.
        {L"ab", {L"ab"}, L"a|b", {L"ba"}},
        // Two groups; a pass that added a member is followed by one more.
        {L"abcd",
         {L"ca", L"db"},
         L"ac|bd",
         {L"ba", L"ca", L"dc", L"da", L"bc", L"ba", L"dc", L"da", L"db"}},
        {L"", {}, L"", {}},
    };
    for (const auto& c : cases) {
        CQEVPhyComposite root;
        // Glyph i spans x from i to i + 1, so its position in the string shows in the group boxes.
        for (const wchar_t* p = c.szChildren; *p; ++p)
            root.Add(Glyph(*p, QEVRect(p - c.szChildren, 10, p - c.szChildren + 1, 0)));
        CLoggingRelation relation(c.pairs);
        root.GroupByRelation(&relation);
        EXPECT_EQ(GroupTexts(&root), c.szGroups) << c.szChildren;
        // The log is compared too, since a different search order could give the same groups and
        // go unnoticed.
        EXPECT_EQ(relation.m_log, c.questions) << c.szChildren;
        for (size_t i = 0; i < root.GetChildCount(); ++i) {
            // A child that joined nobody is wrapped as well, so after grouping the root holds
            // composites and no bare leaves.
            CQEVPhyComposite* pGroup = root.GetChild(i)->GetComposite();
            ASSERT_NE(pGroup, nullptr);
            EXPECT_EQ(pGroup->GetParent(), &root);
            // Rebuilds the box by hand from an empty rectangle. For the group ac of abcd the
            // members span 0 to 1 and 2 to 3, so the box spans 0 to 3, across the place of b,
            // which is not a member.
            QEVRect box;
            for (size_t k = 0; k < pGroup->GetChildCount(); ++k) {
                EXPECT_EQ(pGroup->GetChild(k)->GetParent(), pGroup);
                const QEVRect* pMember = pGroup->GetChild(k)->GetData();
                box = QEVRect(std::min(box.left, pMember->left), std::max(box.top, pMember->top),
                              std::max(box.right, pMember->right),
                              std::min(box.bottom, pMember->bottom));
            }
            EXPECT_TRUE(SameRect(*pGroup->GetData(), box));
        }
    }
}

TEST_F(PhyFixture, GroupByRelationThatThrowsLeavesTheChildrenAlone)
{
    CQEVPhyComposite root;
    for (wchar_t c : std::wstring(L"abcd"))
        root.Add(Glyph(c));
    // Question 0 is ba and lets b join, question 1 is cb and fails, and question 2, ca, throws. By
    // then a and b are already matched, so the root's children and their parent pointers may not
    // be touched until the relation has given its last answer.
    CLoggingRelation relation({L"ba"}, 2);
    EXPECT_THROW(root.GroupByRelation(&relation), std::runtime_error);
    EXPECT_EQ(Children(&root), L"abcd");
    for (size_t i = 0; i < root.GetChildCount(); ++i)
        EXPECT_EQ(root.GetChild(i)->GetParent(), &root);
}

TEST_F(PhyFixture, GroupsOfGroupsFlattenBackToTheLeaves)
{
    // Lines, then blocks of lines, then back to glyphs: the way the paragraph
    // and table code use the view.
    CQEVPhyComposite root;
    for (wchar_t c : std::wstring(L"abcdef"))
        root.Add(Glyph(c));
    CLoggingRelation lines({L"ba", L"dc", L"fe"});
    root.GroupByRelation(&lines);
    ASSERT_EQ(GroupTexts(&root), L"ab|cd|ef");

    // The children are groups now, so a relation that casts to glyphs would not do. This one
    // ignores its arguments and puts the three lines into one block.
    class CAll : public IQEVContentBinaryStrategy {
    public:
        bool Join(IQEVPhyComponent*, IQEVPhyComponent*) override { return true; }
    } all;
    root.GroupByRelation(&all);
    ASSERT_EQ(root.GetChildCount(), 1u);
    EXPECT_EQ(root.GetText(), L"abcdef");
    // One call removes both levels, the block and its lines.
    root.Flatten();
    EXPECT_EQ(Children(&root), L"abcdef");
}
