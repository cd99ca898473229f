// The figure stage on a page of charts (ChartPage.h): the whole AnalyzePage
// of the figure analyzer, and its grouping step alone, fast and literal (the
// tests' oracle), on the page's candidates. The page is installed again
// outside the timed part of each iteration. The label of the stage's run is
// a digest of the page it leaves (every field, doubles as bit patterns): a
// speed-up keeps it. Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_figure && build-bench/bench/kob_bench_figure
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChartPage.h"
#include "analysis/layout/FigureAnalyzer.h"
#include "analysis/layout/FigureGrouping.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FigureGroupOracle.h"
#include "support/PageDump.h"

namespace {

// The page store opened on the chart page, the page installed.
class CChartStore {
public:
    CChartStore() : m_page(ChartPage()), m_source({m_page.SourcePage()}) {}
    ~CChartStore()
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
    }
    CQEVPageModel* Install()
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        CQEVPageStore* pStore = CQEVPageStore::Instance();
        pStore->SetSource(&m_source);
        pStore->Open();
        FixtureHandles handles;
        CQEVPageModel* pModel = nullptr;
        if (InstallPageFixture(pStore, 1, m_page, &handles) != QEV_OK || pStore->GetPageModel(1, &pModel) != QEV_OK)
            return nullptr;
        m_nBody = handles.nBody;
        return pModel;
    }
    int GetBody() const { return m_nBody; }

private:
    CPageFixture m_page;
    CFakeSource m_source;
    int m_nBody = 0;
};

std::string Digest(const CQEVPageModel* pModel)
{
    unsigned long long h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : DumpPage(pModel, nullptr)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char sz[32];
    std::snprintf(sz, sizeof sz, "digest %016llx", h);
    return sz;
}

void BM_FigureStage(benchmark::State& state)
{
    CChartStore store;
    std::string strDigest;
    size_t nFigures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CQEVPageModel* pModel = store.Install();
        CQEVMainFontAnalyzer mainFont;
        mainFont.SetPageCount(1);
        if (!pModel || mainFont.Analyze(nullptr) != QEV_OK) {
            state.SkipWithError("the page cannot be installed");
            break;
        }
        CQEVFigureAnalyzer analyzer;
        analyzer.SetMainFontAnalyzer(&mainFont);
        state.ResumeTiming();
        if (analyzer.AnalyzePage(1) != QEV_OK)
            state.SkipWithError("the figure stage failed");
        state.PauseTiming();
        strDigest = Digest(pModel);
        nFigures = pModel->CollectBoxes(CONTENT_COMPIMAGE).size();
        state.ResumeTiming();
    }
    state.counters["figures"] = static_cast<double>(nFigures);
    state.SetLabel(strDigest);
}
BENCHMARK(BM_FigureStage)->Unit(benchmark::kMillisecond);

// The grouping's input on the installed page: the candidates' boxes, and
// as blockers the body lines (12 pt, 9.6 high; the labels are 6.4).
void GroupingInput(CChartStore* pStore, std::vector<QEVRect>* pCandidates, std::vector<QEVRect>* pBlockers)
{
    CQEVPageModel* pModel = pStore->Install();
    for (uint32_t nType : {CONTENT_IMAGE, CONTENT_PATHLINE, CONTENT_PATHNONLINE})
        for (const QEVRect& box : pModel->CollectBoxes(nType))
            pCandidates->push_back(box);
    for (const QEVRect& box : pModel->CollectBoxes(CONTENT_TEXTLINE))
        if (box.top - box.bottom > 8)
            pBlockers->push_back(box);
}

// One grouping (fast or literal) of the chart page's candidates.
template <class Group>
void GroupCandidates(benchmark::State& state, Group group)
{
    CChartStore store;
    std::vector<QEVRect> candidates, blockers;
    GroupingInput(&store, &candidates, &blockers);
    size_t nGroups = 0;
    for (auto _ : state)
        nGroups = group(candidates, blockers, 2.5).size();
    state.counters["candidates"] = static_cast<double>(candidates.size());
    state.counters["groups"] = static_cast<double>(nGroups);
}

void BM_GroupCandidatesFast(benchmark::State& state)
{
    GroupCandidates(state, GroupFigureCandidates);
}
BENCHMARK(BM_GroupCandidatesFast)->Unit(benchmark::kMillisecond);

void BM_GroupCandidatesLiteral(benchmark::State& state)
{
    GroupCandidates(state, LiteralGroupCandidates);
}
BENCHMARK(BM_GroupCandidatesLiteral)->Unit(benchmark::kMillisecond);

}  // namespace
