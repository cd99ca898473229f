// Page preparation of dense synthetic pages: read direction, whitespace
// cover, regions, region rectangles and text lines, as the page store runs
// them the first time a page's text is needed; the read direction alone;
// and the whitespace cover alone. The page is rebuilt from the source
// outside the timed part of each iteration. Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_preparepage && build-bench/bench/kob_bench_preparepage
#include <benchmark/benchmark.h>

#include "model/FontTable.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "CoverTiming.h"
#include "DensePage.h"

namespace {

// The page store opened on a source of one page, for one benchmark; the
// store and the font table are let go with it.
class CStoreOnPage {
public:
    explicit CStoreOnPage(const FakePage& page) : m_source({page})
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        m_pStore = CQEVPageStore::Instance();
        m_pStore->SetSource(&m_source);
        m_pStore->Open();
    }
    ~CStoreOnPage()
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
    }
    CQEVPageStore* Store() const { return m_pStore; }

private:
    CFakeSource m_source;
    CQEVPageStore* m_pStore = nullptr;
};

// Times one step of the store on the page (PreparePage, or only its first
// step PrepareReadDirection), the page rebuilt from the source before each
// run.
void TimeStep(benchmark::State& state, const FakePage& page, int (CQEVPageStore::*pStep)(int))
{
    const CStoreOnPage opened(page);
    CQEVPageStore* pStore = opened.Store();
    for (auto _ : state) {
        state.PauseTiming();
        pStore->UnloadPage(1);
        pStore->EnsureLoaded(1);
        state.ResumeTiming();
        if ((pStore->*pStep)(1) != QEV_OK)
            state.SkipWithError("preparation failed");
    }
    state.counters["glyphs"] = static_cast<double>(page.glyphs.size());
}

void BM_PrepareOneColumn4000(benchmark::State& state)
{
    static const FakePage page = OneColumnPage();
    TimeStep(state, page, &CQEVPageStore::PreparePage);
}
BENCHMARK(BM_PrepareOneColumn4000)->Unit(benchmark::kMillisecond);

void BM_PrepareTwoColumns6000(benchmark::State& state)
{
    static const FakePage page = TwoColumnPage();
    TimeStep(state, page, &CQEVPageStore::PreparePage);
}
BENCHMARK(BM_PrepareTwoColumns6000)->Unit(benchmark::kMillisecond);

void BM_PrepareEightColumns4000(benchmark::State& state)
{
    static const FakePage page = EightColumnPage();
    TimeStep(state, page, &CQEVPageStore::PreparePage);
}
BENCHMARK(BM_PrepareEightColumns4000)->Unit(benchmark::kMillisecond);

void BM_PrepareSixteenColumns4000(benchmark::State& state)
{
    static const FakePage page = SixteenColumnPage();
    TimeStep(state, page, &CQEVPageStore::PreparePage);
}
BENCHMARK(BM_PrepareSixteenColumns4000)->Unit(benchmark::kMillisecond);

void BM_ReadDirectionOneColumn4000(benchmark::State& state)
{
    static const FakePage page = OneColumnPage();
    TimeStep(state, page, &CQEVPageStore::PrepareReadDirection);
}
BENCHMARK(BM_ReadDirectionOneColumn4000)->Unit(benchmark::kMicrosecond);

// The whitespace cover alone, timed by the cover itself (the page is
// reloaded and its read direction decided between runs), with its time
// per glyph.
void BM_Cover(benchmark::State& state, FakePage (*makePage)())
{
    const FakePage page = makePage();
    const CStoreOnPage opened(page);
    CQEVGeometricAnalyzer analyzer;
    double dAll = 0.0;
    for (auto _ : state) {
        const double dSeconds = TimeCover(opened.Store(), &analyzer, 1);
        if (dSeconds < 0)
            state.SkipWithError("cover failed");
        state.SetIterationTime(dSeconds);
        dAll += dSeconds;
    }
    if (state.iterations() > 0)
        state.counters["us_per_glyph"] =
            1e6 * dAll / (static_cast<double>(state.iterations()) * static_cast<double>(page.glyphs.size()));
}
BENCHMARK_CAPTURE(BM_Cover, OneColumn4000, &OneColumnPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cover, TwoColumns6000, &TwoColumnPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cover, EightColumns4000, &EightColumnPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cover, SixteenColumns4000, &SixteenColumnPage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
