/*
 * Copies the core's contents entries and sections into plain view structs, then renders these and
 * the PDF outline items as text or JSON. The readers empty their output first and hand back the
 * core's code on failure, with whatever was read before it still in the vector. The printers and
 * JSON builders use only the copied values and never call the core.
 */
#include "StructureOutput.h"

#include <functional>

#include "common/Utf16.h"

namespace kobhost {

namespace {

const int kContentsPageType = 2;
const int kLeaderItemType = 1;

// Besides space and tab this takes the no-break space (0xA0) and the ideographic space (0x3000);
// line breaks do not count as blank.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == 0xA0 || c == 0x3000;
}

// For an all-blank string the first loop runs to the end, the second does not start, and the
// result is empty.
std::wstring Trimmed(const std::wstring& str)
{
    size_t nBegin = 0, nEnd = str.size();
    while (nBegin < nEnd && IsBlank(str[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsBlank(str[nEnd - 1]))
        --nEnd;
    return str.substr(nBegin, nEnd - nBegin);
}

// A missing node or missing text becomes an empty string, because a std::wstring must not be built
// from a null pointer.
std::wstring Text(IQEVPageNode* pNode)
{
    const wchar_t* sz = pNode ? pNode->GetText() : nullptr;
    return sz ? sz : L"";
}

// Calls visit for every node below pNode, children before their parent, as
// the core's entry iterator orders a page.
int WalkPostOrder(IQEVPageNode* pNode, const std::function<void(IQEVPageNode*)>& visit)
{
    // The starting node itself is not passed to visit, only what lies below it.
    IQEVPageNodeIterator* pChildren = nullptr;
    int nCode = pNode->GetChildren(&pChildren);
    while (nCode == QEV_OK && pChildren && pChildren->HasNext()) {
        IQEVPageNode* pChild = nullptr;
        nCode = pChildren->Next(&pChild);
        if (nCode == QEV_OK && pChild) {
            // The recursion must come before the visit: ReadTocEntries pairs nodes with pages by
            // position, so another order would give entries the wrong page. A failure below ends
            // this loop and travels up to the caller.
            nCode = WalkPostOrder(pChild, visit);
            visit(pChild);
        }
    }
    return nCode;
}

// Title and number from the entry's items: around the leader item when
// there is one, else the text with its trailing number taken off.
int ReadItems(IQEVPageNode* pEntry, TocEntryView* pView)
{
    std::vector<std::pair<int, std::wstring> > items;
    IQEVPageNodeIterator* pChildren = nullptr;
    int nCode = pEntry->GetChildren(&pChildren);
    while (nCode == QEV_OK && pChildren && pChildren->HasNext()) {
        IQEVPageNode* pItem = nullptr;
        nCode = pChildren->Next(&pItem);
        if (nCode == QEV_OK && pItem && pItem->GetType() == CONTENT_TOCITEM)
            items.emplace_back(static_cast<IQEVPageTOCItemNode*>(pItem)->GetItemType(), Text(pItem));
    }
    if (nCode != QEV_OK)
        return nCode;
    size_t nLeader = 0;
    // Stops at the first leader item; nLeader equal to the item count means there is none.
    while (nLeader < items.size() && items[nLeader].first != kLeaderItemType)
        ++nLeader;
    // Items "Intro", "....", "12" with the leader in the middle give the title "Intro" and the
    // number "12"; the leader's own text is dropped.
    if (nLeader < items.size()) {
        for (size_t i = 0; i < nLeader; ++i)
            pView->strTitle += items[i].second;
        for (size_t i = nLeader + 1; i < items.size(); ++i)
            pView->strNumber += items[i].second;
    } else {
        // Trimmed first, so that blanks at the end do not hide the digits. "2 Methods 14" has 12
        // characters and the scan stops at 10: the number is "14" and the title "2 Methods" once
        // trimmed below. Only the digits 0 to 9 count, so an entry ending in "xii" keeps it in the
        // title and has an empty number.
        std::wstring strText = Trimmed(Text(pEntry));
        size_t nDigits = strText.size();
        while (nDigits > 0 && strText[nDigits - 1] >= L'0' && strText[nDigits - 1] <= L'9')
            --nDigits;
        pView->strNumber = strText.substr(nDigits);
        pView->strTitle = strText.substr(0, nDigits);
    }
    pView->strTitle = Trimmed(pView->strTitle);
    pView->strNumber = Trimmed(pView->strNumber);
    return QEV_OK;
}

}  // namespace

int ReadTocEntries(IQEVCore* pCore, int nPages, std::vector<TocEntryView>* pEntries)
{
    pEntries->clear();
    IQEVPageNode** ppNodes = nullptr;
    int nCount = 0;
    int nCode = pCore->GetTOCEntryNodes(&ppNodes, &nCount);
    if (nCode != QEV_OK)
        return nCode;
    std::vector<int> entryPages;
    // Page numbers start at 1. The walk ends once as many entries are found as the core listed, so
    // the trees of later pages are not fetched.
    for (int nPage = 1; nPage <= nPages && static_cast<int>(entryPages.size()) < nCount; ++nPage) {
        int nType = 0;
        // A page whose type cannot be read is passed over, whereas a failure to get a contents
        // page's tree ends the whole read.
        if (pCore->GetPageType(nPage, &nType) != QEV_OK || nType != kContentsPageType)
            continue;
        IQEVPageNode* pRoot = nullptr;
        nCode = pCore->GetPageNode(nPage, &pRoot);
        if (nCode == QEV_OK && pRoot) {
            nCode = WalkPostOrder(pRoot, [&](IQEVPageNode* pNode) {
                if (pNode->GetType() == CONTENT_TOCENTRY)
                    entryPages.push_back(nPage);
            });
        }
        if (nCode != QEV_OK)
            return nCode;
    }
    for (int i = 0; i < nCount && ppNodes; ++i) {
        IQEVPageNode* pNode = ppNodes[i];
        // The node kind follows from its type code; the interfaces carry no
        // run-time type information across the library boundary.
        if (!pNode || pNode->GetType() != CONTENT_TOCENTRY)
            continue;
        IQEVPageTOCEntryNode* pEntry = static_cast<IQEVPageTOCEntryNode*>(pNode);
        TocEntryView view;
        // The i-th listed node belongs to the i-th entry found in the walk. With three entries on
        // page 3 and two on page 4, entryPages is 3, 3, 3, 4, 4 and index 3 gives page 4. The
        // index counts skipped nodes too, and 0 means the walk found fewer entries than the list
        // holds.
        view.nEntryPage = static_cast<size_t>(i) < entryPages.size() ? entryPages[static_cast<size_t>(i)] : 0;
        nCode = ReadItems(pEntry, &view);
        if (nCode != QEV_OK)
            return nCode;
        view.nTargetPage = pEntry->GetDstPage();
        IQEVPageNode* pTarget = nullptr;
        // A target that cannot be had is no error: the entry is kept with an empty target text.
        if (pEntry->GetTarget(&pTarget) == QEV_OK)
            view.strTargetText = Trimmed(Text(pTarget));
        pEntries->push_back(view);
    }
    return QEV_OK;
}

int ReadSections(IQEVCore* pCore, std::vector<SectionView>* pSections)
{
    pSections->clear();
    IQEVSectionIterator* pIterator = nullptr;
    int nCode = pCore->GetSectionIterator(&pIterator);
    while (nCode == QEV_OK && pIterator && pIterator->HasNext()) {
        IQEVSection* pSection = nullptr;
        nCode = pIterator->Next(&pSection);
        // A null section ends the list too, and the code returned is then still QEV_OK.
        if (nCode != QEV_OK || !pSection)
            break;
        SectionView view;
        view.strTitle = pSection->GetName();
        view.nLevel = pSection->GetLevel();
        view.nStartPage = pSection->GetStartPage();
        view.nEndPage = pSection->GetEndPage();
        view.strEndText = pSection->GetEndText();
        pSections->push_back(view);
    }
    return nCode;
}

void PrintTocEntries(FILE* pOut, const std::vector<TocEntryView>& entries)
{
    std::fprintf(pOut, "contents: %zu %s\n", entries.size(), entries.size() == 1 ? "entry" : "entries");
    for (const TocEntryView& e : entries) {
        // The converted strings are temporaries that live until the end of this statement, so
        // their c_str() pointers hold for the whole call.
        std::fprintf(pOut, "  page %d: %s [%s] -> page %d: %s\n", e.nEntryPage, Utf16ToUtf8(e.strTitle.c_str()).c_str(),
                     Utf16ToUtf8(e.strNumber.c_str()).c_str(), e.nTargetPage,
                     Utf16ToUtf8(e.strTargetText.c_str()).c_str());
    }
}

void PrintSectionList(FILE* pOut, const std::vector<SectionView>& sections)
{
    std::fprintf(pOut, "sections:\n");
    for (const SectionView& s : sections) {
        // The empty string padded to a width makes the indent, two spaces for each level below the
        // first: level 3 gets four, levels 0 and 1 none. The width is kept from going negative
        // because printf would take that as left-justified padding.
        std::fprintf(pOut, "  %*s%s (pages %d-%d)\n", 2 * (s.nLevel > 0 ? s.nLevel - 1 : 0), "",
                     Utf16ToUtf8(s.strTitle.c_str()).c_str(), s.nStartPage, s.nEndPage);
    }
}

std::string TocJson(const std::vector<TocEntryView>& entries)
{
    std::vector<JsonRecord> records;
    for (const TocEntryView& e : entries) {
        // An unknown entry page is written as the number 0 here, not as null.
        records.push_back({{"title", JsonValue::Text(e.strTitle)},
                           {"page", JsonValue::Number(e.nTargetPage)},
                           {"entry_page", JsonValue::Number(e.nEntryPage)},
                           {"number", JsonValue::Text(e.strNumber)},
                           {"target_text", JsonValue::Text(e.strTargetText)}});
    }
    return JsonArray(records);
}

std::string SectionsJson(const std::vector<SectionView>& sections)
{
    std::vector<JsonRecord> records;
    for (const SectionView& s : sections) {
        records.push_back({{"title", JsonValue::Text(s.strTitle)},
                           {"level", JsonValue::Number(s.nLevel)},
                           {"page", JsonValue::Number(s.nStartPage)},
                           {"end_page", JsonValue::Number(s.nEndPage)},
                           {"end_text", JsonValue::Text(s.strEndText)}});
    }
    return JsonArray(records);
}

std::string OutlineJson(const std::vector<PdfOutlineItem>& items)
{
    std::vector<JsonRecord> records;
    for (const PdfOutlineItem& item : items) {
        // The PDF source stores 0 for an item that leads to no page; null keeps that from being
        // read as a page number.
        records.push_back({{"title", JsonValue::Text(item.strTitle)},
                           {"level", JsonValue::Number(item.nLevel)},
                           {"page", item.nPage > 0 ? JsonValue::Number(item.nPage) : JsonValue::Null()}});
    }
    return JsonArray(records);
}

}  // namespace kobhost
