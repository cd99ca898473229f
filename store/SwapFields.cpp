#include "store/SwapFields.h"

#include <cstring>
#include <cwchar>
#include <deque>
#include <type_traits>

#include "model/ContentTree.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "model/PageRecords.h"

namespace {

// ---------------------------------------------------------------------------
// Rows from accessors
// ---------------------------------------------------------------------------
//
// Field<Get, Set>(name) makes the row of one attribute:
//   Get  a const member function returning the value (or a pointer to a
//        rectangle), or a function int(const CSwapOut&, const C&, V*) for a
//        value that needs the page or may not be representable;
//   Set  a member function taking the value, or a function
//        int(CSwapIn*, C*, V) for a value that needs checks or the page.
// Field<&C::member>(name) reads and writes a data member.
// The setter's class must be the table's class, a base or a derived class
// of it: a content table describes IQEVPageContent objects, and the element
// table binds each to the class of its type.

template <class T>
struct SetterOf;
template <class C, class P>
struct SetterOf<void (C::*)(P)> {
    using Class = C;
    using Value = std::decay_t<P>;
};
template <class C, class P>
struct SetterOf<int (*)(CSwapIn*, C*, P)> {
    using Class = C;
    using Value = std::decay_t<P>;
};
template <class C, class V>
struct SetterOf<V C::*> {
    static_assert(!std::is_function<V>::value, "a setter returns nothing or a code");
    using Class = C;
    using Value = V;
};

template <class V>
const V& Deref(const V& value)
{
    return value;
}
const QEVRect& Deref(const QEVRect* pRect)
{
    return *pRect;
}

template <auto Get, class C, class V>
int GetValue(const CSwapOut& out, const C& object, V* pValue)
{
    using G = decltype(Get);
    if constexpr (std::is_member_function_pointer<G>::value) {
        *pValue = Deref((object.*Get)());
        return QEV_OK;
    } else if constexpr (std::is_member_object_pointer<G>::value) {
        *pValue = object.*Get;
        return QEV_OK;
    } else {
        return Get(out, object, pValue);
    }
}

template <auto Set, class C, class V>
int SetValue(CSwapIn* pIn, C* pObject, const V& value)
{
    using S = decltype(Set);
    if constexpr (std::is_member_function_pointer<S>::value) {
        (pObject->*Set)(value);
        return QEV_OK;
    } else if constexpr (std::is_member_object_pointer<S>::value) {
        pObject->*Set = value;
        return QEV_OK;
    } else {
        return Set(pIn, pObject, value);
    }
}

template <class Object, auto Get, auto Set>
int WriteRow(CSwapOut* pOut, const wchar_t* szName, const Object& object)
{
    using Class = typename SetterOf<decltype(Set)>::Class;
    typename SetterOf<decltype(Set)>::Value value{};
    int nCode = GetValue<Get>(*pOut, static_cast<const Class&>(object), &value);
    return nCode != QEV_OK ? nCode : pOut->Put(szName, value);
}

template <class Object, auto Get, auto Set>
int ReadRow(CSwapIn* pIn, const wchar_t* szName, Object* pObject)
{
    using Class = typename SetterOf<decltype(Set)>::Class;
    typename SetterOf<decltype(Set)>::Value value{};
    int nCode = pIn->Take(szName, &value);
    return nCode != QEV_OK ? nCode : SetValue<Set>(pIn, static_cast<Class*>(pObject), value);
}

template <auto Get, auto Set>
struct CFieldMaker {
    const wchar_t* szName;

