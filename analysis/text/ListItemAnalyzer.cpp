/*
 * Finds the list items among the text lines of a page's Body and puts the lines of each placed
 * item under a paragraph node with an indent level. AnalyzePage prepares the page and guards
 * against a second pass; Analyze then runs the steps in a fixed order over two shared members, the
 * items found so far (m_items) and the lines no item has taken yet (m_freeLines). A line leaves
 * m_freeLines when an item takes it, so two items cannot claim it. Lists refer to items by index,
 * so m_items must not be reordered once the items are grouped. These steps leave the tree alone
 * until CreateParagraphs.
 */
#include "analysis/text/ListItemAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "algo/Geometry.h"
#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/text/ParaRule.h"
#include "analysis/text/PatternCatalogue.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

// Factors of the lines' font size, by script mode (1 non-Latin, 0 Latin).
double BesideLabelReach(int nMode) { return nMode == 1 ? 2.0 : 4.0; }
// How far a continuation line may run to the right past the line before it: at size 10, 15 units
// in mode 1 and 100 otherwise.
double ContinuationReach(int nMode) { return nMode == 1 ? 1.5 : 10.0; }
// How closely the right edges of an introductory line and the next line must agree for the item to
// end between them.
double IntroEndTolerance(int nMode) { return nMode == 1 ? 1.0 : 10.0; }
// How far right of another list's labels a column may start and still be nested under it: at size
// 10, 40 units in mode 1 and 80 otherwise.
double IndentStep(int nMode) { return nMode == 1 ? 4.0 : 8.0; }
const double kMarginReturnMin = 1.5;    // a line back at the margin starts this far left of the label...
const double kMarginReturnMax = 2.5;    // ... and not this far

}  // namespace

// One list: items of one shape whose labels share a column.
struct CQEVListItemAnalyzer::ListRecord {
    // 1 is the outermost level; AssignLevels sets the final value and copies it to the items.
    int nLevel = 1;
    std::wstring strShape;
    QEVRect labelColumnBox;             // the union of its items' label boxes
    QEVRect listBox;                    // the union of its items' lines
    int nScriptMode = 0;
    // Stays 0 when the lines have no style, which shrinks the indent step to nothing.
    double dFontSize = 0.0;
    std::vector<size_t> items;          // indexes into m_items
};

CQEVListItemAnalyzer::CQEVListItemAnalyzer() : m_pDeco(nullptr), m_pModel(nullptr) {}

CQEVListItemAnalyzer::~CQEVListItemAnalyzer() {}

int CQEVListItemAnalyzer::AnalyzePage(int nPage)
{
    try {
        CQEVPinnedPage page(nPage);
        if (page.Code() != QEV_OK)
            return page.Code();
        CQEVPageModel* pModel = page.Model();
        // The bit makes a repeated call do nothing, so items already turned into paragraphs are
        // not gathered again.
        if (pModel->GetStatus() & PAGESTATUS_LISTITEM)
            return QEV_OK;
        if (!(pModel->GetStatus() & PAGESTATUS_DECORATION) && m_pDeco)
            m_pDeco->AnalyzePage(nPage);  // without a Body the page fails below
        int nCode = QEV_OK;
        if (!(pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE)) {
            nCode = CQEVPageStore::Current()->PreparePage(nPage);
            if (nCode != QEV_OK)
                return nCode;
        }
        const int nBody = pModel->FindFirst(CONTENT_BODY);
        if (!nBody)
            return QEV_E_FAIL;

        // The helpers below read the page through m_pModel, so it must be set before Analyze and
        // is cleared on the normal path and in the handler alike; no pointer outlives the pass.
        m_pModel = pModel;
        m_clipBox = pModel->GetClipBox();
        nCode = Analyze(nBody);
        m_pModel = nullptr;
        // The bit is set on success only, so a failed page can be tried again.
        if (nCode == QEV_OK)
            pModel->AddStatus(PAGESTATUS_LISTITEM);
        return nCode;
    } catch (const std::bad_alloc&) {
        m_pModel = nullptr;
        return QEV_E_OUTOFMEMORY;
    }
}

