/*
 * Builds fake pages and lays a described tree over them in the real page store. The CPageFixture
 * methods put leaves in the source page's glyph, image and path lists and record elements that
 * refer to them by index. InstallPageFixture later turns those indexes into node handles, so the
 * lists must still match what the store loaded. Elements are handled in the order of adding, which
 * is why a group can only name earlier ones. OpenFixture runs the whole sequence: copy the source
 * pages, open the store, install each page.
 */
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "model/PageModel.h"
#include "store/PageStore.h"

std::string DescribeRect(const QEVRect& r)
{
    std::ostringstream out;
    out << '{' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << '}';
    return out.str();
}

std::string DescribeRects(const std::vector<QEVRect>& rects)
{
    std::string str;
    for (const QEVRect& r : rects)
        str += (str.empty() ? "" : " ") + DescribeRect(r);
    return str;
}

std::string DescribeSegments(const std::vector<QEVSegment>& segments)
{
    std::string str;
    for (const QEVSegment& s : segments) {
        char sz[96];
        // The buffer is ample: %g writes at most 13 characters, as in -1.23457e-100, so four
        // numbers with blanks and braces need 58.
        std::snprintf(sz, sizeof sz, "%s{%g %g %g %g}", str.empty() ? "" : " ", s.x1, s.y1, s.x2, s.y2);
        str += sz;
    }
    return str;
}

