/*
 * Exercises a page's content tree: creating nodes under handles, linking and unlinking them,
 * rebuilding composite texts and boxes, and enumerating descendants. Cases on the shared fixture
 * start with a root already at handle 0, grow the tree through small helpers and then compare
 * handles, links, return codes and dirty flags. A structural check over the whole handle table
 * follows many of the edits, so a stray link shows up even when the node under test looks right.
 * Two tests with seeded random numbers go further: one replays edits against a plain model of
 * parents and child lists, the other compares the enumerator with a recursive walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/ContentTree.h"

namespace {

// Checks every link of the tree: child lists agree with first/last child and
// with the parent pointers, siblings point at each other, every node with a
// parent or siblings is in exactly its parent's list, LID is the handle and
// PLID the parent's handle (0 unlinked), and no node is its own ancestor.
testing::AssertionResult CheckTree(const CQEVContentTree& tree)
{
    // The handle table may have holes, so the loops run up to the next handle and skip null
    // entries instead of counting nodes.
    const int nCount = tree.GetNextHandle();
    // Counts how often a handle turns up in child lists. The first pass fills it and the second
    // reads it, because a parent can have a higher handle than its child and the counts are
    // complete only after the first pass.
    std::vector<int> vInLists(nCount, 0);
    for (int h = 0; h < nCount; ++h) {
        const CQEVContentTreeNode* pNode = tree.GetNode(h);
        if (!pNode)
            continue;
        if (pNode->GetHandle() != h)
            return testing::AssertionFailure() << "node at " << h << " has handle " << pNode->GetHandle();
        if (pNode->GetContent()->GetLID() != static_cast<uint32_t>(h))
            return testing::AssertionFailure() << "LID of " << h;
        const CQEVContentTreeNode* pParent = pNode->GetParent();
        // The root has handle 0 as well, so a PLID of 0 fits both a child of the root and an
        // unlinked node. The parent pointer is what tells the two apart.
        uint32_t nPLID = pParent ? pParent->GetContent()->GetLID() : 0;
        if (pNode->GetContent()->GetPLID() != nPLID)
            return testing::AssertionFailure() << "PLID of " << h;
        // Catches an unlink that clears the parent but leaves old sibling pointers behind.
        if (!pParent && (pNode->GetPrevSibling() || pNode->GetNextSibling()))
            return testing::AssertionFailure() << h << " has siblings but no parent";
        if (pNode->GetContent()->IsLeaf() && pNode->GetFirstChild())
            return testing::AssertionFailure() << "leaf " << h << " has children";
        int nDepth = 0;
        // Comparing with pNode finds a cycle through the node itself. The depth limit ends the
        // climb when the cycle lies further up and does not include pNode; a sound chain has fewer
        // than nCount ancestors.
        for (const CQEVContentTreeNode* p = pParent; p; p = p->GetParent()) {
            if (p == pNode || ++nDepth > nCount)
                return testing::AssertionFailure() << h << " is its own ancestor";
        }

        const CQEVContentTreeNode* pPrev = nullptr;
        for (const CQEVContentTreeNode* pChild = pNode->GetFirstChild(); pChild;
             pChild = pChild->GetNextSibling()) {
            if (pChild->GetParent() != pNode || pChild->GetPrevSibling() != pPrev)
                return testing::AssertionFailure() << "child list of " << h;
            // Besides finding a node in two lists, this ends the walk if a child list loops back
            // on itself.
            if (++vInLists[pChild->GetHandle()] > 1)
                return testing::AssertionFailure() << pChild->GetHandle() << " listed twice";
            pPrev = pChild;
        }
        // For an empty list pPrev is still null, so a node without children must have a null last
        // child too.
        if (pNode->GetLastChild() != pPrev)
            return testing::AssertionFailure() << "last child of " << h;
    }
    for (int h = 0; h < nCount; ++h) {
        const CQEVContentTreeNode* pNode = tree.GetNode(h);
        // Works in both directions: a node with a parent must be listed once, and a node without
        // one must not be listed at all. The loop above has already shown that a listed node
        // points back at the lister.
        if (pNode && (pNode->GetParent() != nullptr) != (vInLists[h] == 1))
            return testing::AssertionFailure() << h << " has a parent but is not in its list";
    }
    return testing::AssertionSuccess();
}

// Follows the next-sibling links from the first child, so the result is in list order. Handles are
// used instead of pointers because a failed vector comparison then prints readable numbers.
std::vector<int> ChildHandles(const CQEVContentTreeNode* pNode)
{
    std::vector<int> v;
    for (const CQEVContentTreeNode* p = pNode->GetFirstChild(); p; p = p->GetNextSibling())
        v.push_back(p->GetHandle());
    return v;
}

// Runs an enumerator to its end and returns the handles in the order reported, checking on the way
// that handle and content belong to the same node.
std::vector<int> Enumerate(const CQEVContentTree& tree, CQEVContentTreeNode* pStart, uint32_t nMask)
{
    std::vector<int> v;
    CQEVPageObjEnumerator e(&tree, pStart, nMask);
    while (e.MoveNext()) {
        PageObj obj;
        e.Current(&obj);
        EXPECT_EQ(obj.pContent, tree.GetNode(obj.nHandle)->GetContent());
        v.push_back(obj.nHandle);
    }
    return v;
}

// A tree with a root and helpers to add nodes by type.
class ContentTreeTest : public testing::Test {
protected:
    // The root is the first node created and takes handle 0, so nodes made by the tests are
    // numbered from 1.
    void SetUp() override
    {
        m_pRoot = New(CONTENT_ROOT);
        ASSERT_EQ(m_tree.SetRoot(m_pRoot), QEV_OK);
    }

    // Uses EXPECT because ASSERT needs a function returning void. A refused creation is therefore
    // recorded as a failure, but the caller still gets the pointer and goes on.
    CQEVContentTreeNode* New(uint32_t nType)
    {
        CQEVContentTreeNode* pNode = nullptr;
        EXPECT_EQ(m_tree.NewNode(&pNode, nType), QEV_OK);
        return pNode;
    }

    // Appends behind the existing children and leaves the parent dirty, which is why some tests
    // reset that flag before the step they look at.
    CQEVContentTreeNode* NewUnder(CQEVContentTreeNode* pParent, uint32_t nType)
    {
        CQEVContentTreeNode* pNode = New(nType);
        EXPECT_EQ(m_tree.AddChild(pParent, pNode), QEV_OK);
        return pNode;
    }

    // A composite holding a fixed text and box (left clean, so a refresh of
    // its parent takes them as they are).
    CQEVContentTreeNode* Line(CQEVContentTreeNode* pParent, const wchar_t* szText, QEVRect rcBox)
    {
        CQEVContentTreeNode* pNode = NewUnder(pParent, CONTENT_TEXTLINE);
        pNode->GetContent()->SetText(szText);
        pNode->GetContent()->SetBox(rcBox);
        return pNode;
    }

    // The tests free no nodes themselves; nodes stay reachable by handle through this tree even
    // while unlinked.
    CQEVContentTree m_tree;
    // Points into m_tree, so it must not be used once the tree has been cleared.
    CQEVContentTreeNode* m_pRoot = nullptr;
};

// Compares the bytes of the four edges, so there is no tolerance and 0.0 differs from -0.0. Edges
// are given as left, top, right, bottom, with y growing upwards: top is the larger value in a
// normal box.
void ExpectBox(const QEVRect& rcExpected, const IQEVPageContent* pContent)
{
    const QEVRect* p = pContent->GetBox();
    EXPECT_EQ(std::memcmp(&rcExpected, p, sizeof(QEVRect)), 0)
        << "got {" << p->left << ", " << p->top << ", " << p->right << ", " << p->bottom << "}";
}

}  // namespace

// ---------------------------------------------------------------------------
// Nodes and handles
// ---------------------------------------------------------------------------

TEST_F(ContentTreeTest, HandlesFollowCreationOrder)
{
    CQEVContentTreeNode* pFirst = New(CONTENT_CHAR);
    CQEVContentTreeNode* pSecond = New(CONTENT_PARA);
    EXPECT_EQ(m_pRoot->GetHandle(), 0);
    EXPECT_EQ(pFirst->GetHandle(), 1);
    EXPECT_EQ(pSecond->GetHandle(), 2);
    EXPECT_EQ(m_tree.GetNode(1), pFirst);
    EXPECT_EQ(m_tree.GetNode(2)->GetContent()->GetType(), CONTENT_PARA);
    EXPECT_EQ(pSecond->GetContent()->GetLID(), 2u);
    EXPECT_EQ(pSecond->GetContent()->GetPLID(), 0u);
    // A fresh node is clean; it becomes dirty when its child list changes.
    EXPECT_FALSE(pSecond->IsDirty());
    // Handles below zero and from the next handle on give null, so a lookup needs no range check
    // by the caller.
    EXPECT_EQ(m_tree.GetNode(-1), nullptr);
    EXPECT_EQ(m_tree.GetNode(3), nullptr);
    EXPECT_EQ(m_tree.GetNextHandle(), 3);
}

// A creation that fails must leave the table as it was. With the root at 0 and pA at 1, the next
// handle stays 2 through all the refused calls, and pB then gets it.
TEST_F(ContentTreeTest, FailedCreationUsesUpNoHandle)
{
    CQEVContentTreeNode* pA = New(CONTENT_CHAR);
    // Type codes are single bits that can be joined into an enumeration mask, but a node needs
    // exactly one known code. The last value joins two valid codes and is refused like the unknown
    // ones.
    for (uint32_t nBad : {3u, 0u, 8u, 0x40000u, CONTENT_CHAR | CONTENT_ROOT}) {
        // Starts out non-null, so the null check below proves that the failing call resets the
        // output.
        CQEVContentTreeNode* pNode = pA;
        EXPECT_EQ(m_tree.NewNode(&pNode, nBad), QEV_E_OUTOFMEMORY) << nBad;
        EXPECT_EQ(pNode, nullptr);
        // The handle passed here is acceptable, so the type alone causes the refusal.
        EXPECT_EQ(m_tree.CreateNode(&pNode, nBad, m_tree.GetNextHandle()), QEV_E_OUTOFMEMORY);
        EXPECT_EQ(pNode, nullptr);
    }
    CQEVContentTreeNode* pB = New(CONTENT_IMAGE);
    EXPECT_EQ(pB->GetHandle(), 2);
    EXPECT_EQ(m_tree.GetNode(0), m_pRoot);
    EXPECT_EQ(m_tree.GetNode(1), pA);
    EXPECT_EQ(m_tree.GetNode(2), pB);
    EXPECT_EQ(m_tree.NewNode(nullptr, CONTENT_CHAR), QEV_E_INVALIDARG);
    // The call without an output pointer has used up no handle either: 0, 1 and 2 are taken and 3
    // is next.
    EXPECT_EQ(m_tree.GetNextHandle(), 3);
}

// With the root at 0, the next handle is 1. Handle 2 would leave a gap, 0 is occupied and -1 is
// out of range, so 1 is the one handle accepted here, and taking it moves the next handle to 2.
TEST_F(ContentTreeTest, CreateNodeTakesOnlyTheNextHandleOrAHole)
{
    CQEVContentTreeNode* pNode = nullptr;
    EXPECT_EQ(m_tree.CreateNode(&pNode, CONTENT_CHAR, 2), QEV_E_INVALIDARG);    // beyond next
    EXPECT_EQ(m_tree.CreateNode(&pNode, CONTENT_CHAR, 0), QEV_E_INVALIDARG);    // used
    EXPECT_EQ(m_tree.CreateNode(&pNode, CONTENT_CHAR, -1), QEV_E_INVALIDARG);
    EXPECT_EQ(pNode, nullptr);
    ASSERT_EQ(m_tree.CreateNode(&pNode, CONTENT_CHAR, 1), QEV_OK);
    EXPECT_EQ(pNode->GetHandle(), 1);
    EXPECT_EQ(m_tree.GetNextHandle(), 2);
}

// Rebuilding a saved page: size the table, then place nodes at their handles.
TEST(ContentTreeLoadTest, NodesAreAdoptedAtGivenHandles)
{
    CQEVContentTree tree;
    // Makes handles 0 to 4 known but empty, so that nodes can then be placed in whatever order the
    // handles come.
    ASSERT_EQ(tree.SetNextHandle(5), QEV_OK);
    EXPECT_EQ(tree.GetNextHandle(), 5);
    for (int h = 0; h < 5; ++h)
        EXPECT_EQ(tree.GetNode(h), nullptr);

    CQEVContentTreeNode* pRoot = nullptr;
    CQEVContentTreeNode* pLine = nullptr;
    ASSERT_EQ(tree.AdoptNode(0, CreateContentOfType(CONTENT_ROOT), &pRoot), QEV_OK);
    IQEVPageContent* pContent = CreateContentOfType(CONTENT_TEXTLINE);
    // Wrong ids on purpose: adoption has to replace the 77s with the handle 3 and, as the node is
    // not linked yet, with parent id 0.
    pContent->SetLID(77);
    pContent->SetPLID(77);
    ASSERT_EQ(tree.AdoptNode(3, pContent, &pLine), QEV_OK);
    // The tree takes over this very object instead of copying it, so the caller must not delete it
    // after a successful call.
    EXPECT_EQ(pLine->GetContent(), pContent);
    EXPECT_EQ(pContent->GetLID(), 3u);
    EXPECT_EQ(pContent->GetPLID(), 0u);
    EXPECT_EQ(tree.GetNode(3), pLine);
    EXPECT_EQ(tree.GetNode(2), nullptr);
    ASSERT_EQ(tree.SetRoot(pRoot), QEV_OK);
    ASSERT_EQ(tree.AddChild(pRoot, pLine), QEV_OK);
    EXPECT_EQ(pContent->GetPLID(), 0u);   // the root's handle

    // Refused handles leave the content with the caller.
    IQEVPageContent* pSpare = CreateContentOfType(CONTENT_CHAR);
    // Non-null before the call, to show that a refusal clears the output.
    CQEVContentTreeNode* pNode = pRoot;
    EXPECT_EQ(tree.AdoptNode(3, pSpare, &pNode), QEV_E_INVALIDARG);   // used
    EXPECT_EQ(pNode, nullptr);
    EXPECT_EQ(tree.AdoptNode(6, pSpare, &pNode), QEV_E_INVALIDARG);   // beyond next
    EXPECT_EQ(tree.AdoptNode(-1, pSpare, &pNode), QEV_E_INVALIDARG);
    EXPECT_EQ(tree.AdoptNode(1, nullptr, &pNode), QEV_E_INVALIDARG);
    EXPECT_EQ(tree.AdoptNode(1, pSpare, nullptr), QEV_E_INVALIDARG);
    // This delete is correct because the refused calls did not take ownership; if one had, the
    // content would be freed twice.
    delete pSpare;

    EXPECT_EQ(tree.SetNextHandle(4), QEV_E_INVALIDARG);   // handles are never taken back
    EXPECT_EQ(tree.GetNextHandle(), 5);
    // New nodes do not fill holes. Handles 1, 2 and 4 are empty at this point, yet the node gets
    // 5; a hole has to be asked for by number, as the next call does.
    ASSERT_EQ(tree.NewNode(&pNode, CONTENT_CHAR), QEV_OK);
    EXPECT_EQ(pNode->GetHandle(), 5);
    ASSERT_EQ(tree.CreateNode(&pNode, CONTENT_IMAGE, 1), QEV_OK);   // a hole
    EXPECT_EQ(tree.GetNode(1), pNode);
    EXPECT_TRUE(CheckTree(tree));
}

// A second root is refused with QEV_E_FAIL, whereas a null root gives QEV_E_INVALIDARG: the
// argument is fine in the first case, but the tree already has a root. The refused node stays in
// the table unlinked.
TEST_F(ContentTreeTest, RootIsSetOnce)
{
    CQEVContentTree tree;
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.SetRoot(nullptr), QEV_E_INVALIDARG);
    EXPECT_EQ(m_tree.GetRoot(), m_pRoot);
    EXPECT_EQ(m_tree.SetRoot(New(CONTENT_ROOT)), QEV_E_FAIL);
    EXPECT_EQ(m_tree.GetRoot(), m_pRoot);
}

TEST_F(ContentTreeTest, ClearEmptiesTheTree)
{
    // The inner call makes a text line at handle 1 and the outer one puts a character at handle 2
    // below it.
    NewUnder(NewUnder(m_pRoot, CONTENT_TEXTLINE), CONTENT_CHAR);
    EXPECT_EQ(m_tree.Reserve(100), QEV_OK);
    m_tree.Clear();
    EXPECT_EQ(m_tree.GetRoot(), nullptr);
    EXPECT_EQ(m_tree.GetNextHandle(), 0);
    EXPECT_EQ(m_tree.GetNode(0), nullptr);
    // Numbering starts again at 0 after clearing, not at 3 where it had stopped, and the reserved
    // room does not count as handles.
    EXPECT_EQ(New(CONTENT_ROOT)->GetHandle(), 0);
}

// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------

TEST_F(ContentTreeTest, AddChildAppendsAndSetsParentLink)
{
    CQEVContentTreeNode* pLine = NewUnder(m_pRoot, CONTENT_TEXTLINE);
    EXPECT_TRUE(m_pRoot->IsDirty());
    // An only child is both first and last, so the first append has to set both ends.
    EXPECT_EQ(m_pRoot->GetFirstChild(), pLine);
    EXPECT_EQ(m_pRoot->GetLastChild(), pLine);

    CQEVContentTreeNode* pA = NewUnder(pLine, CONTENT_CHAR);
    CQEVContentTreeNode* pB = NewUnder(pLine, CONTENT_CHAR);
    EXPECT_EQ(pLine->GetFirstChild(), pA);
    EXPECT_EQ(pLine->GetLastChild(), pB);
    EXPECT_EQ(pA->GetNextSibling(), pB);
    EXPECT_EQ(pB->GetPrevSibling(), pA);
    EXPECT_EQ(pB->GetParent(), pLine);
    // The line has handle 1, so unlike a child of the root this parent id cannot be confused with
    // the 0 of an unlinked node.
    EXPECT_EQ(pB->GetContent()->GetPLID(), static_cast<uint32_t>(pLine->GetHandle()));
    EXPECT_TRUE(pLine->IsDirty());
    EXPECT_TRUE(CheckTree(m_tree));
}

TEST_F(ContentTreeTest, InsertAfterLinksParentAndKeepsLastChild)
{
    CQEVContentTreeNode* pBody = NewUnder(m_pRoot, CONTENT_BODY);
    CQEVContentTreeNode* pA = NewUnder(pBody, CONTENT_TEXTLINE);
    CQEVContentTreeNode* pC = NewUnder(pBody, CONTENT_TEXTLINE);
    // The two appends left the body dirty. Resetting the flag makes sure that the check below sees
    // the effect of InsertAfter alone.
    pBody->SetDirty(false);

    CQEVContentTreeNode* pB = New(CONTENT_TOCENTRY);
    // The single new node is passed as both the second and the third argument. Put between A and C
    // it gives A, B, C, and C has to stay the last child.
    ASSERT_EQ(m_tree.InsertAfter(pA, pB, pB), QEV_OK);
    EXPECT_EQ(ChildHandles(pBody), (std::vector<int>{pA->GetHandle(), pB->GetHandle(), pC->GetHandle()}));
    EXPECT_EQ(pB->GetParent(), pBody);
    EXPECT_EQ(pB->GetContent()->GetPLID(), static_cast<uint32_t>(pBody->GetHandle()));
    EXPECT_TRUE(pBody->IsDirty());

    CQEVContentTreeNode* pD = New(CONTENT_TEXTLINE);
    // Inserting behind the last child is the case in which the parent's last-child pointer must
    // move.
    ASSERT_EQ(m_tree.InsertAfter(pC, pD, pD), QEV_OK);
    EXPECT_EQ(pBody->GetLastChild(), pD);
    EXPECT_TRUE(CheckTree(m_tree));
}

TEST_F(ContentTreeTest, UnlinkJoinsNeighboursAndClearsParentLink)
{
    CQEVContentTreeNode* pLine = NewUnder(m_pRoot, CONTENT_TEXTLINE);
    CQEVContentTreeNode* pA = NewUnder(pLine, CONTENT_CHAR);
    CQEVContentTreeNode* pB = NewUnder(pLine, CONTENT_CHAR);
    CQEVContentTreeNode* pC = NewUnder(pLine, CONTENT_CHAR);
    // Reset so that the dirty flag seen below can come only from the unlink.
    pLine->SetDirty(false);

    ASSERT_EQ(m_tree.Unlink(pB), QEV_OK);
    EXPECT_EQ(ChildHandles(pLine), (std::vector<int>{pA->GetHandle(), pC->GetHandle()}));
    EXPECT_EQ(pB->GetContent()->GetPLID(), 0u);
    EXPECT_EQ(pB->GetParent(), nullptr);
    EXPECT_EQ(pB->GetPrevSibling(), nullptr);
    EXPECT_EQ(pB->GetNextSibling(), nullptr);
    // Unlinking takes the node out of its parent's list but does not destroy it; the handle still
    // finds it and it can be linked again.
    EXPECT_EQ(m_tree.GetNode(pB->GetHandle()), pB);
    EXPECT_TRUE(pLine->IsDirty());

    // After the middle child, the first and then the sole remaining one go, so both end pointers
    // of the line must finally be null.
    ASSERT_EQ(m_tree.Unlink(pA), QEV_OK);
    ASSERT_EQ(m_tree.Unlink(pC), QEV_OK);
    EXPECT_EQ(pLine->GetFirstChild(), nullptr);
    EXPECT_EQ(pLine->GetLastChild(), nullptr);
    EXPECT_EQ(m_tree.Unlink(pC), QEV_OK);   // already unlinked: nothing to do

    // A detached composite keeps its children.
    CQEVContentTreeNode* pD = NewUnder(pLine, CONTENT_CHAR);
    // Only the link to the parent is cut. The line and the character below it stay together as a
    // detached subtree.
    ASSERT_EQ(m_tree.Unlink(pLine), QEV_OK);
    EXPECT_EQ(pLine->GetFirstChild(), pD);
    EXPECT_EQ(m_tree.Unlink(nullptr), QEV_E_INVALIDARG);
    EXPECT_TRUE(CheckTree(m_tree));
}

// Every refused link must return QEV_E_INVALIDARG and change nothing. The setup offers a linked
// chain (root, body, line, character), a free leaf, and a detached paragraph with a line inside
// for the cycle cases.
TEST_F(ContentTreeTest, LinksThatWouldBreakTheTreeAreRefused)
{
    CQEVContentTreeNode* pBody = NewUnder(m_pRoot, CONTENT_BODY);
    CQEVContentTreeNode* pLine = NewUnder(pBody, CONTENT_TEXTLINE);
    CQEVContentTreeNode* pChar = NewUnder(pLine, CONTENT_CHAR);
    CQEVContentTreeNode* pFree = New(CONTENT_CHAR);
    CQEVContentTreeNode* pDetached = New(CONTENT_PARA);
    CQEVContentTreeNode* pInside = NewUnder(pDetached, CONTENT_TEXTLINE);

    struct Case {
        const char* szName;
        int nCode;
    };
    // The calls run in order while this array is being filled, and the codes are compared
    // afterwards. One wrongly accepted call would therefore also disturb the child lists checked
    // at the end.
    const Case cases[] = {
        {"null parent", m_tree.AddChild(nullptr, pFree)},
        {"null child", m_tree.AddChild(pBody, nullptr)},
        {"linked child", m_tree.AddChild(pBody, pChar)},
        {"root as child", m_tree.AddChild(pBody, m_pRoot)},
        {"leaf parent", m_tree.AddChild(pChar, pFree)},
        {"child under itself", m_tree.AddChild(pDetached, pDetached)},
        {"child under its descendant", m_tree.AddChild(pInside, pDetached)},
        {"insert after root", m_tree.InsertAfter(m_pRoot, pFree, pFree)},
        {"insert after unlinked", m_tree.InsertAfter(pDetached, pFree, pFree)},
        {"insert linked chain", m_tree.InsertAfter(pLine, pChar, pChar)},
        {"insert ancestor", m_tree.InsertAfter(pInside, pDetached, pDetached)},
        {"insert root", m_tree.InsertAfter(pLine, m_pRoot, m_pRoot)},
        {"insert null", m_tree.InsertAfter(pLine, nullptr, pFree)},
        {"linked root", CQEVContentTree().SetRoot(pChar)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nCode, QEV_E_INVALIDARG) << c.szName;
    EXPECT_EQ(ChildHandles(m_pRoot), std::vector<int>{pBody->GetHandle()});
    EXPECT_EQ(ChildHandles(pBody), std::vector<int>{pLine->GetHandle()});
    EXPECT_EQ(ChildHandles(pLine), std::vector<int>{pChar->GetHandle()});
    // Several cases tried to link these two nodes, so they must still be free after all of them.
    EXPECT_EQ(pFree->GetParent(), nullptr);
    EXPECT_EQ(pDetached->GetParent(), nullptr);
    EXPECT_TRUE(CheckTree(m_tree));
}

// Random scripts of AddChild, InsertAfter and Unlink against a plain model of
// parent handles and child lists; the model decides which calls are allowed.
TEST(ContentTreeScriptTest, RandomEditsMatchAModelAndKeepEveryLink)
{
    // The seed is fixed, and the standard defines the generator's output, so the round and step in
    // a failure message lead back to the same script.
    std::mt19937 rng(20240611);
    for (int nRound = 0; nRound < 20; ++nRound) {
        CQEVContentTree tree;
        CQEVContentTreeNode* pNode = nullptr;
        ASSERT_EQ(tree.NewNode(&pNode, CONTENT_ROOT), QEV_OK);
        ASSERT_EQ(tree.SetRoot(pNode), QEV_OK);
        // Four composite entries and four leaf entries, the character being listed twice, so about
        // half of the nodes cannot take children.
        const uint32_t types[] = {CONTENT_BODY, CONTENT_PARA, CONTENT_TEXTLINE, CONTENT_CC,
                                  CONTENT_CHAR, CONTENT_CHAR, CONTENT_IMAGE, CONTENT_PATH};
        const int n = 24;
        for (int i = 1; i < n; ++i)
            ASSERT_EQ(tree.NewNode(&pNode, types[rng() % 8]), QEV_OK);

        // The model: parent holds -1 for an unlinked node and for the root, and children holds the
        // handles in list order. Handles run from 0 to 23 and serve directly as indices.
        std::vector<int> parent(n, -1);
        std::vector<std::vector<int>> children(n);
        // Climbs from x to the top looking for a. With parent[5] = 2 and parent[2] = 0, the call
        // (2, 5) is true and (5, 2) is false.
        auto isAncestorOrSelf = [&](int a, int x) {
            for (; x >= 0; x = parent[x])
                if (x == a)
                    return true;
            return false;
        };
        auto node = [&](int h) { return tree.GetNode(h); };

        for (int nStep = 0; nStep < 300; ++nStep) {
            // The two may be equal, linked or the root; such pairs are wanted, because refusals
            // are tested along with successes.
            int a = rng() % n, b = rng() % n;
            int nOp = rng() % 3;
            if (nOp == 0) {
                // The child must not be the root, must be unlinked and must not be the parent or
                // stand above it, and the parent must be a composite.
                bool bOk = b != 0 && parent[b] < 0 && !node(a)->GetContent()->IsLeaf() &&
                           !isAncestorOrSelf(b, a);
                ASSERT_EQ(tree.AddChild(node(a), node(b)), bOk ? QEV_OK : QEV_E_INVALIDARG);
                if (bOk) {
                    children[a].push_back(b);
                    parent[b] = a;
                }
            } else if (nOp == 1) {
                // Here a may be a leaf, since the new node goes below a's parent. Requiring that
                // parent rules out the root and unlinked nodes as anchors, and b above a would
                // close a cycle.
                bool bOk = parent[a] >= 0 && b != 0 && parent[b] < 0 && !isAncestorOrSelf(b, a);
                ASSERT_EQ(tree.InsertAfter(node(a), node(b), node(b)), bOk ? QEV_OK : QEV_E_INVALIDARG);
                if (bOk) {
                    std::vector<int>& v = children[parent[a]];
                    // A linked a is certain to be in its parent's list, so the search finds it,
                    // and the + 1 puts b directly behind it.
                    v.insert(std::find(v.begin(), v.end(), a) + 1, b);
                    parent[b] = parent[a];
                }
            } else {
                // Unlink succeeds for whichever node is drawn, including the root and nodes
                // already unlinked; the model changes only if there was a parent.
                ASSERT_EQ(tree.Unlink(node(a)), QEV_OK);
                if (parent[a] >= 0) {
                    std::vector<int>& v = children[parent[a]];
                    v.erase(std::find(v.begin(), v.end(), a));
                    parent[a] = -1;
                }
            }
            // Runs after refused steps as well, so a call that reports an error but has already
            // altered a link is caught at that step.
            ASSERT_TRUE(CheckTree(tree)) << "round " << nRound << " step " << nStep;
            for (int h = 0; h < n; ++h)
                ASSERT_EQ(ChildHandles(node(h)), children[h]) << "children of " << h;
        }
    }
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------

TEST_F(ContentTreeTest, RefreshJoinsTextsAndUnitesBoxes)
{
    Line(m_pRoot, L"ab", QEVRect(0, 10, 5, 0));
    Line(m_pRoot, L"cd", QEVRect(5, 12, 9, 2));
    // The root keeps no text; a (detached) paragraph over the same lines does.
    CQEVContentTreeNode* pPara = New(CONTENT_PARA);
    CQEVContentTreeNode* pBody = NewUnder(pPara, CONTENT_BODY);
    Line(pBody, L"ab", QEVRect(0, 10, 5, 0));
    Line(pBody, L"cd", QEVRect(5, 12, 9, 2));

    ASSERT_EQ(m_tree.Refresh(m_pRoot), QEV_OK);
    // The union takes the outermost edge on each side: left min(0, 5) = 0, top max(10, 12) = 12,
    // right max(5, 9) = 9, bottom min(0, 2) = 0.
    ExpectBox(QEVRect(0, 12, 9, 0), m_pRoot->GetContent());
    EXPECT_STREQ(m_pRoot->GetContent()->GetText(), L"");
    EXPECT_FALSE(m_pRoot->IsDirty());

    ASSERT_EQ(m_tree.Refresh(pPara), QEV_OK);   // dirty children first
    EXPECT_STREQ(pBody->GetContent()->GetText(), L"abcd");
    EXPECT_STREQ(pPara->GetContent()->GetText(), L"abcd");
    ExpectBox(QEVRect(0, 12, 9, 0), pPara->GetContent());
    EXPECT_FALSE(pBody->IsDirty());
}

TEST_F(ContentTreeTest, RefreshTakesCharacterTextsAndEffectiveBoxes)
{
    // Characters keep the pointer they are given, so the array is static and has a terminator
    // behind each glyph; the texts start at offsets 0 and 2.
    static const wchar_t szGlyphs[] = {L'H', 0, L'i', 0};
    CQEVContentTreeNode* pLine = NewUnder(m_pRoot, CONTENT_TEXTLINE);
    for (int i = 0; i < 2; ++i) {
        auto* pChar = static_cast<CQEVPageChar*>(NewUnder(pLine, CONTENT_CHAR)->GetContent());
        pChar->SetText(szGlyphs + 2 * i);
        pChar->SetBox(QEVRect(10 + 10 * i, 20, 20 + 10 * i, 10));
        // The clip's top of 18 cuts both characters, giving (10, 18, 20, 10) and (20, 18, 30, 10).
        // Their union has top 18, where the uncut boxes would give 20.
        pChar->SetClipBox(QEVRect(0, 18, 100, 0));
    }
    ASSERT_EQ(m_tree.Refresh(pLine), QEV_OK);
    EXPECT_STREQ(pLine->GetContent()->GetText(), L"Hi");
    ExpectBox(QEVRect(10, 18, 30, 10), pLine->GetContent());
}

TEST_F(ContentTreeTest, RefreshNormalisesImageBoxesOnly)
{
    CQEVContentTreeNode* pFigure = NewUnder(m_pRoot, CONTENT_COMPIMAGE);
    // Left and right as well as top and bottom are swapped here; sorting the edges gives (1, 5, 3,
    // 0) for the figure.
    NewUnder(pFigure, CONTENT_IMAGE)->GetContent()->SetBox(QEVRect(3, 0, 1, 5));
    ASSERT_EQ(m_tree.Refresh(pFigure), QEV_OK);
    ExpectBox(QEVRect(1, 5, 3, 0), pFigure->GetContent());

    CQEVContentTreeNode* pGroup = NewUnder(m_pRoot, CONTENT_PATHLINE);
    NewUnder(pGroup, CONTENT_PATH)->GetContent()->SetBox(QEVRect(3, 0, 1, 5));
    ASSERT_EQ(m_tree.Refresh(pGroup), QEV_OK);
    ExpectBox(QEVRect(3, 0, 1, 5), pGroup->GetContent());   // taken as it is
}

// A union that began with the zero rectangle would give (-20, 0, 0, -15) here. The first child's
// box has to be the starting value.
TEST_F(ContentTreeTest, RefreshUnitesBoxesAtNegativeCoordinates)
{
    CQEVContentTreeNode* pLine = NewUnder(m_pRoot, CONTENT_CC);
    Line(pLine, L"x", QEVRect(-20, -5, -10, -15));
    ASSERT_EQ(m_tree.Refresh(pLine), QEV_OK);
    ExpectBox(QEVRect(-20, -5, -10, -15), pLine->GetContent());

    // Without children: the empty rectangle and an empty text.
    m_tree.Unlink(pLine->GetFirstChild());
    // The unlink has made the line dirty again, so this refresh rebuilds it and the old box and
    // text do not linger.
    ASSERT_EQ(m_tree.Refresh(pLine), QEV_OK);
    ExpectBox(QEVRect(), pLine->GetContent());
    EXPECT_STREQ(pLine->GetContent()->GetText(), L"");
}

// Linking marks the direct parent dirty, not the nodes above it, and a refresh stops at a clean
// node. A line that gets content after its ancestors were refreshed is therefore not reached from
// the root.
TEST_F(ContentTreeTest, RefreshOfACleanNodeDoesNotReachADirtyGrandchild)
{
    CQEVContentTreeNode* pBody = NewUnder(m_pRoot, CONTENT_BODY);
    CQEVContentTreeNode* pLine = NewUnder(pBody, CONTENT_TEXTLINE);
    // Clears the dirty marks that building the tree left on the root and the body.
    ASSERT_EQ(m_tree.Refresh(m_pRoot), QEV_OK);
    Line(pLine, L"late", QEVRect(0, 1, 1, 0));
    ASSERT_FALSE(m_pRoot->IsDirty());
    ASSERT_FALSE(pBody->IsDirty());
    ASSERT_TRUE(pLine->IsDirty());

    ASSERT_EQ(m_tree.Refresh(m_pRoot), QEV_OK);
    EXPECT_TRUE(pLine->IsDirty());
    EXPECT_STREQ(pLine->GetContent()->GetText(), L"");
    // A null node counts as nothing to refresh, unlike in the linking calls, which reject null.
    EXPECT_EQ(m_tree.Refresh(nullptr), QEV_OK);
}

// ---------------------------------------------------------------------------
// Enumeration
// ---------------------------------------------------------------------------

TEST_F(ContentTreeTest, EnumeratorWalksChildrenFirst)
{
    CQEVContentTreeNode* pLine = NewUnder(m_pRoot, CONTENT_TEXTLINE);
    CQEVContentTreeNode* pA = NewUnder(pLine, CONTENT_CHAR);
    CQEVContentTreeNode* pB = NewUnder(pLine, CONTENT_CHAR);

    CQEVPageObjEnumerator e(&m_tree, m_pRoot, CONTENT_CHAR | CONTENT_TEXTLINE);
    // Filled with -1 so that the handle 0 seen next must have been written by Current.
    PageObj obj{-1, nullptr};
    e.Current(&obj);
    EXPECT_EQ(obj.nHandle, 0);
    // Before the first step and after the last one, null content is the sign that there is no
    // current object. The handle cannot be, since 0 is also the root's.
    EXPECT_EQ(obj.pContent, nullptr);
    for (CQEVContentTreeNode* pExpected : {pA, pB, pLine}) {
        ASSERT_TRUE(e.MoveNext());
        e.Current(&obj);
        EXPECT_EQ(obj.nHandle, pExpected->GetHandle());
        EXPECT_EQ(obj.pContent, pExpected->GetContent());
    }
    EXPECT_FALSE(e.MoveNext());
    // Asking again after the end must not restart the walk.
    EXPECT_FALSE(e.MoveNext());
    e.Current(&obj);
    EXPECT_EQ(obj.pContent, nullptr);

    EXPECT_EQ(Enumerate(m_tree, m_pRoot, CONTENT_TEXTLINE), std::vector<int>{pLine->GetHandle()});
    EXPECT_EQ(Enumerate(m_tree, m_pRoot, CONTENT_ROOT), std::vector<int>{});   // never the start
    EXPECT_EQ(Enumerate(m_tree, pA, 0xFFFFFFFFu), std::vector<int>{});          // no children
    EXPECT_EQ(Enumerate(m_tree, nullptr, 0xFFFFFFFFu), std::vector<int>{});
}

// The start node has a next sibling with a child of its own. When the walk climbs back to the
// start it has to end there instead of moving on to that sibling.
TEST_F(ContentTreeTest, EnumeratorStaysInsideAStartNodeWithSiblings)
{
    CQEVContentTreeNode* pFirst = NewUnder(m_pRoot, CONTENT_TEXTLINE);
    CQEVContentTreeNode* pA = NewUnder(pFirst, CONTENT_CHAR);
    CQEVContentTreeNode* pSecond = NewUnder(m_pRoot, CONTENT_TEXTLINE);
    NewUnder(pSecond, CONTENT_CHAR);
    CQEVContentTreeNode* pEmpty = NewUnder(m_pRoot, CONTENT_TEXTLINE);
    NewUnder(m_pRoot, CONTENT_CHAR);

    CQEVPageObjEnumerator e(&m_tree, pFirst, 0xFFFFFFFFu);
    ASSERT_TRUE(e.MoveNext());
    PageObj obj;
    e.Current(&obj);
    EXPECT_EQ(obj.nHandle, pA->GetHandle());
    // Repeated because a walk that loses its end state could step into the second line on a later
    // call.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(e.MoveNext());

    // With no children the walk ends at once, although siblings follow the start node here too.
    CQEVPageObjEnumerator eEmpty(&m_tree, pEmpty, 0xFFFFFFFFu);
    EXPECT_FALSE(eEmpty.MoveNext());
    EXPECT_FALSE(eEmpty.MoveNext());
}

// The enumerator against a recursive post-order walk, on random trees, from
// random start nodes with random masks.
TEST(ContentTreeEnumTest, MatchesARecursivePostOrderWalk)
{
    std::mt19937 rng(7);
    const uint32_t composites[] = {CONTENT_BODY, CONTENT_PARA, CONTENT_TEXTLINE, CONTENT_COMPIMAGE};
    const uint32_t leaves[] = {CONTENT_CHAR, CONTENT_IMAGE, CONTENT_PATH};
    for (int nRound = 0; nRound < 50; ++nRound) {
        // SetRoot is not called in this test, so the enumerator has to work from its start node
        // and not from the tree's root.
        CQEVContentTree tree;
        CQEVContentTreeNode* pRoot = nullptr;
        ASSERT_EQ(tree.NewNode(&pRoot, CONTENT_ROOT), QEV_OK);
        // Possible parents. Leaves are not added to it, and each new node goes below one already
        // in the tree, so everything hangs together under pRoot.
        std::vector<CQEVContentTreeNode*> vComposites{pRoot};
        for (int i = 0; i < 40; ++i) {
            bool bLeaf = rng() % 2;
            CQEVContentTreeNode* pNode = nullptr;
            ASSERT_EQ(tree.NewNode(&pNode, bLeaf ? leaves[rng() % 3] : composites[rng() % 4]), QEV_OK);
            ASSERT_EQ(tree.AddChild(vComposites[rng() % vComposites.size()], pNode), QEV_OK);
            if (!bLeaf)
                vComposites.push_back(pNode);
        }
        // Any of the 41 nodes may be the start, a leaf too, in which case both walks yield
        // nothing.
        CQEVContentTreeNode* pStart = tree.GetNode(rng() % tree.GetNextHandle());
        // May stay 0, which selects nothing.
        uint32_t nMask = 0;
        for (uint32_t t : {CONTENT_CHAR, CONTENT_IMAGE, CONTENT_PATH, CONTENT_BODY, CONTENT_PARA,
                           CONTENT_TEXTLINE, CONTENT_COMPIMAGE})
            if (rng() % 2)
                nMask |= t;

        std::vector<int> vExpected;
        std::function<void(const CQEVContentTreeNode*)> walk = [&](const CQEVContentTreeNode* p) {
            for (const CQEVContentTreeNode* c = p->GetFirstChild(); c; c = c->GetNextSibling()) {
                // Descending first gives children before their parent, and since p itself is not
                // recorded, the start node is left out. The mask decides what is recorded, not
                // where the walk goes: a character below an unselected line still counts.
                walk(c);
                if (c->GetContent()->GetType() & nMask)
                    vExpected.push_back(c->GetHandle());
            }
        };
        walk(pStart);
        EXPECT_EQ(Enumerate(tree, pStart, nMask), vExpected) << "round " << nRound;
    }
}