int CQEVListItemAnalyzer::Analyze(int nBody)
{
    // The members still hold the previous page's items and handles, which mean nothing in this
    // model.
    m_items.clear();
    m_freeLines.clear();
    for (int h = m_pModel->GetFirstChild(nBody); h; h = m_pModel->GetNextSibling(h)) {
        const IQEVPageContent* pContent = m_pModel->GetContent(h);
        if (pContent && pContent->GetType() == CONTENT_TEXTLINE)
            m_freeLines.insert(h);
    }
    // The order is part of the method. Bare labels first look for text among the free lines, then
    // among the other items, and both must be done before continuation lines are sought, because
    // that search starts from the item's text box. Grouping needs the final items, and levels need
    // the finished lists.
    CollectItems();
    CompleteLabelOnlyItems();
    MergeLabelOnlyItems();
    AttachContinuationLines();
    std::vector<ListRecord> lists;
    GroupItemsByShape(&lists);
    AssignLevels(&lists);
    return CreateParagraphs(nBody, lists);
}

// ---------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------

std::wstring CQEVListItemAnalyzer::NormalizeListLabel(const std::wstring& strLabel)
{
    // Reduces a label to its shape so that members of one list compare equal: "1." and "12." both
    // give "#.". The marks put in are not digits or letters, so a later replacement does not take
    // them for a run of its own.
    std::wstring s = ReplaceAll(strLabel, g_reDigitRun, L"#");
    s = ReplaceAll(s, g_reLowerRun, L"%");
    s = ReplaceAll(s, g_reUpperRun, L"&");
    s = ReplaceAll(s, g_reChineseNumeralRun, L"@");
    return ReplaceAll(s, g_reCircledNumberRun, L"=");
}

bool CQEVListItemAnalyzer::IsListItemLine(const std::wstring& strText, std::wstring* pLabel, std::wstring* pShape)
{
    CQEVRegexMatch match;
    // The outputs are written only when every test has passed; on false they keep what the caller
    // had.
    if (!Search(strText, g_reListLabel, &match))
        return false;
    const std::wstring strLabel = match.str(0);
    const std::wstring strShape = NormalizeListLabel(strLabel);
    if (Search(strShape, g_reShapeMarkPair))
        return false;  // "1a.": two runs in a row
    CQEVRegexMatch letters;
    // A single letter passes as it is, while a longer run must read as a Roman numeral: "b)" and
    // "iv)" are labels. Only the first run of letters is looked at.
    if (Search(strLabel, g_reLetterRun, &letters)) {
        const std::wstring strWord = letters.str(0);
        if (strWord.size() > 1 && !Match(strWord, g_reRomanNumeral))
            return false;  // "ab)": a word, not a numeral
    }
    *pLabel = strLabel;
    *pShape = strShape;
    return true;
}

// ---------------------------------------------------------------------------
// Lines and their styles
// ---------------------------------------------------------------------------

const QEVRect& CQEVListItemAnalyzer::BoxOf(int nHandle) const
{
    // Gives callers a reference even for a node without content, so they need no null check.
    static const QEVRect s_empty;
    const IQEVPageContent* pContent = m_pModel->GetContent(nHandle);
    return pContent ? *pContent->GetBox() : s_empty;
}

std::wstring CQEVListItemAnalyzer::TextOf(int nHandle) const
{
    const IQEVPageContent* pContent = m_pModel->GetContent(nHandle);
    return pContent ? std::wstring(pContent->GetText()) : std::wstring();
}

CQEVListItemAnalyzer::LineStyle CQEVListItemAnalyzer::GetLinesStyle(const std::vector<int>& lines) const
{
    CQEVStyleCount count;
    for (int h : lines)
        count.AddNode(m_pModel, h);
    return LineStyle{count.GetScriptMode(), count.GetScriptStyle()};
}

