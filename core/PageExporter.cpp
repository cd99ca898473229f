#include "core/PageExporter.h"

#include <memory>
#include <new>
#include <vector>

#include "QEVTypes.h"
#include "model/ContentTree.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "xml/TagWriter.h"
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
void WritePIDAttr(CTagWriter* pTag, const CQEVPageLeaf* pLeaf)
{
    const int aParts[2] = {pLeaf->GetID(), pLeaf->GetOffset()};
    pTag->Ints("PID", aParts, aParts[1] >= 0 ? 2 : 1, '-');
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
                     [this, pModel](CTextStreamXMLWriter* pWriter) { return WriteDocument(pWriter, pModel); });
}

int CQEVPageLogExporter::WriteDocument(CTextStreamXMLWriter* pWriter, CQEVPageModel* pModel)
{
    CTagWriter tag(pWriter);
    pWriter->StartDocument();
    tag.Start("Page");
    tag.Int("PageNum", pModel->GetPageNumber());
    tag.Int("PageType", pModel->GetPageType());
    tag.RectFixed("CropBox", pModel->GetClipBox());
    tag.Start("Contents");
    if (pWriter->HasError())
        return QEV_E_FAIL;
    const std::vector<std::vector<PageObj>> groups = ObjectsByGroup(*pModel, kLogicalGroups);
    for (size_t i = 0; i < groups.size(); ++i) {
        int nCode = WriteGroup(pWriter, pModel, kLogicalGroups[i], groups[i]);
        if (nCode != QEV_OK)
            return nCode;
    }
    tag.End("Contents");
    tag.End("Page");
    pWriter->EndDocument();
    return QEV_OK;
}

int CQEVPageLogExporter::WriteGroup(CTextStreamXMLWriter* pWriter, CQEVPageModel* pModel, uint32_t nType,
                                    const std::vector<PageObj>& objects)
{
    CTagWriter tag(pWriter);
    tag.Start("ContentGroup");
    tag.Text("Label", GetContentTypeName(nType));
    if (pWriter->HasError())
        return QEV_E_FAIL;
    for (const PageObj& obj : objects) {
        int nCode = WriteObject(pWriter, pModel, obj.nHandle, obj.pContent);
        if (nCode != QEV_OK)
            return nCode;
    }
    tag.End("ContentGroup");
    return pWriter->HasError() ? QEV_E_FAIL : QEV_OK;
}

int CQEVPageLogExporter::WriteObject(CTextStreamXMLWriter* pWriter, CQEVPageModel* pModel, int nHandle,
                                     IQEVPageContent* pContent)
{
    CTagWriter tag(pWriter);
    const bool bLeaf = pContent->IsLeaf();
    if (bLeaf)
        tag.Start("Leaf");
    else
        tag.Start("Composite");
    tag.Text("Label", GetContentTypeName(pContent->GetType()));
    tag.Int("LID", static_cast<int>(pContent->GetLID()));
    tag.Int("PLID", static_cast<int>(pContent->GetPLID()));
    tag.RectFixed("BBox", *pContent->GetBox());
    if (bLeaf) {
        WritePIDAttr(&tag, static_cast<const CQEVPageLeaf*>(pContent));
        tag.End("Leaf");
    } else {
        m_strChildLIDs.clear();
        const CQEVContentTreeNode* pNode = pModel->GetTree()->GetNode(nHandle);
        for (const CQEVContentTreeNode* pChild = pNode ? pNode->GetFirstChild() : nullptr;
             pChild != nullptr; pChild = pChild->GetNextSibling()) {
            char aDigits[kMaxIntForm];
            char* pEnd = PutInt(static_cast<int>(pChild->GetContent()->GetLID()), aDigits);
            if (!m_strChildLIDs.empty())
                m_strChildLIDs.push_back(' ');
            m_strChildLIDs.append(aDigits, pEnd);
        }
        tag.Plain("CLIDs", m_strChildLIDs.data(), m_strChildLIDs.size());
        tag.End("Composite");
    }
    return pWriter->HasError() ? QEV_E_FAIL : QEV_OK;
}

