/*
 * Implements the state changes of page objects: cutting a leaf's box to its clip, copying path
 * operation chains, storing texts and reporting an object to an exporter. Both rectangle setters
 * of a leaf end in ApplyClip, so the cut is made again whichever of the two comes last. The Export
 * overrides differ only in the kind number and box they pass to ExportAs, which makes the null
 * check for them. CreateContentOfType turns a type code into a new object that the caller receives
 * as a raw pointer.
 */
#include "model/PageContent.h"

#include <cmath>
#include <new>

#include "algo/Geometry.h"

namespace {

// The text of a character that has not been given one.
const wchar_t s_szNoText[2] = {0, 0};

// A rectangle that may take part in the clip cut: valid and finite. An
// infinite edge would pass IsValidRect and later overflow grid indices.
bool IsUsableRect(const QEVRect* r)
{
    // isfinite also turns away NaN, for which ordering comparisons are false and so tell nothing
    // about the shape.
    return std::isfinite(r->left) && std::isfinite(r->top) && std::isfinite(r->right) &&
           std::isfinite(r->bottom) && IsValidRect(r);
}

}  // namespace

// ---------------------------------------------------------------------------
// CQEVPageContent
// ---------------------------------------------------------------------------

CQEVPageContent::CQEVPageContent() : m_nLID(0), m_nPLID(0), m_bVisible(true) {}

CQEVPageContent::~CQEVPageContent() {}

int CQEVPageContent::Export(IQEVContentExporter* pExporter) const
{
    // Kinds without an export hand over nothing.
    return pExporter ? QEV_OK : QEV_E_INVALIDARG;
}

// Kind numbers here are a numbering of their own, not CONTENT_* bits. The box pointer goes through
// as given: it refers to the object's own member, or is null for a path line, so an exporter must
// accept null and copy a box it wants to keep.
int CQEVPageContent::ExportAs(IQEVContentExporter* pExporter, int nKind, const QEVRect* pBox)
{
    if (!pExporter)
        return QEV_E_INVALIDARG;
    pExporter->ExportObject(nKind, pBox);
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Leaves
// ---------------------------------------------------------------------------

CQEVPageLeaf::CQEVPageLeaf() : m_nID(0), m_nOffset(-1) {}

void CQEVPageLeaf::SetBox(const QEVRect& rcBox)
{
    m_rcBox = rcBox;
    // Start again from the full box, because ApplyClip writes nothing when either rectangle is
    // unusable; without this line the cut of the former box would remain.
    m_rcEffBox = rcBox;
    ApplyClip();
}

void CQEVPageLeaf::SetClipBox(const QEVRect& rcClipBox)
{
    m_rcClipBox = rcClipBox;
    // The cut starts from m_rcBox, not from the last effective box, so a wider clip gives area
    // back: with a box from 0 to 10, a clip from 0 to 4 and then one from 0 to 8 leaves 0 to 8.
    ApplyClip();
}

// Cuts the box down to the clip rectangle when both are usable; otherwise the
// effective box stays as it is.
void CQEVPageLeaf::ApplyClip()
{
    if (IsUsableRect(&m_rcBox) && IsUsableRect(&m_rcClipBox))
        RectIntersection(&m_rcBox, &m_rcClipBox, &m_rcEffBox);
}

// Pointing at the shared empty string keeps GetText non-null before a text is set.
CQEVPageChar::CQEVPageChar() : m_szText(s_szNoText), m_pFont(nullptr), m_nSeq(0), m_dBaseLine(0.0) {}

void CQEVPageChar::SetText(const wchar_t* szText)
{
    m_szText = szText ? szText : s_szNoText;
}

int CQEVPageChar::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 0, GetBox());
}

int CQEVPageImage::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 1, GetBox());
}

int ClonePathOps(const PathOP* pHead, PathOP** ppCopy)
{
    if (!ppCopy)
        return QEV_E_INVALIDARG;
    *ppCopy = nullptr;
    PathOP* pFirst = nullptr;
    // ppTail is the address of the link to fill next: first pFirst, then the next field of the
    // newest node. The head therefore needs no special case.
    PathOP** ppTail = &pFirst;
    for (const PathOP* pOp = pHead; pOp; pOp = pOp->next) {
        PathOP* pNew = new (std::nothrow) PathOP(*pOp);
        if (!pNew) {
            // The partial copy ends in a null link, so it can be freed like a whole one; if the
            // first node already failed, pFirst is null and nothing happens.
            FreePathOps(pFirst);
            return QEV_E_OUTOFMEMORY;
        }
        // The copy constructor also took over the source's next pointer. Unless it is cut here,
        // freeing a partial copy would run on into the source chain.
        pNew->next = nullptr;
        *ppTail = pNew;
        ppTail = &pNew->next;
    }
    *ppCopy = pFirst;
    return QEV_OK;
}

void FreePathOps(PathOP* pHead)
{
    while (pHead) {
        // The link must be read before its node is deleted.
        PathOP* pNext = pHead->next;
        delete pHead;
        pHead = pNext;
    }
}

CQEVPagePath::CQEVPagePath()
    : m_nEndType(0),
      m_dWidth(0.0),
      m_nFillColor(0),
      m_nStrokeColor(0),
      m_dFillOpacity(0.0),
      m_dStrokeOpacity(0.0),
      m_pOps(nullptr)
{
}

CQEVPagePath::~CQEVPagePath()
{
    // Content objects cannot be copied, so the chain has one owner and is freed once.
    FreePathOps(m_pOps);
}

int CQEVPagePath::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 2, GetBox());
}