bool CQEVListItemAnalyzer::IsSameFont(const FontStyle* pStyle, int nLine) const
{
    // A line without a style matches nothing, not even another such line, whereas two styles that
    // both lack a font do match.
    const FontStyle* pOther = GetLinesStyle({nLine}).pStyle;
    if (!pStyle || !pOther)
        return false;
    // Names are interned: one pointer per name.
    if (!pStyle->pFont || !pOther->pFont)
        return pStyle->pFont == pOther->pFont;
    return pStyle->pFont->Name2 == pOther->pFont->Name2;
}

bool CQEVListItemAnalyzer::EndsWithIntroPunct(int nLast, int nNext, int nScriptMode, const FontStyle* pStyle) const
{
    // An introductory line followed by another of its kind does not end the item; the break needs
    // a following line that does not match.
    if (!Match(TextOf(nLast), g_reIntroductoryLine) || Match(TextOf(nNext), g_reIntroductoryLine))
        return false;
    // pStyle must not be null here; AttachContinuationLines ensures that by calling IsSameFont
    // first.
    return std::fabs(BoxOf(nNext).right - BoxOf(nLast).right) < IntroEndTolerance(nScriptMode) * pStyle->dSize;
}

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------

void CQEVListItemAnalyzer::ComputeItemBoxes(ListItemRecord* pItem) const
{
    // Counts one child of the line per label character: for "2." the first two children make the
    // label box and the rest the text box. A line that holds nothing but its label leaves the text
    // box empty, which the next two steps use to recognise it.
    size_t nLabel = pItem->strLabel.size();
    for (int h = m_pModel->GetFirstChild(pItem->nLine); h; h = m_pModel->GetNextSibling(h)) {
        QEVRect& box = nLabel > 0 ? pItem->labelBox : pItem->textBox;
        RectUnion(&box, &BoxOf(h), &box);
        if (nLabel > 0)
            --nLabel;
    }
}

void CQEVListItemAnalyzer::CollectItems()
{
    for (auto it = m_freeLines.begin(); it != m_freeLines.end();) {
        std::wstring strLabel, strShape;
        if (!IsListItemLine(TextOf(*it), &strLabel, &strShape)) {
            ++it;
            continue;
        }
        std::unique_ptr<ListItemRecord> pItem(new ListItemRecord());
        pItem->nLine = *it;
        pItem->strLabel = strLabel;
        pItem->strShape = strShape;
        pItem->lines.push_back(*it);
        ComputeItemBoxes(pItem.get());
        m_items.push_back(std::move(pItem));
        // Erasing returns the following iterator, so the loop advances by itself only over lines
        // that are not items.
        it = m_freeLines.erase(it);
    }
}

bool CQEVListItemAnalyzer::IsBesideLabel(const QEVRect& labelBox, int nLine) const
{
    const LineStyle style = GetLinesStyle({nLine});
    if (!style.pStyle)
        return false;
    const QEVRect& box = BoxOf(nLine);
    const double d = box.left - labelBox.right;
    // The line must share some height with the label and start strictly to its right. At size 10 a
    // Latin line may start less than 40 units away, a non-Latin one less than 20.
    return VerticalGap(&labelBox, &box) < 0 && 0 < d && d < BesideLabelReach(style.nScriptMode) * style.pStyle->dSize;
}

int CQEVListItemAnalyzer::FindLineBesideLabel(const QEVRect& labelBox) const
{
    // The first match in the order of m_freeLines wins, not the nearest.
    for (int h : m_freeLines) {
        if (IsBesideLabel(labelBox, h))
            return h;
    }
    return 0;
}

void CQEVListItemAnalyzer::CompleteLabelOnlyItems()
{
    for (const std::unique_ptr<ListItemRecord>& pItem : m_items) {
        if (IsValidRect(&pItem->textBox))
            continue;
        const int h = FindLineBesideLabel(pItem->labelBox);
        if (!h)
            continue;
        pItem->lines.push_back(h);
        // The found line becomes the item's text, so MergeLabelOnlyItems treats the item as
        // complete. nLine still names the label's own line.
        RectUnion(&pItem->textBox, &BoxOf(h), &pItem->textBox);
        m_freeLines.erase(h);
    }
}

