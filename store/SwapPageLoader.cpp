/*
 * Rebuilds a page model and its stored records from a swap file in one forward pass, stopping at
 * the first non-zero code. The page comes before the records, and inside it the page's fields come
 * before the content trees, because each node's handle is checked against the table those fields
 * set up. Saved dirty flags and glyph positions are gathered on the way and applied once the trees
 * and the glyph pool have been read. The methods share one input, so each must leave it exactly
 * where the next one starts. After a failure the model and the records stay partly filled.
 */
#include "store/SwapPageLoader.h"

#include <memory>

#include "model/ContentTree.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "model/PageRecords.h"
#include "store/SwapFields.h"
#include "xml/XMLReader.h"

// Both lists hold node pointers, and the dirty flags stay filled after a load. Emptying them first
// keeps a second load from touching nodes of the earlier one.
int CSwapPageLoader::Load(CQEVPageModel* pModel, CQEVPageRecords* pRecords)
{
    m_parents.clear();
    m_dirtyFlags.clear();
    CXMLReader* pReader = m_in.Reader();
    // The declaration first.
    int nCode = pReader->Read();
    if (nCode != QEV_OK)
        return nCode;
    if (pReader->GetNodeType() != CXMLReader::NODE_DECLARATION)
        return QEV_E_SWAPDATA;
    if ((nCode = m_in.ExpectStart(L"BaseStorage")) != QEV_OK ||
        (nCode = m_in.NoMoreAttributes()) != QEV_OK)
        return nCode;
    if ((nCode = ReadPage(pModel)) != QEV_OK)
        return nCode;
    if ((nCode = ReadRecords(pRecords)) != QEV_OK)
        return nCode;
    // The document must be complete: its element closes, and the reader
    // says so with its code for a closed document element.
    nCode = pReader->Read();
    // QEV_OK is a failure here: it means something still follows inside the document element. Any
    // other code is the reader's own error and is passed on.
    if (nCode != XMLREADER_E_ROOTCLOSED)
        return nCode == QEV_OK ? QEV_E_SWAPDATA : nCode;
    if (pReader->GetNodeType() != CXMLReader::NODE_ENDTAG || !m_in.IsNamed(L"BaseStorage"))
        return QEV_E_SWAPDATA;
    return QEV_OK;
}

int CSwapPageLoader::ReadPage(CQEVPageModel* pModel)
{
    // The page's fields make its content tree with the node table the file
    // asks for.
    int nCode = m_in.ExpectStart(L"Page");
    if (nCode != QEV_OK || (nCode = m_in.ExpectAttributes()) != QEV_OK ||
        (nCode = g_swapPageFields.Read(&m_in, pModel)) != QEV_OK ||
        (nCode = m_in.NoMoreAttributes()) != QEV_OK)
        return nCode;
    // Fetched only after the fields are read, since reading them is what makes this tree.
    CQEVContentTree* pTree = pModel->GetTree();

    if ((nCode = m_in.ExpectStart(L"Root")) != QEV_OK || (nCode = ReadTree(pTree, true)) != QEV_OK)
        return nCode;
    // Each child of the container is a complete tree. ReadTree restarts the parent stack for each
    // one, while the dirty flags pile up over all of them, so they are restored after this call.
    if ((nCode = ReadContainer(L"Detached", [&]() { return ReadTree(pTree, false); })) != QEV_OK)
        return nCode;
    // Every node comes back with the dirty flag it had (adding children
    // above made their parents dirty).
    for (const auto& flag : m_dirtyFlags)
        flag.first->SetDirty(flag.second);

    std::vector<QEVRect> rects;
    if ((nCode = ReadRects(L"WSContainer", &rects)) != QEV_OK)
        return nCode;
    pModel->SetWhiteSpaceRects(rects.data(), rects.data() + rects.size());
    if ((nCode = ReadRects(L"RegionContainer", &rects)) != QEV_OK)
        return nCode;
    pModel->SetRegionRects(rects.data(), rects.data() + rects.size());
    if ((nCode = ReadGlyphPool(pModel)) != QEV_OK)
        return nCode;
    return m_in.ExpectEnd(L"Page");
}

