/*
 * Fills a page's content tree with the characters, images and paths of a document source, then
 * gives access to the tree through integer handles. CreateContentTree must succeed before Build,
 * which sets the root first because the Add steps hang their nodes on it. Characters point to
 * styles in the process-wide font table and to texts in the model's own glyph buffer. In the
 * handle methods 0 stands for "no node". The box queries walk the tree from the root with a mask
 * of type bits.
 */
#include "model/PageModel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/FontTable.h"
#include "algo/Geometry.h"
#include "model/PageContent.h"
#include "model/SourceObjects.h"

// Decides whether a character is taken at all and whether a path's clip is applied. The pointer
// must not be null.
bool IsBuildableRect(const QEVRect* pRect)
{
    return std::isfinite(pRect->left) && std::isfinite(pRect->top) &&
           std::isfinite(pRect->right) && std::isfinite(pRect->bottom) && IsValidRect(pRect);
}

uint32_t ObjectKindToContentType(int nKind)
{
    // The position in the table is the object kind, so a new entry belongs at the end. The
    // numbering differs from that of Export: a table is 5 here and 7 there, a paragraph 8 here and
    // 6 there.
    static const uint32_t kTypes[] = {CONTENT_CHAR,      CONTENT_IMAGE, CONTENT_PATH,
                                      CONTENT_TEXTLINE,  CONTENT_COMPIMAGE, CONTENT_TABLE,
                                      CONTENT_FORMULA,   CONTENT_FORMULAEM, CONTENT_PARA};
    // The limit follows the table's size: with nine entries, -1 and 9 both give 0, which
    // GetObjectBoxes reports as an invalid argument.
    if (nKind < 0 || nKind >= static_cast<int>(sizeof(kTypes) / sizeof(kTypes[0])))
        return 0;
    return kTypes[nKind];
}

CQEVPageModel::CQEVPageModel()
    : m_nPageStatus(0), m_nPage(0), m_nPageType(3), m_nReadDirection(0)
{
}

CQEVPageModel::~CQEVPageModel()
{
    // Clearing in the destructor body means that the other members still exist, among them the
    // glyph buffer the characters point into.
    if (m_pTree)
        m_pTree->Clear();
}