void CQEVListItemAnalyzer::MergeLabelOnlyItems()
{
    // Handles a bare label whose neighbour was itself taken for an item and is therefore no longer
    // a free line: "1." standing beside "(a) text" becomes one item with the shape of "1.", and
    // the separate "(a)" item disappears.
    std::vector<std::unique_ptr<ListItemRecord>> labelsOnly, others;
    for (std::unique_ptr<ListItemRecord>& pItem : m_items)
        (IsValidRect(&pItem->textBox) ? others : labelsOnly).push_back(std::move(pItem));
    m_items.clear();
    for (std::unique_ptr<ListItemRecord>& pA : labelsOnly) {
        for (auto it = others.begin(); it != others.end(); ++it) {
            ListItemRecord& b = **it;
            if (!IsBesideLabel(pA->labelBox, b.nLine))
                continue;
            pA->lines.insert(pA->lines.end(), b.lines.begin(), b.lines.end());
            // The absorbed item's label counts as text now, so the text box starts at that label
            // and later lines are aligned with it.
            RectUnion(&pA->textBox, &b.labelBox, &pA->textBox);
            RectUnion(&pA->textBox, &b.textBox, &pA->textBox);
            // The erase ends the life of b and invalidates the iterator, so the loop has to stop
            // here.
            others.erase(it);
            break;
        }
        // A label with no text beside it is no item; its line stays in the
        // Body for the paragraphs.
        if (IsValidRect(&pA->textBox))
            m_items.push_back(std::move(pA));
    }
    // Merged items now stand before all the others, which sets the order for grouping and for the
    // paragraphs within a list.
    for (std::unique_ptr<ListItemRecord>& pB : others)
        m_items.push_back(std::move(pB));
}

int CQEVListItemAnalyzer::FindNextLine(const QEVRect& box) const
{
    const double dHeight = std::fabs(box.top - box.bottom);
    for (int h : m_freeLines) {
        const QEVRect& b = BoxOf(h);
        // The line must start strictly below the box, overlap it in x and leave a gap smaller than
        // the box's own height: under a box from 712 down to 700, a line with its top at 690
        // leaves 10, less than 12, and qualifies. The first such line is returned, not the
        // nearest.
        if (b.top < box.bottom && HorizontalGap(&box, &b) < 0 && VerticalGap(&box, &b) < dHeight)
            return h;
    }
    return 0;
}

void CQEVListItemAnalyzer::AttachContinuationLines()
{
    for (const std::unique_ptr<ListItemRecord>& pItem : m_items) {
        // The style of the item's lines, grown with each line it takes.
        CQEVStyleCount count;
        for (int h : pItem->lines)
            count.AddNode(m_pModel, h);
        for (int nNext = FindNextLine(pItem->textBox); nNext;) {
            const int nMode = count.GetScriptMode();
            const FontStyle* pStyle = count.GetScriptStyle();
            // Also stops on a null style, which the steps below dereference.
            if (!IsSameFont(pStyle, nNext))
                break;
            if (EndsWithIntroPunct(pItem->lines.back(), nNext, nMode, pStyle))
                break;
            const double dSize = pStyle->dSize;
            const QEVRect& b = BoxOf(nNext);
            // Limits growth to the right only; a shorter line, such as the last of a paragraph,
            // passes.
            if (b.right - pItem->textBox.right > ContinuationReach(nMode) * dSize)
                break;
            // Two layouts are accepted: a line under the text before it, within one font size, or
            // a line that returns to the margin left of the label. With the label at 100 and size
            // 10, the second means a left edge between 75 and 85, both excluded.
            const bool bAligned = std::fabs(pItem->textBox.left - b.left) < dSize;
            const double dBack = pItem->labelBox.left - b.left;
            const bool bAtMargin = kMarginReturnMin * dSize < dBack && dBack < kMarginReturnMax * dSize;
            if (!bAligned && !bAtMargin)
                break;
            pItem->lines.push_back(nNext);
            count.AddNode(m_pModel, nNext);
            m_freeLines.erase(nNext);
            // Replaced, not united: the next line is measured against the line just taken, so a
            // return to the margin makes the margin the new alignment.
            pItem->textBox = b;
            nNext = FindNextLine(pItem->textBox);
        }
    }
}