    template <class Object>
    constexpr operator CSwapField<Object>() const
    {
        using Class = typename SetterOf<decltype(Set)>::Class;
        static_assert(std::is_base_of<Object, Class>::value || std::is_base_of<Class, Object>::value,
                      "a row of another class");
        return {szName, &WriteRow<Object, Get, Set>, &ReadRow<Object, Get, Set>};
    }
};

template <auto Get, auto Set = Get>
constexpr CFieldMaker<Get, Set> Field(const wchar_t* szName)
{
    return {szName};
}

// ---------------------------------------------------------------------------
// Accessors that need more than a getter and a setter
// ---------------------------------------------------------------------------

// "SeqNo": the size of the content tree's node table, which every handle in
// the file must stay below. The root is one node at least; a table beyond
// what the file could describe is refused before it is allocated.
int NodeTableSizeOf(const CSwapOut&, const CQEVPageModel& model, uint32_t* pSize)
{
    *pSize = static_cast<uint32_t>(model.GetTree()->GetNextHandle());
    return QEV_OK;
}

int MakeNodeTable(CSwapIn* pIn, CQEVPageModel* pModel, uint32_t nSize)
{
    if (nSize < 1 || nSize > static_cast<uint32_t>(INT32_MAX) ||
        static_cast<int64_t>(nSize) > pIn->MaxHandles())
        return QEV_E_SWAPDATA;
    int nCode = pModel->CreateContentTree();
    if (nCode != QEV_OK)
        return nCode;
    return pModel->GetTree()->SetNextHandle(static_cast<int>(nSize));
}

// "Glyph": a character's text as its cell in the glyph buffer, -1 for no
// text; an empty text elsewhere is the character's "no text" too. The
// buffer comes later in the file, so the text is linked when it is read.
int GlyphCellOf(const CSwapOut& out, const CQEVPageChar& ch, int* pCell)
{
    const std::vector<wchar_t>& glyphs = out.Glyphs();
    const wchar_t* szText = ch.GetText();
    const wchar_t* pBegin = glyphs.data();
    *pCell = -1;
    if (!glyphs.empty() && szText >= pBegin && szText < pBegin + glyphs.size())
        *pCell = static_cast<int>(szText - pBegin);
    else if (szText[0] != 0)
        return QEV_E_TEMPFILE;
    return QEV_OK;
}

int LinkGlyphCell(CSwapIn* pIn, CQEVPageChar* pChar, int nCell)
{
    pIn->LinkGlyph(pChar, nCell);
    return QEV_OK;
}

// A path's opacities are set together (that may hide it; the node's
// "Visible" is set after its fields all the same).
int SetFillOpacity(CSwapIn*, CQEVPagePath* pPath, double dOpacity)
{
    pPath->SetOpacities(dOpacity, pPath->GetStrokeOpacity());
    return QEV_OK;
}

int SetStrokeOpacity(CSwapIn*, CQEVPagePath* pPath, double dOpacity)
{
    pPath->SetOpacities(pPath->GetFillOpacity(), dOpacity);
    return QEV_OK;
}

// The root ignores texts; a root text in the file would not come back.
int SetTextKept(CSwapIn*, IQEVPageContent* pContent, const wchar_t* szText)
{
    pContent->SetText(szText);
    return std::wcscmp(pContent->GetText(), szText) == 0 ? QEV_OK : QEV_E_SWAPDATA;
}

// A leaf's effective box is stored: set as the box and cut by the clip box
// again it must come out unchanged (the cut is idempotent), which also
// catches a box and clip that no page could have held together. The box as
// set is the one the leaf's base keeps; GetBox is the cut.
int CheckLeafBox(const IQEVPageContent& content)
{
    const CQEVPageLeaf& leaf = static_cast<const CQEVPageLeaf&>(content);
    return std::memcmp(leaf.GetBox(), leaf.CQEVPageContent::GetBox(), sizeof(QEVRect)) == 0
               ? QEV_OK
               : QEV_E_SWAPDATA;
}

// ---------------------------------------------------------------------------
// The tables
// ---------------------------------------------------------------------------

const CSwapField<CQEVPageModel> kPageFields[] = {
    Field<&CQEVPageModel::GetStatus, &CQEVPageModel::SetStatus>(L"PageStatus"),
    Field<&CQEVPageModel::GetPageType, &CQEVPageModel::SetPageType>(L"PageType"),
    Field<&CQEVPageModel::GetReadDirection, &CQEVPageModel::SetReadDirection>(L"ReadDirection"),
    Field<NodeTableSizeOf, MakeNodeTable>(L"SeqNo"),
    Field<&CQEVPageModel::GetClipBox, &CQEVPageModel::SetClipBox>(L"ClipBox"),
    Field<&CQEVPageModel::GetTypePageBox, &CQEVPageModel::SetTypePageBox>(L"TypePageBox"),
};

const CSwapField<CSwapNodeHeader> kNodeFields[] = {
    Field<&CSwapNodeHeader::nHandle>(L"Handle"),
    Field<&CSwapNodeHeader::bVisible>(L"Visible"),
    Field<&CSwapNodeHeader::bDirty>(L"Dirty"),
};

// Leaves: their source fields and their effective box and clip box.
constexpr auto kLeafID = Field<&CQEVPageLeaf::GetID, &CQEVPageLeaf::SetID>(L"ID");
constexpr auto kLeafOffset = Field<&CQEVPageLeaf::GetOffset, &CQEVPageLeaf::SetOffset>(L"Offset");
constexpr auto kLeafBox = Field<&CQEVPageLeaf::GetBox, &CQEVPageLeaf::SetBox>(L"BBox");
constexpr auto kLeafClip = Field<&CQEVPageLeaf::GetClipBox, &CQEVPageLeaf::SetClipBox>(L"ClipBox");

const CSwapField<IQEVPageContent> kCharFields[] = {
    kLeafID,
    kLeafOffset,
    Field<&CQEVPageChar::GetSeq, &CQEVPageChar::SetSeq>(L"Seq"),
    Field<&CQEVPageChar::GetFont, &CQEVPageChar::SetFont>(L"Font"),
    kLeafBox,
    kLeafClip,
    Field<&CQEVPageChar::GetBaseLine, &CQEVPageChar::SetBaseLine>(L"BaseLine"),
    Field<GlyphCellOf, LinkGlyphCell>(L"Glyph"),
};

const CSwapField<IQEVPageContent> kImageFields[] = {kLeafID, kLeafOffset, kLeafBox, kLeafClip};

// The operation count, "PathOPCount", follows as the last attribute, and
// the operations as "PathOP" children (kPathOps below).
const CSwapField<IQEVPageContent> kPathFields[] = {
    kLeafID,
    kLeafOffset,
    Field<&CQEVPagePath::GetEndType, &CQEVPagePath::SetEndType>(L"EndType"),
    Field<&CQEVPagePath::GetWidth, &CQEVPagePath::SetWidth>(L"Width"),
    Field<&CQEVPagePath::GetFillColor, &CQEVPagePath::SetFillColor>(L"FillColor"),
    Field<&CQEVPagePath::GetStrokeColor, &CQEVPagePath::SetStrokeColor>(L"StrokeColor"),
    Field<&CQEVPagePath::GetFillOpacity, SetFillOpacity>(L"FillOpacity"),
    Field<&CQEVPagePath::GetStrokeOpacity, SetStrokeOpacity>(L"StrokeOpacity"),
    kLeafBox,
    kLeafClip,
};

const CSwapField<PathOP> kPathOpFields[] = {
    Field<&PathOP::Operand0>(L"Operand0"), Field<&PathOP::Operand1>(L"Operand1"),
    Field<&PathOP::Operand2>(L"Operand2"), Field<&PathOP::Operand3>(L"Operand3"),
    Field<&PathOP::Operand4>(L"Operand4"), Field<&PathOP::Operand5>(L"Operand5"),
    Field<&PathOP::Operand6>(L"Operand6"), Field<&PathOP::OpType>(L"OpType"),
};
const CSwapFields<PathOP> kPathOpList(kPathOpFields);

// Composites: their own fields, then box and text as they are (a box set by
// hand survives, and a composite that was not refreshed since its children
// changed comes back just as stale).
constexpr auto kCompositeBox = Field<&IQEVPageContent::GetBox, &IQEVPageContent::SetBox>(L"BBox");
constexpr auto kCompositeText = Field<&IQEVPageContent::GetText, SetTextKept>(L"Text");

const CSwapField<IQEVPageContent> kPlainCompositeFields[] = {kCompositeBox, kCompositeText};

const CSwapField<IQEVPageContent> kFigureFields[] = {
    Field<&CQEVPageCompImage::GetImageType, &CQEVPageCompImage::SetImageType>(L"ImageType"),
    kCompositeBox,
    kCompositeText,
};

const CSwapField<IQEVPageContent> kTableFields[] = {
    Field<&CQEVPageTable::GetTitle, &CQEVPageTable::SetTitle>(L"Title"),
    kCompositeBox,
    kCompositeText,
};

const CSwapField<IQEVPageContent> kParaFields[] = {
    Field<&CQEVPagePara::GetChineseFont, &CQEVPagePara::SetChineseFont>(L"ChineseFont"),
    Field<&CQEVPagePara::GetLatinFont, &CQEVPagePara::SetLatinFont>(L"LatinFont"),
    Field<&CQEVPagePara::GetParaType, &CQEVPagePara::SetParaType>(L"ParaType"),
    Field<&CQEVPagePara::GetIndentLevel, &CQEVPagePara::SetIndentLevel>(L"IndentLevel"),
    kCompositeBox,
    kCompositeText,
};

const CSwapField<IQEVPageContent> kTOCEntryFields[] = {
    Field<&CQEVPageTOCEntry::GetDstPage, &CQEVPageTOCEntry::SetDstPage>(L"DstPage"),
    Field<&CQEVPageTOCEntry::GetDstObj, &CQEVPageTOCEntry::SetDstObj>(L"DstObj"),
    kCompositeBox,
    kCompositeText,
};

const CSwapField<IQEVPageContent> kTOCItemFields[] = {
    Field<&CQEVPageTOCItem::GetItemType, &CQEVPageTOCItem::SetItemType>(L"ItemType"),
    kCompositeBox,
    kCompositeText,
};

const CSwapField<CQEVStoredText> kStoredTextFields[] = {
    Field<&CQEVStoredText::ObjIndex>(L"ObjIndex"),
    Field<&CQEVStoredText::Offset>(L"Offset"),
    Field<&CQEVStoredText::Seq>(L"Seq"),
    Field<&CQEVStoredText::wcUnicode>(L"wcUnicode"),
    Field<&CQEVStoredText::XPos>(L"XPos"),
    Field<&CQEVStoredText::YPos>(L"YPos"),
    Field<&CQEVStoredText::BaseLine>(L"BaseLine"),
    Field<&CQEVStoredText::BBox>(L"BBox"),
    Field<&CQEVStoredText::ClipBox>(L"ClipBox"),
    Field<&CQEVStoredText::pFontStyle>(L"Font"),
};

const CSwapField<CQEVStoredImage> kStoredImageFields[] = {
    Field<&CQEVStoredImage::ObjIndex>(L"ObjIndex"),
    Field<&CQEVStoredImage::BBox>(L"BBox"),
};

const CSwapField<CQEVStoredPath> kStoredPathFields[] = {
    Field<&CQEVStoredPath::ObjIndex>(L"ObjIndex"),
    Field<&CQEVStoredPath::Operand0>(L"Operand0"),
    Field<&CQEVStoredPath::Operand1>(L"Operand1"),
    Field<&CQEVStoredPath::Operand2>(L"Operand2"),
    Field<&CQEVStoredPath::Operand3>(L"Operand3"),
    Field<&CQEVStoredPath::Operand4>(L"Operand4"),
    Field<&CQEVStoredPath::Operand5>(L"Operand5"),
    Field<&CQEVStoredPath::Operand6>(L"Operand6"),
    Field<&CQEVStoredPath::OpType>(L"OpType"),
    Field<&CQEVStoredPath::EndType>(L"EndType"),
    Field<&CQEVStoredPath::Width>(L"Width"),
    Field<&CQEVStoredPath::FillColor>(L"FillColor"),
    Field<&CQEVStoredPath::StrokeColor>(L"StrokeColor"),
    Field<&CQEVStoredPath::FillOpacity>(L"FillOpacity"),
    Field<&CQEVStoredPath::StrokeOpacity>(L"StrokeOpacity"),
};

}  // namespace

