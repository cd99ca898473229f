/*
 * Writes a page model and its stored records as plain text in which equal state gives equal
 * strings, so two dumps can be compared directly. Doubles appear as bit patterns, text as code
 * units, and links between nodes as handles, which keeps rounding and memory addresses out of the
 * result. DumpPage writes the page's own fields, then the tree in handle order, then the records,
 * and changes nothing it reads.
 */
#include "support/PageDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "model/ContentTree.h"
#include "model/FontTable.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "model/PageRecords.h"

namespace {

// Sixteen hex digits of the stored bits, so 1.0 gives 3FF0000000000000. Unlike a decimal form this
// tells 0.0 from -0.0 and shows a change in the last bit.
std::string Bits(double d)
{
    uint64_t n;
    std::memcpy(&n, &d, sizeof(n));
    char sz[24];
    std::snprintf(sz, sizeof(sz), "%016" PRIX64, n);
    return sz;
}

std::string Bits(const QEVRect& r)
{
    return Bits(r.left) + "," + Bits(r.top) + "," + Bits(r.right) + "," + Bits(r.bottom);
}

// Takes a length rather than stopping at a zero, so embedded terminators show up too. "AB" becomes
// 0041.0042. and a newline becomes 000A., which keeps each record on one line of the dump.
std::string Units(const wchar_t* p, size_t n)
{
    std::string s;
    char sz[16];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(sz, sizeof(sz), "%04X.", static_cast<unsigned>(p[i]));
        s += sz;
    }
    return s;
}

// A null pointer and an empty string stay distinct: the first gives "null", the second nothing.
std::string Text(const wchar_t* sz)
{
    return sz ? Units(sz, std::wcslen(sz)) : "null";
}

// A style by its id, marked when the pointer is not the table's own record.
std::string Style(const FontStyle* p)
{
    if (p == nullptr)
        return "none";
    // The id is read through p before the table is asked, so p must still point to a live style.
    std::string s = std::to_string(p->nId);
    CQEVFontTable* pTable = CQEVFontTable::Instance();
    if (pTable == nullptr || pTable->GetStyleById(p->nId) != p)
        s += "!foreign";
    return s;
}

// -1 stands for a missing neighbour, parent or child.
int HandleOf(const CQEVContentTreeNode* p)
{
    return p ? p->GetHandle() : -1;
}

std::string Node(const CQEVPageModel* pModel, const CQEVContentTreeNode* pNode)
{
    const IQEVPageContent* p = pNode->GetContent();
    char sz[160];
    // With 32-bit values the longest result is 157 characters and fits the buffer. A new field
    // needs a larger one, since snprintf would cut the end off silently.
    std::snprintf(sz, sizeof(sz),
                  "type=%X lid=%u plid=%u parent=%d prev=%d next=%d first=%d last=%d dirty=%d "
                  "visible=%d leaf=%d",
                  p->GetType(), p->GetLID(), p->GetPLID(), HandleOf(pNode->GetParent()),
                  HandleOf(pNode->GetPrevSibling()), HandleOf(pNode->GetNextSibling()),
                  HandleOf(pNode->GetFirstChild()), HandleOf(pNode->GetLastChild()),
                  pNode->IsDirty() ? 1 : 0, p->IsVisible() ? 1 : 0, p->IsLeaf() ? 1 : 0);
    std::string s = sz;
    s += " box=" + Bits(*p->GetBox()) + " text=" + Text(p->GetText());
    // The casts here and in the switch are unchecked: they rely on IsLeaf and GetType agreeing
    // with the object's real class.
    if (p->IsLeaf()) {
        const CQEVPageLeaf* pLeaf = static_cast<const CQEVPageLeaf*>(p);
        s += " id=" + std::to_string(pLeaf->GetID()) +
             " offset=" + std::to_string(pLeaf->GetOffset()) +
             " clip=" + Bits(*pLeaf->GetClipBox());
    }
    switch (p->GetType()) {
    case CONTENT_CHAR: {
        const CQEVPageChar* pChar = static_cast<const CQEVPageChar*>(p);
        const std::vector<wchar_t>& glyphs = pModel->GetGlyphText();
        const wchar_t* szText = pChar->GetText();
        std::string strGlyph = "outside";
        // The position in the model's glyph text is written instead of the pointer, which would
        // differ between two copies of a page. A character whose text lies elsewhere shows
        // "outside", even if the text itself is the same.
        if (!glyphs.empty() && szText >= glyphs.data() && szText < glyphs.data() + glyphs.size())
            strGlyph = std::to_string(szText - glyphs.data());
        s += " seq=" + std::to_string(pChar->GetSeq()) + " font=" + Style(pChar->GetFont()) +
             " baseline=" + Bits(pChar->GetBaseLine()) + " glyph=" + strGlyph;
        break;
    }
    case CONTENT_PATH: {
        const CQEVPagePath* pPath = static_cast<const CQEVPagePath*>(p);
        s += " end=" + std::to_string(pPath->GetEndType()) + " width=" + Bits(pPath->GetWidth()) +
             " fill=" + std::to_string(pPath->GetFillColor()) +
             " stroke=" + std::to_string(pPath->GetStrokeColor()) +
             " fop=" + Bits(pPath->GetFillOpacity()) + " sop=" + Bits(pPath->GetStrokeOpacity()) +
             " ops=";
        // All seven operands are written whatever the operation type, so a difference in one that
        // the type may not use still shows.
        for (const PathOP* pOp = pPath->GetPathOps(); pOp; pOp = pOp->next) {
            s += "[" + std::to_string(pOp->OpType);
            for (double d : {pOp->Operand0, pOp->Operand1, pOp->Operand2, pOp->Operand3,
                             pOp->Operand4, pOp->Operand5, pOp->Operand6})
                s += "," + Bits(d);
            s += "]";
        }
        break;
    }
    case CONTENT_COMPIMAGE:
        s += " imagetype=" +
             std::to_string(static_cast<const CQEVPageCompImage*>(p)->GetImageType());
        break;
    case CONTENT_TABLE:
        s += " title=" + Text(static_cast<const CQEVPageTable*>(p)->GetTitle());
        break;
    case CONTENT_PARA: {
        const CQEVPagePara* pPara = static_cast<const CQEVPagePara*>(p);
        s += " chinese=" + Style(pPara->GetChineseFont()) +
             " latin=" + Style(pPara->GetLatinFont()) +
             " paratype=" + std::to_string(pPara->GetParaType()) +
             " indent=" + std::to_string(pPara->GetIndentLevel());
        break;
    }
    case CONTENT_TOCENTRY: {
        const CQEVPageTOCEntry* pEntry = static_cast<const CQEVPageTOCEntry*>(p);
        s += " dstpage=" + std::to_string(pEntry->GetDstPage()) +
             " dstobj=" + std::to_string(pEntry->GetDstObj());
        break;
    }
    case CONTENT_TOCITEM:
        s += " itemtype=" + std::to_string(static_cast<const CQEVPageTOCItem*>(p)->GetItemType());
        break;
    // Other types have only the common fields written above.
    default:
        break;
    }
    return s;
}

}  // namespace

