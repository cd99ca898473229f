#include "store/PageSwapFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "QEVTypes.h"
#include "base/StringUtil.h"
#include "model/ContentTree.h"
#include "model/FontTable.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "model/PageRecords.h"
#include "store/PageStore.h"
#include "store/SwapFolder.h"
#include "xml/AttributeReaders.h"
#include "xml/AttributeWriters.h"
#include "xml/WIRPFileStream.h"
#include "xml/XMLReader.h"
#include "xml/XMLWriter.h"

namespace {

CQEVPageSwapFile* g_pSwapFile = nullptr;

// ---------------------------------------------------------------------------
// Element names
// ---------------------------------------------------------------------------

// The element of a content type: its label, and for the two formula types,
// which have none, names of their own.
const wchar_t* ElementNameOf(uint32_t nType)
{
    switch (nType) {
    case CONTENT_FORMULA: return L"Formula";
    case CONTENT_FORMULAEM: return L"FormulaEM";
    default: return GetContentTypeName(nType);
    }
}

// The content type of an element name; 0 for a name that is no type's.
uint32_t ContentTypeOfElement(const wchar_t* szName)
{
    static const uint32_t kTypes[] = {
        CONTENT_CHAR,     CONTENT_IMAGE,       CONTENT_PATH,     CONTENT_TEXTLINE,
        CONTENT_TOCENTRY, CONTENT_TOCITEM,     CONTENT_CC,       CONTENT_COMPIMAGE,
        CONTENT_TABLE,    CONTENT_PARA,        CONTENT_TEXTCAPTION, CONTENT_PATHLINE,
        CONTENT_PATHNONLINE, CONTENT_FORMULA,  CONTENT_FORMULAEM, CONTENT_BODY,
        CONTENT_DECO,     CONTENT_ROOT,
    };
    for (uint32_t nType : kTypes) {
        if (std::wcscmp(ElementNameOf(nType), szName) == 0)
            return nType;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Texts as code units
// ---------------------------------------------------------------------------

// Texts are written as their UTF-16 code units, four upper-case hexadecimal
// digits each: a text's own UTF-8 form could hold neither a NUL nor a lone
// surrogate, and the glyph buffer holds both.
bool AppendUnits(const wchar_t* p, size_t n, std::string* pOut)
{
    static const char kDigits[] = "0123456789ABCDEF";
    pOut->reserve(pOut->size() + 4 * n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = static_cast<uint32_t>(p[i]);
        if (u > 0xFFFF)
            return false;   // not a UTF-16 code unit
        pOut->push_back(kDigits[(u >> 12) & 0xF]);
        pOut->push_back(kDigits[(u >> 8) & 0xF]);
        pOut->push_back(kDigits[(u >> 4) & 0xF]);
        pOut->push_back(kDigits[u & 0xF]);
    }
    return true;
}

bool ParseUnits(const wchar_t* szValue, std::vector<wchar_t>* pOut)
{
    size_t n = std::wcslen(szValue);
    if (n % 4 != 0)
        return false;
    pOut->clear();
    pOut->reserve(n / 4);
    for (size_t i = 0; i < n; i += 4) {
        uint64_t nUnit = 0;
        if (!ParseHex64(szValue + i, 4, &nUnit))
            return false;
        pOut->push_back(static_cast<wchar_t>(nUnit));
    }
    return true;
}

// A font style as its id in the font table, 0 for none; false for a style
// that is not the table's (it could not be found again on loading).
bool StyleIdOf(const FontStyle* pStyle, uint32_t* pId)
{
    *pId = 0;
    if (pStyle == nullptr)
        return true;
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    if (pTable == nullptr || pTable->GetStyleById(pStyle->nId) != pStyle)
        return false;
    *pId = pStyle->nId;
    return true;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Writes one page. Output errors are collected by the XML writer (HasError);
// Write itself fails only for a page it cannot represent.
class CSwapPageWriter {
public:
    explicit CSwapPageWriter(CXMLWriter* pWriter) : m_pWriter(pWriter) {}

    // 0, or 1031 for a page that cannot be written faithfully.
    int Write(const CQEVPageModel& model, const CQEVPageRecords* pRecords);

private:
    int WriteNode(const CQEVContentTreeNode* pRoot);
    int WriteElementStart(const CQEVContentTreeNode* pNode, const wchar_t** pszName);
    int WriteLeafFields(const CQEVPageLeaf* pLeaf);
    int WriteCompositeFields(const IQEVPageContent* pContent);
    void WriteRects(const wchar_t* szContainer, const std::vector<QEVRect>& rects);
    bool WriteUnitsAttr(const wchar_t* szName, const wchar_t* p, size_t n);
    int WriteRecords(const CQEVPageRecords* pRecords);

    CXMLWriter* m_pWriter;
    const CQEVContentTree* m_pTree = nullptr;
    const std::vector<wchar_t>* m_pGlyphs = nullptr;
    // The names of the open content elements, innermost last.
    std::deque<const wchar_t*> m_elementNames;
    std::string m_strUnits;
};

bool CSwapPageWriter::WriteUnitsAttr(const wchar_t* szName, const wchar_t* p, size_t n)
{
    m_strUnits.clear();
    if (!AppendUnits(p, n, &m_strUnits))
        return false;
    m_pWriter->StartAttribute(szName);
    // Hexadecimal digits only: up to the terminator is the whole value.
    m_pWriter->WriteText(m_strUnits.c_str(), -1);
    m_pWriter->EndAttribute();
    return true;
}

int CSwapPageWriter::Write(const CQEVPageModel& model, const CQEVPageRecords* pRecords)
{
    m_pTree = model.GetTree();
    m_pGlyphs = &model.GetGlyphText();
    m_elementNames.clear();
    if (m_pTree == nullptr || m_pTree->GetRoot() == nullptr)
        return QEV_E_TEMPFILE;
    // The glyph buffer's length and every index into it are ints in the file.
    if (m_pGlyphs->size() > static_cast<size_t>(INT32_MAX))
        return QEV_E_TEMPFILE;

    m_pWriter->StartDocument();
    m_pWriter->StartElement(L"BaseStorage");
    m_pWriter->StartElement(L"Page");
    WriteUIntAttr(m_pWriter, L"PageStatus", model.GetStatus());
    WriteIntAttr(m_pWriter, L"PageType", model.GetPageType());
    WriteIntAttr(m_pWriter, L"ReadDirection", model.GetReadDirection());
    WriteUIntAttr(m_pWriter, L"SeqNo", static_cast<uint32_t>(m_pTree->GetNextHandle()));
    WriteRectHexAttr(m_pWriter, L"ClipBox", &model.GetClipBox());
    WriteRectHexAttr(m_pWriter, L"TypePageBox", &model.GetTypePageBox());

    int nCode = WriteNode(m_pTree->GetRoot());
    if (nCode != QEV_OK)
        return nCode;
    // Nodes outside the tree (dissolved regions, say) can still be reached
    // by handle; they come back with the page too.
    m_pWriter->StartElement(L"Detached");
    for (int h = 0; h < m_pTree->GetNextHandle(); ++h) {
        const CQEVContentTreeNode* pNode = m_pTree->GetNode(h);
        if (pNode == nullptr || pNode == m_pTree->GetRoot() || pNode->GetParent() != nullptr)
            continue;
        if ((nCode = WriteNode(pNode)) != QEV_OK)
            return nCode;
    }
    m_pWriter->EndElement(L"Detached");

    WriteRects(L"WSContainer", model.GetWhiteSpaceRects());
    WriteRects(L"RegionContainer", model.GetRegionRects());
    m_pWriter->StartElement(L"RawCharPool");
    WriteIntAttr(m_pWriter, L"Size", static_cast<int>(m_pGlyphs->size()));
    if (!WriteUnitsAttr(L"Units", m_pGlyphs->data(), m_pGlyphs->size()))
        return QEV_E_TEMPFILE;
    m_pWriter->EndElement(L"RawCharPool");
    m_pWriter->EndElement(L"Page");

    if ((nCode = WriteRecords(pRecords)) != QEV_OK)
        return nCode;
    m_pWriter->EndElement(L"BaseStorage");
    m_pWriter->EndDocument();
    return QEV_OK;
}

// Depth first in child order, without recursion: the element names of the
// open elements are kept on a stack, and each element is ended with the
// name it was started with.
int CSwapPageWriter::WriteNode(const CQEVContentTreeNode* pTop)
{
    const wchar_t* szName = nullptr;
    int nCode = WriteElementStart(pTop, &szName);
    if (nCode != QEV_OK)
        return nCode;
    m_elementNames.push_back(szName);
    const CQEVContentTreeNode* pNode = pTop;
    for (;;) {
        if (const CQEVContentTreeNode* pChild = pNode->GetFirstChild()) {
            if ((nCode = WriteElementStart(pChild, &szName)) != QEV_OK)
                return nCode;
            m_elementNames.push_back(szName);
            pNode = pChild;
            continue;
        }
        // Close the node, then its ancestors up to the first one with a next
        // sibling, which is written next.
        for (;;) {
            m_pWriter->EndElement(m_elementNames.back());
            m_elementNames.pop_back();
            if (pNode == pTop)
                return QEV_OK;
            if (const CQEVContentTreeNode* pNext = pNode->GetNextSibling()) {
                if ((nCode = WriteElementStart(pNext, &szName)) != QEV_OK)
                    return nCode;
                m_elementNames.push_back(szName);
                pNode = pNext;
                break;
            }
            pNode = pNode->GetParent();
        }
    }
}

int CSwapPageWriter::WriteElementStart(const CQEVContentTreeNode* pNode, const wchar_t** pszName)
{
    const IQEVPageContent* pContent = pNode->GetContent();
    const wchar_t* szName = pContent ? ElementNameOf(pContent->GetType()) : nullptr;
    if (szName == nullptr)
        return QEV_E_TEMPFILE;
    // The file keeps handles and links, not LID and PLID: those must agree
    // with them, as the tree keeps them.
    const CQEVContentTreeNode* pParent = pNode->GetParent();
    uint32_t nPLID = pParent ? static_cast<uint32_t>(pParent->GetHandle()) : 0;
    if (pContent->GetLID() != static_cast<uint32_t>(pNode->GetHandle()) ||
        pContent->GetPLID() != nPLID)
        return QEV_E_TEMPFILE;

    m_pWriter->StartElement(szName);
    WriteUIntAttr(m_pWriter, L"Handle", static_cast<uint32_t>(pNode->GetHandle()));
    WriteIntAttr(m_pWriter, L"Visible", pContent->IsVisible() ? 1 : 0);
    WriteIntAttr(m_pWriter, L"Dirty", pNode->IsDirty() ? 1 : 0);
    int nCode = pContent->IsLeaf() ? WriteLeafFields(static_cast<const CQEVPageLeaf*>(pContent))
                                   : WriteCompositeFields(pContent);
    *pszName = szName;
    return nCode;
}

int CSwapPageWriter::WriteLeafFields(const CQEVPageLeaf* pLeaf)
{
    WriteIntAttr(m_pWriter, L"ID", pLeaf->GetID());
    WriteIntAttr(m_pWriter, L"Offset", pLeaf->GetOffset());
    switch (pLeaf->GetType()) {
    case CONTENT_CHAR: {
        const CQEVPageChar* pChar = static_cast<const CQEVPageChar*>(pLeaf);
        uint32_t nFont = 0;
        if (!StyleIdOf(pChar->GetFont(), &nFont))
            return QEV_E_TEMPFILE;
        // The text lives in the glyph buffer; an empty text elsewhere is the
        // character's "no text".
        const wchar_t* szText = pChar->GetText();
        const wchar_t* pBegin = m_pGlyphs->data();
        int nGlyph = -1;
        if (!m_pGlyphs->empty() && szText >= pBegin && szText < pBegin + m_pGlyphs->size())
            nGlyph = static_cast<int>(szText - pBegin);
        else if (szText[0] != 0)
            return QEV_E_TEMPFILE;
        WriteIntAttr(m_pWriter, L"Seq", pChar->GetSeq());
        WriteUIntAttr(m_pWriter, L"Font", nFont);
        WriteRectHexAttr(m_pWriter, L"BBox", pChar->GetBox());
        WriteRectHexAttr(m_pWriter, L"ClipBox", pChar->GetClipBox());
        WriteDoubleHexAttr(m_pWriter, L"BaseLine", pChar->GetBaseLine());
        WriteIntAttr(m_pWriter, L"Glyph", nGlyph);
        return QEV_OK;
    }
    case CONTENT_IMAGE:
        WriteRectHexAttr(m_pWriter, L"BBox", pLeaf->GetBox());
        WriteRectHexAttr(m_pWriter, L"ClipBox", pLeaf->GetClipBox());
        return QEV_OK;
    case CONTENT_PATH: {
        const CQEVPagePath* pPath = static_cast<const CQEVPagePath*>(pLeaf);
        WriteIntAttr(m_pWriter, L"EndType", pPath->GetEndType());
        WriteDoubleHexAttr(m_pWriter, L"Width", pPath->GetWidth());
        WriteUIntAttr(m_pWriter, L"FillColor", pPath->GetFillColor());
        WriteUIntAttr(m_pWriter, L"StrokeColor", pPath->GetStrokeColor());
        WriteDoubleHexAttr(m_pWriter, L"FillOpacity", pPath->GetFillOpacity());
        WriteDoubleHexAttr(m_pWriter, L"StrokeOpacity", pPath->GetStrokeOpacity());
        WriteRectHexAttr(m_pWriter, L"BBox", pPath->GetBox());
        WriteRectHexAttr(m_pWriter, L"ClipBox", pPath->GetClipBox());
        int nOps = 0;
        for (const PathOP* pOp = pPath->GetPathOps(); pOp; pOp = pOp->next) {
            if (nOps == INT32_MAX)
                return QEV_E_TEMPFILE;
            ++nOps;
        }
        WriteIntAttr(m_pWriter, L"PathOPCount", nOps);
        for (const PathOP* pOp = pPath->GetPathOps(); pOp; pOp = pOp->next) {
            m_pWriter->StartElement(L"PathOP");
            WriteDoubleHexAttr(m_pWriter, L"Operand0", pOp->Operand0);
            WriteDoubleHexAttr(m_pWriter, L"Operand1", pOp->Operand1);
            WriteDoubleHexAttr(m_pWriter, L"Operand2", pOp->Operand2);
            WriteDoubleHexAttr(m_pWriter, L"Operand3", pOp->Operand3);
            WriteDoubleHexAttr(m_pWriter, L"Operand4", pOp->Operand4);
            WriteDoubleHexAttr(m_pWriter, L"Operand5", pOp->Operand5);
            WriteDoubleHexAttr(m_pWriter, L"Operand6", pOp->Operand6);
            WriteIntAttr(m_pWriter, L"OpType", pOp->OpType);
            m_pWriter->EndElement(L"PathOP");
        }
        return QEV_OK;
    }
    default:
        return QEV_E_TEMPFILE;
    }
}

int CSwapPageWriter::WriteCompositeFields(const IQEVPageContent* pContent)
{
    switch (pContent->GetType()) {
    case CONTENT_COMPIMAGE:
        WriteIntAttr(m_pWriter, L"ImageType",
                     static_cast<const CQEVPageCompImage*>(pContent)->GetImageType());
        break;
    case CONTENT_TABLE: {
        const wchar_t* szTitle = static_cast<const CQEVPageTable*>(pContent)->GetTitle();
        if (!WriteUnitsAttr(L"Title", szTitle, std::wcslen(szTitle)))
            return QEV_E_TEMPFILE;
        break;
    }
    case CONTENT_PARA: {
        const CQEVPagePara* pPara = static_cast<const CQEVPagePara*>(pContent);
        uint32_t nChinese = 0;
        uint32_t nLatin = 0;
        if (!StyleIdOf(pPara->GetChineseFont(), &nChinese) ||
            !StyleIdOf(pPara->GetLatinFont(), &nLatin))
            return QEV_E_TEMPFILE;
        WriteUIntAttr(m_pWriter, L"ChineseFont", nChinese);
        WriteUIntAttr(m_pWriter, L"LatinFont", nLatin);
        WriteIntAttr(m_pWriter, L"ParaType", pPara->GetParaType());
        WriteIntAttr(m_pWriter, L"IndentLevel", pPara->GetIndentLevel());
        break;
    }
    case CONTENT_TOCENTRY: {
        const CQEVPageTOCEntry* pEntry = static_cast<const CQEVPageTOCEntry*>(pContent);
        WriteIntAttr(m_pWriter, L"DstPage", pEntry->GetDstPage());
        WriteUIntAttr(m_pWriter, L"DstObj", pEntry->GetDstObj());
        break;
    }
    case CONTENT_TOCITEM:
        WriteIntAttr(m_pWriter, L"ItemType",
                     static_cast<const CQEVPageTOCItem*>(pContent)->GetItemType());
        break;
    default:
        break;
    }
    WriteRectHexAttr(m_pWriter, L"BBox", pContent->GetBox());
    const wchar_t* szText = pContent->GetText();
    return WriteUnitsAttr(L"Text", szText, std::wcslen(szText)) ? QEV_OK : QEV_E_TEMPFILE;
}

void CSwapPageWriter::WriteRects(const wchar_t* szContainer, const std::vector<QEVRect>& rects)
{
    m_pWriter->StartElement(szContainer);
    for (const QEVRect& rect : rects) {
        m_pWriter->StartElement(L"Drect");
        WriteRectHexAttr(m_pWriter, L"BBox", &rect);
        m_pWriter->EndElement(L"Drect");
    }
    m_pWriter->EndElement(szContainer);
}

int CSwapPageWriter::WriteRecords(const CQEVPageRecords* pRecords)
{
    static const CQEVPageRecords kNone;
    const CQEVPageRecords& records = pRecords ? *pRecords : kNone;
    m_pWriter->StartElement(L"Storage");
    m_pWriter->StartElement(L"TextStream");
    for (const CQEVStoredText& text : records.texts) {
        uint32_t nFont = 0;
        if (!StyleIdOf(text.pFontStyle, &nFont))
            return QEV_E_TEMPFILE;
        m_pWriter->StartElement(L"PhyText");
        WriteIntAttr(m_pWriter, L"ObjIndex", text.ObjIndex);
        WriteIntAttr(m_pWriter, L"Offset", text.Offset);
        WriteIntAttr(m_pWriter, L"Seq", text.Seq);
        WriteUIntAttr(m_pWriter, L"wcUnicode", text.wcUnicode);
        WriteDoubleHexAttr(m_pWriter, L"XPos", text.XPos);
        WriteDoubleHexAttr(m_pWriter, L"YPos", text.YPos);
        WriteDoubleHexAttr(m_pWriter, L"BaseLine", text.BaseLine);
        WriteRectHexAttr(m_pWriter, L"BBox", &text.BBox);
        WriteRectHexAttr(m_pWriter, L"ClipBox", &text.ClipBox);
        WriteUIntAttr(m_pWriter, L"Font", nFont);
        m_pWriter->EndElement(L"PhyText");
    }
    m_pWriter->EndElement(L"TextStream");
    m_pWriter->StartElement(L"ImageStream");
    for (const CQEVStoredImage& image : records.images) {
        m_pWriter->StartElement(L"PhyImage");
        WriteIntAttr(m_pWriter, L"ObjIndex", image.ObjIndex);
        WriteRectHexAttr(m_pWriter, L"BBox", &image.BBox);
        m_pWriter->EndElement(L"PhyImage");
    }
    m_pWriter->EndElement(L"ImageStream");
    m_pWriter->StartElement(L"PathStream");
    for (const CQEVStoredPath& path : records.paths) {
        m_pWriter->StartElement(L"PhyPath");
        WriteIntAttr(m_pWriter, L"ObjIndex", path.ObjIndex);
        WriteDoubleHexAttr(m_pWriter, L"Operand0", path.Operand0);
        WriteDoubleHexAttr(m_pWriter, L"Operand1", path.Operand1);
        WriteDoubleHexAttr(m_pWriter, L"Operand2", path.Operand2);
        WriteDoubleHexAttr(m_pWriter, L"Operand3", path.Operand3);
        WriteDoubleHexAttr(m_pWriter, L"Operand4", path.Operand4);
        WriteDoubleHexAttr(m_pWriter, L"Operand5", path.Operand5);
        WriteDoubleHexAttr(m_pWriter, L"Operand6", path.Operand6);
        WriteIntAttr(m_pWriter, L"OpType", path.OpType);
        WriteIntAttr(m_pWriter, L"EndType", path.EndType);
        WriteDoubleHexAttr(m_pWriter, L"Width", path.Width);
        WriteUIntAttr(m_pWriter, L"FillColor", path.FillColor);
        WriteUIntAttr(m_pWriter, L"StrokeColor", path.StrokeColor);
        WriteDoubleHexAttr(m_pWriter, L"FillOpacity", path.FillOpacity);
        WriteDoubleHexAttr(m_pWriter, L"StrokeOpacity", path.StrokeOpacity);
        m_pWriter->EndElement(L"PhyPath");
    }
    m_pWriter->EndElement(L"PathStream");
    m_pWriter->EndElement(L"Storage");
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

// An attribute reader's failure as the loader reports it.
int AsSwapCode(int nCode)
{
    return nCode == QEV_OK ? QEV_OK : QEV_E_SWAPDATA;
}

// Reads one page into a new model and new records. Everything read is
// checked before it is used: a value that is missing, malformed or out of
// range gives 1032, and the partly built page is dropped by the caller.
class CSwapPageLoader {
public:
    // nMaxHandles bounds the node table the file may ask for (a file of n
    // bytes cannot hold more than n nodes).
    CSwapPageLoader(CXMLReader* pReader, int64_t nMaxHandles)
        : m_pReader(pReader), m_nMaxHandles(nMaxHandles)
    {
    }

    int Load(CQEVPageModel* pModel, CQEVPageRecords* pRecords);

private:
    struct GlyphLink {
        CQEVPageChar* pChar;
        int nGlyph;
    };

    int Next();
    int ExpectStart(const wchar_t* szName);
    int ExpectEnd(const wchar_t* szName);
    // After the start of a container: the next element inside it (*pbEnd
    // false) or the container's end (*pbEnd true).
    int NextChild(bool* pbEnd);
    bool IsNamed(const wchar_t* szName) const
    {
        return std::wcscmp(m_pReader->GetName(), szName) == 0;
    }

    // Attribute readers: 1032 for anything but a well-formed value of the
    // expected name.
    int Int(const wchar_t* szName, int* pValue);
    int UInt(const wchar_t* szName, uint32_t* pValue);
    int Flag(const wchar_t* szName, bool* pValue);
    int Hex(const wchar_t* szName, double* pValue);
    int Rect(const wchar_t* szName, QEVRect* pRect);
    int Units(const wchar_t* szName, std::vector<wchar_t>* pUnits);
    int Style(const wchar_t* szName, const FontStyle** ppStyle);
    int NoMoreAttributes();

    int ReadPage(CQEVPageModel* pModel);
    int ReadTree(CQEVContentTree* pTree, bool bRoot);
    int ReadContent(CQEVContentTree* pTree, CQEVContentTreeNode** ppNode);
    int ReadLeafFields(CQEVPageLeaf* pLeaf);
    int ReadPathOps(CQEVPagePath* pPath, int nOps);
    int ReadCompositeFields(IQEVPageContent* pContent);
    // A container of elements of one name, each read by fnReadOne from its
    // start tag's attributes.
    template <class ReadOne>
    int ReadList(const wchar_t* szContainer, const wchar_t* szElement, ReadOne fnReadOne);
    int ReadRects(const wchar_t* szContainer, std::vector<QEVRect>* pRects);
    int ReadGlyphPool(CQEVPageModel* pModel);
    int ReadRecords(CQEVPageRecords* pRecords);

    CXMLReader* m_pReader;
    int64_t m_nMaxHandles;
    int m_nSeqNo = 0;
    std::deque<CQEVContentTreeNode*> m_parents;     // the open content elements
    std::vector<GlyphLink> m_glyphLinks;
    std::vector<std::pair<CQEVContentTreeNode*, bool> > m_dirtyFlags;
    std::vector<wchar_t> m_units;
};

int CSwapPageLoader::Next()
{
    int nCode = m_pReader->Read();
    if (nCode != QEV_OK)
        return nCode;
    int nType = m_pReader->GetNodeType();
    // Swap files hold elements only; text, comments and empty-element tags
    // are not what the writer makes.
    return nType == CXMLReader::NODE_STARTTAG || nType == CXMLReader::NODE_ENDTAG
               ? QEV_OK
               : QEV_E_SWAPDATA;
}

int CSwapPageLoader::ExpectStart(const wchar_t* szName)
{
    int nCode = Next();
    if (nCode != QEV_OK)
        return nCode;
    return m_pReader->GetNodeType() == CXMLReader::NODE_STARTTAG && IsNamed(szName)
               ? QEV_OK
               : QEV_E_SWAPDATA;
}

int CSwapPageLoader::ExpectEnd(const wchar_t* szName)
{
    int nCode = Next();
    if (nCode != QEV_OK)
        return nCode;
    return m_pReader->GetNodeType() == CXMLReader::NODE_ENDTAG && IsNamed(szName)
               ? QEV_OK
               : QEV_E_SWAPDATA;
}

int CSwapPageLoader::NextChild(bool* pbEnd)
{
    int nCode = Next();
    if (nCode != QEV_OK)
        return nCode;
    // The reader has checked that an end tag closes the innermost element.
    *pbEnd = m_pReader->GetNodeType() == CXMLReader::NODE_ENDTAG;
    return QEV_OK;
}

int CSwapPageLoader::Int(const wchar_t* szName, int* pValue)
{
    return AsSwapCode(ReadIntAttr(m_pReader, szName, pValue));
}

int CSwapPageLoader::UInt(const wchar_t* szName, uint32_t* pValue)
{
    return AsSwapCode(ReadUIntAttr(m_pReader, szName, pValue));
}

int CSwapPageLoader::Flag(const wchar_t* szName, bool* pValue)
{
    int nValue = 0;
    int nCode = Int(szName, &nValue);
    if (nCode != QEV_OK || (nValue != 0 && nValue != 1))
        return QEV_E_SWAPDATA;
    *pValue = nValue == 1;
    return QEV_OK;
}

int CSwapPageLoader::Hex(const wchar_t* szName, double* pValue)
{
    return AsSwapCode(ReadDoubleHexAttr(m_pReader, szName, pValue));
}

int CSwapPageLoader::Rect(const wchar_t* szName, QEVRect* pRect)
{
    return AsSwapCode(ReadRectHexAttr(m_pReader, szName, pRect));
}

int CSwapPageLoader::Units(const wchar_t* szName, std::vector<wchar_t>* pUnits)
{
    const wchar_t* szValue = nullptr;
    if (ReadStringAttr(m_pReader, szName, &szValue) != QEV_OK || !ParseUnits(szValue, pUnits))
        return QEV_E_SWAPDATA;
    return QEV_OK;
}

int CSwapPageLoader::Style(const wchar_t* szName, const FontStyle** ppStyle)
{
    uint32_t nId = 0;
    int nCode = UInt(szName, &nId);
    if (nCode != QEV_OK)
        return nCode;
    if (nId == 0) {
        *ppStyle = nullptr;
        return QEV_OK;
    }
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    if (pTable == nullptr)
        return QEV_E_OUTOFMEMORY;
    *ppStyle = pTable->GetStyleById(nId);
    return *ppStyle != nullptr ? QEV_OK : QEV_E_SWAPDATA;
}

int CSwapPageLoader::NoMoreAttributes()
{
    return m_pReader->MoveToNextAttribute() ? QEV_E_SWAPDATA : QEV_OK;
}

int CSwapPageLoader::Load(CQEVPageModel* pModel, CQEVPageRecords* pRecords)
{
    m_parents.clear();
    m_glyphLinks.clear();
    m_dirtyFlags.clear();
    // The declaration first.
    int nCode = m_pReader->Read();
    if (nCode != QEV_OK)
        return nCode;
    if (m_pReader->GetNodeType() != CXMLReader::NODE_DECLARATION)
        return QEV_E_SWAPDATA;
    if ((nCode = ExpectStart(L"BaseStorage")) != QEV_OK || (nCode = NoMoreAttributes()) != QEV_OK)
        return nCode;
    if ((nCode = ReadPage(pModel)) != QEV_OK)
        return nCode;
    if ((nCode = ReadRecords(pRecords)) != QEV_OK)
        return nCode;
    // The document must be complete: its element closes, and the reader
    // says so with its code for a closed document element.
    nCode = m_pReader->Read();
    if (nCode != XMLREADER_E_ROOTCLOSED)
        return nCode == QEV_OK ? QEV_E_SWAPDATA : nCode;
    if (m_pReader->GetNodeType() != CXMLReader::NODE_ENDTAG || !IsNamed(L"BaseStorage"))
        return QEV_E_SWAPDATA;
    return QEV_OK;
}

int CSwapPageLoader::ReadPage(CQEVPageModel* pModel)
{
    int nCode = ExpectStart(L"Page");
    if (nCode != QEV_OK)
        return nCode;
    uint32_t nStatus = 0;
    int nPageType = 0;
    int nDirection = 0;
    uint32_t nSeqNo = 0;
    QEVRect rcClip;
    QEVRect rcTypePage;
    if ((nCode = UInt(L"PageStatus", &nStatus)) != QEV_OK ||
        (nCode = Int(L"PageType", &nPageType)) != QEV_OK ||
        (nCode = Int(L"ReadDirection", &nDirection)) != QEV_OK ||
        (nCode = UInt(L"SeqNo", &nSeqNo)) != QEV_OK ||
        (nCode = Rect(L"ClipBox", &rcClip)) != QEV_OK ||
        (nCode = Rect(L"TypePageBox", &rcTypePage)) != QEV_OK ||
        (nCode = NoMoreAttributes()) != QEV_OK)
        return nCode;
    // The root is one node at least; a node table beyond what the file
    // could describe is refused before it is allocated.
    if (nSeqNo < 1 || nSeqNo > static_cast<uint32_t>(INT32_MAX) ||
        static_cast<int64_t>(nSeqNo) > m_nMaxHandles)
        return QEV_E_SWAPDATA;
    pModel->SetStatus(nStatus);
    pModel->SetPageType(nPageType);
    pModel->SetReadDirection(nDirection);
    pModel->SetClipBox(rcClip);
    pModel->SetTypePageBox(rcTypePage);

    if ((nCode = pModel->CreateContentTree()) != QEV_OK)
        return nCode;
    CQEVContentTree* pTree = pModel->GetTree();
    m_nSeqNo = static_cast<int>(nSeqNo);
    if ((nCode = pTree->SetNextHandle(m_nSeqNo)) != QEV_OK)
        return nCode;

    if ((nCode = ExpectStart(L"Root")) != QEV_OK || (nCode = ReadTree(pTree, true)) != QEV_OK)
        return nCode;
    if ((nCode = ExpectStart(L"Detached")) != QEV_OK || (nCode = NoMoreAttributes()) != QEV_OK)
        return nCode;
    for (;;) {
        bool bEnd = false;
        if ((nCode = NextChild(&bEnd)) != QEV_OK)
            return nCode;
        if (bEnd)
            break;
        if ((nCode = ReadTree(pTree, false)) != QEV_OK)
            return nCode;
    }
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
    return ExpectEnd(L"Page");
}

// The current start tag and everything inside it. The root's element makes
// the tree's root; any other top element is a node outside the tree.
int CSwapPageLoader::ReadTree(CQEVContentTree* pTree, bool bRoot)
{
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
        if ((nCode = NextChild(&bEnd)) != QEV_OK)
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
        m_parents.push_back(pNode);
    }
    return QEV_OK;
}

int CSwapPageLoader::ReadContent(CQEVContentTree* pTree, CQEVContentTreeNode** ppNode)
{
    uint32_t nType = ContentTypeOfElement(m_pReader->GetName());
    if (nType == 0 || !m_pReader->HasAttributes())
        return QEV_E_SWAPDATA;
    uint32_t nHandle = 0;
    bool bVisible = true;
    bool bDirty = false;
    int nCode;
    if ((nCode = UInt(L"Handle", &nHandle)) != QEV_OK ||
        (nCode = Flag(L"Visible", &bVisible)) != QEV_OK ||
        (nCode = Flag(L"Dirty", &bDirty)) != QEV_OK)
        return nCode;
    // Each handle below the table size, and each one once.
    if (nHandle >= static_cast<uint32_t>(m_nSeqNo) ||
        pTree->GetNode(static_cast<int>(nHandle)) != nullptr)
        return QEV_E_SWAPDATA;

    std::unique_ptr<IQEVPageContent> pContent(CreateContentOfType(nType));
    if (!pContent)
        return QEV_E_OUTOFMEMORY;
    nCode = pContent->IsLeaf() ? ReadLeafFields(static_cast<CQEVPageLeaf*>(pContent.get()))
                               : ReadCompositeFields(pContent.get());
    if (nCode != QEV_OK)
        return nCode;
    // The path's opacities may have hidden it; the flag as saved holds.
    pContent->SetVisible(bVisible);

    CQEVContentTreeNode* pNode = nullptr;
    nCode = pTree->AdoptNode(static_cast<int>(nHandle), pContent.get(), &pNode);
    if (nCode != QEV_OK)
        return nCode == QEV_E_OUTOFMEMORY ? nCode : QEV_E_SWAPDATA;
    pContent.release();
    m_dirtyFlags.emplace_back(pNode, bDirty);
    *ppNode = pNode;
    return QEV_OK;
}

int CSwapPageLoader::ReadLeafFields(CQEVPageLeaf* pLeaf)
{
    int nID = 0;
    int nOffset = 0;
    QEVRect rcBox;
    QEVRect rcClip;
    int nCode;
    if ((nCode = Int(L"ID", &nID)) != QEV_OK || (nCode = Int(L"Offset", &nOffset)) != QEV_OK)
        return nCode;
    pLeaf->SetID(nID);
    pLeaf->SetOffset(nOffset);
    switch (pLeaf->GetType()) {
    case CONTENT_CHAR: {
        CQEVPageChar* pChar = static_cast<CQEVPageChar*>(pLeaf);
        int nSeq = 0;
        const FontStyle* pStyle = nullptr;
        double dBaseLine = 0.0;
        int nGlyph = 0;
        if ((nCode = Int(L"Seq", &nSeq)) != QEV_OK || (nCode = Style(L"Font", &pStyle)) != QEV_OK ||
            (nCode = Rect(L"BBox", &rcBox)) != QEV_OK ||
            (nCode = Rect(L"ClipBox", &rcClip)) != QEV_OK ||
            (nCode = Hex(L"BaseLine", &dBaseLine)) != QEV_OK ||
            (nCode = Int(L"Glyph", &nGlyph)) != QEV_OK || (nCode = NoMoreAttributes()) != QEV_OK)
            return nCode;
        pChar->SetSeq(nSeq);
        pChar->SetFont(pStyle);
        pChar->SetBaseLine(dBaseLine);
        // The buffer comes later in the file; the text is linked then.
        m_glyphLinks.push_back(GlyphLink{pChar, nGlyph});
        break;
    }
    case CONTENT_IMAGE:
        if ((nCode = Rect(L"BBox", &rcBox)) != QEV_OK ||
            (nCode = Rect(L"ClipBox", &rcClip)) != QEV_OK || (nCode = NoMoreAttributes()) != QEV_OK)
            return nCode;
        break;
    case CONTENT_PATH: {
        CQEVPagePath* pPath = static_cast<CQEVPagePath*>(pLeaf);
        int nEndType = 0;
        double dWidth = 0.0;
        uint32_t nFill = 0;
        uint32_t nStroke = 0;
        double dFillOpacity = 0.0;
        double dStrokeOpacity = 0.0;
        int nOps = 0;
        if ((nCode = Int(L"EndType", &nEndType)) != QEV_OK ||
            (nCode = Hex(L"Width", &dWidth)) != QEV_OK ||
            (nCode = UInt(L"FillColor", &nFill)) != QEV_OK ||
            (nCode = UInt(L"StrokeColor", &nStroke)) != QEV_OK ||
            (nCode = Hex(L"FillOpacity", &dFillOpacity)) != QEV_OK ||
            (nCode = Hex(L"StrokeOpacity", &dStrokeOpacity)) != QEV_OK ||
            (nCode = Rect(L"BBox", &rcBox)) != QEV_OK ||
            (nCode = Rect(L"ClipBox", &rcClip)) != QEV_OK ||
            (nCode = Int(L"PathOPCount", &nOps)) != QEV_OK)
            return nCode;
        if (nOps < 0)
            return QEV_E_SWAPDATA;
        pPath->SetEndType(nEndType);
        pPath->SetWidth(dWidth);
        pPath->SetFillColor(nFill);
        pPath->SetStrokeColor(nStroke);
        pPath->SetOpacities(dFillOpacity, dStrokeOpacity);
        if ((nCode = NoMoreAttributes()) != QEV_OK || (nCode = ReadPathOps(pPath, nOps)) != QEV_OK)
            return nCode;
        break;
    }
    default:
        return QEV_E_SWAPDATA;
    }
    // The effective box is stored; set as the box and cut by the clip box
    // again it must come out unchanged (the cut is idempotent), which also
    // catches a box and clip that no page could have held together.
    pLeaf->SetBox(rcBox);
    pLeaf->SetClipBox(rcClip);
    if (std::memcmp(pLeaf->GetBox(), &rcBox, sizeof(QEVRect)) != 0)
        return QEV_E_SWAPDATA;
    return QEV_OK;
}

int CSwapPageLoader::ReadPathOps(CQEVPagePath* pPath, int nOps)
{
    // The operations are read into a chain that SetPathOps copies.
    std::deque<PathOP> ops;
    for (int i = 0; i < nOps; ++i) {
        int nCode = ExpectStart(L"PathOP");
        if (nCode != QEV_OK)
            return nCode;
        PathOP op;
        std::memset(&op, 0, sizeof(op));
        if ((nCode = Hex(L"Operand0", &op.Operand0)) != QEV_OK ||
            (nCode = Hex(L"Operand1", &op.Operand1)) != QEV_OK ||
            (nCode = Hex(L"Operand2", &op.Operand2)) != QEV_OK ||
            (nCode = Hex(L"Operand3", &op.Operand3)) != QEV_OK ||
            (nCode = Hex(L"Operand4", &op.Operand4)) != QEV_OK ||
            (nCode = Hex(L"Operand5", &op.Operand5)) != QEV_OK ||
            (nCode = Hex(L"Operand6", &op.Operand6)) != QEV_OK ||
            (nCode = Int(L"OpType", &op.OpType)) != QEV_OK ||
            (nCode = NoMoreAttributes()) != QEV_OK || (nCode = ExpectEnd(L"PathOP")) != QEV_OK)
            return nCode;
        ops.push_back(op);
    }
    for (size_t i = 0; i + 1 < ops.size(); ++i)
        ops[i].next = &ops[i + 1];
    return pPath->SetPathOps(ops.empty() ? nullptr : &ops.front());
}

int CSwapPageLoader::ReadCompositeFields(IQEVPageContent* pContent)
{
    int nCode = QEV_OK;
    switch (pContent->GetType()) {
    case CONTENT_COMPIMAGE: {
        int nImageType = 0;
        if ((nCode = Int(L"ImageType", &nImageType)) != QEV_OK)
            return nCode;
        static_cast<CQEVPageCompImage*>(pContent)->SetImageType(nImageType);
        break;
    }
    case CONTENT_TABLE: {
        if ((nCode = Units(L"Title", &m_units)) != QEV_OK)
            return nCode;
        if (std::find(m_units.begin(), m_units.end(), L'\0') != m_units.end())
            return QEV_E_SWAPDATA;   // a title is a terminated string
        m_units.push_back(L'\0');
        static_cast<CQEVPageTable*>(pContent)->SetTitle(m_units.data());
        break;
    }
    case CONTENT_PARA: {
        CQEVPagePara* pPara = static_cast<CQEVPagePara*>(pContent);
        const FontStyle* pChinese = nullptr;
        const FontStyle* pLatin = nullptr;
        int nParaType = 0;
        int nIndent = 0;
        if ((nCode = Style(L"ChineseFont", &pChinese)) != QEV_OK ||
            (nCode = Style(L"LatinFont", &pLatin)) != QEV_OK ||
            (nCode = Int(L"ParaType", &nParaType)) != QEV_OK ||
            (nCode = Int(L"IndentLevel", &nIndent)) != QEV_OK)
            return nCode;
        pPara->SetChineseFont(pChinese);
        pPara->SetLatinFont(pLatin);
        pPara->SetParaType(nParaType);
        pPara->SetIndentLevel(nIndent);
        break;
    }
    case CONTENT_TOCENTRY: {
        int nDstPage = 0;
        uint32_t nDstObj = 0;
        if ((nCode = Int(L"DstPage", &nDstPage)) != QEV_OK ||
            (nCode = UInt(L"DstObj", &nDstObj)) != QEV_OK)
            return nCode;
        static_cast<CQEVPageTOCEntry*>(pContent)->SetDstPage(nDstPage);
        static_cast<CQEVPageTOCEntry*>(pContent)->SetDstObj(nDstObj);
        break;
    }
    case CONTENT_TOCITEM: {
        int nItemType = 0;
        if ((nCode = Int(L"ItemType", &nItemType)) != QEV_OK)
            return nCode;
        static_cast<CQEVPageTOCItem*>(pContent)->SetItemType(nItemType);
        break;
    }
    default:
        break;
    }
    QEVRect rcBox;
    if ((nCode = Rect(L"BBox", &rcBox)) != QEV_OK || (nCode = Units(L"Text", &m_units)) != QEV_OK ||
        (nCode = NoMoreAttributes()) != QEV_OK)
        return nCode;
    if (std::find(m_units.begin(), m_units.end(), L'\0') != m_units.end())
        return QEV_E_SWAPDATA;
    m_units.push_back(L'\0');
    pContent->SetBox(rcBox);
    pContent->SetText(m_units.data());
    // The root ignores texts; a root text in the file would not come back.
    if (std::wcscmp(pContent->GetText(), m_units.data()) != 0)
        return QEV_E_SWAPDATA;
    return QEV_OK;
}

template <class ReadOne>
int CSwapPageLoader::ReadList(const wchar_t* szContainer, const wchar_t* szElement,
                              ReadOne fnReadOne)
{
    int nCode = ExpectStart(szContainer);
    if (nCode != QEV_OK || (nCode = NoMoreAttributes()) != QEV_OK)
        return nCode;
    for (;;) {
        bool bEnd = false;
        if ((nCode = NextChild(&bEnd)) != QEV_OK)
            return nCode;
        if (bEnd)
            return QEV_OK;
        if (!IsNamed(szElement))
            return QEV_E_SWAPDATA;
        if ((nCode = fnReadOne()) != QEV_OK || (nCode = NoMoreAttributes()) != QEV_OK ||
            (nCode = ExpectEnd(szElement)) != QEV_OK)
            return nCode;
    }
}

int CSwapPageLoader::ReadRects(const wchar_t* szContainer, std::vector<QEVRect>* pRects)
{
    pRects->clear();
    return ReadList(szContainer, L"Drect", [&]() -> int {
        QEVRect rect;
        int nCode = Rect(L"BBox", &rect);
        if (nCode == QEV_OK)
            pRects->push_back(rect);
        return nCode;
    });
}

int CSwapPageLoader::ReadGlyphPool(CQEVPageModel* pModel)
{
    int nSize = 0;
    int nCode = ExpectStart(L"RawCharPool");
    if (nCode != QEV_OK || (nCode = Int(L"Size", &nSize)) != QEV_OK ||
        (nCode = Units(L"Units", &m_units)) != QEV_OK || (nCode = NoMoreAttributes()) != QEV_OK ||
        (nCode = ExpectEnd(L"RawCharPool")) != QEV_OK)
        return nCode;
    if (nSize < 0 || static_cast<size_t>(nSize) != m_units.size())
        return QEV_E_SWAPDATA;
    // Characters keep pointers into this buffer: it is filled once and not
    // touched again. A text read from it must end inside it.
    std::vector<wchar_t>& buffer = pModel->GetGlyphTextForLoad();
    buffer = m_units;
    bool bTerminated = !buffer.empty() && buffer.back() == L'\0';
    for (const GlyphLink& link : m_glyphLinks) {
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
    int nCode = ExpectStart(L"Storage");
    if (nCode != QEV_OK || (nCode = NoMoreAttributes()) != QEV_OK)
        return nCode;
    nCode = ReadList(L"TextStream", L"PhyText", [&]() -> int {
        CQEVStoredText text;
        int nCode = QEV_OK;
        if ((nCode = Int(L"ObjIndex", &text.ObjIndex)) != QEV_OK ||
            (nCode = Int(L"Offset", &text.Offset)) != QEV_OK ||
            (nCode = Int(L"Seq", &text.Seq)) != QEV_OK ||
            (nCode = UInt(L"wcUnicode", &text.wcUnicode)) != QEV_OK ||
            (nCode = Hex(L"XPos", &text.XPos)) != QEV_OK ||
            (nCode = Hex(L"YPos", &text.YPos)) != QEV_OK ||
            (nCode = Hex(L"BaseLine", &text.BaseLine)) != QEV_OK ||
            (nCode = Rect(L"BBox", &text.BBox)) != QEV_OK ||
            (nCode = Rect(L"ClipBox", &text.ClipBox)) != QEV_OK ||
            (nCode = Style(L"Font", &text.pFontStyle)) != QEV_OK)
            return nCode;
        pRecords->texts.push_back(text);
        return QEV_OK;
    });
    if (nCode != QEV_OK)
        return nCode;
    nCode = ReadList(L"ImageStream", L"PhyImage", [&]() -> int {
        CQEVStoredImage image;
        int nCode = QEV_OK;
        if ((nCode = Int(L"ObjIndex", &image.ObjIndex)) != QEV_OK ||
            (nCode = Rect(L"BBox", &image.BBox)) != QEV_OK)
            return nCode;
        pRecords->images.push_back(image);
        return QEV_OK;
    });
    if (nCode != QEV_OK)
        return nCode;
    nCode = ReadList(L"PathStream", L"PhyPath", [&]() -> int {
        CQEVStoredPath path;
        int nCode = QEV_OK;
        if ((nCode = Int(L"ObjIndex", &path.ObjIndex)) != QEV_OK ||
            (nCode = Hex(L"Operand0", &path.Operand0)) != QEV_OK ||
            (nCode = Hex(L"Operand1", &path.Operand1)) != QEV_OK ||
            (nCode = Hex(L"Operand2", &path.Operand2)) != QEV_OK ||
            (nCode = Hex(L"Operand3", &path.Operand3)) != QEV_OK ||
            (nCode = Hex(L"Operand4", &path.Operand4)) != QEV_OK ||
            (nCode = Hex(L"Operand5", &path.Operand5)) != QEV_OK ||
            (nCode = Hex(L"Operand6", &path.Operand6)) != QEV_OK ||
            (nCode = Int(L"OpType", &path.OpType)) != QEV_OK ||
            (nCode = Int(L"EndType", &path.EndType)) != QEV_OK ||
            (nCode = Hex(L"Width", &path.Width)) != QEV_OK ||
            (nCode = UInt(L"FillColor", &path.FillColor)) != QEV_OK ||
            (nCode = UInt(L"StrokeColor", &path.StrokeColor)) != QEV_OK ||
            (nCode = Hex(L"FillOpacity", &path.FillOpacity)) != QEV_OK ||
            (nCode = Hex(L"StrokeOpacity", &path.StrokeOpacity)) != QEV_OK)
            return nCode;
        pRecords->paths.push_back(path);
        return QEV_OK;
    });
    if (nCode != QEV_OK)
        return nCode;
    return ExpectEnd(L"Storage");
}

}  // namespace

// ---------------------------------------------------------------------------
// CQEVPageSwapFile
// ---------------------------------------------------------------------------

CQEVPageSwapFile* CQEVPageSwapFile::GetInstance()
{
    if (!g_pSwapFile)
        g_pSwapFile = new (std::nothrow) CQEVPageSwapFile();
    return g_pSwapFile;
}

CQEVPageSwapFile* CQEVPageSwapFile::Current()
{
    return g_pSwapFile;
}

void CQEVPageSwapFile::Release()
{
    delete g_pSwapFile;
    g_pSwapFile = nullptr;
}

CQEVPageSwapFile::~CQEVPageSwapFile()
{
    for (const auto& file : m_files)
        unlink(file.second.c_str());
    // Fails, and is left, when something else was put into the folder.
    if (!m_strFolder.empty())
        rmdir(m_strFolder.c_str());
}

int CQEVPageSwapFile::PrepareTempFolder()
{
    m_strFolder.clear();
    CQEVPageStore* pStore = CQEVPageStore::Current();
    std::string strRoot = GetSwapTempRoot(pStore ? pStore->GetTempFolder() : std::wstring());
    std::string strFolder;
    int nCode = PrepareSwapFolder(strRoot, &strFolder);
    if (nCode != QEV_OK)
        return nCode;
    // The writer and reader take wide paths: the folder must survive the
    // trip to UTF-16 and back, or they would name another file.
    if (WStringToUtf8(Utf8ToWString(strFolder.c_str())) != strFolder) {
        rmdir(strFolder.c_str());
        return QEV_E_TEMPFILE;
    }
    m_strFolder = strFolder;
    return QEV_OK;
}

int CQEVPageSwapFile::GetFolder(std::string* pFolder)
{
    if (m_strFolder.empty()) {
        int nCode = PrepareTempFolder();
        if (nCode != QEV_OK)
            return nCode;
    }
    *pFolder = m_strFolder;
    return QEV_OK;
}

int CQEVPageSwapFile::MakeTempFileName(int nPage, std::string* pName)
{
    if (nPage < 1)
        return QEV_E_TEMPFILE;
    std::string strFolder;
    int nCode = GetFolder(&strFolder);
    if (nCode != QEV_OK)
        return nCode;
    // The whole page number: numbers that agree in their low 16 bits must
    // not share a file.
    char szName[32];
    std::snprintf(szName, sizeof(szName), "KOB%X.TMP", static_cast<unsigned>(nPage));
    *pName = strFolder + "/" + szName;
    return QEV_OK;
}

void CQEVPageSwapFile::RemoveFile(int nPage)
{
    auto it = m_files.find(nPage);
    if (it == m_files.end())
        return;
    unlink(it->second.c_str());
    m_files.erase(it);
}

void CQEVPageSwapFile::DiscardPage(int nPage)
{
    RemoveFile(nPage);
}

int CQEVPageSwapFile::SavePage(CQEVPageSlot* pSlot)
{
    if (pSlot == nullptr || pSlot->pModel == nullptr)
        return QEV_E_INVALIDARG;
    const int nPage = pSlot->pModel->GetPageNumber();
    try {
        std::string strName;
        int nCode = MakeTempFileName(nPage, &strName);
        if (nCode != QEV_OK)
            return nCode;
        m_files[nPage] = strName;
        // Made here, privately, so that the writer opens our own file.
        nCode = CreatePrivateFile(strName);
        if (nCode == QEV_OK) {
            std::unique_ptr<CTextStreamXMLWriter> pWriter;
            try {
                pWriter.reset(new CTextStreamXMLWriter(Utf8ToWString(strName.c_str()).c_str()));
            } catch (const std::runtime_error&) {
                nCode = QEV_E_TEMPFILE;
            }
            if (pWriter) {
                CSwapPageWriter writer(pWriter.get());
                nCode = writer.Write(*pSlot->pModel, pSlot->pRecords);
                // Whatever did not reach the disk (a full one, say) fails
                // the save: the page must stay in memory.
                pWriter->Close();
                if (nCode == QEV_OK && pWriter->HasError())
                    nCode = QEV_E_TEMPFILE;
            }
        }
        if (nCode != QEV_OK)
            RemoveFile(nPage);
        return nCode;
    } catch (const std::bad_alloc&) {
        RemoveFile(nPage);
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVPageSwapFile::LoadPage(CQEVPageSlot* pSlot, int nPage)
{
    if (pSlot == nullptr)
        return QEV_E_INVALIDARG;
    if (pSlot->pModel != nullptr || pSlot->pRecords != nullptr)
        return QEV_E_FAIL;   // the slot holds a page already
    try {
        std::string strName;
        int nCode = MakeTempFileName(nPage, &strName);
        if (nCode != QEV_OK)
            return nCode;
        std::unique_ptr<CXMLReader> pReader(new CXMLReader());
        std::unique_ptr<CQEVPageModel> pModel(new CQEVPageModel());
        std::unique_ptr<CQEVPageRecords> pRecords(new CQEVPageRecords());
        nCode = pReader->Open(Utf8ToWString(strName.c_str()).c_str());
        // The read window is an allocation like any other: its failure is
        // the host's out of memory, not a stream code it cannot know.
        if (nCode == WIRPSTREAM_E_NOWINDOW)
            return QEV_E_OUTOFMEMORY;
        if (nCode != QEV_OK)
            return nCode;
        pModel->SetPageNumber(nPage);
        struct stat st;
        int64_t nFileSize = stat(strName.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
        CSwapPageLoader loader(pReader.get(), nFileSize);
        nCode = loader.Load(pModel.get(), pRecords.get());
        pReader->Close();
        if (nCode != QEV_OK)
            return nCode;
        pSlot->pModel = pModel.release();
        pSlot->pRecords = pRecords.release();
        unlink(strName.c_str());
        m_files.erase(nPage);
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}
