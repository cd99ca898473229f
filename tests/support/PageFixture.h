// Hand-made analysed pages for tests of the later layout stages.
//
// A CPageFixture describes a page as the earlier stages would leave it: text
// lines, images and paths, path lines and path curves, any other composite
// around earlier elements, each placed under the Body, the Deco or straight
// under the root, plus the type-page box, the read direction and the status
// bits. Its leaves go to the fake source (SourcePage), so the page is built
// by the real page store like any other; InstallPageFixture then rearranges
// the loaded page's tree into the described shape and refreshes it.
//
//     CPageFixture page;
//     page.SetTypePageBox(QEVRect(72, 720, 540, 72));
//     int nTitle = page.TextLine(L"Chapter One", 72, 760, FixturePlace::Deco);
//     int nLine = page.TextLine(L"Some body text", 72, 700);
//     int nRule = page.PathLine({ThinPath(QEVRect(72, 600, 540, 599.5))});
//
//     CFixtureTest::OpenFixture({page});       // source, store, tree
//     m_handles[0].Element(nLine)              // the line's node handle
//
// Elements hang in the order they were added. A page with an element under
// the Body or the Deco (or SplitBodyAndDeco) gets both, Body first, after the
// root's own elements. Unless SetStatus says otherwise, the page has the
// bits of what it holds: read direction and text structure always, the
// type-page box when one was set, decoration when it was split, paths when
// it has a path line or path curve.
#ifndef KOB_TESTS_PAGEFIXTURE_H
#define KOB_TESTS_PAGEFIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/FakeSource.h"
#include "support/PreparedPage.h"

class CQEVPageModel;
class CQEVPageStore;

enum class FixturePlace { Root, Body, Deco };

// "{left, top, right, bottom}", for test messages.
std::string DescribeRect(const QEVRect& r);
// The rectangles so, separated by blanks; "" for none.
std::string DescribeRects(const std::vector<QEVRect>& rects);
// "{x1 y1 x2 y2}" for each segment (%g), separated by blanks; "" for none.
std::string DescribeSegments(const std::vector<QEVSegment>& segments);

// An unanalysed book page of a letter-size document: twenty lines of forty
// letters, different on every page, from x 72 and y 700 down (glyphs 6 wide,
// lines 12 apart), so the body is {72, 697.6, 312, 460}; a header line whose
// glyphs span y 748 to 757.6 from x 72, and a foot line from x 180 spanning
// y 48 to 57.6 (either may be empty).
FakePage BookPage(int nPage, const std::wstring& header, const std::wstring& foot);

// A thin filled rectangle path with the given box.
FakePath ThinPath(const QEVRect& box);

// The handles of a node's children, in order.
std::vector<int> Children(const CQEVPageModel* pModel, int nParent);

// The node handles of an installed fixture page.
struct FixtureHandles {
    int nBody = 0;                  // 0 when the page was not split
    int nDeco = 0;
    std::vector<int> elements;      // by element index: the composite, or the leaf of a bare leaf
    std::vector<int> glyphs;        // by glyph index on the page (the order glyphs were added)
    std::vector<int> images;
    std::vector<int> paths;

    int Element(int nIndex) const { return elements.at(static_cast<size_t>(nIndex)); }
};

class CPageFixture {
public:
    explicit CPageFixture(const QEVRect& pageBox = QEVRect(0, 792, 612, 0));

    // A text line of the given glyphs, in their order.
    int Line(const std::vector<FakeGlyph>& glyphs, FixturePlace place = FixturePlace::Body);
    // A text line of one row of text art (GlyphsFromText) whose top is dTop.
    int TextLine(const std::wstring& text, double dLeft, double dTop,
                 FixturePlace place = FixturePlace::Body, double dCharWidth = 6.0,
                 double dLineHeight = 12.0, double dSize = 10.0);
    // Bare leaves.
    int Glyph(const FakeGlyph& glyph, FixturePlace place = FixturePlace::Body);
    int Image(const QEVRect& box, FixturePlace place = FixturePlace::Body);
    int Path(const FakePath& path, FixturePlace place = FixturePlace::Body);
    // A path line of several paths, a path curve of one.
    int PathLine(const std::vector<FakePath>& paths, FixturePlace place = FixturePlace::Body);
    int PathCurve(const FakePath& path, FixturePlace place = FixturePlace::Body);
    // A composite of any type around earlier elements, which leave their own
    // place and hang under it in the given order.
    int Group(uint32_t nType, const std::vector<int>& members, FixturePlace place = FixturePlace::Body);

    // Body and Deco even when no element goes under them.
    void SplitBodyAndDeco() { m_bSplit = true; }
    void SetTypePageBox(const QEVRect& box);
    void SetReadDirection(int nDirection) { m_nReadDirection = nDirection; }
    // Exactly these status bits instead of those of what the page holds.
    void SetStatus(uint32_t nBits);
    // Fonts the page's glyphs refer to (a font 1 "Times" by default).
    void SetFonts(const std::vector<FakeFont>& fonts) { m_page.fonts = fonts; }

    // What the fake source hands over for the page.
    const FakePage& SourcePage() const { return m_page; }
    uint32_t GetStatus() const;

private:
    friend int InstallPageFixture(CQEVPageStore*, int, const CPageFixture&, FixtureHandles*);

    enum LeafKind { LEAF_GLYPH, LEAF_IMAGE, LEAF_PATH };
    struct Leaf {
        LeafKind nKind;
        size_t nIndex;              // in the source page's list of that kind
    };
    struct Element {
        uint32_t nType;             // a composite's type, or 0 for a bare leaf
        std::vector<Leaf> leaves;   // a composite's leaves, or the one bare leaf
        std::vector<int> members;   // a group's elements
        FixturePlace place;
        bool bInGroup = false;
    };

    int AddElement(Element element);

    FakePage m_page;
    std::vector<Element> m_elements;
    bool m_bSplit = false;
    bool m_bTypePageBox = false;
    QEVRect m_typePageBox;
    int m_nReadDirection = 0;
    bool m_bStatusSet = false;
    uint32_t m_nStatus = 0;
};

// Rearranges the loaded page nPage (whose source page is fixture.SourcePage())
// into the fixture's tree, with its boxes, direction and status bits.
int InstallPageFixture(CQEVPageStore* pStore, int nPage, const CPageFixture& fixture,
                       FixtureHandles* pHandles);

// A store test over fixture pages: OpenFixture builds the source from the
// pages, opens the store on it and installs every page.
class CFixtureTest : public CStoreTest {
protected:
    void OpenFixture(const std::vector<CPageFixture>& pages);

    CFakeSource m_source;
    std::vector<FixtureHandles> m_handles;      // by page - 1
};

#endif