// ---------------------------------------------------------------------------
// Lists and levels
// ---------------------------------------------------------------------------

namespace {

// The box overlaps in x the column from the leftmost to the rightmost
// label of the list's items.
bool IsLabelInListColumn(const QEVRect& box, const std::vector<size_t>& items,
                         const std::vector<std::unique_ptr<CQEVListItemAnalyzer::ListItemRecord>>& records)
{
    if (items.empty())
        return false;
    // The column is worked out from the items because GroupItemsByShape calls this before
    // labelColumnBox is filled. Boxes that merely touch at an edge do not overlap.
    double dLo = records[items.front()]->labelBox.left, dHi = records[items.front()]->labelBox.right;
    for (size_t k : items) {
        dLo = std::min(dLo, records[k]->labelBox.left);
        dHi = std::max(dHi, records[k]->labelBox.right);
    }
    return dLo < box.right && dHi > box.left;
}

bool IsWithinIndentStep(const QEVRect& a, const QEVRect& b, int nScriptMode, double dSize)
{
    // Bounds the step to the right only; a column left of a passes at any distance.
    return b.left - a.left <= IndentStep(nScriptMode) * dSize;
}

}  // namespace

void CQEVListItemAnalyzer::GroupItemsByShape(std::vector<ListRecord>* pLists) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const ListItemRecord& item = *m_items[i];
        ListRecord* pList = nullptr;
        // The first list that fits takes the item, and its column widens with each one, so a later
        // label can fit through a neighbour that the first label would have missed.
        for (ListRecord& list : *pLists) {
            if (list.strShape == item.strShape && IsLabelInListColumn(item.labelBox, list.items, m_items)) {
                pList = &list;
                break;
            }
        }
        if (!pList) {
            pLists->emplace_back();
            // The pointer is taken after the vector has grown and dropped before the next item,
            // because growth may move the records.
            pList = &pLists->back();
            pList->strShape = item.strShape;
        }
        pList->items.push_back(i);
    }
    // Boxes and styles are computed once membership is settled, since AssignLevels relies on both.
    ComputeListGeometry(pLists);
}

void CQEVListItemAnalyzer::ComputeListGeometry(std::vector<ListRecord>* pLists) const
{
    for (ListRecord& list : *pLists) {
        list.labelColumnBox = QEVRect();
        list.listBox = QEVRect();
        std::vector<int> lines;
        for (size_t k : list.items) {
            const ListItemRecord& item = *m_items[k];
            RectUnion(&list.labelColumnBox, &item.labelBox, &list.labelColumnBox);
            for (int h : item.lines) {
                RectUnion(&list.listBox, &BoxOf(h), &list.listBox);
                lines.push_back(h);
            }
        }
        const LineStyle style = GetLinesStyle(lines);
        list.nScriptMode = style.nScriptMode;
        list.dFontSize = style.pStyle ? style.pStyle->dSize : 0.0;
    }
}