std::string DumpPage(const CQEVPageModel* pModel, const CQEVPageRecords* pRecords)
{
    if (pModel == nullptr)
        return "no page\n";
    std::string s;
    s += "page " + std::to_string(pModel->GetPageNumber()) +
         " status=" + std::to_string(pModel->GetStatus()) +
         " type=" + std::to_string(pModel->GetPageType()) +
         " dir=" + std::to_string(pModel->GetReadDirection()) +
         " clip=" + Bits(pModel->GetClipBox()) + " typepage=" + Bits(pModel->GetTypePageBox()) +
         "\n";
    for (const QEVRect& r : pModel->GetWhiteSpaceRects())
        s += "ws " + Bits(r) + "\n";
    for (const QEVRect& r : pModel->GetRegionRects())
        s += "region " + Bits(r) + "\n";
    const std::vector<wchar_t>& glyphs = pModel->GetGlyphText();
    s += "glyphs " + Units(glyphs.data(), glyphs.size()) + "\n";
    const CQEVContentTree* pTree = pModel->GetTree();
    // Ends the dump here, so the records are left out even when the caller passed them.
    if (pTree == nullptr)
        return s + "no tree\n";
    s += "tree next=" + std::to_string(pTree->GetNextHandle()) +
         " root=" + std::to_string(HandleOf(pTree->GetRoot())) + "\n";
    // Handles without a node are printed as "-", so gaps count in a comparison: with a next handle
    // of 3 and no node 1, the dump holds "node 1 -" between nodes 0 and 2.
    for (int h = 0; h < pTree->GetNextHandle(); ++h) {
        const CQEVContentTreeNode* pNode = pTree->GetNode(h);
        s += "node " + std::to_string(h) + " " + (pNode ? Node(pModel, pNode) : std::string("-")) +
             "\n";
    }
    if (pRecords == nullptr)
        return s + "no records\n";
    // Records keep their stored order, so the same records in another order give a different dump.
    for (const CQEVStoredText& t : pRecords->texts)
        s += "text " + std::to_string(t.ObjIndex) + " " + std::to_string(t.Offset) + " " +
             std::to_string(t.Seq) + " " + std::to_string(t.wcUnicode) + " " + Bits(t.XPos) + " " +
             Bits(t.YPos) + " " + Bits(t.BaseLine) + " " + Bits(t.BBox) + " " + Bits(t.ClipBox) +
             " " + Style(t.pFontStyle) + "\n";
    for (const CQEVStoredImage& i : pRecords->images)
        s += "image " + std::to_string(i.ObjIndex) + " " + Bits(i.BBox) + "\n";
    for (const CQEVStoredPath& p : pRecords->paths) {
        s += "path " + std::to_string(p.ObjIndex) + " " + std::to_string(p.OpType) + " " +
             std::to_string(p.EndType) + " " + Bits(p.Width) + " " + std::to_string(p.FillColor) +
             " " + std::to_string(p.StrokeColor) + " " + Bits(p.FillOpacity) + " " +
             Bits(p.StrokeOpacity);
        for (double d :
             {p.Operand0, p.Operand1, p.Operand2, p.Operand3, p.Operand4, p.Operand5, p.Operand6})
            s += " " + Bits(d);
        s += "\n";
    }
    return s;
}