// The current start tag and everything inside it. The root's element makes
// the tree's root; any other top element is a node outside the tree.
int CSwapPageLoader::ReadTree(CQEVContentTree* pTree, bool bRoot)
{
    // The stack holds the elements still open, so nesting depth in the file costs no call depth.
    // For A holding B and C: A is pushed, B is added to A, pushed and popped at its end, then C
    // likewise; popping A empties the stack and ends the loop.
    m_parents.clear();
    CQEVContentTreeNode* pNode = nullptr;
    int nCode = ReadContent(pTree, &pNode);
    if (nCode != QEV_OK)
        return nCode;
    if (bRoot &&
        (pNode->GetContent()->GetType() != CONTENT_ROOT || pTree->SetRoot(pNode) != QEV_OK))
        return QEV_E_SWAPDATA;
    m_parents.push_back(pNode);
    while (!m_parents.empty()) {
        bool bEnd = false;
        if ((nCode = m_in.NextChild(&bEnd)) != QEV_OK)
            return nCode;
        if (bEnd) {
            m_parents.pop_back();
            continue;
        }
        if ((nCode = ReadContent(pTree, &pNode)) != QEV_OK)
            return nCode;
        // A leaf takes no children, a node no second parent: the tree
        // refuses what the file must not ask for.
        if (pTree->AddChild(m_parents.back(), pNode) != QEV_OK)
            return QEV_E_SWAPDATA;
        // Pushed even when it has no children, because its own end is reported by NextChild and
        // must pop this node, not its parent.
        m_parents.push_back(pNode);
    }
    return QEV_OK;
}

// Reads one element up to its child nodes and leaves it open; the child nodes and the end tag are
// for ReadTree. The node is handed out only on success.
int CSwapPageLoader::ReadContent(CQEVContentTree* pTree, CQEVContentTreeNode** ppNode)
{
    const CSwapElement* pElement = FindSwapElementNamed(m_in.Reader()->GetName());
    if (pElement == nullptr)
        return QEV_E_SWAPDATA;
    CSwapNodeHeader header;
    int nCode = m_in.ExpectAttributes();
    if (nCode != QEV_OK || (nCode = g_swapNodeFields.Read(&m_in, &header)) != QEV_OK)
        return nCode;
    // Each handle below the table size, and each one once.
    if (header.nHandle >= static_cast<uint32_t>(pTree->GetNextHandle()) ||
        pTree->GetNode(static_cast<int>(header.nHandle)) != nullptr)
        return QEV_E_SWAPDATA;

    std::unique_ptr<IQEVPageContent> pContent(CreateContentOfType(pElement->nType));
    if (!pContent)
        return QEV_E_OUTOFMEMORY;
    if ((nCode = pElement->Read(&m_in, pContent.get())) != QEV_OK)
        return nCode;
    // The path's opacities may have hidden it; the flag as saved holds.
    pContent->SetVisible(header.bVisible);

    CQEVContentTreeNode* pNode = nullptr;
    nCode = pTree->AdoptNode(static_cast<int>(header.nHandle), pContent.get(), &pNode);
    if (nCode != QEV_OK)
        return nCode == QEV_E_OUTOFMEMORY ? nCode : QEV_E_SWAPDATA;
    // Until the tree has adopted the content, every early return deletes it. Releasing it any
    // later would let it be deleted twice.
    pContent.release();
    m_dirtyFlags.emplace_back(pNode, header.bDirty);
    *ppNode = pNode;
    return QEV_OK;
}

// The callback starts on a child's start tag and must read through that child's end; otherwise the
// child's end would be taken for the container's. An empty container succeeds without a call.
template <class ReadOne>
int CSwapPageLoader::ReadContainer(const wchar_t* szContainer, ReadOne fnReadOne)
{
    int nCode = m_in.ExpectStart(szContainer);
    if (nCode != QEV_OK || (nCode = m_in.NoMoreAttributes()) != QEV_OK)
        return nCode;
    for (;;) {
        bool bEnd = false;
        if ((nCode = m_in.NextChild(&bEnd)) != QEV_OK)
            return nCode;
        if (bEnd)
            return QEV_OK;
        if ((nCode = fnReadOne()) != QEV_OK)
            return nCode;
    }
}