void CQEVListItemAnalyzer::AssignLevels(std::vector<ListRecord>* pLists) const
{
    // The lists are moved out and put back one at a time from left to right, so each list is
    // compared with lists that start no further right than itself. That placement order is also
    // the order in which CreateParagraphs handles them.
    std::vector<ListRecord> pending;
    pending.swap(*pLists);
    std::vector<ListRecord>& placed = *pLists;
    const double dClipWidth = m_clipBox.right - m_clipBox.left;
    const double dClipHeight = m_clipBox.top - m_clipBox.bottom;
    while (!pending.empty()) {
        // The list whose labels start furthest left on the page.
        size_t nLeftmost = pending.size();
        double dBest = 0.0;
        for (size_t i = 0; i < pending.size(); ++i) {
            const double d = pending[i].labelColumnBox.left - m_clipBox.left;
            if (d < dClipWidth && (nLeftmost == pending.size() || d < dBest)) {
                nLeftmost = i;
                dBest = d;
            }
        }
        if (nLeftmost == pending.size())
            break;  // the lists left lie beyond the page: no paragraphs
        // Moved out before the erase, which shifts the records behind it.
        ListRecord list = std::move(pending[nLeftmost]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(nLeftmost));
        const QEVRect& column = list.labelColumnBox;

        // Zero means undecided. A list sharing a column with one already placed takes its level
        // whatever its shape, so "1." and "a)" labels in one column are siblings.
        int nLevel = 0;
        for (const ListRecord& p : placed) {
            if (IsLabelInListColumn(column, p.items, m_items)) {
                nLevel = p.nLevel;
                break;
            }
        }
        if (nLevel == 0) {
            // The nearest list above whose lines it meets in x.
            const ListRecord* pAbove = nullptr;
            double dGap = 0.0;
            for (const ListRecord& p : placed) {
                // Comparing tops also admits a list that surrounds this column; its gap is then
                // negative and beats that of a list ending further up.
                if (!(column.top < p.listBox.top && HorizontalGap(&column, &p.listBox) < 0))
                    continue;
                const double d = VerticalGap(&column, &p.listBox);
                if (d < dClipHeight && (!pAbove || d < dGap)) {
                    pAbove = &p;
                    dGap = d;
                }
            }
            // The deepest list below, starting from the first placed one.
            const ListRecord* pBelow = placed.empty() ? nullptr : &placed.front();
            // The first placed list is the starting value without any position test. A later one
            // replaces it only with a greater level, so of equal levels the earlier stays.
            for (size_t i = 1; i < placed.size(); ++i) {
                const ListRecord& p = placed[i];
                if (p.listBox.top < column.top && HorizontalGap(&column, &p.listBox) < 0 && p.nLevel > pBelow->nLevel)
                    pBelow = &p;
            }
            // The list above has precedence over the one below. Its own style sets the step: with
            // Latin text of size 10, labels at 100 and a column at 130, 30 is within 80 and the
            // column goes one level deeper. For the list below, the style of the list being placed
            // is used.
            if (pAbove && IsWithinIndentStep(pAbove->labelColumnBox, column, pAbove->nScriptMode, pAbove->dFontSize))
                nLevel = pAbove->nLevel + 1;
            else if (pBelow && IsWithinIndentStep(pBelow->labelColumnBox, column, list.nScriptMode, list.dFontSize))
                nLevel = pBelow->nLevel + 1;
            else
                nLevel = 1;
        }
        list.nLevel = nLevel;
        for (size_t k : list.items)
            m_items[k]->nLevel = nLevel;
        // Last, because column refers into list, and pAbove and pBelow point into placed, which
        // may move when it grows.
        placed.push_back(std::move(list));
    }
}

int CQEVListItemAnalyzer::CreateParagraphs(int nBody, const std::vector<ListRecord>& lists)
{
    for (const ListRecord& list : lists) {
        for (size_t k : list.items) {
            const ListItemRecord& item = *m_items[k];
            int nPara = 0;
            // A failure here ends the pass with the paragraphs made so far left in the Body.
            int nCode = m_pModel->CreateNode(&nPara, CONTENT_PARA);
            if (nCode != QEV_OK)
                return nCode;
            CQEVPagePara* pPara = static_cast<CQEVPagePara*>(m_pModel->GetContent(nPara));
            pPara->SetParaType(8);
            pPara->SetIndentLevel(item.nLevel);
            // Each line is detached from its old parent before it is added here. The item's order
            // is kept: the label's line first, then its text and continuations.
            for (int h : item.lines) {
                m_pModel->Unlink(h);
                m_pModel->AddChild(nPara, h);
            }
            // In the Body before anything that may fail, so that its lines
            // stay in the tree.
            m_pModel->AddChild(nBody, nPara);
            m_pModel->RefreshNode(nPara);
            CQEVStyleCount count;
            count.AddNode(m_pModel, nPara);
            // The most frequent non-Latin and Latin fonts are recorded separately, counted over
            // the whole paragraph now that its lines hang under it.
            pPara->SetChineseFont(count.GetMost(CQEVStyleCount::COUNT_NONLATIN));
            pPara->SetLatinFont(count.GetMost(CQEVStyleCount::COUNT_LATIN));
        }
    }
    return QEV_OK;
}