// ---------------------------------------------------------------------------
// A path's operations
// ---------------------------------------------------------------------------

struct CSwapChildList {
    const wchar_t* szCount;     // the count attribute
    const wchar_t* szElement;   // the element of each child
    int (*pfnWrite)(CSwapOut* pOut, const CSwapChildList& list, const IQEVPageContent& content);
    int (*pfnRead)(CSwapIn* pIn, const CSwapChildList& list, IQEVPageContent* pContent);
};

namespace {

int WritePathOps(CSwapOut* pOut, const CSwapChildList& list, const IQEVPageContent& content)
{
    const CQEVPagePath& path = static_cast<const CQEVPagePath&>(content);
    int nOps = 0;
    for (const PathOP* pOp = path.GetPathOps(); pOp; pOp = pOp->next) {
        if (nOps == INT32_MAX)
            return QEV_E_TEMPFILE;
        ++nOps;
    }
    pOut->Put(list.szCount, nOps);
    for (const PathOP* pOp = path.GetPathOps(); pOp; pOp = pOp->next) {
        pOut->Start(list.szElement);
        int nCode = kPathOpList.Write(pOut, *pOp);
        if (nCode != QEV_OK)
            return nCode;
        pOut->End(list.szElement);
    }
    return QEV_OK;
}

int ReadPathOps(CSwapIn* pIn, const CSwapChildList& list, IQEVPageContent* pContent)
{
    int nOps = 0;
    int nCode = pIn->Take(list.szCount, &nOps);
    if (nCode != QEV_OK)
        return nCode;
    if (nOps < 0)
        return QEV_E_SWAPDATA;
    if ((nCode = pIn->NoMoreAttributes()) != QEV_OK)
        return nCode;
    // The operations are read into a chain that SetPathOps copies.
    std::deque<PathOP> ops;
    for (int i = 0; i < nOps; ++i) {
        if ((nCode = pIn->ExpectStart(list.szElement)) != QEV_OK ||
            (nCode = pIn->ExpectAttributes()) != QEV_OK)
            return nCode;
        PathOP op;
        std::memset(&op, 0, sizeof(op));
        if ((nCode = kPathOpList.Read(pIn, &op)) != QEV_OK ||
            (nCode = pIn->NoMoreAttributes()) != QEV_OK ||
            (nCode = pIn->ExpectEnd(list.szElement)) != QEV_OK)
            return nCode;
        ops.push_back(op);
    }
    for (size_t i = 0; i + 1 < ops.size(); ++i)
        ops[i].next = &ops[i + 1];
    return static_cast<CQEVPagePath*>(pContent)->SetPathOps(ops.empty() ? nullptr : &ops.front());
}

const CSwapChildList kPathOps = {L"PathOPCount", L"PathOP", WritePathOps, ReadPathOps};

// ---------------------------------------------------------------------------
// The content elements
// ---------------------------------------------------------------------------

// Named after the types' labels; the two formula types, which have none,
// have names of their own.
const CSwapElement kElements[] = {
    {CONTENT_CHAR, L"Char", kCharFields, nullptr, CheckLeafBox},
    {CONTENT_IMAGE, L"Image", kImageFields, nullptr, CheckLeafBox},
    {CONTENT_PATH, L"Path", kPathFields, &kPathOps, CheckLeafBox},
    {CONTENT_TEXTLINE, L"Textline", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_TOCENTRY, L"TOCEntry", kTOCEntryFields, nullptr, nullptr},
    {CONTENT_TOCITEM, L"TOCItem", kTOCItemFields, nullptr, nullptr},
    {CONTENT_CC, L"CC", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_COMPIMAGE, L"Figure", kFigureFields, nullptr, nullptr},
    {CONTENT_TABLE, L"Table", kTableFields, nullptr, nullptr},
    {CONTENT_PARA, L"Paragraph", kParaFields, nullptr, nullptr},
    {CONTENT_TEXTCAPTION, L"TextCaption", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_PATHLINE, L"PathLine", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_PATHNONLINE, L"PathCurve", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_FORMULA, L"Formula", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_FORMULAEM, L"FormulaEM", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_BODY, L"Body", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_DECO, L"Decoration", kPlainCompositeFields, nullptr, nullptr},
    {CONTENT_ROOT, L"Root", kPlainCompositeFields, nullptr, nullptr},
};

}  // namespace