int CQEVPagePath::SetPathOps(const PathOP* pOps)
{
    // Copy first: pOps may be (part of) the own list.
    PathOP* pCopy = nullptr;
    int nCode = ClonePathOps(pOps, &pCopy);
    if (nCode != QEV_OK)
        return nCode;
    // The old list goes only after the copy has succeeded. Pointers obtained earlier from
    // GetPathOps dangle from here on.
    FreePathOps(m_pOps);
    m_pOps = pCopy;
    return QEV_OK;
}

void CQEVPagePath::SetOpacities(double dFillOpacity, double dStrokeOpacity)
{
    m_dFillOpacity = dFillOpacity;
    m_dStrokeOpacity = dStrokeOpacity;
    // Both must be near 0: fill 0 with stroke 0.5 stays visible. A new path holds 0 for both and
    // is still visible, because the test is made only here.
    if (DoubleEquals(dFillOpacity, 0.0) && DoubleEquals(dStrokeOpacity, 0.0))
        m_bVisible = false;
}

// ---------------------------------------------------------------------------
// Composites
// ---------------------------------------------------------------------------

void CQEVPageComposite::SetText(const wchar_t* szText)
{
    // Assigning a null pointer to a wstring is undefined, hence the branch. A pointer from an
    // earlier GetText may dangle afterwards.
    if (szText)
        m_strText.assign(szText);
    else
        m_strText.clear();
}

int CQEVPageTextline::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 3, GetBox());
}

int CQEVPageTextCaption::Export(IQEVContentExporter* pExporter) const
{
    // Replaces the kind 3 that a caption would otherwise inherit from the text line.
    return ExportAs(pExporter, 9, GetBox());
}

CQEVPageCompImage::CQEVPageCompImage() : m_nImageType(9) {}

int CQEVPageCompImage::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 4, GetBox());
}

int CQEVPagePathLine::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 5, nullptr);
}

int CQEVPageTable::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 7, GetBox());
}

void CQEVPageTable::SetTitle(const wchar_t* szTitle)
{
    if (szTitle)
        m_strTitle.assign(szTitle);
    else
        m_strTitle.clear();
}

CQEVPagePara::CQEVPagePara()
    : m_pChineseFont(nullptr), m_pLatinFont(nullptr), m_nParaType(0), m_nIndentLevel(1)
{
}

int CQEVPagePara::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 6, GetBox());
}

CQEVPageTOCEntry::CQEVPageTOCEntry() : m_nDstPage(1), m_nDstObj(0) {}

int CQEVPageTOCEntry::Export(IQEVContentExporter* pExporter) const
{
    return ExportAs(pExporter, 8, GetBox());
}

CQEVPageTOCItem::CQEVPageTOCItem() : m_nItemType(0) {}

// ---------------------------------------------------------------------------
// Type codes
// ---------------------------------------------------------------------------

const wchar_t* GetContentTypeName(uint32_t nType)
{
    // The whole value is compared, so a mask of two types has no name. The names are string
    // literals: they stay valid and must not be freed.
    switch (nType) {
    case CONTENT_CHAR: return L"Char";
    case CONTENT_IMAGE: return L"Image";
    case CONTENT_PATH: return L"Path";
    case CONTENT_TEXTLINE: return L"Textline";
    case CONTENT_TOCENTRY: return L"TOCEntry";
    case CONTENT_TOCITEM: return L"TOCItem";
    case CONTENT_CC: return L"CC";
    case CONTENT_COMPIMAGE: return L"Figure";
    case CONTENT_TABLE: return L"Table";
    case CONTENT_PARA: return L"Paragraph";
    case CONTENT_TEXTCAPTION: return L"TextCaption";
    case CONTENT_PATHLINE: return L"PathLine";
    case CONTENT_PATHNONLINE: return L"PathCurve";
    case CONTENT_BODY: return L"Body";
    case CONTENT_DECO: return L"Decoration";
    case CONTENT_ROOT: return L"Root";
    default: return nullptr;   // the formula types have no element name
    }
}

// A null result does not tell an unknown code from a lack of memory. The object may be deleted
// through the interface pointer, whose destructor is virtual.
IQEVPageContent* CreateContentOfType(uint32_t nType)
{
    switch (nType) {
    case CONTENT_CHAR: return new (std::nothrow) CQEVPageChar;
    case CONTENT_IMAGE: return new (std::nothrow) CQEVPageImage;
    case CONTENT_PATH: return new (std::nothrow) CQEVPagePath;
    case CONTENT_TEXTLINE: return new (std::nothrow) CQEVPageTextline;
    case CONTENT_TOCENTRY: return new (std::nothrow) CQEVPageTOCEntry;
    case CONTENT_TOCITEM: return new (std::nothrow) CQEVPageTOCItem;
    case CONTENT_CC: return new (std::nothrow) CQEVPageCC;
    case CONTENT_COMPIMAGE: return new (std::nothrow) CQEVPageCompImage;
    case CONTENT_TABLE: return new (std::nothrow) CQEVPageTable;
    case CONTENT_PARA: return new (std::nothrow) CQEVPagePara;
    case CONTENT_TEXTCAPTION: return new (std::nothrow) CQEVPageTextCaption;
    case CONTENT_PATHLINE: return new (std::nothrow) CQEVPagePathLine;
    case CONTENT_PATHNONLINE: return new (std::nothrow) CQEVPagePathNonLine;
    case CONTENT_FORMULA: return new (std::nothrow) CQEVPageFormula;
    case CONTENT_FORMULAEM: return new (std::nothrow) CQEVPageFormulaEM;
    case CONTENT_BODY: return new (std::nothrow) CQEVPageBody;
    case CONTENT_DECO: return new (std::nothrow) CQEVPageDeco;
    case CONTENT_ROOT: return new (std::nothrow) CQEVPageRoot;
    default: return nullptr;
    }
}
