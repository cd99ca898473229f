/*
 * Checks the content objects a page is made of: their names and initial state, how box and clip
 * combine, when a path is hidden, which texts are copied, kept or dropped, how path operations are
 * duplicated, and what an export hands over. Much of it runs as tables of cases, so a rule can be
 * read off the rows. Ownership is tested by changing or destroying the source before the result is
 * read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "algo/Geometry.h"
#include "model/PageContent.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Drives the factory test; a type code missing from this list is not covered there.
const uint32_t kAllTypes[] = {
    CONTENT_CHAR,      CONTENT_IMAGE,     CONTENT_PATH,        CONTENT_TEXTLINE,
    CONTENT_TOCENTRY,  CONTENT_TOCITEM,   CONTENT_CC,          CONTENT_COMPIMAGE,
    CONTENT_TABLE,     CONTENT_PARA,      CONTENT_TEXTCAPTION, CONTENT_PATHLINE,
    CONTENT_PATHNONLINE, CONTENT_FORMULA, CONTENT_FORMULAEM,   CONTENT_BODY,
    CONTENT_DECO,      CONTENT_ROOT,
};

// States the expected leaf types separately, so that the answer of IsLeaf is not checked against
// itself.
bool IsLeafType(uint32_t nType)
{
    return nType == CONTENT_CHAR || nType == CONTENT_IMAGE || nType == CONTENT_PATH;
}

// Same bits, so that -0.0, NaN and infinities compare as intended.
void ExpectRectEq(const QEVRect& rcExpected, const QEVRect* pActual)
{
    EXPECT_EQ(std::memcmp(&rcExpected, pActual, sizeof(QEVRect)), 0)
        << "expected {" << rcExpected.left << ", " << rcExpected.top << ", " << rcExpected.right
        << ", " << rcExpected.bottom << "}, got {" << pActual->left << ", " << pActual->top
        << ", " << pActual->right << ", " << pActual->bottom << "}";
}

// Takes ownership of what the factory returns. For an unknown code the result is an empty pointer,
// so callers test it first.
std::unique_ptr<IQEVPageContent> Make(uint32_t nType)
{
    return std::unique_ptr<IQEVPageContent>(CreateContentOfType(nType));
}

}  // namespace

// ---------------------------------------------------------------------------
// Type codes and the factory
// ---------------------------------------------------------------------------

TEST(PageContentTest, TypeNamesAreTheXmlElementNames)
{
    struct Case {
        uint32_t nType;
        const wchar_t* szName;
    };
    // The two formula types are real types that the factory can make, yet they have no name, just
    // like unknown or joined codes. Code that looks up a name must expect null.
    const Case cases[] = {
        {CONTENT_CHAR, L"Char"},          {CONTENT_IMAGE, L"Image"},
        {CONTENT_PATH, L"Path"},          {CONTENT_TEXTLINE, L"Textline"},
        {CONTENT_TOCENTRY, L"TOCEntry"},  {CONTENT_TOCITEM, L"TOCItem"},
        {CONTENT_CC, L"CC"},              {CONTENT_COMPIMAGE, L"Figure"},
        {CONTENT_TABLE, L"Table"},        {CONTENT_PARA, L"Paragraph"},
        {CONTENT_TEXTCAPTION, L"TextCaption"}, {CONTENT_PATHLINE, L"PathLine"},
        {CONTENT_PATHNONLINE, L"PathCurve"},   {CONTENT_FORMULA, nullptr},
        {CONTENT_FORMULAEM, nullptr},     {CONTENT_BODY, L"Body"},
        {CONTENT_DECO, L"Decoration"},    {CONTENT_ROOT, L"Root"},
        {0, nullptr},                     {3, nullptr},
        {8, nullptr},                     {CONTENT_CHAR | CONTENT_IMAGE, nullptr},
    };
    for (const Case& c : cases) {
        const wchar_t* szName = GetContentTypeName(c.nType);
        if (!c.szName)
            EXPECT_EQ(szName, nullptr) << "type " << c.nType;
        else
            EXPECT_STREQ(szName, c.szName) << "type " << c.nType;
    }
}

TEST(PageContentTest, FactoryMakesTheClassOfEveryCodeInItsInitialState)
{
    for (uint32_t nType : kAllTypes) {
        SCOPED_TRACE(nType);
        std::unique_ptr<IQEVPageContent> p = Make(nType);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetType(), nType);
        EXPECT_EQ(p->IsLeaf(), IsLeafType(nType));
        EXPECT_EQ(p->GetLID(), 0u);
        EXPECT_EQ(p->GetPLID(), 0u);
        EXPECT_TRUE(p->IsVisible());
        ExpectRectEq(QEVRect(), p->GetBox());
        // A content without text returns an empty string, not null, so readers can use the pointer
        // without a check.
        ASSERT_NE(p->GetText(), nullptr);
        EXPECT_STREQ(p->GetText(), L"");
    }
    // Unknown codes, zero and two joined codes give no object.
    EXPECT_EQ(CreateContentOfType(3), nullptr);
    EXPECT_EQ(CreateContentOfType(0), nullptr);
    EXPECT_EQ(CreateContentOfType(CONTENT_CHAR | CONTENT_PATH), nullptr);
}

// The initial values that readers rely on and that are not zero: no offset,
// a new figure's placement code, an entry's first page, a paragraph's first
// indent level.
TEST(PageContentTest, DefaultsThatAreNotZero)
{
    EXPECT_EQ(CQEVPageChar().GetOffset(), -1);
    EXPECT_EQ(CQEVPageCompImage().GetImageType(), 9);
    EXPECT_EQ(CQEVPageTOCEntry().GetDstPage(), 1);
    EXPECT_EQ(CQEVPagePara().GetIndentLevel(), 1);
}

// ---------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------

TEST(PageContentTest, LeafEffectiveBoxIsBoxCutByUsableClip)
{
    struct Case {
        const char* szName;
        QEVRect rcBox;
        QEVRect rcClip;
        QEVRect rcExpected;   // the effective box, whichever is set first
    };
    // Left 10, top 20, right 20, bottom 10. Cut by the clip (15, 25, 30, 5), this gives left
    // max(10, 15) = 15, top min(20, 25) = 20, right min(20, 30) = 20 and bottom max(10, 5) = 10.
    const QEVRect rcBox(10, 20, 20, 10);
    // A clip is used only if its edges are finite and it has a positive width and height;
    // otherwise the box stays whole. The box must pass the same test, or it is returned uncut. A
    // usable clip that misses the box is still applied and gives left 30 beyond right 20, which
    // readers have to cope with.
    const Case cases[] = {
        {"clip cuts left and keeps the rest", rcBox, QEVRect(15, 25, 30, 5), QEVRect(15, 20, 20, 10)},
        {"clip inside box", rcBox, QEVRect(12, 18, 14, 12), QEVRect(12, 18, 14, 12)},
        {"clip around box", rcBox, QEVRect(0, 100, 100, 0), rcBox},
        {"empty clip", rcBox, QEVRect(), rcBox},
        {"zero-width clip", rcBox, QEVRect(15, 25, 15, 5), rcBox},
        {"inverted clip", rcBox, QEVRect(30, 5, 15, 25), rcBox},
        // A clip that misses the box clips it away: the result is inverted.
        {"disjoint clip", rcBox, QEVRect(30, 20, 40, 10), QEVRect(30, 20, 20, 10)},
        {"unbounded clip", rcBox, QEVRect(-kInf, kInf, kInf, -kInf), rcBox},
        {"clip with one infinite edge", rcBox, QEVRect(15, kInf, 30, 5), rcBox},
        {"clip with NaN", rcBox, QEVRect(15, kNaN, 30, 5), rcBox},
        {"box with infinite edge", QEVRect(10, 20, kInf, 10), QEVRect(15, 25, 30, 5),
         QEVRect(10, 20, kInf, 10)},
        {"zero-height box", QEVRect(10, 10, 20, 10), QEVRect(15, 25, 30, 5), QEVRect(10, 10, 20, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // Both orders of the setters are tried, on two different leaf classes, and must end in the
        // same effective box.
        CQEVPageChar boxFirst;
        boxFirst.SetBox(c.rcBox);
        boxFirst.SetClipBox(c.rcClip);
        ExpectRectEq(c.rcExpected, boxFirst.GetBox());
        // The clip is returned as it was set, even where it was ignored for the effective box.
        ExpectRectEq(c.rcClip, boxFirst.GetClipBox());

        CQEVPageImage clipFirst;
        clipFirst.SetClipBox(c.rcClip);
        clipFirst.SetBox(c.rcBox);
        ExpectRectEq(c.rcExpected, clipFirst.GetBox());
        ExpectRectEq(c.rcClip, clipFirst.GetClipBox());
    }
}

// The effective box is stored, not worked out on reading. The second clip is empty and does not
// bring back the part that the first one cut off.
TEST(PageContentTest, UnusableClipLeavesEffectiveBoxAsItWas)
{
    CQEVPagePath path;
    path.SetBox(QEVRect(10, 20, 20, 10));
    path.SetClipBox(QEVRect(15, 25, 30, 5));
    path.SetClipBox(QEVRect());
    ExpectRectEq(QEVRect(15, 20, 20, 10), path.GetBox());
    // A new box starts over from itself.
    path.SetBox(QEVRect(0, 8, 4, 2));
    // The clip stored last is the empty one, so the new box is not cut.
    ExpectRectEq(QEVRect(0, 8, 4, 2), path.GetBox());
}

// ---------------------------------------------------------------------------
// Visibility of paths
// ---------------------------------------------------------------------------

TEST(PageContentTest, PathIsHiddenOnlyWhenFillAndStrokeAreBothTransparent)
{
    struct Case {
        double dFill;
        double dStroke;
        bool bVisible;
    };
    // The limit is 1e-6 inclusive on either side of zero: 1e-6 and -1e-6 count as transparent,
    // 2e-6 does not. NaN fails that comparison and leaves the path visible.
    const Case cases[] = {
        {0.0, 0.0, false}, {0.0, 1.0, true},    {1.0, 0.0, true},    {1.0, 1.0, true},
        {1e-6, -1e-6, false}, {2e-6, 0.0, true}, {0.0, 2e-6, true},   {-0.0, 0.0, false},
        {kNaN, 0.0, true},  {0.0, kNaN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dFill << ", " << c.dStroke);
        CQEVPagePath path;
        path.SetOpacities(c.dFill, c.dStroke);
        EXPECT_EQ(path.IsVisible(), c.bVisible);
        // NaN is not equal even to itself, so those rows need the second condition.
        EXPECT_TRUE(path.GetFillOpacity() == c.dFill || std::isnan(c.dFill));
        EXPECT_TRUE(path.GetStrokeOpacity() == c.dStroke || std::isnan(c.dStroke));
    }
}

// SetOpacities can take visibility away but does not give it back, so later opaque values do not
// bring the path back, and neither do they undo an explicit SetVisible(false).
TEST(PageContentTest, NothingMakesAHiddenPathVisibleAgain)
{
    CQEVPagePath path;
    path.SetOpacities(0.0, 0.0);
    path.SetOpacities(1.0, 1.0);
    EXPECT_FALSE(path.IsVisible());

    CQEVPagePath hidden;
    hidden.SetVisible(false);
    hidden.SetOpacities(0.5, 0.5);
    EXPECT_FALSE(hidden.IsVisible());
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

TEST(PageContentTest, CharacterKeepsThePointerItIsGiven)
{
    // The character stores the pointer itself, so a later change of the buffer is visible through
    // it and the buffer must outlive the character. Null is turned into an empty string.
    wchar_t buffer[4] = {L'a', 0, L'b', 0};
    CQEVPageChar ch;
    ch.SetText(buffer + 2);
    EXPECT_EQ(ch.GetText(), buffer + 2);
    buffer[2] = L'c';
    EXPECT_STREQ(ch.GetText(), L"c");
    ch.SetText(nullptr);
    ASSERT_NE(ch.GetText(), nullptr);
    EXPECT_STREQ(ch.GetText(), L"");
}

TEST(PageContentTest, CompositesCopyTheirTextAndTitle)
{
    // The source buffer dies before the text is read: a kept pointer would be
    // a use after free (caught under the sanitizers).
    CQEVPagePara para;
    CQEVPageTable table;
    {
        std::unique_ptr<wchar_t[]> source(new wchar_t[4]{L'x', L'y', L'z', 0});
        para.SetText(source.get());
        table.SetTitle(source.get());
        // With this change a kept pointer would read \"qyz\" even if the freed memory still held
        // its old contents.
        source[0] = L'q';
    }
    EXPECT_STREQ(para.GetText(), L"xyz");
    EXPECT_STREQ(table.GetTitle(), L"xyz");
    para.SetText(nullptr);
    EXPECT_STREQ(para.GetText(), L"");
    table.SetTitle(nullptr);
    EXPECT_STREQ(table.GetTitle(), L"");
}

// Setting a text on these types is accepted without an error and has no effect.
TEST(PageContentTest, RootImageAndPathIgnoreText)
{
    for (uint32_t nType : {CONTENT_ROOT, CONTENT_IMAGE, CONTENT_PATH}) {
        std::unique_ptr<IQEVPageContent> p = Make(nType);
        p->SetText(L"text");
        EXPECT_STREQ(p->GetText(), L"") << nType;
    }
}

// ---------------------------------------------------------------------------
// Path operations
// ---------------------------------------------------------------------------

namespace {

// A chain of n operations whose operands and type tell their position.
std::vector<PathOP> MakeOps(int n)
{
    // Sized once, since the next pointers refer to elements of this vector and would dangle if it
    // grew. Returning it by value keeps the same storage, so the links stay valid.
    std::vector<PathOP> ops(n);
    for (int i = 0; i < n; ++i) {
        // Operation 1, for example, has the operands 1.5 to 6.5, then -0.0, and type 1, so a
        // swapped or skipped operation cannot go unnoticed.
        ops[i] = PathOP{i + 0.5, i + 1.5, i + 2.5, i + 3.5, i + 4.5, i + 5.5, -0.0, i, nullptr};
        if (i > 0)
            ops[i - 1].next = &ops[i];
    }
    return ops;
}

// Walks the expected operations by index and the actual ones by their links, so the next pointers
// in the expected vector play no part.
void ExpectSameOps(const std::vector<PathOP>& expected, const PathOP* pHead)
{
    for (const PathOP& op : expected) {
        ASSERT_NE(pHead, nullptr);
        // A different address shows that the operation was copied and not shared.
        EXPECT_NE(pHead, &op);
        // Operands bit for bit (-0.0 must stay negative), then the type; the
        // padding after OpType is not part of the value.
        EXPECT_EQ(std::memcmp(&op, pHead, offsetof(PathOP, OpType)), 0);
        EXPECT_EQ(op.OpType, pHead->OpType);
        pHead = pHead->next;
    }
    // The actual chain must end here too; a longer one would pass the loop above.
    EXPECT_EQ(pHead, nullptr);
}

}  // namespace

TEST(PageContentTest, SetPathOpsKeepsADeepCopy)
{
    CQEVPagePath path;
    {
        std::vector<PathOP> ops = MakeOps(3);
        ASSERT_EQ(path.SetPathOps(&ops[0]), QEV_OK);
        ExpectSameOps(ops, path.GetPathOps());
    }
    // The source is gone; the copy still reads (sanitizers watch this).
    std::vector<PathOP> expected = MakeOps(3);
    ExpectSameOps(expected, path.GetPathOps());

    // Replacing by (a part of) the own list is safe.
    ASSERT_EQ(path.SetPathOps(path.GetPathOps()->next), QEV_OK);
    // Erasing moves the elements and leaves their next pointers stale, which does no harm because
    // the comparison goes by index. The new list had to be copied before the old one was freed, as
    // its source was part of that old list.
    expected.erase(expected.begin());
    ExpectSameOps(expected, path.GetPathOps());

    // Null is a valid empty list and removes the stored one.
    ASSERT_EQ(path.SetPathOps(nullptr), QEV_OK);
    EXPECT_EQ(path.GetPathOps(), nullptr);
}

TEST(PageContentTest, CloneAndFreePathOps)
{
    std::vector<PathOP> ops = MakeOps(4);
    // An arbitrary non-null value that is not dereferenced; it shows that the clone call
    // overwrites the output, with null for an empty list.
    PathOP* pCopy = reinterpret_cast<PathOP*>(1);
    ASSERT_EQ(ClonePathOps(&ops[0], &pCopy), QEV_OK);
    ExpectSameOps(ops, pCopy);
    // The caller owns a cloned chain and releases it with this function, which also accepts null.
    FreePathOps(pCopy);

    ASSERT_EQ(ClonePathOps(nullptr, &pCopy), QEV_OK);
    EXPECT_EQ(pCopy, nullptr);
    EXPECT_EQ(ClonePathOps(&ops[0], nullptr), QEV_E_INVALIDARG);
    FreePathOps(nullptr);
}

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

namespace {

// Stores the box pointer without copying the box, so the recorded calls may be compared only while
// the exported content is alive.
struct RecordingExporter : IQEVContentExporter {
    struct Call {
        int nKind;
        const QEVRect* pBox;
    };
    std::vector<Call> calls;
    void ExportObject(int nKind, const QEVRect* pBox) override { calls.push_back({nKind, pBox}); }
};

}  // namespace

TEST(PageContentTest, ExportHandsKindAndBox)
{
    struct Case {
        uint32_t nType;
        int nKind;        // -1: hands over nothing
        // Whether a box comes with the call. The path line reports its kind but passes null, so an
        // exporter must check the pointer.
        bool bBox;
    };
    const Case cases[] = {
        {CONTENT_CHAR, 0, true},      {CONTENT_IMAGE, 1, true},      {CONTENT_PATH, 2, true},
        {CONTENT_TEXTLINE, 3, true},  {CONTENT_COMPIMAGE, 4, true},  {CONTENT_PATHLINE, 5, false},
        {CONTENT_PARA, 6, true},      {CONTENT_TABLE, 7, true},      {CONTENT_TOCENTRY, 8, true},
        {CONTENT_TEXTCAPTION, 9, true}, {CONTENT_TOCITEM, -1, false}, {CONTENT_CC, -1, false},
        {CONTENT_PATHNONLINE, -1, false}, {CONTENT_FORMULA, -1, false},
        {CONTENT_FORMULAEM, -1, false}, {CONTENT_BODY, -1, false},   {CONTENT_DECO, -1, false},
        {CONTENT_ROOT, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nType);
        std::unique_ptr<IQEVPageContent> p = Make(c.nType);
        RecordingExporter exporter;
        EXPECT_EQ(p->Export(&exporter), QEV_OK);
        // A missing exporter is an error even for types that hand over nothing.
        EXPECT_EQ(p->Export(nullptr), QEV_E_INVALIDARG);
        if (c.nKind < 0) {
            EXPECT_TRUE(exporter.calls.empty());
            continue;
        }
        ASSERT_EQ(exporter.calls.size(), 1u);
        EXPECT_EQ(exporter.calls[0].nKind, c.nKind);
        // Compares addresses: the exporter gets the content's own effective box, not a copy.
        EXPECT_EQ(exporter.calls[0].pBox, c.bBox ? p->GetBox() : nullptr);
    }
}
