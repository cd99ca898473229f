#include "core/PageExporter.h"

#include <charconv>
#include <memory>
#include <new>
#include <vector>

#include "QEVTypes.h"
#include "model/ContentTree.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "xml/AttributeWriters.h"
#include "xml/XMLWriter.h"

namespace {

// The types of the logical export, one "ContentGroup" each, in file order.
// Regions, table-of-contents entries and items, formulas and the root are
// not exported.
const uint32_t kLogicalGroups[] = {
    CONTENT_CHAR,        CONTENT_IMAGE,    CONTENT_PATH,
    CONTENT_PATHLINE,    CONTENT_PATHNONLINE,
    CONTENT_TEXTLINE,    CONTENT_TEXTCAPTION,
    CONTENT_COMPIMAGE,   CONTENT_TABLE,    CONTENT_PARA,
    CONTENT_BODY,        CONTENT_DECO,
};

// The leaf types of the physical export, in file order.
constexpr uint32_t kPhysicalGroups[] = {CONTENT_CHAR, CONTENT_IMAGE, CONTENT_PATH};
static_assert(kPhysicalGroups[0] == CONTENT_CHAR, "the texts are found from the first group");

// The objects of each of the given types below the root, each list in
// post-order, gathered in one walk of the tree: the exports write the page
// group by group, and a walk per group would visit every node once per group.
// An object whose type has the bits of several groups is in each of them.
template <size_t N>
std::vector<std::vector<PageObj>> ObjectsByGroup(const CQEVPageModel& model, const uint32_t (&aTypes)[N])
{
    uint32_t nMask = 0;
    for (uint32_t nType : aTypes)
        nMask |= nType;
    std::vector<std::vector<PageObj>> groups(N);
    CQEVPageObjEnumerator objects = model.CreateObjEnumerator(model.GetRootHandle(), nMask);
    while (objects.MoveNext()) {
        PageObj obj;
        objects.Current(&obj);
        const uint32_t nType = obj.pContent->GetType();
        for (size_t i = 0; i < N; ++i) {
            if (nType & aTypes[i])
                groups[i].push_back(obj);
        }
    }
    return groups;
}

// The "PID" of a leaf: "id", or "id-offset" for a leaf that has an offset.
int WritePIDAttr(CXMLWriter* pWriter, const CQEVPageLeaf* pLeaf)
{
    char aText[24];
    char* p = std::to_chars(aText, aText + sizeof(aText), pLeaf->GetID()).ptr;
    if (pLeaf->GetOffset() >= 0) {
        *p++ = '-';
        p = std::to_chars(p, aText + sizeof(aText), pLeaf->GetOffset()).ptr;
    }
    return WritePlainAttr(pWriter, "PID", aText, static_cast<size_t>(p - aText));
}

// Creates the writer on the path, runs write(writer) and closes the file.
// A write that reported no code still fails with 1 when output was lost
// (the last bytes only meet a full disk when the file is closed).
template <class WriteFn>
int RunExport(const wchar_t* szPath, CQEVPageModel* pModel, WriteFn write)
{
    if (szPath == nullptr || pModel == nullptr)
        return QEV_E_INVALIDARG;
    try {
        // The stream's "Cannot open file!" error passes on to the caller;
        // the writer is deleted on every path out.
        std::unique_ptr<CTextStreamXMLWriter> pWriter(new CTextStreamXMLWriter(szPath));
        int nCode = write(pWriter.get());
        pWriter->Close();
        if (nCode != QEV_OK)
            return nCode;
        return pWriter->HasError() ? QEV_E_FAIL : QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Logical export
// ---------------------------------------------------------------------------

int CQEVPageLogExporter::Export(const wchar_t* szPath, CQEVPageModel* pModel)
{
    return RunExport(szPath, pModel,
                     [this, pModel](CXMLWriter* pWriter) { return WriteDocument(pWriter, pModel); });
}

int CQEVPageLogExporter::WriteDocument(CXMLWriter* pWriter, CQEVPageModel* pModel)
{
    pWriter->StartDocument();
    pWriter->StartElement("Page");
    if (WriteIntAttr(pWriter, "PageNum", pModel->GetPageNumber()) ||
        WriteIntAttr(pWriter, "PageType", pModel->GetPageType()) ||
        WriteRectAttr(pWriter, "CropBox", &pModel->GetClipBox()))
        return QEV_E_FAIL;
    pWriter->StartElement("Contents");
    const std::vector<std::vector<PageObj>> groups = ObjectsByGroup(*pModel, kLogicalGroups);
    for (size_t i = 0; i < groups.size(); ++i) {
        int nCode = WriteGroup(pWriter, pModel, kLogicalGroups[i], groups[i]);
        if (nCode != QEV_OK)
            return nCode;
    }
    pWriter->EndElement("Contents");
    pWriter->EndElement("Page");
    pWriter->EndDocument();
    return QEV_OK;
}

int CQEVPageLogExporter::WriteGroup(CXMLWriter* pWriter, CQEVPageModel* pModel, uint32_t nType,
                                    const std::vector<PageObj>& objects)
{
    pWriter->StartElement("ContentGroup");
    if (WriteStringAttr(pWriter, "Label", GetContentTypeName(nType)))
        return QEV_E_FAIL;
    for (const PageObj& obj : objects) {
        int nCode = WriteObject(pWriter, pModel, obj.nHandle, obj.pContent);
        if (nCode != QEV_OK)
            return nCode;
    }
    pWriter->EndElement("ContentGroup");
    return pWriter->HasError() ? QEV_E_FAIL : QEV_OK;
}

int CQEVPageLogExporter::WriteObject(CXMLWriter* pWriter, CQEVPageModel* pModel, int nHandle,
                                     IQEVPageContent* pContent)
{
    const bool bLeaf = pContent->IsLeaf();
    const char* szElement = bLeaf ? "Leaf" : "Composite";
    pWriter->StartElement(szElement);
    if (WriteStringAttr(pWriter, "Label", GetContentTypeName(pContent->GetType())) ||
        WriteIntAttr(pWriter, "LID", static_cast<int>(pContent->GetLID())) ||
        WriteIntAttr(pWriter, "PLID", static_cast<int>(pContent->GetPLID())) ||
        WriteRectAttr(pWriter, "BBox", pContent->GetBox()))
        return QEV_E_FAIL;
    if (bLeaf) {
        if (WritePIDAttr(pWriter, static_cast<const CQEVPageLeaf*>(pContent)))
            return QEV_E_FAIL;
    } else {
        m_strChildLIDs.clear();
        const CQEVContentTreeNode* pNode = pModel->GetTree()->GetNode(nHandle);
        for (const CQEVContentTreeNode* pChild = pNode ? pNode->GetFirstChild() : nullptr;
             pChild != nullptr; pChild = pChild->GetNextSibling()) {
            char aDigits[16];
            char* pEnd = std::to_chars(aDigits, aDigits + sizeof(aDigits),
                                       static_cast<int>(pChild->GetContent()->GetLID())).ptr;
            if (!m_strChildLIDs.empty())
                m_strChildLIDs.push_back(' ');
            m_strChildLIDs.append(aDigits, pEnd);
        }
        if (WritePlainAttr(pWriter, "CLIDs", m_strChildLIDs.data(), m_strChildLIDs.size()))
            return QEV_E_FAIL;
    }
    pWriter->EndElement(szElement);
    return pWriter->HasError() ? QEV_E_FAIL : QEV_OK;
}

// ---------------------------------------------------------------------------
// Physical export
// ---------------------------------------------------------------------------

namespace {

int WritePathOps(CXMLWriter* pWriter, const PathOP* pOps)
{
    static const char* const kOperandNames[7] = {
        "Operand0", "Operand1", "Operand2", "Operand3", "Operand4", "Operand5", "Operand6",
    };
    for (const PathOP* pOp = pOps; pOp != nullptr; pOp = pOp->next) {
        const double aOperands[7] = {pOp->Operand0, pOp->Operand1, pOp->Operand2, pOp->Operand3,
                                     pOp->Operand4, pOp->Operand5, pOp->Operand6};
        pWriter->StartElement("PathOP");
        if (WriteIntAttr(pWriter, "OpType", pOp->OpType))
            return QEV_E_FAIL;
        for (int i = 0; i < 7; ++i) {
            if (WriteDoubleHexAttr(pWriter, kOperandNames[i], aOperands[i]))
                return QEV_E_FAIL;
        }
        pWriter->EndElement("PathOP");
    }
    return QEV_OK;
}

// The texts of the physical export. A source hands a character beyond the
// first plane (U+1D400, say) as two character records of one object, the
// high and the low half of its surrogate pair, and the page has a character
// for each. Written one by one, each half alone would be unreadable; so the
// first character carries the whole pair and the second an empty text, and
// the texts read in order give the source's string:
//
//     glyph buffer   ... 'x' | D835 | DC00 | 'y' ...     (one cell per character)
//     "Text"              x    U+1D400  ""     y
//
// A half without its partner of the same object is written as it is, which
// the writer turns into U+FFFD.
class CPhysicalTexts {
public:
    // chars: the page's characters.
    CPhysicalTexts(const CQEVPageModel& model, const std::vector<PageObj>& chars)
        : m_pCells(model.GetGlyphText().data()), m_nCells(model.GetGlyphText().size())
    {
        m_charAt.assign(m_nCells / 2, nullptr);
        for (const PageObj& obj : chars) {
            const CQEVPageChar* pChar = static_cast<const CQEVPageChar*>(obj.pContent);
            size_t nIndex;
            if (IndexOf(pChar, &nIndex))
                m_charAt[nIndex] = pChar;
        }
    }

    // The character's text as written; aPair holds a whole pair.
    const wchar_t* TextOf(const CQEVPageChar* pChar, wchar_t (&aPair)[3]) const
    {
        const wchar_t* szText = pChar->GetText();
        size_t nIndex;
        if (!IndexOf(pChar, &nIndex))
            return szText;
        const uint32_t nUnit = static_cast<uint32_t>(szText[0]);
        if (IsHigh(nUnit) && nIndex + 1 < m_charAt.size()) {
            const CQEVPageChar* pNext = m_charAt[nIndex + 1];
            if (pNext && pNext->GetID() == pChar->GetID() &&
                IsLow(static_cast<uint32_t>(pNext->GetText()[0]))) {
                aPair[0] = szText[0];
                aPair[1] = pNext->GetText()[0];
                aPair[2] = 0;
                return aPair;
            }
        } else if (IsLow(nUnit) && nIndex > 0) {
            const CQEVPageChar* pPrevious = m_charAt[nIndex - 1];
            if (pPrevious && pPrevious->GetID() == pChar->GetID() &&
                IsHigh(static_cast<uint32_t>(pPrevious->GetText()[0])))
                return L"";
        }
        return szText;
    }

private:
    static bool IsHigh(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
    static bool IsLow(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

    // The character's place in the glyph buffer; false for a text that does
    // not lie there.
    bool IndexOf(const CQEVPageChar* pChar, size_t* pIndex) const
    {
        const wchar_t* szText = pChar->GetText();
        if (szText < m_pCells || szText >= m_pCells + m_nCells)
            return false;
        const size_t nCell = static_cast<size_t>(szText - m_pCells);
        if (nCell % 2 != 0 || nCell / 2 >= m_charAt.size())
            return false;
        *pIndex = nCell / 2;
        return true;
    }

    const wchar_t* m_pCells;
    size_t m_nCells;
    std::vector<const CQEVPageChar*> m_charAt;  // by place in the glyph buffer
};

int WritePhysicalLeaf(CXMLWriter* pWriter, const CPhysicalTexts& texts,
                      const IQEVPageContent* pContent)
{
    // The content classes follow from the type: every leaf is a
    // CQEVPageLeaf, every CONTENT_CHAR a CQEVPageChar, every CONTENT_PATH a
    // CQEVPagePath.
    if (!pContent->IsLeaf())
        return QEV_E_FAIL;
    const CQEVPageLeaf* pLeaf = static_cast<const CQEVPageLeaf*>(pContent);
    pWriter->StartElement("Leaf");
    if (WriteStringAttr(pWriter, "Label", GetContentTypeName(pLeaf->GetType())) ||
        WritePIDAttr(pWriter, pLeaf) ||
        WriteRectHexAttr(pWriter, "BBox", pLeaf->GetBox()) ||
        WriteRectHexAttr(pWriter, "ClipBox", pLeaf->GetClipBox()))
        return QEV_E_FAIL;
    if (pLeaf->GetType() == CONTENT_CHAR) {
        const CQEVPageChar* pChar = static_cast<const CQEVPageChar*>(pLeaf);
        // Characters built from a source always have a style; one without
        // is written as font 0 of size 0.
        const FontStyle* pStyle = pChar->GetFont();
        int nFontId = pStyle && pStyle->pFont ? pStyle->pFont->FontID : 0;
        double dSize = pStyle ? pStyle->dSize : 0.0;
        wchar_t aPair[3];
        if (WriteStringAttr(pWriter, "Text", texts.TextOf(pChar, aPair)) ||
            WriteIntAttr(pWriter, "Font", nFontId) ||
            WriteDoubleHexAttr(pWriter, "Size", dSize))
            return QEV_E_FAIL;
    } else if (pLeaf->GetType() == CONTENT_PATH) {
        int nCode = WritePathOps(pWriter, static_cast<const CQEVPagePath*>(pLeaf)->GetPathOps());
        if (nCode != QEV_OK)
            return nCode;
    }
    pWriter->EndElement("Leaf");
    return pWriter->HasError() ? QEV_E_FAIL : QEV_OK;
}

int WritePhysicalDocument(CXMLWriter* pWriter, CQEVPageModel* pModel)
{
    const std::vector<std::vector<PageObj>> groups = ObjectsByGroup(*pModel, kPhysicalGroups);
    const CPhysicalTexts texts(*pModel, groups[0]);
    pWriter->StartDocument();
    pWriter->StartElement("Page");
    for (const std::vector<PageObj>& objects : groups) {
        for (const PageObj& obj : objects) {
            int nCode = WritePhysicalLeaf(pWriter, texts, obj.pContent);
            if (nCode != QEV_OK)
                return nCode;
        }
    }
    pWriter->EndElement("Page");
    pWriter->EndDocument();
    return QEV_OK;
}

}  // namespace

int CQEVPagePhyExporter::Export(const wchar_t* szPath, CQEVPageModel* pModel)
{
    return RunExport(szPath, pModel,
                     [pModel](CXMLWriter* pWriter) { return WritePhysicalDocument(pWriter, pModel); });
}
