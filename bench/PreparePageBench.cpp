// Page preparation of dense synthetic pages: read direction, whitespace
// cover, regions, region rectangles and text lines, as the page store runs
// them the first time a page's text is needed; and the read direction alone. The page is rebuilt from the
// source outside the timed part of each iteration. Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_preparepage && build-bench/bench/kob_bench_preparepage
#include <benchmark/benchmark.h>

#include "model/FontTable.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "DensePage.h"

namespace {

// Times one step of the store on the page (PreparePage, or only its first
// step PrepareReadDirection), the page rebuilt from the source before each
// run.
void TimeStep(benchmark::State& state, const FakePage& page, int (CQEVPageStore::*pStep)(int))
{
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    CFakeSource source({page});
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(&source);
    pStore->Open();
    for (auto _ : state) {
        state.PauseTiming();
        pStore->UnloadPage(1);
        pStore->EnsureLoaded(1);
        state.ResumeTiming();
        if ((pStore->*pStep)(1) != QEV_OK)
            state.SkipWithError("preparation failed");
    }
    state.counters["glyphs"] = static_cast<double>(page.glyphs.size());
    CQEVPageStore::Release();
    CQEVFontTable::Release();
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

}  // namespace