// ---------------------------------------------------------------------------
// Physical export
// ---------------------------------------------------------------------------

namespace {

void WritePathOps(CTagWriter* pTag, const PathOP* pOps)
{
    for (const PathOP* pOp = pOps; pOp != nullptr; pOp = pOp->next) {
        pTag->Start("PathOP");
        pTag->Int("OpType", pOp->OpType);
        pTag->Hex("Operand0", pOp->Operand0);
        pTag->Hex("Operand1", pOp->Operand1);
        pTag->Hex("Operand2", pOp->Operand2);
        pTag->Hex("Operand3", pOp->Operand3);
        pTag->Hex("Operand4", pOp->Operand4);
        pTag->Hex("Operand5", pOp->Operand5);
        pTag->Hex("Operand6", pOp->Operand6);
        pTag->End("PathOP");
    }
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

int WritePhysicalLeaf(CTextStreamXMLWriter* pWriter, const CPhysicalTexts& texts,
                      const IQEVPageContent* pContent)
{
    // The content classes follow from the type: every leaf is a
    // CQEVPageLeaf, every CONTENT_CHAR a CQEVPageChar, every CONTENT_PATH a
    // CQEVPagePath.
    if (!pContent->IsLeaf())
        return QEV_E_FAIL;
    const CQEVPageLeaf* pLeaf = static_cast<const CQEVPageLeaf*>(pContent);
    CTagWriter tag(pWriter);
    tag.Start("Leaf");
    tag.Text("Label", GetContentTypeName(pLeaf->GetType()));
    WritePIDAttr(&tag, pLeaf);
    tag.RectHex("BBox", *pLeaf->GetBox());
    tag.RectHex("ClipBox", *pLeaf->GetClipBox());
    if (pLeaf->GetType() == CONTENT_CHAR) {
        const CQEVPageChar* pChar = static_cast<const CQEVPageChar*>(pLeaf);
        // Characters built from a source always have a style; one without
        // is written as font 0 of size 0.
        const FontStyle* pStyle = pChar->GetFont();
        wchar_t aPair[3];
        tag.Text("Text", texts.TextOf(pChar, aPair));
        tag.Int("Font", pStyle && pStyle->pFont ? pStyle->pFont->FontID : 0);
        tag.Hex("Size", pStyle ? pStyle->dSize : 0.0);
    } else if (pLeaf->GetType() == CONTENT_PATH) {
        WritePathOps(&tag, static_cast<const CQEVPagePath*>(pLeaf)->GetPathOps());
    }
    tag.End("Leaf");
    return pWriter->HasError() ? QEV_E_FAIL : QEV_OK;
}

int WritePhysicalDocument(CTextStreamXMLWriter* pWriter, CQEVPageModel* pModel)
{
    const std::vector<std::vector<PageObj>> groups = ObjectsByGroup(*pModel, kPhysicalGroups);
    const CPhysicalTexts texts(*pModel, groups[0]);
    CTagWriter tag(pWriter);
    pWriter->StartDocument();
    tag.Start("Page");
    for (const std::vector<PageObj>& objects : groups) {
        for (const PageObj& obj : objects) {
            int nCode = WritePhysicalLeaf(pWriter, texts, obj.pContent);
            if (nCode != QEV_OK)
                return nCode;
        }
    }
    tag.End("Page");
    pWriter->EndDocument();
    return QEV_OK;
}

}  // namespace

int CQEVPagePhyExporter::Export(const wchar_t* szPath, CQEVPageModel* pModel)
{
    return RunExport(szPath, pModel,
                     [pModel](CTextStreamXMLWriter* pWriter) { return WritePhysicalDocument(pWriter, pModel); });
}
