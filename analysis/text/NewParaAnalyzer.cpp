/*
 * Turns the loose text lines of a page's Body into paragraph nodes while keeping a way back for
 * each line it takes out. AnalyzePage gathers what the grouping needs in a fixed order: list
 * items, contents entries, type-page box, main font, prepared lines. AnalyzeBody then unlinks the
 * lines, and GroupLines, ClassifyBlocks and CreateParagraphs pass one list of blocks along. The
 * box and main font reach these steps through members that hold the page in work. RegroupBody and
 * AnalyzeBody both recover from a failure through RelinkLoose.
 */
#include "analysis/text/NewParaAnalyzer.h"

#include <new>

#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/text/ListItemAnalyzer.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

const int kParaTypeContents = 7;

// Puts each of the nodes from pFirst to pEnd that has no parent back at the
// end of the Body, in their order. It allocates nothing: it runs when memory
// has run out.
void RelinkLoose(CQEVPageModel* pModel, int nBody, const int* pFirst, const int* pEnd)
{
    for (; pFirst != pEnd; ++pFirst) {
        // A handle of 0 means no parent. This test alone tells placed nodes from loose ones, so
        // callers may pass a range in which some already sit in a paragraph.
        if (!pModel->GetParent(*pFirst))
            pModel->AddChild(nBody, *pFirst);
    }
}

}  // namespace

CQEVNewParaAnalyzer::CQEVNewParaAnalyzer()
    : m_pMainFont(nullptr), m_pTypePage(nullptr), m_pListItem(nullptr), m_pPageMainFont(nullptr), m_nPage(0)
{
}

CQEVNewParaAnalyzer::~CQEVNewParaAnalyzer() {}

int CQEVNewParaAnalyzer::AnalyzePage(int nPage)
{
    m_nPage = nPage;
    // Runs first because the lines that items take must be gone from the Body before
    // CollectBodyLines walks it.
    int nCode = m_pListItem ? m_pListItem->AnalyzePage(nPage) : QEV_OK;
    if (nCode != QEV_OK)
        return nCode;
    try {
        CQEVPinnedPage page(nPage);
        if (page.Code() != QEV_OK)
            return page.Code();
        CQEVPageModel* pModel = page.Model();
        // On this early return the main font and type-page box members keep the values of the page
        // worked on before.
        if (pModel->GetStatus() & PAGESTATUS_PARAGRAPH)
            return QEV_OK;
        // A global, overwritten for each page that gets this far.
        g_nParaOrientation = pModel->GetReadDirection();
        const int nBody = pModel->FindFirst(CONTENT_BODY);
        if (!nBody)
            return QEV_E_FAIL;
        // Harmless to repeat when a later step fails and the page is analysed again: wrapped
        // entries are then paragraphs, which RegroupBody puts back as they are.
        nCode = RegroupBody(pModel, nBody);
        if (nCode != QEV_OK)
            return nCode;

        // Cleared first, so that a failing type-page analysis does not leave the box of an earlier
        // page.
        m_typePageBox = QEVRect();
        if (m_pTypePage) {
            nCode = m_pTypePage->AnalyzePage(nPage, nullptr);
            if (nCode != QEV_OK)
                return nCode;
        }
        m_typePageBox = pModel->GetTypePageBox();
        m_pPageMainFont = nullptr;
        if (m_pMainFont) {
            nCode = m_pMainFont->GetPageMainFont(nPage, &m_pPageMainFont);
            if (nCode != QEV_OK)
                return nCode;
        }
        // Has to come before the lines are collected, since their order in the Body is taken as
        // the reading order.
        if (!(pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE)) {
            nCode = CQEVPageStore::Current()->PreparePage(nPage);
            if (nCode != QEV_OK)
                return nCode;
        }
        return AnalyzeBody(pModel, nBody);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;  // before any line was taken out: AnalyzeBody keeps its own
    }
}

