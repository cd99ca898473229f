// A host that sees only kob.h and libkob.so: it hands over a one-page
// document, walks the page's node tree and reads page properties and object
// boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kob.h"

namespace {

// One page: the word "Hi" in one font, an image and a line drawn as a path.
class CTinySource : public IQEVDocumentSource {
public:
    // Builds the page objects once. GetPageObjects later wraps them in list nodes, so the pointers
    // it hands out refer to members of this object.
    CTinySource()
    {
        m_font = FontInfo{7, L"Serif", nullptr, 0, 0};
        const wchar_t szText[] = L"Hi";
        for (int i = 0; i < 2; ++i) {
            PhyText t = PhyText();
            t.ObjIndex = 10;
            t.Offset = i;
            t.Seq = i;
            t.wcUnicode = static_cast<uint16_t>(szText[i]);
            // Corners go left, top, right, bottom, with y growing upwards, so top exceeds bottom.
            // Glyph 0 spans 100 to 108 and glyph 1 spans 108 to 116.
            t.BBox = QEVRect(100 + 8 * i, 710, 108 + 8 * i, 700);
            t.BaseLine = 700;
            // Must match the id of m_font, the page's one font. Both glyphs also share ObjIndex 10
            // and differ in Offset.
            t.FontID = 7;
            t.FontSize = 12;
            t.FontSize2 = 12;
            m_texts[i] = t;
        }
        m_image = PhyImage{20, QEVRect(100, 600, 300, 400), QEVRect(0, 792, 612, 0)};
        m_op = PathOP{100, 380, 300, 380, 0, 0, 0, 1, nullptr};
        m_path = PhyPath();
        m_path.ObjIndex = 30;
        // Points at a member of this same object, so a copied source would still refer to the
        // original's m_op.
        m_path.Ops = &m_op;
        // The line runs at y 380, and the box leaves one unit on either side of it.
        m_path.BBox = QEVRect(100, 381, 300, 379);
        m_path.Width = 1;
        m_path.FillOpacity = 1;
        m_path.StrokeOpacity = 1;
    }

    int GetPageCount() override { return 1; }
    bool GetPageBox(int nPage, QEVRect* pBox) override
    {
        // Pages count from 1, so 1 is the only number accepted.
        if (nPage != 1)
            return false;
        *pBox = QEVRect(0, 792, 612, 0);
        return true;
    }
    int GetPageObjects(int nPage, QEVFontList** ppFonts, QEVTextList** ppTexts,
                       QEVImageList** ppImages, QEVPathList** ppPaths) override
    {
        if (nPage != 1)
            return 1;
        m_fontNode = QEVFontList{&m_font, nullptr};
        m_textNodes[1] = QEVTextList{&m_texts[1], nullptr};
        // Chains "H" to "i"; a null next pointer ends each list.
        m_textNodes[0] = QEVTextList{&m_texts[0], &m_textNodes[1]};
        m_imageNode = QEVImageList{&m_image, nullptr};
        m_pathNode = QEVPathList{&m_path, nullptr};
        *ppFonts = &m_fontNode;
        *ppTexts = &m_textNodes[0];
        *ppImages = &m_imageNode;
        *ppPaths = &m_pathNode;
        return 0;
    }
    // Nothing to free: the lists are members and last as long as the source.
    void ReleasePageObjects() override {}

private:
    FontInfo m_font;
    PhyText m_texts[2];
    PhyImage m_image;
    PathOP m_op;
    PhyPath m_path;
    QEVFontList m_fontNode;
    QEVTextList m_textNodes[2];
    QEVImageList m_imageNode;
    QEVPathList m_pathNode;
};

// What a walk sees of one node, depth first.
struct Seen {
    uint32_t nType;
    std::wstring strText;
    QEVRect box;
    // Stays -1 for nodes whose type has no id read in Walk, such as the root.
    int nId;
};

void Walk(IQEVPageNode* pNode, std::vector<Seen>* pSeen)
{
    // Text and box are copied out here, so the record stays usable after the iterator has moved
    // past the node.
    Seen seen{pNode->GetType(), pNode->GetText(), *pNode->GetBBox(), -1};
    // The type tells the node's interface.
    switch (seen.nType) {
    case CONTENT_CHAR:
        seen.nId = static_cast<IQEVPageCharNode*>(pNode)->GetID();
        EXPECT_EQ(static_cast<IQEVPageCharNode*>(pNode)->GetFont()->dSize, 12);
        break;
    case CONTENT_IMAGE:
        seen.nId = static_cast<IQEVPageImageNode*>(pNode)->GetID();
        break;
    case CONTENT_PATH:
        seen.nId = static_cast<IQEVPagePathNode*>(pNode)->GetID();
        break;
    default:
        break;
    }
    pSeen->push_back(seen);
    IQEVPageNodeIterator* pChildren = nullptr;
    // A fatal assertion returns from this call only; the enclosing walk carries on with its next
    // child.
    ASSERT_EQ(pNode->GetChildren(&pChildren), 0);
    // A node from Next lives until the next Next: walk it before moving on.
    while (pChildren && pChildren->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        ASSERT_EQ(pChildren->Next(&pChild), 0);
        Walk(pChild, pSeen);
    }
}

}  // namespace

