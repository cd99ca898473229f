#include "analysis/layout/PathAnalyzer.h"

#include <cmath>
#include <functional>
#include <new>
#include <queue>
#include <utility>

#include "algo/Geometry.h"
#include "algo/RectIndex.h"
#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

namespace {

bool IsFiniteRect(const QEVRect& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

}  // namespace

CQEVPathAnalyzer::CQEVPathAnalyzer()
    : m_pModel(nullptr), m_pTypePage(nullptr), m_pDeco(nullptr), m_nBody(0), m_nDeco(0)
{
}

CQEVPathAnalyzer::~CQEVPathAnalyzer() {}

bool CQEVPathAnalyzer::IsThinBox(const QEVRect& box) const
{
    return std::fabs(box.right - box.left) < m_params.m_dThinSize ||
           std::fabs(box.top - box.bottom) < m_params.m_dThinSize;
}

namespace {

// A box grown by the touch reach, with its width less its height.
struct GrownBox {
    QEVRect box;
    double dShape;
};

GrownBox Grow(const QEVRect& r, double dReach)
{
    GrownBox g{r, 0.0};
    InflateRect(&g.box, dReach);
    g.dShape = std::fabs(g.box.right - g.box.left) - std::fabs(g.box.top - g.box.bottom);
    return g;
}

// The grown boxes overlap or meet on both axes, and both are wider than
// tall or both taller than wide.
inline bool GrownBoxesTouch(const GrownBox& a, const GrownBox& b)
{
    return HorizontalGap(&a.box, &b.box) <= 0 && VerticalGap(&a.box, &b.box) <= 0 && a.dShape * b.dShape > 0;
}

}  // namespace

bool CQEVPathAnalyzer::PathBoxesTouch(const QEVRect& a, const QEVRect& b) const
{
    return GrownBoxesTouch(Grow(a, m_params.m_dTouchReach), Grow(b, m_params.m_dTouchReach));
}

// ---------------------------------------------------------------------------
// The page pass
// ---------------------------------------------------------------------------

int CQEVPathAnalyzer::AnalyzePage(CQEVProxyPage* pPage)
{
    m_pModel = nullptr;
    if (!pPage)
        return QEV_E_INVALIDARG;
    int nCode = QEV_OK;
    CQEVPageModel* pModel = pPage->Resolve(&nCode);
    if (!pModel)
        return nCode;
    const int nPage = pPage->GetPageNumber();
    CQEVPagePin pin(CQEVPageStore::Current(), nPage);
    try {
        if (pModel->GetStatus() & PAGESTATUS_PATH)
            return QEV_OK;
        if (!(pModel->GetStatus() & PAGESTATUS_DECORATION) && m_pDeco) {
            nCode = m_pDeco->AnalyzePage(nPage);
            if (nCode != QEV_OK)
                return nCode;
        }
        // Handle 0 would name the root: a page without Body or Deco is left
        // alone.
        m_nBody = pModel->FindFirst(CONTENT_BODY);
        m_nDeco = pModel->FindFirst(CONTENT_DECO);
        if (!m_nBody || !m_nDeco)
            return QEV_E_FAIL;
        // The callers read the type-page box next to the path groups.
        if (!(pModel->GetStatus() & PAGESTATUS_TYPEPAGEBOX) && m_pTypePage) {
            nCode = m_pTypePage->AnalyzePage(nPage, nullptr);
            if (nCode != QEV_OK)
                return nCode;
        }
        m_pageBox = pModel->GetClipBox();

        std::vector<PathRecord> paths;
        CQEVPageObjEnumerator found = pModel->CreateObjEnumerator(m_nBody, CONTENT_PATH);
        while (found.MoveNext()) {
            PageObj obj;
            found.Current(&obj);
            paths.push_back(PathRecord{obj.nHandle, obj.pContent});
        }
        if (paths.empty())
            return QEV_OK;
        m_pModel = pModel;
        nCode = GroupPaths(paths);
        m_pModel = nullptr;
        if (nCode == QEV_OK)
            pModel->AddStatus(PAGESTATUS_PATH);
        return nCode;
    } catch (const std::bad_alloc&) {
        m_pModel = nullptr;
        return QEV_E_OUTOFMEMORY;   // nothing has moved: GroupPaths answers for itself
    }
}

int CQEVPathAnalyzer::GroupPaths(const std::vector<PathRecord>& paths)
{
    CQEVPageModel* pModel = m_pModel;
    if (!pModel)
        return QEV_E_FAIL;
    m_newNodes.clear();
    int nCode = QEV_OK;
    for (const PathRecord& path : paths) {
        if ((nCode = pModel->Unlink(path.nHandle)) != QEV_OK)
            break;
    }
    try {
        std::vector<PathRecord> thin;
        for (size_t i = 0; i < paths.size() && nCode == QEV_OK; ++i) {
            const PathRecord& path = paths[i];
            const QEVRect box = *path.pContent->GetBox();
            if (RectsDisjoint(&box, &m_pageBox)) {
                nCode = pModel->AddChild(m_nDeco, path.nHandle);
            } else if (!IsThinBox(box)) {
                int nCurve = 0;
                nCode = pModel->CreateNode(&nCurve, CONTENT_PATHNONLINE);
                if (nCode != QEV_OK)
                    break;
                m_newNodes.push_back(nCurve);
                if ((nCode = pModel->AddChild(nCurve, path.nHandle)) == QEV_OK &&
                    (nCode = pModel->RefreshNode(nCurve)) == QEV_OK)
                    nCode = pModel->AddChild(m_nBody, nCurve);
            } else {
                thin.push_back(path);
            }
        }
        if (nCode == QEV_OK)
            nCode = pModel->RefreshNode(m_nDeco);
        if (nCode == QEV_OK)
            nCode = ClusterTouchingPaths(m_nBody, thin);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    if (nCode != QEV_OK)
        Restore(paths, m_newNodes);
    m_newNodes.clear();
    return nCode;
}

int CQEVPathAnalyzer::ClusterTouchingPaths(int nBody, const std::vector<PathRecord>& thinPaths)
{
    CQEVPageModel* pModel = m_pModel;
    if (!pModel)
        return QEV_E_FAIL;
    try {
        std::vector<QEVRect> boxes;
        boxes.reserve(thinPaths.size());
        for (const PathRecord& path : thinPaths)
            boxes.push_back(*path.pContent->GetBox());
        for (const std::vector<int>& group : GroupTouchingBoxes(boxes)) {
            int nLine = 0;
            int nCode = pModel->CreateNode(&nLine, CONTENT_PATHLINE);
            if (nCode != QEV_OK)
                return nCode;
            m_newNodes.push_back(nLine);
            for (int i : group) {
                if ((nCode = pModel->AddChild(nLine, thinPaths[static_cast<size_t>(i)].nHandle)) != QEV_OK)
                    return nCode;
            }
            if ((nCode = pModel->RefreshNode(nLine)) != QEV_OK || (nCode = pModel->AddChild(nBody, nLine)) != QEV_OK)
                return nCode;
        }
        return pModel->RefreshNode(nBody);
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}

void CQEVPathAnalyzer::Restore(const std::vector<PathRecord>& paths, const std::vector<int>& newNodes)
{
    // Nothing here allocates: the links only change.
    for (int nNode : newNodes)
        m_pModel->Unlink(nNode);
    for (const PathRecord& path : paths) {
        m_pModel->Unlink(path.nHandle);
        m_pModel->AddChild(m_nBody, path.nHandle);
    }
}

// ---------------------------------------------------------------------------
// Grouping thin boxes
//
// Read literally, the grouping takes the first box left as a group's first
// member and makes passes over the boxes left, in list order: a box joins
// when it touches a member (also one that joined earlier in the same pass),
// until a pass adds nothing. Touch is symmetric, so the group is the touch
// component of its first box, and a box x joins in pass
//
//     P(x) = min over its neighbours y of  P(y)      when y comes before x
//                                                    in the list (x meets it
//                                                    in the same pass; the
//                                                    first box counts as
//                                                    pass 1),
//                                          P(y) + 1  when y comes after x;
//
// members follow in (pass, list position) order. A join can only move
// forward in that order, so a search that always takes the least
// (pass, position) yet to join settles each box once, at its final pass,
// and yields the members in their joining order.
// ---------------------------------------------------------------------------

namespace {

// The touch graph: node i's later neighbours are later[laterFirst[i] ..
// laterFirst[i + 1]), its earlier ones earlier[earlierFirst[i] .. ].
struct TouchGraph {
    std::vector<int> laterFirst, later, earlierFirst, earlier;
};

// Only boxes of one orientation can touch: one index holds the wide boxes
// and one the tall ones; a box with a coordinate that is not finite is
// tested against every box of its orientation instead. Each pair is found
// once, from its first box.
TouchGraph FindTouches(const std::vector<GrownBox>& grown)
{
    enum { WIDE, TALL, NONE };
    const size_t n = grown.size();
    std::vector<int> orientation(n);
    size_t nCount[2] = {0, 0};
    for (size_t i = 0; i < n; ++i) {
        const double d = grown[i].dShape;
        orientation[i] = d > 0 ? WIDE : d < 0 ? TALL : NONE;
        if (orientation[i] != NONE)
            ++nCount[orientation[i]];
    }
    CRectIndex index[2] = {CRectIndex(static_cast<int>(nCount[WIDE])), CRectIndex(static_cast<int>(nCount[TALL]))};
    std::vector<int> unindexed[2];
    for (size_t i = 0; i < n; ++i) {
        if (orientation[i] == NONE)
            continue;
        if (IsFiniteRect(grown[i].box))
            index[orientation[i]].Insert(&grown[i].box, static_cast<int>(i));
        else
            unindexed[orientation[i]].push_back(static_cast<int>(i));
    }
    if (index[WIDE].Build() != QEV_OK || index[TALL].Build() != QEV_OK)
        throw std::bad_alloc();

    TouchGraph graph;
    graph.laterFirst.assign(n + 1, 0);
    graph.later.reserve(n * 4);
    std::vector<int> hits;
    for (size_t i = 0; i < n; ++i) {
        graph.laterFirst[i] = static_cast<int>(graph.later.size());
        const int k = orientation[i];
        if (k == NONE)
            continue;
        hits.clear();
        if (IsFiniteRect(grown[i].box)) {
            index[k].Query(&grown[i].box, &hits);
            hits.insert(hits.end(), unindexed[k].begin(), unindexed[k].end());
        } else {
            for (size_t j = i + 1; j < n; ++j)
                if (orientation[j] == k)
                    hits.push_back(static_cast<int>(j));
        }
        for (int j : hits) {
            if (static_cast<size_t>(j) > i && GrownBoxesTouch(grown[i], grown[static_cast<size_t>(j)]))
                graph.later.push_back(j);
        }
    }
    graph.laterFirst[n] = static_cast<int>(graph.later.size());

    // The same pairs the other way, by counting.
    graph.earlierFirst.assign(n + 1, 0);
    graph.earlier.resize(graph.later.size());
    for (int j : graph.later)
        ++graph.earlierFirst[static_cast<size_t>(j) + 1];
    for (size_t i = 0; i < n; ++i)
        graph.earlierFirst[i + 1] += graph.earlierFirst[i];
    std::vector<int> fill(graph.earlierFirst.begin(), graph.earlierFirst.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        for (int k = graph.laterFirst[i]; k < graph.laterFirst[i + 1]; ++k)
            graph.earlier[static_cast<size_t>(fill[static_cast<size_t>(graph.later[static_cast<size_t>(k)])]++)] =
                static_cast<int>(i);
    }
    return graph;
}

}  // namespace

std::vector<std::vector<int> > CQEVPathAnalyzer::GroupTouchingBoxes(const std::vector<QEVRect>& boxes) const
{
    std::vector<GrownBox> grown;
    grown.reserve(boxes.size());
    for (const QEVRect& box : boxes)
        grown.push_back(Grow(box, m_params.m_dTouchReach));
    const TouchGraph graph = FindTouches(grown);

    const size_t n = boxes.size();
    std::vector<std::vector<int> > groups;
    std::vector<int> pass(n, -1);      // the best pass known so far, -1 none
    std::vector<char> joined(n, 0);
    typedef std::pair<int, int> Join;  // (pass, list position)
    std::vector<Join> heap;
    heap.reserve(n);
    std::priority_queue<Join, std::vector<Join>, std::greater<Join> > next(std::greater<Join>(), std::move(heap));
    auto offer = [&](int y, int nPass) {
        int& best = pass[static_cast<size_t>(y)];
        if (!joined[static_cast<size_t>(y)] && (best < 0 || nPass < best)) {
            best = nPass;
            next.push(Join(nPass, y));
        }
    };
    for (size_t nFirst = 0; nFirst < n; ++nFirst) {
        if (joined[nFirst])
            continue;
        groups.emplace_back();
        std::vector<int>& group = groups.back();
        offer(static_cast<int>(nFirst), 0);
        while (!next.empty()) {
            const Join join = next.top();
            next.pop();
            const size_t x = static_cast<size_t>(join.second);
            if (joined[x] || join.first != pass[x])
                continue;   // settled already, or offered again with a better pass
            joined[x] = 1;
            group.push_back(join.second);
            // A later neighbour can join in this pass, an earlier one in the
            // next (after the first path, pass 1).
            for (int k = graph.laterFirst[x]; k < graph.laterFirst[x + 1]; ++k)
                offer(graph.later[static_cast<size_t>(k)], join.first > 1 ? join.first : 1);
            for (int k = graph.earlierFirst[x]; k < graph.earlierFirst[x + 1]; ++k)
                offer(graph.earlier[static_cast<size_t>(k)], join.first + 1);
        }
    }
    return groups;
}