// The callback takes only the attributes. An element with another name, an attribute left over or
// a child of its own is refused here.
template <class ReadOne>
int CSwapPageLoader::ReadList(const wchar_t* szContainer, const wchar_t* szElement,
                              ReadOne fnReadOne)
{
    return ReadContainer(szContainer, [&]() -> int {
        if (!m_in.IsNamed(szElement))
            return QEV_E_SWAPDATA;
        int nCode = m_in.ExpectAttributes();
        if (nCode != QEV_OK || (nCode = fnReadOne()) != QEV_OK ||
            (nCode = m_in.NoMoreAttributes()) != QEV_OK)
            return nCode;
        return m_in.ExpectEnd(szElement);
    });
}

// Appends without emptying the list first. A record that fails halfway is not added, but those
// before it remain.
template <class Record>
int CSwapPageLoader::ReadRecordList(const wchar_t* szContainer, const wchar_t* szElement,
                                    const CSwapFields<Record>& fields, std::vector<Record>* pList)
{
    return ReadList(szContainer, szElement, [&]() -> int {
        Record record;
        int nCode = fields.Read(&m_in, &record);
        if (nCode == QEV_OK)
            pList->push_back(record);
        return nCode;
    });
}

int CSwapPageLoader::ReadRects(const wchar_t* szContainer, std::vector<QEVRect>* pRects)
{
    // Emptied here so that ReadPage can use one vector for both rectangle containers.
    pRects->clear();
    return ReadList(szContainer, L"Drect", [&]() -> int {
        QEVRect rect;
        int nCode = m_in.Take(L"BBox", &rect);
        if (nCode == QEV_OK)
            pRects->push_back(rect);
        return nCode;
    });
}

int CSwapPageLoader::ReadGlyphPool(CQEVPageModel* pModel)
{
    int nSize = 0;
    int nCode = m_in.ExpectStart(L"RawCharPool");
    if (nCode != QEV_OK || (nCode = m_in.ExpectAttributes()) != QEV_OK ||
        (nCode = m_in.Take(L"Size", &nSize)) != QEV_OK ||
        (nCode = m_in.TakeUnits(L"Units", &m_units)) != QEV_OK ||
        (nCode = m_in.NoMoreAttributes()) != QEV_OK ||
        (nCode = m_in.ExpectEnd(L"RawCharPool")) != QEV_OK)
        return nCode;
    // The sign is tested before the cast, which would turn -1 into a huge size. A Size of 5 with 4
    // units is refused.
    if (nSize < 0 || static_cast<size_t>(nSize) != m_units.size())
        return QEV_E_SWAPDATA;
    // Characters keep pointers into this buffer: it is filled once and not
    // touched again. A text read from it must end inside it.
    std::vector<wchar_t>& buffer = pModel->GetGlyphTextForLoad();
    buffer = m_units;
    // A zero in the last place is enough to end a text from any start. With the units A, B, 0,
    // position 1 gives "B" and position 3 is refused.
    bool bTerminated = !buffer.empty() && buffer.back() == L'\0';
    for (const CSwapIn::GlyphLink& link : m_in.GlyphLinks()) {
        // -1 stands for no text and is accepted even with an empty pool; other negative positions
        // are refused.
        if (link.nGlyph == -1) {
            link.pChar->SetText(nullptr);
            continue;
        }
        if (link.nGlyph < 0 || link.nGlyph >= nSize || !bTerminated)
            return QEV_E_SWAPDATA;
        link.pChar->SetText(buffer.data() + link.nGlyph);
    }
    return QEV_OK;
}

int CSwapPageLoader::ReadRecords(CQEVPageRecords* pRecords)
{
    int nCode = m_in.ExpectStart(L"Storage");
    if (nCode != QEV_OK || (nCode = m_in.NoMoreAttributes()) != QEV_OK)
        return nCode;
    // The three streams must all be present in this order, even when empty.
    if ((nCode = ReadRecordList(L"TextStream", L"PhyText", g_swapStoredTextFields,
                                &pRecords->texts)) != QEV_OK ||
        (nCode = ReadRecordList(L"ImageStream", L"PhyImage", g_swapStoredImageFields,
                                &pRecords->images)) != QEV_OK ||
        (nCode = ReadRecordList(L"PathStream", L"PhyPath", g_swapStoredPathFields,
                                &pRecords->paths)) != QEV_OK)
        return nCode;
    return m_in.ExpectEnd(L"Storage");
}