TEST(NodeWalkTest, HostWalksAPageAndReadsItsProperties)
{
    CTinySource source;
    IQEVCore* pCore = CreateQevCore();
    ASSERT_NE(pCore, nullptr);
    ASSERT_EQ(pCore->Open(&source), 0);
    IQEVStrategy* pStrategy = CreateStrategy();
    ASSERT_EQ(pCore->Initialize(pStrategy), 0);
    // The strategy goes away straight after Initialize, so everything below must work without it.
    DeleteStrategy(&pStrategy);

    IQEVPageNode* pRoot = nullptr;
    ASSERT_EQ(pCore->GetPageNode(1, &pRoot), 0);
    std::vector<Seen> seen;
    Walk(pRoot, &seen);
    // Root, "H", "i", image and path: the parent is recorded before its children, and no grouping
    // node appears among them.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].nType, CONTENT_ROOT);
    // Left 100 and top 710 are the extremes of the objects themselves. The page box would have
    // given 0 and 792.
    EXPECT_EQ(seen[0].box.left, 100);
    EXPECT_EQ(seen[0].box.top, 710);
    EXPECT_EQ(seen[1].nType, CONTENT_CHAR);
    EXPECT_EQ(seen[1].strText, L"H");
    EXPECT_EQ(seen[1].nId, 10);
    EXPECT_EQ(seen[2].strText, L"i");
    EXPECT_EQ(seen[2].box.left, 108);
    EXPECT_EQ(seen[3].nType, CONTENT_IMAGE);
    EXPECT_EQ(seen[3].nId, 20);
    EXPECT_EQ(seen[4].nType, CONTENT_PATH);
    EXPECT_EQ(seen[4].nId, 30);
    EXPECT_EQ(seen[4].box.bottom, 379);

    int nType = 0;
    EXPECT_EQ(pCore->GetPageType(1, &nType), 0);
    EXPECT_EQ(nType, 3);
    int nDirection = -1;
    EXPECT_EQ(pCore->GetReadDirection(1, &nDirection), 0);
    EXPECT_GE(nDirection, 0);
    EXPECT_LE(nDirection, 3);
    QEVRect typePage;
    EXPECT_EQ(pCore->GetTypePageBox(1, &typePage), 0);
    // The call succeeds even so, and DBL_MAX is the value a default QEVRect holds, so callers must
    // test for it before using the box.
    EXPECT_EQ(typePage.left, DBL_MAX);  // nothing analysed yet

    int nCount = 0;
    QEVRect* pBoxes = nullptr;
    // Kind 0 gives one box per glyph here. The second glyph starts at 108 and is 8 wide, hence the
    // right edge of 116.
    ASSERT_EQ(pCore->GetObjectBoxes(1, 0, &nCount, &pBoxes), 0);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(pBoxes[1].right, 116);
    // The array comes from the library and goes back through FreeRecords, which also nulls the
    // pointer.
    pCore->FreeRecords(reinterpret_cast<void**>(&pBoxes));
    EXPECT_EQ(pBoxes, nullptr);
    EXPECT_EQ(pCore->GetObjectBoxes(2, 0, &nCount, &pBoxes), QEV_E_INVALIDARG);

    pCore->Close();
    EXPECT_TRUE(DeleteQevCore(&pCore));
    EXPECT_EQ(pCore, nullptr);
}
