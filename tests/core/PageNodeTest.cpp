/*
 * Checks the node objects that stand for a page's content tree: their class per content type, the
 * values they read, sibling flags, child iterators, and the iterator over table-of-contents
 * entries. The fixture opens a three-page fake document, the helpers edit the page models in the
 * store directly, and the tests read the result back through nodes that know only a page number
 * and a handle. Because a node looks its object up again when asked, several tests evict, rebuild
 * or edit a page between two reads and compare what was handed out before with what is answered
 * after.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/text/TOCAnalyzer.h"
#include "core/Core.h"
#include "model/FontTable.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "core/PageNode.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"

namespace {

// Page 1: "AB" and an image and a path; pages 2 and 3: a word each.
CFakeSource ThreePageSource()
{
    std::vector<FakePage> pages(3);
    pages[0].glyphs = GlyphsFromText({L"AB"}, 72, 700);
    // The clip ends at x = 80, inside the "B", which starts at 78. That makes the clipped box
    // differ from the glyph's own box, which TypedNodesReadTheirObjects relies on.
    pages[0].glyphs[1].leafClip = QEVRect(70, 699, 80, 680);
    FakeImage image;
    image.box = QEVRect(100, 300, 200, 200);
    image.clip = QEVRect(0, 792, 612, 0);
    // 41 and 42 are object numbers, unrelated to the handles 3 and 4 that the image and the path
    // get in the model, so a mix-up of ID and handle shows.
    image.objIndex = 41;
    pages[0].images.push_back(image);
    FakePath path;
    path.box = QEVRect(10, 20, 300, 18);
    path.objIndex = 42;
    pages[0].paths.push_back(path);
    pages[1].glyphs = GlyphsFromText({L"Two"}, 72, 700);
    pages[2].glyphs = GlyphsFromText({L"Three"}, 72, 700);
    return CFakeSource(pages);
}

// Holds an open document for each test. Tests reach the same page on two ways: through Model() to
// edit the tree, and through Root() to read it as nodes.
class PageNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source is filled before Open, which takes its address. The store is fetched only
        // after Open has succeeded.
        m_source = ThreePageSource();
        ASSERT_EQ(m_core.Open(&m_source), QEV_OK);
        m_pStore = CQEVPageStore::Current();
    }

    CQEVPageModel* Model(int nPage)
    {
        CQEVPageModel* pModel = nullptr;
        // EXPECT rather than ASSERT, because the ASSERT macros of googletest return without a
        // value and so do not compile in a function that returns one.
        EXPECT_EQ(m_pStore->GetPageModel(nPage, &pModel), QEV_OK);
        return pModel;
    }

    // A new composite under a parent (the root when 0).
    int AddComposite(int nPage, uint32_t nType, int nParent = 0)
    {
        CQEVPageModel* pModel = Model(nPage);
        int nHandle = 0;
        EXPECT_EQ(pModel->CreateNode(&nHandle, nType), QEV_OK);
        // The new node becomes the last child of its parent, so a composite added under the root
        // of page 1 follows the characters, the image and the path.
        EXPECT_EQ(pModel->AddChild(nParent, nHandle), QEV_OK);
        return nHandle;
    }

    // Moves a root child under a composite and refreshes the composite.
    void MoveUnder(int nPage, int nChild, int nComposite)
    {
        CQEVPageModel* pModel = Model(nPage);
        // The child has to leave its old parent before it is added to the new one. The refresh
        // comes last, so that the composite's text and box take in the new child.
        EXPECT_EQ(pModel->Unlink(nChild), QEV_OK);
        EXPECT_EQ(pModel->AddChild(nComposite, nChild), QEV_OK);
        EXPECT_EQ(pModel->RefreshNode(nComposite), QEV_OK);
    }

    IQEVPageNode* Root(int nPage)
    {
        IQEVPageNode* pRoot = nullptr;
        EXPECT_EQ(m_core.GetPageNode(nPage, &pRoot), QEV_OK);
        return pRoot;
    }

    // The types of a node's children, in order.
    static std::vector<uint32_t> ChildTypes(IQEVPageNode* pNode)
    {
        std::vector<uint32_t> types;
        IQEVPageNodeIterator* pChildren = nullptr;
        EXPECT_EQ(pNode->GetChildren(&pChildren), QEV_OK);
        // A leaf answers QEV_OK with a null iterator, hence the test for null; the result is then
        // an empty list. The call also replaces an iterator taken earlier from the same node, so
        // callers must not go on using that one.
        while (pChildren && pChildren->HasNext()) {
            IQEVPageNode* pChild = nullptr;
            EXPECT_EQ(pChildren->Next(&pChild), QEV_OK);
            types.push_back(pChild->GetType());
        }
        return types;
    }

    // Declared before the core, and therefore destroyed after it, because the core was opened on a
    // pointer to this object.
    CFakeSource m_source;
    CQEVCore m_core;
    CQEVPageStore* m_pStore = nullptr;
};

// TOC pages given by the test.
class CTestTOCPages : public IQEVTOCPageList {
public:
    explicit CTestTOCPages(std::set<int> pages) : m_pages(std::move(pages)) {}
    CQEVTOCPageEnumerator CreatePageEnumerator() const override
    {
        return CQEVTOCPageEnumerator(&m_pages);
    }

private:
    // Enumerators get a pointer to this set, so the list has to outlive them. Being a set, it
    // yields the pages in ascending order and without duplicates.
    std::set<int> m_pages;
};

std::unique_ptr<IQEVTOCPageList> TOCPages(std::set<int> pages)
{
    return std::unique_ptr<IQEVTOCPageList>(new CTestTOCPages(std::move(pages)));
}

}  // namespace

TEST_F(PageNodeTest, NodeClassFollowsTheContentType)
{
    struct Case {
        uint32_t nType;
        std::function<bool(IQEVPageNode*)> isClass;
    };
    auto plain = [](IQEVPageNode* p) { return dynamic_cast<CQEVPageNode*>(p) != nullptr; };
    const Case cases[] = {
        {CONTENT_CHAR, [](IQEVPageNode* p) { return dynamic_cast<CQEVPageCharNode*>(p) != nullptr; }},
        {CONTENT_IMAGE, [](IQEVPageNode* p) { return dynamic_cast<CQEVPageImageNode*>(p) != nullptr; }},
        {CONTENT_PATH, [](IQEVPageNode* p) { return dynamic_cast<CQEVPagePathNode*>(p) != nullptr; }},
        {CONTENT_TOCENTRY,
         [](IQEVPageNode* p) { return dynamic_cast<CQEVPageTOCEntryNode*>(p) != nullptr; }},
        {CONTENT_TOCITEM,
         [](IQEVPageNode* p) { return dynamic_cast<CQEVPageTOCItemNode*>(p) != nullptr; }},
        {CONTENT_COMPIMAGE,
         [](IQEVPageNode* p) { return dynamic_cast<CQEVPageCompImageNode*>(p) != nullptr; }},
        {CONTENT_TABLE, [](IQEVPageNode* p) { return dynamic_cast<CQEVPageTableNode*>(p) != nullptr; }},
        {CONTENT_PARA, [](IQEVPageNode* p) { return dynamic_cast<CQEVPageParaNode*>(p) != nullptr; }},
        {CONTENT_TEXTLINE, plain}, {CONTENT_TEXTCAPTION, plain}, {CONTENT_CC, plain},
        {CONTENT_PATHLINE, plain}, {CONTENT_PATHNONLINE, plain}, {CONTENT_FORMULA, plain},
        {CONTENT_FORMULAEM, plain}, {CONTENT_BODY, plain}, {CONTENT_DECO, plain},
    };
    // Characters, the image and the path already come from the source, so only the composite types
    // are created here. The mask works because the content types are separate bits.
    for (const Case& c : cases)
        if (!(c.nType & (CONTENT_CHAR | CONTENT_IMAGE | CONTENT_PATH)))
            AddComposite(1, c.nType);
    IQEVPageNode* pRoot = Root(1);
    EXPECT_TRUE(plain(pRoot));
    IQEVPageNodeIterator* pChildren = nullptr;
    ASSERT_EQ(pRoot->GetChildren(&pChildren), QEV_OK);
    std::set<uint32_t> seen;
    while (pChildren->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        ASSERT_EQ(pChildren->Next(&pChild), QEV_OK);
        for (const Case& c : cases) {
            if (c.nType == pChild->GetType()) {
                EXPECT_TRUE(c.isClass(pChild)) << std::hex << c.nType;
            }
        }
        // A type that has no case would pass the loop above unchecked, but it still enters the set
        // and makes the count below too large.
        seen.insert(pChild->GetType());
    }
    // Page 1 has 18 root children but 17 types, since the two characters share one.
    EXPECT_EQ(seen.size(), sizeof(cases) / sizeof(cases[0]));
}

TEST_F(PageNodeTest, TypedNodesReadTheirObjects)
{
    CQEVPageModel* pModel = Model(1);
    const int nPara = AddComposite(1, CONTENT_PARA);
    const int nTable = AddComposite(1, CONTENT_TABLE);
    const int nFigure = AddComposite(1, CONTENT_COMPIMAGE);
    const int nEntry = AddComposite(1, CONTENT_TOCENTRY);
    // The item goes under the entry instead of the root, so a node built from a handle is also
    // tried on an object deeper in the tree.
    const int nItem = AddComposite(1, CONTENT_TOCITEM, nEntry);
    const FontStyle* pStyle = nullptr;
    ASSERT_EQ(CQEVFontTable::Instance()->InternStyle(1, 14.0, 14.0, &pStyle), QEV_OK);
    // GetContent answers the common base type. The static casts here are valid only because each
    // handle was created with the matching content type above.
    CQEVPagePara* pPara = static_cast<CQEVPagePara*>(pModel->GetContent(nPara));
    pPara->SetParaType(4);
    pPara->SetIndentLevel(2);
    pPara->SetLatinFont(pStyle);
    static_cast<CQEVPageTable*>(pModel->GetContent(nTable))->SetTitle(L"Table 1");
    static_cast<CQEVPageCompImage*>(pModel->GetContent(nFigure))->SetImageType(5);
    static_cast<CQEVPageTOCEntry*>(pModel->GetContent(nEntry))->SetDstPage(2);
    static_cast<CQEVPageTOCItem*>(pModel->GetContent(nItem))->SetItemType(1);

    CQEVPageParaNode para(1, nPara);
    EXPECT_EQ(para.GetParaType(), 4);
    EXPECT_EQ(para.GetIndentLevel(), 2);
    // Compares addresses, not font values: the node passes on the interned style itself. A font
    // that was never set reads as null, as the next check shows.
    EXPECT_EQ(para.GetLatinFont(), pStyle);
    EXPECT_EQ(para.GetChineseFont(), nullptr);
    CQEVPageTableNode table(1, nTable);
    EXPECT_STREQ(table.GetTitle(), L"Table 1");
    EXPECT_EQ(CQEVPageCompImageNode(1, nFigure).GetImageType(), 5);
    EXPECT_EQ(CQEVPageTOCEntryNode(1, nEntry).GetDstPage(), 2);
    EXPECT_EQ(CQEVPageTOCItemNode(1, nItem).GetItemType(), 1);

    // Leaves: handles 1 and 2 are the characters, 3 the image, 4 the path.
    CQEVPageCharNode second(1, 2);
    EXPECT_STREQ(second.GetText(), L"B");
    // Both letters belong to text object 0, so the ID alone does not tell them apart; the offset 1
    // marks the second one.
    EXPECT_EQ(second.GetID(), 0);
    EXPECT_EQ(second.GetOffset(), 1);
    EXPECT_EQ(second.GetFont()->dSize, 10.0);
    EXPECT_EQ(second.GetClipBox()->left, 70);
    EXPECT_EQ(second.GetBBox()->left, 78);
    EXPECT_EQ(second.GetBBox()->right, 80);   // cut by its clip box
    CQEVPageImageNode image(1, 3);
    EXPECT_EQ(image.GetID(), 41);
    EXPECT_EQ(image.GetClipBox()->top, 792);
    CQEVPagePathNode path(1, 4);
    EXPECT_EQ(path.GetID(), 42);
    EXPECT_EQ(path.GetBBox()->right, 300);
}

TEST_F(PageNodeTest, FirstAndLastAmongSiblings)
{
    IQEVPageNode* pRoot = Root(1);
    // The root has no siblings and counts as both first and last.
    EXPECT_TRUE(pRoot->IsFirst());
    EXPECT_TRUE(pRoot->IsLast());
    std::vector<std::pair<bool, bool> > flags;
    IQEVPageNodeIterator* pChildren = nullptr;
    ASSERT_EQ(pRoot->GetChildren(&pChildren), QEV_OK);
    while (pChildren->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        ASSERT_EQ(pChildren->Next(&pChild), QEV_OK);
        flags.emplace_back(pChild->IsFirst(), pChild->IsLast());
    }
    // In order: "A", "B", the image and the path. Only the two ends carry a flag.
    const std::vector<std::pair<bool, bool> > expected = {
        {true, false}, {false, false}, {false, false}, {false, true}};
    EXPECT_EQ(flags, expected);
}

TEST_F(PageNodeTest, ChildIteratorsBelongToTheirNode)
{
    const int nLine = AddComposite(1, CONTENT_TEXTLINE);
    // Moving "A" before "B" fixes the order of the line's children, and so its text "AB".
    MoveUnder(1, 1, nLine);
    MoveUnder(1, 2, nLine);
    IQEVPageNode* pRoot = Root(1);
    EXPECT_EQ(ChildTypes(pRoot), (std::vector<uint32_t>{CONTENT_IMAGE, CONTENT_PATH, CONTENT_TEXTLINE}));

    IQEVPageNodeIterator* pFirst = nullptr;
    IQEVPageNodeIterator* pSecond = nullptr;
    ASSERT_EQ(pRoot->GetChildren(&pFirst), QEV_OK);
    ASSERT_EQ(pRoot->GetChildren(&pSecond), QEV_OK);
    EXPECT_NE(pFirst, pSecond);  // the first is gone (ASan checks it is not used)
    IQEVPageNode* pNode = nullptr;
    // Runs to the end so that pNode is left on the last child, the text line, and pSecond is used
    // up for the checks further down.
    while (pSecond->HasNext())
        ASSERT_EQ(pSecond->Next(&pNode), QEV_OK);
    ASSERT_EQ(pNode->GetType(), CONTENT_TEXTLINE);
    EXPECT_STREQ(pNode->GetText(), L"AB");
    // Takes an iterator from the line, not from the root, so pSecond stays valid and can still be
    // asked below.
    EXPECT_EQ(ChildTypes(pNode), (std::vector<uint32_t>{CONTENT_CHAR, CONTENT_CHAR}));

    // Starts out non-null, so the check that follows proves that the failing call clears the
    // output.
    IQEVPageNode* pPast = pNode;
    EXPECT_EQ(pSecond->Next(&pPast), QEV_E_OUTOFMEMORY);
    EXPECT_EQ(pPast, nullptr);
    // The null argument is reported even though the iterator is at its end, so the argument check
    // comes first.
    EXPECT_EQ(pSecond->Next(nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(pRoot->GetChildren(nullptr), QEV_E_INVALIDARG);

    // Leaves have no children.
    IQEVPageNodeIterator* pChildren = nullptr;
    ASSERT_EQ(pNode->GetChildren(&pChildren), QEV_OK);
    ASSERT_TRUE(pChildren->HasNext());
    IQEVPageNode* pChar = nullptr;
    ASSERT_EQ(pChildren->Next(&pChar), QEV_OK);
    // Preset to a valid iterator for the same reason: a leaf must set the output to null while
    // still answering QEV_OK. Callers have to test the pointer, not just the code.
    IQEVPageNodeIterator* pNone = pChildren;
    EXPECT_EQ(pChar->GetChildren(&pNone), QEV_OK);
    EXPECT_EQ(pNone, nullptr);
}

TEST_F(PageNodeTest, IterationEndsWhenTheNextChildMovesAway)
{
    IQEVPageNodeIterator* pChildren = nullptr;
    ASSERT_EQ(Root(1)->GetChildren(&pChildren), QEV_OK);
    IQEVPageNode* pNode = nullptr;
    ASSERT_EQ(pChildren->Next(&pNode), QEV_OK);
    // The next child (the second character) goes under a new line.
    const int nLine = AddComposite(1, CONTENT_TEXTLINE);
    MoveUnder(1, 2, nLine);
    // The image and the path are still under the root, yet the walk stops. The iterator was
    // waiting on handle 2, which now has another parent, and it does not skip ahead to a later
    // sibling.
    EXPECT_FALSE(pChildren->HasNext());
    EXPECT_EQ(pChildren->Next(&pNode), QEV_E_OUTOFMEMORY);
}

TEST_F(PageNodeTest, NodesSurviveEvictionOfTheirPage)
{
    m_core.SetPagesInMemory(2);
    IQEVPageNodeIterator* pChildren = nullptr;
    ASSERT_EQ(Root(1)->GetChildren(&pChildren), QEV_OK);
    IQEVPageNode* pNode = nullptr;
    ASSERT_EQ(pChildren->Next(&pNode), QEV_OK);
    const wchar_t* szText = pNode->GetText();
    // With room for two pages, loading pages 2 and 3 pushes page 1 out. The assertion below makes
    // sure of it, as the rest would prove nothing with the page still in memory.
    Root(2);
    Root(3);
    ASSERT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_SWAPPED);
    EXPECT_STREQ(szText, L"A");  // the node's own copy
    IQEVPageCharNode* pChar = static_cast<IQEVPageCharNode*>(pNode);
    // These reads need the page again, and the node brings it back by itself; the state checked
    // below shows the reload.
    EXPECT_EQ(pChar->GetBBox()->left, 72);
    EXPECT_EQ(pChar->GetFont()->dSize, 10.0);
    EXPECT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_INMEMORY);
    // The iterator keeps its place over the eviction: it goes on with the second character rather
    // than starting anew.
    EXPECT_TRUE(pChildren->HasNext());
    ASSERT_EQ(pChildren->Next(&pNode), QEV_OK);
    EXPECT_STREQ(pNode->GetText(), L"B");
}

TEST_F(PageNodeTest, NodeOfARebuiltPageAnswersNeutrallyWhenItsObjectIsGone)
{
    const int nPara = AddComposite(1, CONTENT_PARA);
    MoveUnder(1, 1, nPara);
    static_cast<CQEVPagePara*>(Model(1)->GetContent(nPara))->SetParaType(4);
    CQEVPageParaNode para(1, nPara);
    CQEVPageCharNode second(1, 2);
    // Taken before the rebuild and compared right after it, before the nodes are asked again, so
    // the checks cover the old copies and not fresh answers.
    const QEVRect* pParaBox = para.GetBBox();
    const wchar_t* szParaText = para.GetText();
    const QEVRect* pCharBox = second.GetBBox();
    EXPECT_STREQ(szParaText, L"A");

    // Rebuilt from the source: the paragraph is gone, the characters are
    // back under the same handles.
    const QEVRect box(50, 750, 550, 40);
    ASSERT_EQ(m_core.SetTypePageBox(1, &box), QEV_OK);
    EXPECT_STREQ(szParaText, L"A");       // copies outlive the old page
    EXPECT_EQ(pParaBox->left, 72);
    EXPECT_EQ(pCharBox->left, 78);

    // The handle no longer finds an object. The node then answers an empty box, whose left edge is
    // DBL_MAX, an empty text, zero or false instead of failing.
    EXPECT_EQ(para.GetBBox()->left, DBL_MAX);
    EXPECT_STREQ(para.GetText(), L"");
    EXPECT_EQ(para.GetParaType(), 0);
    EXPECT_FALSE(para.IsFirst());
    IQEVPageNodeIterator* pChildren = nullptr;
    ASSERT_EQ(para.GetChildren(&pChildren), QEV_OK);
    // Unlike a leaf, which gives a null iterator, the vanished paragraph gives one without
    // children.
    EXPECT_FALSE(pChildren->HasNext());
    EXPECT_STREQ(second.GetText(), L"B");

    // An object that left the tree is gone as well.
    ASSERT_EQ(Model(1)->Unlink(2), QEV_OK);
    EXPECT_STREQ(second.GetText(), L"");
    // The font is null here, so code that may hold a node of a changed page has to check it before
    // reading the size.
    EXPECT_EQ(second.GetFont(), nullptr);
    EXPECT_FALSE(second.IsLast());
}

TEST_F(PageNodeTest, TargetOfATableOfContentsEntry)
{
    const int nEntry = AddComposite(1, CONTENT_TOCENTRY);
    CQEVPageTOCEntry* pEntry = static_cast<CQEVPageTOCEntry*>(Model(1)->GetContent(nEntry));
    pEntry->SetDstPage(2);
    pEntry->SetDstObj(3);  // the "o" of "Two"

    CQEVPageTOCEntryNode node(1, nEntry);
    IQEVPageNode* pTarget = nullptr;
    ASSERT_EQ(node.GetTarget(&pTarget), QEV_OK);
    ASSERT_EQ(pTarget->GetType(), CONTENT_CHAR);
    EXPECT_STREQ(pTarget->GetText(), L"o");
    EXPECT_NE(dynamic_cast<IQEVPageCharNode*>(pTarget), nullptr);
    IQEVPageNode* pAgain = nullptr;
    ASSERT_EQ(node.GetTarget(&pAgain), QEV_OK);
    // The entry node keeps its target, so a second call gives the same object and not a new one.
    EXPECT_EQ(pAgain, pTarget);
    EXPECT_EQ(node.GetTarget(nullptr), QEV_E_INVALIDARG);

    struct Case {
        int nDstPage;
        uint32_t nDstObj;
    };
    // Page 0 lies before the first page and page 4 after the last of three; page 2 has no object
    // 99; and 0x80000001 is 2147483649, more than a 32-bit signed handle can hold.
    for (const Case& c : {Case{0, 1}, Case{4, 1}, Case{2, 99}, Case{2, 0x80000001u}}) {
        pEntry = static_cast<CQEVPageTOCEntry*>(Model(1)->GetContent(nEntry));
        pEntry->SetDstPage(c.nDstPage);
        pEntry->SetDstObj(c.nDstObj);
        // A new node for each case, so that no target found by an earlier call can be answered
        // again.
        CQEVPageTOCEntryNode bad(1, nEntry);
        IQEVPageNode* pNone = pTarget;
        EXPECT_EQ(bad.GetTarget(&pNone), QEV_E_INVALIDARG) << c.nDstPage << " " << c.nDstObj;
        EXPECT_EQ(pNone, nullptr);
    }
}

TEST_F(PageNodeTest, TOCEntryIteratorWalksTheEntriesOfEveryTOCPage)
{
    // Page 1: three entries, the third holding a nested one (post-order puts
    // it before its parent); page 3: two entries.
    const int a = AddComposite(1, CONTENT_TOCENTRY);
    const int b = AddComposite(1, CONTENT_TOCENTRY);
    // The third composite is a paragraph, not an entry. It is missing from the expected list while
    // the entry inside it is there, so the search goes below the root's children and filters by
    // type.
    const int c = AddComposite(1, CONTENT_PARA);
    const int d = AddComposite(1, CONTENT_TOCENTRY, c);
    const int e = AddComposite(3, CONTENT_TOCENTRY);
    const int f = AddComposite(3, CONTENT_TOCENTRY);
    CQEVTOCEntryIterator iterator(TOCPages({1, 3}));
    std::vector<std::pair<int, int> > seen;
    std::vector<IQEVPageNode*> nodes;
    while (iterator.HasNext()) {
        IQEVPageNode* pNode = nullptr;
        ASSERT_EQ(iterator.Next(&pNode), QEV_OK);
        CQEVPageTOCEntryNode* pEntry = dynamic_cast<CQEVPageTOCEntryNode*>(pNode);
        ASSERT_NE(pEntry, nullptr);
        // The page belongs in the pair because handles are counted per page: handle 3 is the image
        // on page 1 but the "o" on page 2.
        seen.emplace_back(pEntry->GetPage(), pEntry->GetHandle());
        nodes.push_back(pNode);
    }
    const std::vector<std::pair<int, int> > expected = {{1, a}, {1, b}, {1, d}, {3, e}, {3, f}};
    EXPECT_EQ(seen, expected);
    // Every node lives as long as the iterator.
    ASSERT_EQ(iterator.GetCount(), 5);
    // The array holds the very pointers that Next gave out, in the same order, so they can still
    // be used after the walk.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(iterator.GetNodes()[i], nodes[static_cast<size_t>(i)]);
    EXPECT_EQ(nodes[0]->GetType(), CONTENT_TOCENTRY);

    // Past the end: 4, and the position stays.
    IQEVPageNode* pNode = nodes[0];
    EXPECT_EQ(iterator.Next(&pNode), QEV_E_OUTOFMEMORY);
    EXPECT_EQ(pNode, nullptr);
    EXPECT_FALSE(iterator.HasNext());
    EXPECT_EQ(iterator.Next(nullptr), QEV_E_INVALIDARG);
}

TEST_F(PageNodeTest, TOCEntryIteratorCollectsOnceWhicheverCallComesFirst)
{
    const int a = AddComposite(2, CONTENT_TOCENTRY);
    CQEVTOCEntryIterator iterator(TOCPages({2}));
    IQEVPageNode* pNode = nullptr;
    // Next has to collect the entries itself when no HasNext came before it.
    ASSERT_EQ(iterator.Next(&pNode), QEV_OK);  // before any HasNext
    EXPECT_EQ(static_cast<CQEVPageTOCEntryNode*>(pNode)->GetHandle(), a);
    // An entry added later is not seen: the list was collected.
    AddComposite(2, CONTENT_TOCENTRY);
    EXPECT_FALSE(iterator.HasNext());
    EXPECT_EQ(iterator.GetCount(), 1);
}

TEST_F(PageNodeTest, TOCEntryIteratorWithoutUsablePages)
{
    // Gives page 1 an entry that could be found. The last case names this page too and still
    // yields nothing, so one page outside the document empties the whole result.
    AddComposite(1, CONTENT_TOCENTRY);
    struct Case {
        const char* szName;
        std::unique_ptr<IQEVTOCPageList> pPages;
    };
    // Not const, because each list is moved out of its case into the iterator, which takes
    // ownership.
    Case cases[] = {
        {"no list", nullptr},
        {"no pages", TOCPages({})},
        {"a page outside the document", TOCPages({1, 7})},
    };
    for (Case& c : cases) {
        CQEVTOCEntryIterator iterator(std::move(c.pPages));
        EXPECT_FALSE(iterator.HasNext()) << c.szName;
        IQEVPageNode* pNode = nullptr;
        EXPECT_EQ(iterator.Next(&pNode), QEV_E_OUTOFMEMORY) << c.szName;
        EXPECT_EQ(iterator.GetNodes(), nullptr) << c.szName;
    }
}
