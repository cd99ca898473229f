// The caption steps of the figure analyzer.
//
// MatchCaptionText: a caption starts at a line that begins with a figure or
// table word and a number (the caption pattern) in a style no larger than
// the main font, and takes the lines after it that continue it as a
// paragraph would. Every such run becomes a caption object under the Body.
//
//     Figure 3.2 Results of the first      starts: "Figure 3.2"
//     run, by year                         continues it
//     See Figure 3 for more                no: not at the start
//
// A later line may still continue the last caption: the current caption is
// only replaced by the next start.
//
// MatchCaptions: captions and figures are paired by the least sum of
// centre distances (CFigureCaptionMatcher); a pair is kept when no text
// blocks the union of the two boxes, and the caption then goes into the
// figure after what it holds. A caption whose pair is blocked gets no second
// choice; the figure analyzer dissolves every caption left in the Body.
#include "analysis/layout/FigureCaptions.h"

#include "algo/Geometry.h"
#include "analysis/layout/FigureAnalyzer.h"
#include "analysis/text/ParaRule.h"
#include "analysis/text/PatternCatalogue.h"
#include "model/PageModel.h"

int CFigureCaptionMatcher::GetWeight(int i, int j)
{
    if (i < 0 || j < 0 || static_cast<size_t>(i) >= m_pCaptions->size() || static_cast<size_t>(j) >= m_pFigures->size())
        return CAssignmentSolver::FILLER_COST;
    return CentreDistanceCost(*(*m_pCaptions)[static_cast<size_t>(i)].pContent->GetBox(),
                              *(*m_pFigures)[static_cast<size_t>(j)].pContent->GetBox());
}

void CQEVFigureAnalyzer::MatchCaptionText(std::vector<PageObj>* pLines, std::vector<PageObj>* pCaptions)
{
    const CQEVNewParaParams params;
    std::vector<ParaBlock> blocks;      // the last one is the current caption
    for (size_t k = 0; k < pLines->size();) {
        const PageObj line = (*pLines)[k];
        const FontStyle* pFont = m_lineFonts[static_cast<size_t>(line.nHandle)];
        // Without a main font no size can be compared, and no line starts a
        // caption; a line without characters has no style and starts none.
        const bool bStarts = m_pMainFont && pFont && pFont->dSize <= m_pMainFont->dSize + m_params.m_dSizeTolerance &&
                             Search(line.pContent->GetText(), g_reFigureCaption);
        if (bStarts)
            blocks.emplace_back();
        if (bStarts || (!blocks.empty() && ContinuesParagraph(m_pModel, line, blocks.back(), params, m_pMainFont))) {
            blocks.back().AddLine(m_pModel, line);
            pLines->erase(pLines->begin() + static_cast<long>(k));
            continue;
        }
        ++k;
    }

    for (const ParaBlock& block : blocks) {
        int nCaption = 0;
        if (NewNode(CONTENT_TEXTCAPTION, &nCaption) != QEV_OK)
            continue;
        for (const PageObj& line : block.lines) {
            Detach(line.nHandle);
            Attach(nCaption, line.nHandle);
        }
        Refresh(nCaption);
        Attach(m_nBody, nCaption);
    }
    Refresh(m_nBody);
    *pCaptions = Collect(m_nBody, CONTENT_TEXTCAPTION);
}

int CQEVFigureAnalyzer::MatchCaptions(const std::vector<PageObj>& lines, const std::vector<PageObj>& captions)
{
    const std::vector<PageObj> figures = Collect(m_nBody, CONTENT_COMPIMAGE);
    const int nFigures = static_cast<int>(figures.size());
    const int nCaptions = static_cast<int>(captions.size());
    if (nFigures == 0 || nCaptions == 0)
        return QEV_OK;

    CAssignmentSolver solver;
    CFigureCaptionMatcher matcher(&captions, &figures);
    std::vector<int> result;
    const int nCode = solver.Assign(nCaptions, nFigures, &matcher, &result);
    if (nCode != QEV_OK)
        return nCode;

    for (int j = 0; j < nFigures; ++j) {
        const int i = result[static_cast<size_t>(j)];
        if (i < 0 || i >= nCaptions)
            continue;   // a filler caption
        const PageObj& figure = figures[static_cast<size_t>(j)];
        const PageObj& caption = captions[static_cast<size_t>(i)];
        QEVRect u;
        RectUnion(figure.pContent->GetBox(), caption.pContent->GetBox(), &u);
        if (!IsFreeOfText(lines, u, false))
            continue;
        Detach(caption.nHandle);
        Attach(figure.nHandle, caption.nHandle);
        Refresh(figure.nHandle);
    }
    Refresh(m_nBody);
    return QEV_OK;
}

void CQEVFigureAnalyzer::DissolveUnmatchedCaptions(const std::vector<PageObj>& captions)
{
    for (const PageObj& caption : captions) {
        if (m_pModel->GetParent(caption.nHandle) == m_nBody)
            DissolveCaption(caption.nHandle);
    }
    Refresh(m_nBody);
}

// The caption leaves the Body and its lines go back to the end of it. No
// allocation: a recovery after running out of memory uses it too.
void CQEVFigureAnalyzer::DissolveCaption(int nCaption)
{
    m_pModel->Unlink(nCaption);
    while (const int nLine = m_pModel->GetFirstChild(nCaption)) {
        m_pModel->Unlink(nLine);
        m_pModel->AddChild(m_nBody, nLine);
    }
}