int CQEVPageModel::CreateContentTree()
{
    try {
        // If the allocation throws, reset is not reached and the former tree stays. On success the
        // former tree is replaced, and handles taken from it no longer apply.
        m_pTree.reset(new CQEVContentTree());
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVPageModel::Build(IQEVDocumentSource* pSource)
{
    if (!m_pTree)
        return QEV_E_FAIL;
    CQEVContentTreeNode* pRoot = nullptr;
    int nCode = m_pTree->NewNode(&pRoot, CONTENT_ROOT);
    if (nCode != QEV_OK)
        return nCode;
    nCode = m_pTree->SetRoot(pRoot);
    if (nCode != QEV_OK)
        return nCode;
    {
        // The fetched records are held by this local object and the block ends its life, so
        // whatever the page keeps must be copied before then, such as glyph codes and path
        // operations.
        CQEVSourceObjects objects(pSource);
        nCode = objects.Fetch(m_nPage);
        if (nCode != QEV_OK)
            return nCode;
        // Fonts come before characters because AddChars interns its styles by font id. Each later
        // step runs only if the one before succeeded, and the first failure code is returned with
        // the nodes added so far still in the tree.
        nCode = RegisterFonts(objects.pFonts);
        if (nCode == QEV_OK)
            nCode = AddChars(objects.pTexts);
        if (nCode == QEV_OK)
            nCode = AddImages(objects.pImages);
        if (nCode == QEV_OK)
            nCode = AddPaths(objects.pPaths);
        if (nCode != QEV_OK)
            return nCode;
    }
    if (!pSource->GetPageBox(m_nPage, &m_clipBox))
        return QEV_E_FAIL;
    return QEV_OK;
}

int CQEVPageModel::RegisterFonts(QEVFontList* pFonts)
{
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    if (!pTable)
        return QEV_E_OUTOFMEMORY;
    for (QEVFontList* pNode = pFonts; pNode; pNode = pNode->pNext) {
        // The table outlives this page and the first registration of an id wins, so a font known
        // from an earlier page keeps its first record.
        int nCode = pTable->AddFont(pNode->pData);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

int CQEVPageModel::AddChars(QEVTextList* pTexts)
{
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    if (!pTable)
        return QEV_E_OUTOFMEMORY;
    // The test must stay the same as the one in the loop below, which writes to the buffer without
    // a bounds check. Of five records, one with a box of zero width, four count and the buffer
    // gets eight units.
    const size_t nCount = CountRecords(pTexts, [](const PhyText& t) { return IsBuildableRect(&t.BBox); });
    try {
        // Allocated once: characters point into this buffer.
        m_glyphText.assign(2 * nCount, L'\0');
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
    if (m_pTree->Reserve(nCount) != QEV_OK)
        return QEV_E_OUTOFMEMORY;
    CQEVContentTreeNode* pRoot = m_pTree->GetRoot();
    size_t nIndex = 0;
    for (QEVTextList* pNode = pTexts; pNode; pNode = pNode->pNext) {
        const PhyText* pText = pNode->pData;
        if (!pText || !IsBuildableRect(&pText->BBox))
            continue;
        // Only accepted records advance nIndex, so the third accepted character (index 2) gets
        // units 4 and 5. The number set by SetSeq comes from the record and need not equal nIndex.
        wchar_t* pCell = &m_glyphText[2 * nIndex++];
        pCell[0] = static_cast<wchar_t>(pText->wcUnicode);
        pCell[1] = L'\0';
        const FontStyle* pStyle = nullptr;
        // Characters with the same font and sizes share one style record, which the font table
        // owns; the character stores just the pointer.
        int nCode = pTable->InternStyle(pText->FontID, pText->FontSize, pText->FontSize2, &pStyle);
        if (nCode != QEV_OK)
            return nCode;
        CQEVContentTreeNode* pCharNode = nullptr;
        nCode = m_pTree->NewNode(&pCharNode, CONTENT_CHAR);
        if (nCode != QEV_OK)
            return nCode;
        // The cast is unchecked and relies on a CONTENT_CHAR node holding a CQEVPageChar.
        CQEVPageChar* pChar = static_cast<CQEVPageChar*>(pCharNode->GetContent());
        pChar->SetBox(pText->BBox);
        pChar->SetText(pCell);
        pChar->SetFont(pStyle);
        pChar->SetID(pText->ObjIndex);
        pChar->SetOffset(pText->Offset);
        pChar->SetSeq(pText->Seq);
        // This cuts the effective box. The test above looked at the uncut box, so a character
        // lying wholly outside its clip still gets a node, with an inverted effective box.
        pChar->SetClipBox(pText->LeafClipBox);
        pChar->SetBaseLine(pText->BaseLine);
        nCode = m_pTree->AddChild(pRoot, pCharNode);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

int CQEVPageModel::AddImages(QEVImageList* pImages)
{
    // Unlike characters, images are not filtered by their box: only list nodes without a record
    // are skipped.
    if (m_pTree->Reserve(CountRecords(pImages)) != QEV_OK)
        return QEV_E_OUTOFMEMORY;
    CQEVContentTreeNode* pRoot = m_pTree->GetRoot();
    for (QEVImageList* pNode = pImages; pNode; pNode = pNode->pNext) {
        const PhyImage* pImage = pNode->pData;
        if (!pImage)
            continue;
        CQEVContentTreeNode* pImageNode = nullptr;
        int nCode = m_pTree->NewNode(&pImageNode, CONTENT_IMAGE);
        if (nCode != QEV_OK)
            return nCode;
        CQEVPageImage* pContent = static_cast<CQEVPageImage*>(pImageNode->GetContent());
        pContent->SetText(L"");
        pContent->SetBox(pImage->BBox);
        pContent->SetID(pImage->ObjIndex);
        // If the box or the clip is unusable, the effective box stays as SetBox left it, equal to
        // the given box.
        pContent->SetClipBox(pImage->ClipBox);
        nCode = m_pTree->AddChild(pRoot, pImageNode);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

int CQEVPageModel::AddPaths(QEVPathList* pPaths)
{
    if (m_pTree->Reserve(CountRecords(pPaths)) != QEV_OK)
        return QEV_E_OUTOFMEMORY;
    CQEVContentTreeNode* pRoot = m_pTree->GetRoot();
    for (QEVPathList* pNode = pPaths; pNode; pNode = pNode->pNext) {
        const PhyPath* pPath = pNode->pData;
        if (!pPath)
            continue;
        CQEVContentTreeNode* pPathNode = nullptr;
        int nCode = m_pTree->NewNode(&pPathNode, CONTENT_PATH);
        if (nCode != QEV_OK)
            return nCode;
        CQEVPagePath* pContent = static_cast<CQEVPagePath*>(pPathNode->GetContent());
        pContent->SetID(pPath->ObjIndex);
        pContent->SetOffset(pPath->Offset);
        pContent->SetText(L"");
        pContent->SetEndType(pPath->EndType);
        pContent->SetWidth(pPath->Width);
        pContent->SetFillColor(pPath->FillColor);
        pContent->SetStrokeColor(pPath->StrokeColor);
        // A path with both opacities near 0 becomes invisible here but is still added to the tree.
        pContent->SetOpacities(pPath->FillOpacity, pPath->StrokeOpacity);
        // A deep copy is needed because the source's operations belong to records that Build gives
        // up once the objects are added.
        nCode = pContent->SetPathOps(pPath->Ops);
        if (nCode != QEV_OK)
            return nCode;
        pContent->SetClipBox(pPath->ClipBox);
        QEVRect box = pPath->BBox;
        // The path's stored box is itself cut, not just its effective box: 0 to 100 with a clip
        // from 20 to 60 is stored as 20 to 60, and the leaf's own cut then changes nothing. With
        // an unusable clip the full box is kept.
        if (IsBuildableRect(&pPath->ClipBox))
            RectIntersection(&pPath->ClipBox, &pPath->BBox, &box);
        // If the clip misses the path, this box is inverted; the leaf then makes no cut and takes
        // it over as the effective box.
        pContent->SetBox(box);
        nCode = m_pTree->AddChild(pRoot, pPathNode);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Handle operations
// ---------------------------------------------------------------------------

CQEVContentTreeNode* CQEVPageModel::NodeOf(int nHandle) const
{
    // Gives null when there is no tree yet, so the lookups below need only test the node.
    return m_pTree ? m_pTree->GetNode(nHandle) : nullptr;
}

int CQEVPageModel::GetRootHandle() const
{
    CQEVContentTreeNode* pRoot = m_pTree ? m_pTree->GetRoot() : nullptr;
    return pRoot ? pRoot->GetHandle() : 0;
}

int CQEVPageModel::GetNextSibling(int nHandle) const
{
    CQEVContentTreeNode* pNode = NodeOf(nHandle);
    CQEVContentTreeNode* pNext = pNode ? pNode->GetNextSibling() : nullptr;
    // 0 covers both an unknown handle and a last sibling; a caller who must tell them apart can
    // check the handle with GetContent.
    return pNext ? pNext->GetHandle() : 0;
}

int CQEVPageModel::GetParent(int nHandle) const
{
    CQEVContentTreeNode* pNode = NodeOf(nHandle);
    CQEVContentTreeNode* pParent = pNode ? pNode->GetParent() : nullptr;
    return pParent ? pParent->GetHandle() : 0;
}

int CQEVPageModel::GetFirstChild(int nHandle) const
{
    CQEVContentTreeNode* pNode = NodeOf(nHandle);
    CQEVContentTreeNode* pChild = pNode ? pNode->GetFirstChild() : nullptr;
    return pChild ? pChild->GetHandle() : 0;
}

IQEVPageContent* CQEVPageModel::GetContent(int nHandle) const
{
    CQEVContentTreeNode* pNode = NodeOf(nHandle);
    // The content belongs to its node, so the pointer must not be deleted or kept beyond the
    // node's life.
    return pNode ? pNode->GetContent() : nullptr;
}

int CQEVPageModel::CreateNode(int* pHandle, uint32_t nType)
{
    if (!pHandle)
        return QEV_E_INVALIDARG;
    *pHandle = 0;
    if (!m_pTree)
        return QEV_E_FAIL;
    CQEVContentTreeNode* pNode = nullptr;
    // The new node has no parent yet. It is reached from the root only after AddChild or
    // InsertAfter has linked it.
    int nCode = m_pTree->NewNode(&pNode, nType);
    if (nCode == QEV_OK)
        *pHandle = pNode->GetHandle();
    return nCode;
}

int CQEVPageModel::RefreshNode(int nHandle)
{
    CQEVContentTreeNode* pNode = NodeOf(nHandle);
    if (!pNode)
        return QEV_E_INVALIDARG;
    // No check of m_pTree is needed: a node was found, so the tree exists.
    return m_pTree->Refresh(pNode);
}

int CQEVPageModel::InsertAfter(int nHandle, int nFirst, int nLast)
{
    if (!m_pTree)
        return QEV_E_FAIL;
    // A handle without a node reaches the tree as a null pointer, and the tree's return code goes
    // back unchanged.
    return m_pTree->InsertAfter(NodeOf(nHandle), NodeOf(nFirst), NodeOf(nLast));
}

int CQEVPageModel::AddChild(int nParent, int nChild)
{
    if (!m_pTree)
        return QEV_E_FAIL;
    return m_pTree->AddChild(NodeOf(nParent), NodeOf(nChild));
}

int CQEVPageModel::Unlink(int nHandle)
{
    if (!m_pTree)
        return QEV_E_FAIL;
    return m_pTree->Unlink(NodeOf(nHandle));
}

void CQEVPageModel::SetWhiteSpaceRects(const QEVRect* pBegin, const QEVRect* pEnd)
{
    // Replaces the former list by the half-open range, so equal pointers empty it. The range must
    // not lie inside m_whiteSpaceRects itself.
    m_whiteSpaceRects.assign(pBegin, pEnd);
}

void CQEVPageModel::SetRegionRects(const QEVRect* pBegin, const QEVRect* pEnd)
{
    m_regionRects.assign(pBegin, pEnd);
}

CQEVPageObjEnumerator CQEVPageModel::CreateObjEnumerator(int nStart, uint32_t nMask) const
{
    // The enumerator gets a bare pointer to the tree and must not be used after the model is gone.
    return CQEVPageObjEnumerator(m_pTree.get(), NodeOf(nStart), nMask);
}

int CQEVPageModel::FindFirst(uint32_t nType) const
{
    CQEVPageObjEnumerator found = CreateObjEnumerator(GetRootHandle(), nType);
    // MoveNext has to succeed before Current is asked, since a new enumerator does not yet stand
    // on an object.
    if (!found.MoveNext())
        return 0;
    PageObj obj;
    found.Current(&obj);
    return obj.nHandle;
}

std::vector<QEVRect> CQEVPageModel::CollectBoxes(uint32_t nMask) const
{
    std::vector<QEVRect> boxes;
    CQEVPageObjEnumerator objects = CreateObjEnumerator(GetRootHandle(), nMask);
    while (objects.MoveNext()) {
        PageObj obj;
        objects.Current(&obj);
        // Boxes are copied, so the result survives changes to the tree. For leaves GetBox gives
        // the effective box, not the one first set.
        boxes.push_back(*obj.pContent->GetBox());
    }
    return boxes;
}

int CQEVPageModel::GetObjectBoxes(int nKind, int* pCount, QEVRect** ppBoxes) const
{
    if (!pCount || !ppBoxes)
        return QEV_E_INVALIDARG;
    *pCount = 0;
    *ppBoxes = nullptr;
    uint32_t nType = ObjectKindToContentType(nKind);
    if (nType == 0)
        return QEV_E_INVALIDARG;
    try {
        std::vector<QEVRect> boxes = CollectBoxes(nType);
        // Finding nothing is a success: the count stays 0, the pointer null, and there is nothing
        // to free.
        if (boxes.empty())
            return QEV_OK;
        // The caller takes over this array and must release it with delete[]. The out values are
        // set only once it is filled.
        QEVRect* pBoxes = new QEVRect[boxes.size()];
        std::copy(boxes.begin(), boxes.end(), pBoxes);
        *ppBoxes = pBoxes;
        *pCount = static_cast<int>(boxes.size());
        return QEV_OK;
    } catch (const std::bad_alloc&) {
        // Also covers the vector growing inside CollectBoxes, which lets bad_alloc pass; its
        // direct callers must expect that exception.
        return QEV_E_OUTOFMEMORY;
    }
}
