#include "analysis/table/TableObjects.h"

#include <climits>
#include <new>

#include "algo/Geometry.h"
#include "model/PageModel.h"

namespace {

// How far beyond a table box the objects it takes may reach, and how far a
// kept table's box reaches beyond its children.
const double kTableMargin = 3.0;

// Composites that leave the tree when a leaf that leaves them empties them.
const uint32_t kEmptiedLeaves = CONTENT_TEXTLINE | CONTENT_PATHLINE | CONTENT_PATHNONLINE;

// Composites that tables take whole.
const uint32_t kWhole = CONTENT_COMPIMAGE | CONTENT_TEXTCAPTION | CONTENT_FORMULA;

// The two boxes overlap or touch, by their intersection.
bool Meets(const QEVRect& a, const QEVRect& b)
{
    QEVRect i;
    RectIntersection(&a, &b, &i);
    return !(i.left > i.right) && !(i.bottom > i.top);
}

}  // namespace

CQEVTableObjects::CQEVTableObjects(CQEVPageModel* pModel, const QEVRect& pageBox)
    : m_pModel(pModel), m_pageBox(pageBox), m_nBody(0), m_bBegun(false)
{
}

int CQEVTableObjects::CreateTables(int nBody, const std::vector<QEVRect>& boxes)
{
    if (boxes.empty())
        return QEV_OK;
    m_nBody = nBody;
    try {
        // Every list is made before anything moves.
        const int nCode = CollectObjects(nBody);
        if (nCode != QEV_OK)
            return nCode;
        m_inTable.assign(static_cast<size_t>(m_pModel->GetTree()->GetNextHandle()), 0);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }

    m_bBegun = true;
    for (const QEVRect& box : boxes) {
        int nTable = 0;
        int nCode = m_pModel->CreateNode(&nTable, CONTENT_TABLE);
        if (nCode == QEV_OK) {
            try {
                nCode = MakeTable(nTable, box);
            } catch (const std::bad_alloc&) {
                nCode = QEV_E_OUTOFMEMORY;
            }
            if (nCode != QEV_OK)
                Undo(nTable);
        }
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

int CQEVTableObjects::MakeTable(int nTable, const QEVRect& box)
{
    // A refresh fails only when memory runs out; the caller then undoes
    // the table.
    IQEVPageContent* pTable = m_pModel->GetContent(nTable);
    int nCode = QEV_OK;
    if ((nCode = MoveIntersectingObjects(&m_lines, box, nTable)) != QEV_OK ||
        (nCode = MoveIntersectingObjects(&m_figures, box, nTable)) != QEV_OK ||
        (nCode = MoveIntersectingObjects(&m_formulas, box, nTable)) != QEV_OK ||
        (nCode = MoveIntersectingObjects(&m_pathLines, box, nTable)) != QEV_OK)
        return nCode;
    // Text and rulings, at any depth.
    if (!HasObjects(nTable, CONTENT_CHAR) || !HasObjects(nTable, CONTENT_PATH)) {
        Undo(nTable);   // left unattached, without children
        return QEV_OK;
    }

    if ((nCode = m_pModel->RefreshNode(nTable)) != QEV_OK || (nCode = GrowBoxToChildren(nTable)) != QEV_OK)
        return nCode;
    QEVRect tableBox = *pTable->GetBox();

    // Paths that meet the box widen it; they stay where they are.
    size_t nKept = 0;
    for (size_t i = 0; i < m_paths.size(); ++i) {
        const QEVRect& pathBox = *m_paths[i].pContent->GetBox();
        QEVRect x;
        RectIntersection(&pathBox, &tableBox, &x);
        if (x.left > 0 && x.top > 0 && x.right > 0 && x.bottom > 0 && x.bottom <= x.top && x.left <= x.right) {
            RectUnion(&tableBox, &pathBox, &tableBox);
            continue;
        }
        m_paths[nKept++] = m_paths[i];
    }
    m_paths.resize(nKept);

    if ((nCode = AbsorbLeaves(nTable, &tableBox)) != QEV_OK || (nCode = GrowBoxToChildren(nTable)) != QEV_OK)
        return nCode;
    QEVRect clip;
    GetClipUnion(nTable, &clip);
    if (IsValidRect(&clip))
        RectIntersection(&tableBox, &clip, &tableBox);
    RectUnion(pTable->GetBox(), &tableBox, &tableBox);
    InflateRect(&tableBox, kTableMargin);
    // Clean before the box is set, so that the next refresh of the Body
    // leaves the box alone.
    if ((nCode = m_pModel->RefreshNode(nTable)) != QEV_OK)
        return nCode;
    pTable->SetBox(tableBox);
    m_pModel->AddChild(m_nBody, nTable);
    return QEV_OK;
}

int CQEVTableObjects::CollectObjects(int nBody)
{
    // One walk below the Body in the enumerator's order (children first,
    // then the node), which knows for every node whether a composite that
    // tables take whole (a figure, a caption, a formula) holds it.
    struct Frame {
        const CQEVContentTreeNode* pNode;
        const CQEVContentTreeNode* pNextChild;
        bool bInsideWhole;      // below a figure, caption or formula
    };
    const CQEVContentTreeNode* pBody = m_pModel->GetTree()->GetNode(nBody);
    if (!pBody)
        return QEV_E_FAIL;
    std::vector<PageObj> chars, images, paths;
    int nCode = QEV_OK;
    auto take = [&](const PageObj& obj, std::vector<PageObj>* pList) {
        if (nCode == QEV_OK && (nCode = m_pModel->RefreshNode(obj.nHandle)) == QEV_OK)
            pList->push_back(obj);
    };
    std::vector<Frame> stack{{pBody, pBody->GetFirstChild(), false}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (const CQEVContentTreeNode* pChild = top.pNextChild) {
            top.pNextChild = pChild->GetNextSibling();
            const bool bInside =
                top.bInsideWhole || (top.pNode != pBody && (top.pNode->GetContent()->GetType() & kWhole));
            stack.push_back(Frame{pChild, pChild->GetFirstChild(), bInside});
            continue;
        }
        const Frame done = top;
        stack.pop_back();
        if (done.pNode == pBody)
            break;
        const PageObj obj{done.pNode->GetHandle(), done.pNode->GetContent()};
        const uint32_t nType = obj.pContent->GetType();
        if (nType == CONTENT_PATH)
            m_paths.push_back(obj);     // widens a box from inside a figure too
        if (done.bInsideWhole)
            continue;
        switch (nType) {
        case CONTENT_CHAR: chars.push_back(obj); break;
        case CONTENT_IMAGE: images.push_back(obj); break;
        case CONTENT_PATH: paths.push_back(obj); break;
        case CONTENT_TEXTLINE: take(obj, &m_lines); break;
        case CONTENT_COMPIMAGE: take(obj, &m_figures); break;
        case CONTENT_FORMULA: take(obj, &m_formulas); break;
        case CONTENT_PATHLINE: take(obj, &m_pathLines); break;
        default: break;
        }
    }
    m_leaves.reserve(chars.size() + images.size() + paths.size());
    m_leaves = chars;
    m_leaves.insert(m_leaves.end(), images.begin(), images.end());
    m_leaves.insert(m_leaves.end(), paths.begin(), paths.end());
    return nCode;
}

bool CQEVTableObjects::HasObjects(int nHandle, uint32_t nMask) const
{
    CQEVPageObjEnumerator found = m_pModel->CreateObjEnumerator(nHandle, nMask);
    return found.MoveNext();
}

int CQEVTableObjects::MoveIntersectingObjects(std::vector<PageObj>* pList, const QEVRect& box, int nTable)
{
    QEVRect grown = box;
    InflateRect(&grown, kTableMargin);
    std::vector<PageObj>& list = *pList;
    size_t nKept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const PageObj obj = list[i];
        if (m_pModel->GetFirstChild(obj.nHandle) && Meets(*obj.pContent->GetBox(), grown)) {
            const int nCode = Detach(obj.nHandle);
            m_pModel->AddChild(nTable, obj.nHandle);
            if (nCode != QEV_OK)
                return nCode;
            continue;
        }
        list[nKept++] = obj;
    }
    list.resize(nKept);
    return QEV_OK;
}

int CQEVTableObjects::GrowBoxToChildren(int nHandle)
{
    IQEVPageContent* pContent = m_pModel->GetContent(nHandle);
    for (int h = m_pModel->GetFirstChild(nHandle); h; h = m_pModel->GetNextSibling(h)) {
        const int nCode = m_pModel->RefreshNode(h);
        if (nCode != QEV_OK)
            return nCode;
        QEVRect box;
        RectUnion(pContent->GetBox(), m_pModel->GetContent(h)->GetBox(), &box);
        pContent->SetBox(box);
    }
    return QEV_OK;
}

int CQEVTableObjects::AbsorbLeaves(int nTable, QEVRect* pBox)
{
    int nMax = INT_MIN, nMin = INT_MAX;
    GetLeafIDRange(nTable, &nMax, &nMin);

    // Leaves that sit in a table already, at any depth (in a formula of one
    // of its lines, say), stay where they are.
    size_t nKept = 0;
    for (size_t i = 0; i < m_leaves.size(); ++i)
        if (!m_inTable[static_cast<size_t>(m_leaves[i].nHandle)])
            m_leaves[nKept++] = m_leaves[i];
    m_leaves.resize(nKept);

    // The id range is fixed for the call: only the box grows.
    std::vector<size_t> candidates;
    for (size_t i = 0; i < m_leaves.size(); ++i) {
        const int nID = static_cast<const CQEVPageLeaf*>(m_leaves[i].pContent)->GetID();
        if (nID <= nMax && nID >= nMin)
            candidates.push_back(i);
    }
    std::vector<char> moved(m_leaves.size(), 0);
    for (bool bMoved = true; bMoved;) {
        bMoved = false;
        for (size_t i : candidates) {
            if (moved[i])
                continue;
            const PageObj& leaf = m_leaves[i];
            const QEVRect& leafBox = *leaf.pContent->GetBox();
            if (!Meets(leafBox, *pBox))
                continue;
            const int nCode = Detach(leaf.nHandle);
            m_pModel->AddChild(nTable, leaf.nHandle);
            if (nCode != QEV_OK)
                return nCode;
            RectUnion(pBox, &leafBox, pBox);
            moved[i] = 1;
            bMoved = true;
        }
    }
    nKept = 0;
    for (size_t i = 0; i < m_leaves.size(); ++i)
        if (!moved[i])
            m_leaves[nKept++] = m_leaves[i];
    m_leaves.resize(nKept);
    return QEV_OK;
}

void CQEVTableObjects::GetLeafIDRange(int nHandle, int* pMax, int* pMin)
{
    // The walk also marks the table's leaves.
    CQEVPageObjEnumerator found = m_pModel->CreateObjEnumerator(nHandle, CONTENT_CHAR | CONTENT_IMAGE | CONTENT_PATH);
    while (found.MoveNext()) {
        PageObj obj;
        found.Current(&obj);
        m_inTable[static_cast<size_t>(obj.nHandle)] = 1;
        const int nID = static_cast<const CQEVPageLeaf*>(obj.pContent)->GetID();
        if (nID > *pMax)
            *pMax = nID;
        if (nID < *pMin)
            *pMin = nID;
    }
}

void CQEVTableObjects::GetClipUnion(int nHandle, QEVRect* pRect) const
{
    // The union does not depend on the order, so one walk serves the three
    // kinds.
    QEVRect rect;
    bool bAny = false;
    CQEVPageObjEnumerator found = m_pModel->CreateObjEnumerator(nHandle, CONTENT_CHAR | CONTENT_IMAGE | CONTENT_PATH);
    while (found.MoveNext()) {
        PageObj obj;
        found.Current(&obj);
        const QEVRect& clip = *static_cast<const CQEVPageLeaf*>(obj.pContent)->GetClipBox();
        if (!IsClipInPage(clip))
            continue;
        RectUnion(&rect, &clip, &rect);
        bAny = true;
    }
    if (bAny)
        *pRect = rect;
}

bool CQEVTableObjects::IsClipInPage(const QEVRect& clip) const
{
    return IsValidRect(&clip) && RectContains(&clip, &m_pageBox);
}

int CQEVTableObjects::Detach(int nHandle)
{
    const int nParent = m_pModel->GetParent(nHandle);
    m_pModel->Unlink(nHandle);
    if (!nParent || nParent == m_nBody)
        return QEV_OK;  // the Body's own child list changed: it is dirty, and refreshes when asked
    const IQEVPageContent* pParent = m_pModel->GetContent(nParent);
    if (m_pModel->GetFirstChild(nParent) || !(pParent->GetType() & kEmptiedLeaves))
        return m_pModel->RefreshNode(nParent);
    // An emptied line leaves the tree; the parent it leaves is refreshed in
    // its turn unless it is the Body.
    const int nGrandParent = m_pModel->GetParent(nParent);
    m_pModel->Unlink(nParent);
    if (nGrandParent && nGrandParent != m_nBody)
        return m_pModel->RefreshNode(nGrandParent);
    return QEV_OK;
}

void CQEVTableObjects::Undo(int nTable)
{
    for (int h = m_pModel->GetFirstChild(nTable); h; h = m_pModel->GetFirstChild(nTable)) {
        m_pModel->Unlink(h);
        m_pModel->AddChild(m_nBody, h);
    }
}
