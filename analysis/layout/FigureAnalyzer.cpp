#include "analysis/layout/FigureAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "algo/Geometry.h"
#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/FigureGrouping.h"
#include "analysis/layout/LineFont.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/PathAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

const uint32_t kPathKinds = CONTENT_PATH | CONTENT_PATHLINE | CONTENT_PATHNONLINE;

double CentreX(const QEVRect& r)
{
    return (r.left + r.right) / 2;
}

double CentreY(const QEVRect& r)
{
    return (r.top + r.bottom) / 2;
}

// A candidate's box as the grouping sees it: an image's box normalised.
QEVRect CandidateBox(const PageObj& candidate)
{
    QEVRect box = *candidate.pContent->GetBox();
    if (candidate.pContent->GetType() == CONTENT_IMAGE)
        NormalizeRect(&box);
    return box;
}

}  // namespace

CQEVFigureAnalyzer::CQEVFigureAnalyzer()
    : m_pMainFontAnalyzer(nullptr),
      m_pTypePage(nullptr),
      m_pDeco(nullptr),
      m_pTableRegion(nullptr),
      m_pPath(new CQEVPathAnalyzer()),
      m_pModel(nullptr),
      m_nBody(0),
      m_dMeanLineLength(0.0),
      m_dMeanLineHeight(0.0),
      m_pMainFont(nullptr)
{
}

CQEVFigureAnalyzer::~CQEVFigureAnalyzer() {}

void CQEVFigureAnalyzer::SetTypePageAnalyzer(CQEVTypePageAnalyzer* pAnalyzer)
{
    m_pTypePage = pAnalyzer;
    m_pPath->SetTypePageAnalyzer(pAnalyzer);
}

void CQEVFigureAnalyzer::SetDecoAnalyzer(CQEVDecoAnalyzer* pAnalyzer)
{
    m_pDeco = pAnalyzer;
    m_pPath->SetDecoAnalyzer(pAnalyzer);
}

int CQEVFigureAnalyzer::AnalyzePage(int nPage)
{
    int nCode = QEV_OK;
    try {
        CQEVPinnedPage page(nPage);
        if (page.Code() != QEV_OK)
            return page.Code();
        CQEVPageModel* pModel = page.Model();
        if (pModel->GetStatus() & PAGESTATUS_FIGURE)
            return QEV_OK;
        nCode = RunPrerequisites(nPage, pModel);
        if (nCode != QEV_OK)
            return nCode;
        m_pModel = pModel;
        nCode = AnalyzeBody();
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;  // before the tree changed: AnalyzeBody keeps its own
    }
    m_pModel = nullptr;
    m_loose.clear();
    return nCode;
}

int CQEVFigureAnalyzer::RunPrerequisites(int nPage, CQEVPageModel* pModel)
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    int nCode = QEV_OK;
    if (!(pModel->GetStatus() & PAGESTATUS_TEXTSTRUCTURE)) {
        nCode = pStore->PreparePage(nPage);
        if (nCode != QEV_OK)
            return nCode;
    }
    if (!(pModel->GetStatus() & PAGESTATUS_TYPEPAGEBOX) && m_pTypePage) {
        nCode = m_pTypePage->AnalyzePage(nPage, nullptr);
        if (nCode != QEV_OK)
            return nCode;
    }
    m_pMainFont = m_pMainFontAnalyzer ? m_pMainFontAnalyzer->GetMainFont() : nullptr;
    if (!(pModel->GetStatus() & PAGESTATUS_DECORATION) && m_pDeco) {
        nCode = m_pDeco->AnalyzePage(nPage);
        if (nCode != QEV_OK)
            return nCode;
    }
    if (!(pModel->GetStatus() & PAGESTATUS_PATH)) {
        CQEVProxyPage* pProxy = nullptr;
        nCode = pStore->GetPage(nPage, &pProxy);
        if (nCode == QEV_OK)
            nCode = m_pPath->AnalyzePage(pProxy);
    }
    return nCode;
}

