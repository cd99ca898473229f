// The Body's text lines grouped into typed paragraphs.
//
// After the list items have taken their lines, the Body's remaining text
// lines are taken out of it in their order (the reading order of page
// preparation), grouped into blocks by the paragraph rule (ParaRule.h),
// typed and merged (ParaTyping.h), and put back as paragraphs at the end of
// the Body, each with its type and the most used styles of its non-Latin
// and Latin characters. Lines inside figures, tables, captions and list
// items stay where they are. Finally every figure of the page gets its
// placement code.
//
//     Body: line line line [list item] line line   (before)
//     Body: [list item] [para 4] [para 1] [para 2]   (after)
//
// On a table-of-contents page (PageType 2) each contents entry is first
// wrapped in a paragraph of its own, ParaType 7, in place; an entry without
// characters is dropped.
//
// The page is done once (PAGESTATUS_PARAGRAPH). A page whose Body has no
// text line of its own gets no paragraph and stays without the bit. When a
// step fails after the lines were taken out, the lines that are in no
// paragraph go back to the end of the Body in their order, so that no line
// leaves the tree.
#ifndef KOB_ANALYSIS_TEXT_NEWPARAANALYZER_H
#define KOB_ANALYSIS_TEXT_NEWPARAANALYZER_H

#include <vector>

#include "QEVTypes.h"
#include "analysis/AnalysisParams.h"
#include "analysis/text/ParaTyping.h"
#include "model/ContentTree.h"

class CQEVMainFontAnalyzer;
class CQEVTypePageAnalyzer;
class CQEVListItemAnalyzer;
class CQEVPageModel;

class CQEVNewParaAnalyzer {
public:
    CQEVNewParaAnalyzer();
    virtual ~CQEVNewParaAnalyzer();

    // Not owned. Without a type-page analyzer the page's own type-page box
    // is used; without a main-font analyzer the page has no main font.
    void SetAnalyzers(CQEVMainFontAnalyzer* pMainFont, CQEVTypePageAnalyzer* pTypePage)
    {
        m_pMainFont = pMainFont;
        m_pTypePage = pTypePage;
    }
    void SetTypePageAnalyzer(CQEVTypePageAnalyzer* pTypePage) { m_pTypePage = pTypePage; }
    // Not owned: the core owns the list-item analyzer. Without one no list
    // items are made.
    void SetListItemAnalyzer(CQEVListItemAnalyzer* pListItem) { m_pListItem = pListItem; }

    // The paragraphs of the page (1-based), once: 0, or the first non-zero
    // code of the list items, loading or preparing the page, the type page,
    // the page main font, or a failed step (4 when memory runs out).
    int AnalyzePage(int nPage);

    const CQEVNewParaParams& GetParams() const { return m_params; }
    const FontStyle* GetPageMainFont() const { return m_pPageMainFont; }
    const QEVRect& GetTypePageBox() const { return m_typePageBox; }

private:
    int AnalyzeBody(CQEVPageModel* pModel, int nBody);
    int RegroupBody(CQEVPageModel* pModel, int nBody);
    void CollectBodyLines(CQEVPageModel* pModel, int nBody, std::vector<PageObj>* pLines);
    int CreateParagraphs(CQEVPageModel* pModel, int nBody, const ParaBlocks& blocks);
    void PlaceFigures(CQEVPageModel* pModel);

    CQEVMainFontAnalyzer* m_pMainFont;
    CQEVTypePageAnalyzer* m_pTypePage;
    CQEVListItemAnalyzer* m_pListItem;
    const FontStyle* m_pPageMainFont;   // of the page in work
    QEVRect m_typePageBox;              // of the page in work
    int m_nPage;
    CQEVNewParaParams m_params;
};

// Groups the lines, in their order, into blocks by the paragraph rule: a
// line that does not continue the current block starts a new one. Throws
// std::bad_alloc.
void GroupLines(const CQEVPageModel* pModel, const std::vector<PageObj>& lines, ParaBlocks* pBlocks,
                const CQEVNewParaParams& params, const FontStyle* pMainFont);

#endif
