#include "store/SwapPageWriter.h"

#include <cstdint>
#include <vector>

#include "model/ContentTree.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "model/PageRecords.h"
#include "store/SwapFields.h"
#include "store/SwapValues.h"
#include "xml/XMLWriter.h"

namespace {

void WriteRects(CSwapOut* pOut, const wchar_t* szContainer, const std::vector<QEVRect>& rects)
{
    pOut->Start(szContainer);
    for (const QEVRect& rect : rects) {
        pOut->Start(L"Drect");
        pOut->Put(L"BBox", rect);
        pOut->End(L"Drect");
    }
    pOut->End(szContainer);
}

// A list of records, each an element with the table's attributes.
template <class Record>
int WriteList(CSwapOut* pOut, const wchar_t* szContainer, const wchar_t* szElement,
              const CSwapFields<Record>& fields, const std::vector<Record>& records)
{
    pOut->Start(szContainer);
    for (const Record& record : records) {
        pOut->Start(szElement);
        int nCode = fields.Write(pOut, record);
        if (nCode != QEV_OK)
            return nCode;
        pOut->End(szElement);
    }
    pOut->End(szContainer);
    return QEV_OK;
}

}  // namespace

int CSwapPageWriter::Write(const CQEVPageModel& model, const CQEVPageRecords* pRecords)
{
    const CQEVContentTree* pTree = model.GetTree();
    const std::vector<wchar_t>& glyphs = model.GetGlyphText();
    m_elementNames.clear();
    if (pTree == nullptr || pTree->GetRoot() == nullptr)
        return QEV_E_TEMPFILE;
    // The glyph buffer's length and every index into it are ints in the file.
    if (glyphs.size() > static_cast<size_t>(INT32_MAX))
        return QEV_E_TEMPFILE;
    CSwapOut out(m_pWriter, &glyphs);

    m_pWriter->StartDocument();
    out.Start(L"BaseStorage");
    out.Start(L"Page");
    int nCode = g_swapPageFields.Write(&out, model);
    if (nCode != QEV_OK || (nCode = WriteNode(&out, pTree->GetRoot())) != QEV_OK)
        return nCode;
    // Nodes outside the tree (dissolved regions, say) can still be reached
    // by handle; they come back with the page too.
    out.Start(L"Detached");
    for (int h = 0; h < pTree->GetNextHandle(); ++h) {
        const CQEVContentTreeNode* pNode = pTree->GetNode(h);
        if (pNode == nullptr || pNode == pTree->GetRoot() || pNode->GetParent() != nullptr)
            continue;
        if ((nCode = WriteNode(&out, pNode)) != QEV_OK)
            return nCode;
    }
    out.End(L"Detached");

    WriteRects(&out, L"WSContainer", model.GetWhiteSpaceRects());
    WriteRects(&out, L"RegionContainer", model.GetRegionRects());
    out.Start(L"RawCharPool");
    out.Put(L"Size", static_cast<int>(glyphs.size()));
    if ((nCode = out.PutUnits(L"Units", glyphs.data(), glyphs.size())) != QEV_OK)
        return nCode;
    out.End(L"RawCharPool");
    out.End(L"Page");

    if ((nCode = WriteRecords(&out, pRecords)) != QEV_OK)
        return nCode;
    out.End(L"BaseStorage");
    m_pWriter->EndDocument();
    return QEV_OK;
}

// Depth first in child order, without recursion: the element names of the
// open elements are kept on a stack, and each element is ended with the
// name it was started with.
int CSwapPageWriter::WriteNode(CSwapOut* pOut, const CQEVContentTreeNode* pTop)
{
    int nCode = WriteElementStart(pOut, pTop);
    if (nCode != QEV_OK)
        return nCode;
    const CQEVContentTreeNode* pNode = pTop;
    for (;;) {
        if (const CQEVContentTreeNode* pChild = pNode->GetFirstChild()) {
            if ((nCode = WriteElementStart(pOut, pChild)) != QEV_OK)
                return nCode;
            pNode = pChild;
            continue;
        }
        // Close the node, then its ancestors up to the first one with a next
        // sibling, which is written next.
        for (;;) {
            CloseElement(pOut);
            if (pNode == pTop)
                return QEV_OK;
            if (const CQEVContentTreeNode* pNext = pNode->GetNextSibling()) {
                if ((nCode = WriteElementStart(pOut, pNext)) != QEV_OK)
                    return nCode;
                pNode = pNext;
                break;
            }
            pNode = pNode->GetParent();
        }
    }
}

int CSwapPageWriter::WriteElementStart(CSwapOut* pOut, const CQEVContentTreeNode* pNode)
{
    const IQEVPageContent* pContent = pNode->GetContent();
    const CSwapElement* pElement = pContent ? FindSwapElement(pContent->GetType()) : nullptr;
    if (pElement == nullptr)
        return QEV_E_TEMPFILE;
    // The file keeps handles and links, not LID and PLID: those must agree
    // with them, as the tree keeps them.
    const CQEVContentTreeNode* pParent = pNode->GetParent();
    uint32_t nPLID = pParent ? static_cast<uint32_t>(pParent->GetHandle()) : 0;
    if (pContent->GetLID() != static_cast<uint32_t>(pNode->GetHandle()) ||
        pContent->GetPLID() != nPLID)
        return QEV_E_TEMPFILE;

    CSwapNodeHeader header;
    header.nHandle = static_cast<uint32_t>(pNode->GetHandle());
    header.bVisible = pContent->IsVisible();
    header.bDirty = pNode->IsDirty();
    pOut->Start(pElement->szName);
    m_elementNames.push_back(pElement->szName);
    int nCode = g_swapNodeFields.Write(pOut, header);
    return nCode != QEV_OK ? nCode : pElement->Write(pOut, *pContent);
}

void CSwapPageWriter::CloseElement(CSwapOut* pOut)
{
    pOut->End(m_elementNames.back());
    m_elementNames.pop_back();
}

int CSwapPageWriter::WriteRecords(CSwapOut* pOut, const CQEVPageRecords* pRecords)
{
    static const CQEVPageRecords kNone;
    const CQEVPageRecords& records = pRecords ? *pRecords : kNone;
    pOut->Start(L"Storage");
    int nCode = WriteList(pOut, L"TextStream", L"PhyText", g_swapStoredTextFields, records.texts);
    if (nCode == QEV_OK)
        nCode = WriteList(pOut, L"ImageStream", L"PhyImage", g_swapStoredImageFields, records.images);
    if (nCode == QEV_OK)
        nCode = WriteList(pOut, L"PathStream", L"PhyPath", g_swapStoredPathFields, records.paths);
    if (nCode != QEV_OK)
        return nCode;
    pOut->End(L"Storage");
    return QEV_OK;
}
