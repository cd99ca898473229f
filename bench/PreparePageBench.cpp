// Page preparation of dense synthetic pages: read direction, whitespace
// cover, regions, region rectangles and text lines, as the page store runs
// them the first time a page's text is needed. The page is rebuilt from the
// source outside the timed part of each iteration. Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_preparepage && build-bench/bench/kob_bench_preparepage
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/FontTable.h"
#include "core/PageStore.h"
#include "support/FakeSource.h"

namespace {

// Lines of glyphs 0.3 to 0.8 font sizes wide filling columns of the given
// width, a word space now and then, columns side by side separated by a
// gutter; nGlyphs in all, filled column by column.
FakePage DensePage(int nGlyphs, int nColumns, double dColumnWidth, double dGutter, double dSize)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> width(0.3 * dSize, 0.8 * dSize);
    const double dPitch = 1.2 * dSize;
    const double dTop = 740.0;
    const int nPerColumn = (nGlyphs + nColumns - 1) / nColumns;
    FakePage page;
    for (int c = 0; c < nColumns; ++c) {
        const double dLeft = 60.0 + c * (dColumnWidth + dGutter);
        double x = 0.0, yBase = dTop;
        for (int k = 0; k < nPerColumn && static_cast<int>(page.glyphs.size()) < nGlyphs; ++k) {
            double w = width(rng);
            if (x + w > dColumnWidth) {
                x = 0.0;
                yBase -= dPitch;
            }
            FakeGlyph g;
            g.code = static_cast<wchar_t>(L'a' + rng() % 26);
            g.box = QEVRect(dLeft + x, yBase + 0.75 * dSize, dLeft + x + w, yBase - 0.25 * dSize);
            g.baseLine = yBase;
            g.size = g.size2 = dSize;
            page.glyphs.push_back(g);
            x += w;
            if (rng() % 6 == 0)
                x += 0.25 * dSize;
        }
    }
    return page;
}

void PreparePage(benchmark::State& state, const FakePage& page)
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
        if (pStore->PreparePage(1) != QEV_OK)
            state.SkipWithError("preparation failed");
    }
    state.counters["glyphs"] = static_cast<double>(page.glyphs.size());
    CQEVPageStore::Release();
    CQEVFontTable::Release();
}

void BM_PrepareOneColumn4000(benchmark::State& state)
{
    static const FakePage page = DensePage(4000, 1, 470.0, 0.0, 10.0);
    PreparePage(state, page);
}
BENCHMARK(BM_PrepareOneColumn4000)->Unit(benchmark::kMillisecond);

void BM_PrepareTwoColumns6000(benchmark::State& state)
{
    static const FakePage page = DensePage(6000, 2, 230.0, 24.0, 8.0);
    PreparePage(state, page);
}
BENCHMARK(BM_PrepareTwoColumns6000)->Unit(benchmark::kMillisecond);

}  // namespace