int CQEVNewParaAnalyzer::AnalyzeBody(CQEVPageModel* pModel, int nBody)
{
    std::vector<PageObj> lines;
    // Filled before the first Unlink, so that putting the lines back needs no memory.
    std::vector<int> handles;
    CollectBodyLines(pModel, nBody, &lines);
    if (lines.empty())
        return QEV_OK;  // nothing to group: the page stays without its bit
    for (const PageObj& line : lines)
        handles.push_back(line.nHandle);

    // From here the lines are out of the tree until their paragraphs hold
    // them.
    for (int h : handles)
        pModel->Unlink(h);
    int nCode = QEV_OK;
    // Caught here and not in AnalyzePage, because only this function knows which lines are out of
    // the tree.
    try {
        ParaBlocks blocks;
        GroupLines(pModel, lines, &blocks, m_params, m_pPageMainFont);
        ClassifyBlocks(&blocks, m_params, m_pPageMainFont);
        nCode = CreateParagraphs(pModel, nBody, blocks);
        if (nCode == QEV_OK)
            PlaceFigures(pModel);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    if (nCode != QEV_OK) {
        // Paragraphs already made keep their lines. With blocks {11, 12} and {13, 14} and a
        // failure creating the second paragraph, 13 and 14 go back behind the first one.
        RelinkLoose(pModel, nBody, handles.data(), handles.data() + handles.size());
        return nCode;
    }
    pModel->AddStatus(PAGESTATUS_PARAGRAPH);
    return QEV_OK;
}

int CQEVNewParaAnalyzer::RegroupBody(CQEVPageModel* pModel, int nBody)
{
    if (pModel->GetPageType() != 2)
        return QEV_OK;  // contents entries are wrapped on contents pages only
    // Copied first, because unlinking during the walk would cut the sibling chain it follows.
    std::vector<int> children;
    for (int h = pModel->GetFirstChild(nBody); h; h = pModel->GetNextSibling(h))
        children.push_back(h);
    // Everything is taken out and appended again one by one, which is how a new paragraph lands at
    // its entry's place: A, entry, B becomes A, paragraph, B.
    for (int h : children)
        pModel->Unlink(h);
    int nCode = QEV_OK;
    size_t nDone = 0;   // children placed, or dropped
    try {
        for (; nDone < children.size(); ++nDone) {
            const int h = children[nDone];
            const IQEVPageContent* pContent = pModel->GetContent(h);
            if (!pContent || pContent->GetType() != CONTENT_TOCENTRY) {
                pModel->AddChild(nBody, h);
                continue;
            }
            CQEVStyleCount count;
            count.AddNode(pModel, h);
            // The entry stays unlinked and nDone moves past it, so a later failure does not bring
            // it back: if index 1 is dropped and index 3 fails, relinking starts at 3.
            if (count.GetCount(CQEVStyleCount::COUNT_ALL) == 0)
                continue;  // an entry without characters is dropped
            int nPara = 0;
            nCode = pModel->CreateNode(&nPara, CONTENT_PARA);
            if (nCode != QEV_OK)
                break;
            CQEVPagePara* pPara = static_cast<CQEVPagePara*>(pModel->GetContent(nPara));
            pPara->SetParaType(kParaTypeContents);
            pPara->SetChineseFont(count.GetMost(CQEVStyleCount::COUNT_NONLATIN));
            pPara->SetLatinFont(count.GetMost(CQEVStyleCount::COUNT_LATIN));
            // The paragraph goes into the Body first, so that the entry is
            // never under a paragraph outside the tree.
            nCode = pModel->AddChild(nBody, nPara);
            if (nCode == QEV_OK)
                nCode = pModel->AddChild(nPara, h);
            if (nCode == QEV_OK)
                nCode = pModel->RefreshNode(nPara);
            if (nCode != QEV_OK)
                break;
        }
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    if (nCode != QEV_OK) {
        // The children not yet placed go back in their order (the one that
        // failed, too, unless its paragraph holds it).
        RelinkLoose(pModel, nBody, children.data() + nDone, children.data() + children.size());
    }
    return nCode;
}

void CQEVNewParaAnalyzer::CollectBodyLines(CQEVPageModel* pModel, int nBody, std::vector<PageObj>* pLines)
{
    // Only direct children are visited, and nothing is unlinked here, so the walk stays valid.
    for (int h = pModel->GetFirstChild(nBody); h; h = pModel->GetNextSibling(h)) {
        IQEVPageContent* pContent = pModel->GetContent(h);
        if (pContent && pContent->GetType() == CONTENT_TEXTLINE) {
            pModel->RefreshNode(h);
            pLines->push_back(PageObj{h, pContent});
        }
    }
}

void GroupLines(const CQEVPageModel* pModel, const std::vector<PageObj>& lines, ParaBlocks* pBlocks,
                const CQEVNewParaParams& params, const FontStyle* pMainFont)
{
    // Gives back() a block to test the first line against; without lines, this one empty block is
    // the result.
    pBlocks->push_back(std::make_unique<ParaBlock>());
    for (const PageObj& line : lines) {
        // Each line is tested against the block with all lines added so far, so adding must follow
        // testing. If b continues a but c does not continue them, the blocks are {a, b} and {c}.
        if (!ContinuesParagraph(pModel, line, *pBlocks->back(), params, pMainFont))
            pBlocks->push_back(std::make_unique<ParaBlock>());
        pBlocks->back()->AddLine(pModel, line);
    }
}

int CQEVNewParaAnalyzer::CreateParagraphs(CQEVPageModel* pModel, int nBody, const ParaBlocks& blocks)
{
    for (const std::unique_ptr<ParaBlock>& pBlock : blocks) {
        int nPara = 0;
        int nCode = pModel->CreateNode(&nPara, CONTENT_PARA);
        // Leaves the finished paragraphs in the Body; the caller relinks the lines of this block
        // and the later ones.
        if (nCode != QEV_OK)
            return nCode;
        CQEVPagePara* pPara = static_cast<CQEVPagePara*>(pModel->GetContent(nPara));
        pPara->SetParaType(pBlock->nParaType);
        pPara->SetChineseFont(pBlock->pChineseFont);
        pPara->SetLatinFont(pBlock->pLatinFont);
        for (const PageObj& line : pBlock->lines)
            pModel->AddChild(nPara, line.nHandle);
        pModel->AddChild(nBody, nPara);
        // Comes last, when the paragraph holds all its lines.
        pModel->RefreshNode(nPara);
    }
    return QEV_OK;
}

void CQEVNewParaAnalyzer::PlaceFigures(CQEVPageModel* pModel)
{
    std::vector<PageObj> paragraphs, figures;
    // Starts at the root, so paragraphs of list items and contents entries count too; hence it
    // runs after the new paragraphs are in the tree. The mask admits two types, so whatever is no
    // paragraph is a figure.
    CQEVPageObjEnumerator objects =
        pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_PARA | CONTENT_COMPIMAGE);
    while (objects.MoveNext()) {
        PageObj obj;
        objects.Current(&obj);
        (obj.pContent->GetType() == CONTENT_PARA ? paragraphs : figures).push_back(obj);
    }
    SetFigurePlacement(paragraphs, figures, m_typePageBox, m_params, m_pPageMainFont);
}