namespace {

std::vector<std::wstring> BookBodyRows(int nPage)
{
    std::vector<std::wstring> rows;
    for (int l = 0; l < 20; ++l) {
        std::wstring row;
        // The letters follow from page, row and column alone, so a test gets the same text on
        // every run. Page 1, row 0 starts with offsets 7 and 10, that is "hk". As 7 and 26 share
        // no factor, the page shift first repeats after 26 pages.
        for (int c = 0; c < 40; ++c)
            row.push_back(static_cast<wchar_t>(L'a' + (nPage * 7 + l * 13 + c * c * 3 + c * l) % 26));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

FakePage BookPage(int nPage, const std::wstring& header, const std::wstring& foot)
{
    FakePage page;
    // The body comes first in source order although the header stands above it, so code that takes
    // source order for reading order shows up.
    page.glyphs = GlyphsFromText(BookBodyRows(nPage), 72, 700);
    Append(&page.glyphs, GlyphsFromText({header}, 72, 760));
    Append(&page.glyphs, GlyphsFromText({foot}, 180, 60));
    return page;
}

FakePath ThinPath(const QEVRect& box)
{
    FakePath path;
    path.box = box;
    path.endType = PATHEND_FILL;
    path.width = 0.0;
    path.fillColor = 0xFF000000u;
    path.fillOpacity = 1.0;
    path.strokeOpacity = 0.0;
    // A rectangle operator takes a corner, a width and a height: the box {72, 600, 540, 599.5}
    // becomes 72, 599.5, 468, 0.5.
    FakePathOp op;
    op.type = PATHOP_RECT;
    op.operands[0] = box.left;
    op.operands[1] = box.bottom;
    op.operands[2] = box.right - box.left;
    op.operands[3] = box.top - box.bottom;
    path.ops.push_back(op);
    return path;
}

std::vector<int> Children(const CQEVPageModel* pModel, int nParent)
{
    std::vector<int> children;
    // Handle 0 stands for no node, so it ends the walk, and a parent without children gives an
    // empty list.
    for (int h = pModel->GetFirstChild(nParent); h; h = pModel->GetNextSibling(h))
        children.push_back(h);
    return children;
}

CPageFixture::CPageFixture(const QEVRect& pageBox)
{
    m_page.pageBox = pageBox;
}

int CPageFixture::AddElement(Element element)
{
    // One element placed off the root is enough to split the page. The flag is not cleared again,
    // even if that element later joins a group.
    if (element.place != FixturePlace::Root)
        m_bSplit = true;
    m_elements.push_back(std::move(element));
    return static_cast<int>(m_elements.size()) - 1;
}

int CPageFixture::Line(const std::vector<FakeGlyph>& glyphs, FixturePlace place)
{
    Element line{CONTENT_TEXTLINE, {}, {}, place};
    for (const FakeGlyph& g : glyphs) {
        // The index is read before the push, so it is the one the glyph is about to get.
        line.leaves.push_back({LEAF_GLYPH, m_page.glyphs.size()});
        m_page.glyphs.push_back(g);
    }
    return AddElement(std::move(line));
}

int CPageFixture::TextLine(const std::wstring& text, double dLeft, double dTop, FixturePlace place,
                           double dCharWidth, double dLineHeight, double dSize)
{
    std::vector<FakeGlyph> glyphs = GlyphsFromText({text}, dLeft, dTop, dCharWidth, dLineHeight, dSize);
    // Each line is one text object of the source.
    for (FakeGlyph& g : glyphs)
        g.objIndex = static_cast<int>(m_elements.size());
    // The element count used for objIndex above is also the index this call returns, as nothing is
    // added in between.
    return Line(glyphs, place);
}

int CPageFixture::Glyph(const FakeGlyph& glyph, FixturePlace place)
{
    m_page.glyphs.push_back(glyph);
    // Type 0 marks a bare leaf: the installer then uses the loaded leaf's own node and creates no
    // composite.
    return AddElement(Element{0, {{LEAF_GLYPH, m_page.glyphs.size() - 1}}, {}, place});
}

int CPageFixture::Image(const QEVRect& box, FixturePlace place)
{
    FakeImage image;
    image.box = box;
    // Images are numbered among themselves, apart from the element index that this method returns.
    image.objIndex = static_cast<int>(m_page.images.size());
    m_page.images.push_back(image);
    return AddElement(Element{0, {{LEAF_IMAGE, m_page.images.size() - 1}}, {}, place});
}

int CPageFixture::Path(const FakePath& path, FixturePlace place)
{
    m_page.paths.push_back(path);
    return AddElement(Element{0, {{LEAF_PATH, m_page.paths.size() - 1}}, {}, place});
}

int CPageFixture::PathLine(const std::vector<FakePath>& paths, FixturePlace place)
{
    Element line{CONTENT_PATHLINE, {}, {}, place};
    for (const FakePath& path : paths) {
        line.leaves.push_back({LEAF_PATH, m_page.paths.size()});
        m_page.paths.push_back(path);
    }
    return AddElement(std::move(line));
}

int CPageFixture::PathCurve(const FakePath& path, FixturePlace place)
{
    m_page.paths.push_back(path);
    return AddElement(Element{CONTENT_PATHNONLINE, {{LEAF_PATH, m_page.paths.size() - 1}}, {}, place});
}

int CPageFixture::Group(uint32_t nType, const std::vector<int>& members, FixturePlace place)
{
    for (int nMember : members) {
        // An index that was never handed out makes at() throw. A member already taken only records
        // a test failure, and the group is still added.
        Element& member = m_elements.at(static_cast<size_t>(nMember));
        EXPECT_FALSE(member.bInGroup) << "element " << nMember << " is already in a group";
        // The installer reads this flag to hang the member under its group alone; the member's own
        // place no longer counts.
        member.bInGroup = true;
    }
    return AddElement(Element{nType, {}, members, place});
}

void CPageFixture::SetTypePageBox(const QEVRect& box)
{
    m_bTypePageBox = true;
    m_typePageBox = box;
}

void CPageFixture::SetStatus(uint32_t nBits)
{
    m_bStatusSet = true;
    m_nStatus = nBits;
}

uint32_t CPageFixture::GetStatus() const
{
    // Bits set by hand replace the derived ones altogether, and 0 is a valid choice, hence the
    // separate flag.
    if (m_bStatusSet)
        return m_nStatus;
    uint32_t nBits = PAGESTATUS_READDIRECTION | PAGESTATUS_TEXTSTRUCTURE;
    if (m_bTypePageBox)
        nBits |= PAGESTATUS_TYPEPAGEBOX;
    if (m_bSplit)
        nBits |= PAGESTATUS_DECORATION;
    // Group members are looked at too, since they stay in the element list. A bare path has type 0
    // and does not set the bit.
    for (const Element& e : m_elements)
        if (e.nType == CONTENT_PATHLINE || e.nType == CONTENT_PATHNONLINE)
            nBits |= PAGESTATUS_PATH;
    return nBits;
}

namespace {

// Appends each child under the parent; the first non-zero code.
int AddChildren(CQEVPageModel* pModel, int nParent, const std::vector<int>& children)
{
    // Stops at the first failure, with the children added before it left in place.
    for (int nChild : children) {
        int nCode = pModel->AddChild(nParent, nChild);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

}  // namespace

int InstallPageFixture(CQEVPageStore* pStore, int nPage, const CPageFixture& fixture,
                       FixtureHandles* pHandles)
{
    *pHandles = FixtureHandles();
    CQEVPageModel* pModel = nullptr;
    int nCode = pStore->GetPageModel(nPage, &pModel);
    // A success code without a model is turned into an error, so the caller never sees QEV_OK for
    // a page that was not installed.
    if (nCode != QEV_OK || !pModel)
        return nCode != QEV_OK ? nCode : QEV_E_INVALIDARG;

    // The loaded page holds its characters, images and paths under the root,
    // each kind in source order.
    const FakePage& page = fixture.SourcePage();
    const int nRoot = pModel->GetRootHandle();
    std::vector<int> leaves;
    for (int h = pModel->GetFirstChild(nRoot); h; h = pModel->GetNextSibling(h))
        leaves.push_back(h);
    // The slices below are cut by count alone. With one glyph dropped on loading, each later
    // handle would stand for the wrong leaf, so a mismatch ends the installation here.
    if (leaves.size() != page.glyphs.size() + page.images.size() + page.paths.size()) {
        ADD_FAILURE() << "page " << nPage << " holds " << leaves.size()
                      << " leaves; every fixture glyph needs a valid box";
        return QEV_E_FAIL;
    }
    // With 3 glyphs, 1 image and 2 paths, leaves 0 to 2 are the glyphs, leaf 3 is the image and
    // leaves 4 and 5 are the paths.
    auto from = leaves.begin();
    pHandles->glyphs.assign(from, from + static_cast<long>(page.glyphs.size()));
    from += static_cast<long>(page.glyphs.size());
    pHandles->images.assign(from, from + static_cast<long>(page.images.size()));
    from += static_cast<long>(page.images.size());
    pHandles->paths.assign(from, leaves.end());
    // Unlinking waits until all handles are collected, because the walk above depends on the
    // sibling links. The handles stay in use: the same nodes are hung again below.
    for (int h : leaves)
        pModel->Unlink(h);

    auto leafHandle = [&](const CPageFixture::Leaf& leaf) {
        const std::vector<int>& handles = leaf.nKind == CPageFixture::LEAF_GLYPH   ? pHandles->glyphs
                                          : leaf.nKind == CPageFixture::LEAF_IMAGE ? pHandles->images
                                                                                   : pHandles->paths;
        return handles[leaf.nIndex];
    };
    std::vector<int> rootChildren, bodyChildren, decoChildren;
    for (const CPageFixture::Element& e : fixture.m_elements) {
        int nHandle = 0;
        if (e.nType == 0) {
            nHandle = leafHandle(e.leaves.front());
        } else {
            nCode = pModel->CreateNode(&nHandle, e.nType);
            if (nCode != QEV_OK)
                return nCode;
            for (const CPageFixture::Leaf& leaf : e.leaves)
                if ((nCode = pModel->AddChild(nHandle, leafHandle(leaf))) != QEV_OK)
                    return nCode;
            // A group comes after its members in the element list, so their handles have already
            // been pushed when Element looks them up.
            for (int nMember : e.members)
                if ((nCode = pModel->AddChild(nHandle, pHandles->Element(nMember))) != QEV_OK)
                    return nCode;
        }
        // Grouped elements are recorded as well, before the skip below; otherwise later handles
        // would no longer match the indexes the fixture returned.
        pHandles->elements.push_back(nHandle);
        if (e.bInGroup)
            continue;
        (e.place == FixturePlace::Root ? rootChildren : e.place == FixturePlace::Body ? bodyChildren
                                                                                      : decoChildren)
            .push_back(nHandle);
    }
    if ((nCode = AddChildren(pModel, nRoot, rootChildren)) != QEV_OK)
        return nCode;
    if (fixture.m_bSplit) {
        // The chain stops at the first failing call. Body and Deco are filled first and then hung
        // under the root, behind the root's own elements and in that order.
        if ((nCode = pModel->CreateNode(&pHandles->nBody, CONTENT_BODY)) != QEV_OK ||
            (nCode = pModel->CreateNode(&pHandles->nDeco, CONTENT_DECO)) != QEV_OK ||
            (nCode = AddChildren(pModel, pHandles->nBody, bodyChildren)) != QEV_OK ||
            (nCode = AddChildren(pModel, pHandles->nDeco, decoChildren)) != QEV_OK ||
            (nCode = pModel->AddChild(nRoot, pHandles->nBody)) != QEV_OK ||
            (nCode = pModel->AddChild(nRoot, pHandles->nDeco)) != QEV_OK)
            return nCode;
    }
    // Every new composite is dirty, so refreshing the root reaches them all.
    if ((nCode = pModel->RefreshNode(nRoot)) != QEV_OK)
        return nCode;
    pModel->SetStatus(fixture.GetStatus());
    pModel->SetReadDirection(fixture.m_nReadDirection);
    if (fixture.m_bTypePageBox)
        pModel->SetTypePageBox(fixture.m_typePageBox);
    return QEV_OK;
}

void CFixtureTest::OpenFixture(const std::vector<CPageFixture>& pages)
{
    std::vector<FakePage> sourcePages;
    for (const CPageFixture& page : pages)
        sourcePages.push_back(page.SourcePage());
    m_source = CFakeSource(sourcePages);
    // The store is given the address of the member, not of a local, because it goes on reading
    // pages from the source after this method returns.
    Open(&m_source);
    m_handles.assign(pages.size(), FixtureHandles());
    // Store pages count from 1 and the vectors from 0. A failed assertion leaves only this method,
    // so the test body still runs on.
    for (size_t i = 0; i < pages.size(); ++i)
        ASSERT_EQ(QEV_OK, InstallPageFixture(m_pStore, static_cast<int>(i) + 1, pages[i], &m_handles[i]))
            << "installing page " << i + 1;
}