const CSwapFields<CQEVPageModel> g_swapPageFields(kPageFields);
const CSwapFields<CSwapNodeHeader> g_swapNodeFields(kNodeFields);
const CSwapFields<CQEVStoredText> g_swapStoredTextFields(kStoredTextFields);
const CSwapFields<CQEVStoredImage> g_swapStoredImageFields(kStoredImageFields);
const CSwapFields<CQEVStoredPath> g_swapStoredPathFields(kStoredPathFields);

int CSwapElement::Write(CSwapOut* pOut, const IQEVPageContent& content) const
{
    int nCode = fields.Write(pOut, content);
    if (nCode == QEV_OK && pChildren)
        nCode = pChildren->pfnWrite(pOut, *pChildren, content);
    return nCode;
}

int CSwapElement::Read(CSwapIn* pIn, IQEVPageContent* pContent) const
{
    int nCode = fields.Read(pIn, pContent);
    if (nCode != QEV_OK)
        return nCode;
    nCode = pChildren ? pChildren->pfnRead(pIn, *pChildren, pContent) : pIn->NoMoreAttributes();
    if (nCode == QEV_OK && pfnCheck)
        nCode = pfnCheck(*pContent);
    return nCode;
}

const CSwapElement* FindSwapElement(uint32_t nType)
{
    for (const CSwapElement& element : kElements) {
        if (element.nType == nType)
            return &element;
    }
    return nullptr;
}

const CSwapElement* FindSwapElementNamed(const wchar_t* szName)
{
    for (const CSwapElement& element : kElements) {
        if (std::wcscmp(element.szName, szName) == 0)
            return &element;
    }
    return nullptr;
}