int CQEVFigureAnalyzer::AnalyzeBody()
{
    m_nBody = m_pModel->FindFirst(CONTENT_BODY);
    if (!m_nBody)
        return QEV_E_FAIL;

    std::vector<PageObj> lines;
    MeasureLines(&lines);
    // Without a type page (no type-page analysis ran) the page stands for it.
    const bool bTypePage = m_pModel->GetStatus() & PAGESTATUS_TYPEPAGEBOX;
    m_typePageBox = bTypePage ? m_pModel->GetTypePageBox() : m_pModel->GetClipBox();

    std::vector<PageObj> candidates;
    CollectCandidates(&candidates);
    m_loose.clear();
    m_loose.reserve(candidates.size());
    int nCode = QEV_OK;
    if (!candidates.empty()) {
        try {
            nCode = ChangeTree(&lines, candidates);
        } catch (const std::bad_alloc&) {
            nCode = QEV_E_OUTOFMEMORY;
        }
        if (nCode != QEV_OK)
            Recover();
    }
    m_pModel->AddStatus(PAGESTATUS_FIGURE);
    return nCode;
}

// Everything from taking the candidates out to the last merge. A code of
// the caption matching does not stop the pass: the captions it could not
// place are dissolved like the others.
int CQEVFigureAnalyzer::ChangeTree(std::vector<PageObj>* pLines, const std::vector<PageObj>& candidates)
{
    for (const PageObj& candidate : candidates)
        Detach(candidate.nHandle);
    std::vector<CQEVFigureGroup> groups;
    GroupCandidates(candidates, *pLines, &groups);
    BuildFigures(candidates, groups);

    std::vector<PageObj> captions;
    MatchCaptionText(pLines, &captions);
    MergeAlignedFigures(*pLines, captions);
    const int nCode = MatchCaptions(*pLines, captions);
    DissolveUnmatchedCaptions(captions);

    AbsorbLines(pLines);
    MergeOverlappingFigures(*pLines);
    return nCode;
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

std::vector<PageObj> CQEVFigureAnalyzer::Collect(int nStart, uint32_t nMask) const
{
    std::vector<PageObj> objects;
    CQEVPageObjEnumerator walk = m_pModel->CreateObjEnumerator(nStart, nMask);
    while (walk.MoveNext()) {
        PageObj obj;
        walk.Current(&obj);
        objects.push_back(obj);
    }
    return objects;
}

void CQEVFigureAnalyzer::MeasureLines(std::vector<PageObj>* pLines)
{
    *pLines = Collect(m_pModel->GetRootHandle(), CONTENT_TEXTLINE);
    double dLength = 0.0, dHeight = 0.0;
    for (const PageObj& line : *pLines) {
        const QEVRect* pBox = line.pContent->GetBox();
        const double w = std::fabs(pBox->right - pBox->left);
        const double h = std::fabs(pBox->top - pBox->bottom);
        dLength += std::max(w, h);
        dHeight += std::min(w, h);
    }
    const double n = static_cast<double>(pLines->size());
    m_dMeanLineLength = pLines->empty() ? 0.0 : dLength / n;
    m_dMeanLineHeight = pLines->empty() ? 0.0 : dHeight / n;

    // A line's characters stay as they are for the whole pass: its style,
    // and so whether it blocks, is found once.
    const size_t nHandles = static_cast<size_t>(m_pModel->GetTree()->GetNextHandle());
    m_lineFonts.assign(nHandles, nullptr);
    m_lineBlocks.assign(nHandles, 0);
    for (const PageObj& line : *pLines) {
        const FontStyle* pFont = GetLineFont(m_pModel, line.nHandle);
        const size_t h = static_cast<size_t>(line.nHandle);
        m_lineFonts[h] = pFont;
        const QEVRect* pBox = line.pContent->GetBox();
        const double dLineLength = std::max(std::fabs(pBox->right - pBox->left), std::fabs(pBox->top - pBox->bottom));
        m_lineBlocks[h] = !DoubleEquals(m_dMeanLineLength, 0.0) &&
                          dLineLength / m_dMeanLineLength > m_params.m_dBlockingLength && m_pMainFont && pFont &&
                          m_pMainFont->dSize - m_params.m_dSizeTolerance <= pFont->dSize;
    }
}

bool CQEVFigureAnalyzer::IsBlockingLine(int nLine) const
{
    const size_t h = static_cast<size_t>(nLine);
    return h < m_lineBlocks.size() && m_lineBlocks[h];
}

bool CQEVFigureAnalyzer::IsFreeOfText(const std::vector<PageObj>& lines, const QEVRect& rect, bool bStrict) const
{
    for (const PageObj& line : lines) {
        if (!bStrict && !IsBlockingLine(line.nHandle))
            continue;
        QEVRect meet;
        RectIntersection(line.pContent->GetBox(), &rect, &meet);
        if (IsValidRect(&meet))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Tree operations that can be undone
// ---------------------------------------------------------------------------

void CQEVFigureAnalyzer::Detach(int nHandle)
{
    m_loose.push_back(nHandle);
    m_pModel->Unlink(nHandle);
}

int CQEVFigureAnalyzer::NewNode(uint32_t nType, int* pHandle)
{
    const int nCode = m_pModel->CreateNode(pHandle, nType);
    if (nCode == QEV_E_OUTOFMEMORY)
        throw std::bad_alloc();
    if (nCode == QEV_OK)
        m_loose.push_back(*pHandle);
    return nCode;
}

void CQEVFigureAnalyzer::Attach(int nParent, int nChild)
{
    m_pModel->AddChild(nParent, nChild);
}

// A composite whose box cannot be recomputed would mislead every later
// test: running out of memory here ends the pass.
void CQEVFigureAnalyzer::Refresh(int nHandle)
{
    if (m_pModel->RefreshNode(nHandle) == QEV_E_OUTOFMEMORY)
        throw std::bad_alloc();
}

// Every node the pass took out or made that is still out and holds
// something goes back to the end of the Body, in the order the pass met it
// (a node inside a new figure comes back with the figure), and the captions
// no figure took are dissolved. Nothing here allocates.
void CQEVFigureAnalyzer::Recover()
{
    for (int h : m_loose) {
        if (m_pModel->GetParent(h) != 0)
            continue;
        const IQEVPageContent* pContent = m_pModel->GetContent(h);
        if (pContent && (pContent->IsLeaf() || m_pModel->GetFirstChild(h) != 0))
            m_pModel->AddChild(m_nBody, h);
    }
    for (int h : m_loose) {
        const IQEVPageContent* pContent = m_pModel->GetContent(h);
        if (pContent && pContent->GetType() == CONTENT_TEXTCAPTION && m_pModel->GetParent(h) == m_nBody)
            DissolveCaption(h);
    }
    m_pModel->RefreshNode(m_nBody);
}

// ---------------------------------------------------------------------------
// Candidates and figures
// ---------------------------------------------------------------------------

void CQEVFigureAnalyzer::CollectCandidates(std::vector<PageObj>* pCandidates) const
{
    *pCandidates = Collect(m_nBody, CONTENT_IMAGE);
    for (uint32_t nType : {CONTENT_PATHLINE, CONTENT_PATHNONLINE}) {
        for (const PageObj& path : Collect(m_nBody, nType)) {
            const QEVRect* pBox = path.pContent->GetBox();
            if (pBox->left <= pBox->right && pBox->bottom <= pBox->top && path.pContent->IsVisible())
                pCandidates->push_back(path);
        }
    }
}

void CQEVFigureAnalyzer::GroupCandidates(const std::vector<PageObj>& candidates, const std::vector<PageObj>& lines,
                                         std::vector<CQEVFigureGroup>* pGroups) const
{
    std::vector<QEVRect> boxes, blockers;
    boxes.reserve(candidates.size());
    for (const PageObj& candidate : candidates)
        boxes.push_back(CandidateBox(candidate));
    for (const PageObj& line : lines)
        if (IsBlockingLine(line.nHandle))
            blockers.push_back(*line.pContent->GetBox());
    *pGroups = GroupFigureCandidates(boxes, blockers, m_params.m_dTouchMargin);
}

// Too small, too thin (a rule or an underline drawn with paths), a lone
// path, or mostly outside the type page: no figure.
bool CQEVFigureAnalyzer::IsFigure(const std::vector<PageObj>& candidates, const CQEVFigureGroup& group) const
{
    const QEVRect& box = group.box;
    const double w = box.right - box.left;
    const double h = box.top - box.bottom;
    const double a = m_dMeanLineHeight;
    bool bAllPaths = true;
    for (int m : group.members)
        bAllPaths = bAllPaths && (candidates[static_cast<size_t>(m)].pContent->GetType() & kPathKinds);
    if (group.members.size() == 1 && bAllPaths)
        return false;
    if (std::min(w, h) < m_params.m_dThinPathSide * a && bAllPaths)
        return false;
    if (std::min(w, h) < m_params.m_dThinSide * a)
        return false;
    if (w * h < m_params.m_dMinArea * a * a)
        return false;
    QEVRect clip;
    RectIntersection(&box, &m_typePageBox, &clip);
    return RectsOverlapByRatio(&box, &clip, m_params.m_dTypePageShare);
}

void CQEVFigureAnalyzer::BuildFigures(const std::vector<PageObj>& candidates,
                                      const std::vector<CQEVFigureGroup>& groups)
{
    for (const CQEVFigureGroup& group : groups) {
        int nParent = m_nBody;
        int nFigure = 0;
        if (IsFigure(candidates, group) && NewNode(CONTENT_COMPIMAGE, &nFigure) == QEV_OK)
            nParent = nFigure;
        for (int m : group.members)
            Attach(nParent, candidates[static_cast<size_t>(m)].nHandle);
        if (nFigure) {
            Refresh(nFigure);
            Attach(m_nBody, nFigure);
        }
    }
    Refresh(m_nBody);
}

// ---------------------------------------------------------------------------
// Merging
// ---------------------------------------------------------------------------

void CQEVFigureAnalyzer::MergeFigures(const MemberTest& nearMember, const UnionTest& isFree)
{
    std::vector<PageObj> figures = Collect(m_nBody, CONTENT_COMPIMAGE);
    m_loose.reserve(m_loose.size() + 2 * figures.size());
    for (const PageObj& figure : figures)
        Detach(figure.nHandle);

    // Groups by passes, as the candidates were grouped.
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> left(figures.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = i;
    while (!left.empty()) {
        groups.emplace_back(1, left.front());
        left.erase(left.begin());
        std::vector<size_t>& group = groups.back();
        QEVRect g = *figures[group.front()].pContent->GetBox();
        for (bool bAdded = true; bAdded;) {
            bAdded = false;
            for (size_t k = 0; k < left.size();) {
                const QEVRect& f = *figures[left[k]].pContent->GetBox();
                bool bNear = false;
                for (size_t m = 0; m < group.size() && !bNear; ++m)
                    bNear = nearMember(*figures[group[m]].pContent->GetBox(), f, g);
                QEVRect u;
                RectUnion(&g, &f, &u);
                if (!bNear || !isFree(u)) {
                    ++k;
                    continue;
                }
                g = u;
                group.push_back(left[k]);
                left.erase(left.begin() + static_cast<long>(k));
                bAdded = true;
            }
        }
    }

    for (const std::vector<size_t>& group : groups) {
        int nMerged = 0;
        if (group.size() == 1 || NewNode(CONTENT_COMPIMAGE, &nMerged) != QEV_OK) {
            for (size_t f : group)
                Attach(m_nBody, figures[f].nHandle);
            continue;
        }
        // Every child moves, in its order: a caption with its lines inside.
        for (size_t f : group) {
            const int nOld = figures[f].nHandle;
            while (const int nChild = m_pModel->GetFirstChild(nOld)) {
                Detach(nChild);
                Attach(nMerged, nChild);
            }
        }
        Refresh(nMerged);
        Attach(m_nBody, nMerged);
    }
    Refresh(m_nBody);
}

void CQEVFigureAnalyzer::MergeAlignedFigures(const std::vector<PageObj>& lines, const std::vector<PageObj>& captions)
{
    const double dTol = m_params.m_dAlignTolerance;
    const double dReach = m_params.m_dAlignReach * m_dMeanLineLength;
    MergeFigures(
        [&](const QEVRect& m, const QEVRect& f, const QEVRect& g) {
            const bool bAligned = std::fabs(CentreY(m) - CentreY(f)) < dTol ||
                                  std::fabs(CentreX(m) - CentreX(f)) < dTol ||
                                  std::fabs(CentreY(g) - CentreY(f)) < dTol || std::fabs(CentreX(g) - CentreX(f)) < dTol;
            return bAligned && std::fabs(CentreX(m) - CentreX(f)) < dReach;
        },
        [&](const QEVRect& u) { return IsFreeOfText(captions, u, true) && IsFreeOfText(lines, u, false); });
}

void CQEVFigureAnalyzer::MergeOverlappingFigures(const std::vector<PageObj>& lines)
{
    MergeFigures([](const QEVRect& m, const QEVRect& f, const QEVRect& g) { return BoxesOverlap(m, f) || BoxesOverlap(g, f); },
                 [&](const QEVRect& u) { return IsFreeOfText(lines, u, false); });
}

// ---------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------

// A line touching a figure's box grown by the margin goes into the figure
// when it lies inside that box, or when the union of both holds no text
// that blocks. The line itself counts, so a long line in the main font size
// only goes in when it lies inside. Lines of captions stay in their
// caption; they are text all the same.
//
// A figure's box grows with each line it takes; it is kept here as the
// union the refresh would give (a box is the union of its children's), and
// the figures are refreshed once at the end.
void CQEVFigureAnalyzer::AbsorbLines(std::vector<PageObj>* pLines)
{
    const std::vector<PageObj> figures = Collect(m_nBody, CONTENT_COMPIMAGE);
    std::vector<QEVRect> boxes;
    for (const PageObj& figure : figures)
        boxes.push_back(*figure.pContent->GetBox());
    std::vector<PageObj> tl = Collect(m_nBody, CONTENT_TEXTLINE);
    m_loose.reserve(m_loose.size() + tl.size());
    const std::vector<PageObj> all = tl;
    std::vector<char> absorbed(figures.size(), 0);
    for (const PageObj& line : all) {
        // Only a line of the Body's own: one in a caption (or in any other
        // structure) stays where it is.
        if (m_pModel->GetParent(line.nHandle) != m_nBody)
            continue;
        const QEVRect* pBox = line.pContent->GetBox();
        for (size_t f = 0; f < figures.size(); ++f) {
            QEVRect reach = boxes[f];
            InflateRect(&reach, m_params.m_dTouchMargin);
            if (!BoxesOverlap(*pBox, reach))
                continue;
            QEVRect u;
            RectUnion(pBox, &reach, &u);
            if (!RectContains(pBox, &reach) && !IsFreeOfText(tl, u, false))
                continue;
            Detach(line.nHandle);
            Attach(figures[f].nHandle, line.nHandle);
            RectUnion(&boxes[f], pBox, &boxes[f]);
            absorbed[f] = 1;
            tl.erase(std::find_if(tl.begin(), tl.end(), [&](const PageObj& o) { return o.nHandle == line.nHandle; }));
            break;
        }
    }
    for (size_t f = 0; f < figures.size(); ++f)
        if (absorbed[f])
            Refresh(figures[f].nHandle);
    *pLines = tl;
}
