// The rectangle index as the text-line builder uses it: the glyph boxes of
// one text column are inserted and built once, then every glyph queries
// with its search box (its box grown by 1.4 font sizes left and right and
// 0.2 up and down). Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_rectindex && build-bench/bench/kob_bench_rectindex
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "algo/RectIndex.h"

namespace {

const double kFontSize = 10.0;  // page units
const double kLinePitch = 12.0; // baseline to baseline
const double kColumnWidth = 240.0;

// 4,000 glyph boxes in lines of a column, glyph widths 0.3 to 0.8 font
// sizes, a word space now and then.
std::vector<QEVRect> TextColumn(int nGlyphs)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> width(0.3 * kFontSize, 0.8 * kFontSize);
    std::vector<QEVRect> v;
    v.reserve(nGlyphs);
    double x = 0.0, yBase = 700.0;
    while (static_cast<int>(v.size()) < nGlyphs) {
        double w = width(rng);
        if (x + w > kColumnWidth) {
            x = 0.0;
            yBase -= kLinePitch;
        }
        v.emplace_back(72.0 + x, yBase + 0.75 * kFontSize, 72.0 + x + w, yBase - 0.25 * kFontSize);
        x += w;
        if (rng() % 6 == 0)
            x += 0.25 * kFontSize;
    }
    return v;
}

std::vector<QEVRect> SearchBoxes(const std::vector<QEVRect>& vBoxes)
{
    std::vector<QEVRect> v = vBoxes;
    for (QEVRect& r : v) {
        r.left -= 1.4 * kFontSize;
        r.right += 1.4 * kFontSize;
        r.top += 0.2 * kFontSize;
        r.bottom -= 0.2 * kFontSize;
    }
    return v;
}

void BuildIndex(const std::vector<QEVRect>& vBoxes, CRectIndex* pIndex)
{
    for (size_t i = 0; i < vBoxes.size(); ++i)
        pIndex->Insert(&vBoxes[i], static_cast<int>(i));
    pIndex->Build();
}

void BM_Build(benchmark::State& state)
{
    std::vector<QEVRect> vBoxes = TextColumn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CRectIndex index(static_cast<int>(vBoxes.size()));
        BuildIndex(vBoxes, &index);
        benchmark::DoNotOptimize(index);
    }
}

template <bool bExhaustive>
void QueryAll(benchmark::State& state)
{
    std::vector<QEVRect> vBoxes = TextColumn(static_cast<int>(state.range(0)));
    std::vector<QEVRect> vSearch = SearchBoxes(vBoxes);
    CRectIndex index(static_cast<int>(vBoxes.size()));
    BuildIndex(vBoxes, &index);
    std::vector<int> vIds;
    size_t nFound = 0;
    for (auto _ : state) {
        nFound = 0;
        for (const QEVRect& q : vSearch) {
            vIds.clear();
            if (bExhaustive)
                index.QueryExhaustive(&q, &vIds);
            else
                index.Query(&q, &vIds);
            nFound += vIds.size();
        }
        benchmark::DoNotOptimize(nFound);
    }
    // Items are queries: the reported rate is queries per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(vSearch.size()));
    state.counters["ids_per_query"] = static_cast<double>(nFound) / static_cast<double>(vSearch.size());
}

void BM_Query(benchmark::State& state) { QueryAll<false>(state); }
// The reference path (it rebuilds the spanning relation on every query).
void BM_QueryExhaustive(benchmark::State& state) { QueryAll<true>(state); }

}  // namespace

BENCHMARK(BM_Build)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryExhaustive)->Arg(500)->Unit(benchmark::kMillisecond);
