// Path grouping on three synthetic pages: a plotted curve of 4,000 thin
// strokes in shuffled order, a ruled 20 x 20 grid drawn cell side by cell
// side (840 thin records) and 500 filled shapes. Each page is split into
// Body and Deco outside the timed part of an iteration; the timed part is
// the path analysis of the page. The grouping of the thin boxes alone is
// timed beside the literal passes (tests/support/PathOracle.cpp), whose
// groups the fast grouping reproduces; the label is a digest of the groups.
// Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_paths && build-bench/bench/kob_bench_paths
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/PathAnalyzer.h"
#include "model/FontTable.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "support/PathOracle.h"

namespace {

FakePath Stroke(const QEVRect& box)
{
    FakePath path;
    path.box = box;
    path.endType = PATHEND_STROKE;
    path.width = 0.5;
    path.strokeColor = 0xFF000000u;
    FakePathOp op;
    op.type = PATHOP_LINE;
    op.operands[0] = box.right;
    op.operands[1] = box.top;
    path.ops.push_back(op);
    return path;
}

// A sine curve across the page in 4,000 strokes, listed in random order.
FakePage CurvePage()
{
    FakePage page;
    const int n = 4000;
    auto point = [](int i, double* x, double* y) {
        *x = 72 + 468.0 * i / n;
        *y = 400 + 150 * std::sin(i * 0.005);
    };
    for (int i = 0; i < n; ++i) {
        double x0, y0, x1, y1;
        point(i, &x0, &y0);
        point(i + 1, &x1, &y1);
        page.paths.push_back(Stroke(QEVRect(x0, std::max(y0, y1), x1, std::min(y0, y1))));
    }
    std::mt19937 rng(4);
    std::shuffle(page.paths.begin(), page.paths.end(), rng);
    return page;
}

// A table ruling of 20 x 20 cells, each cell side a record of its own.
FakePage GridPage()
{
    FakePage page;
    const double x0 = 72, y0 = 100, d = 25;
    for (int r = 0; r <= 20; ++r)
        for (int c = 0; c < 20; ++c) {
            page.paths.push_back(Stroke(QEVRect(x0 + c * d, y0 + r * d + 0.5, x0 + (c + 1) * d, y0 + r * d)));
            page.paths.push_back(Stroke(QEVRect(x0 + r * d, y0 + (c + 1) * d, x0 + r * d + 0.5, y0 + c * d)));
        }
    return page;
}

// 500 filled 10 x 10 shapes in rows.
FakePage ShapesPage()
{
    FakePage page;
    for (int i = 0; i < 500; ++i) {
        const double x = 72 + (i % 25) * 18, y = 100 + (i / 25) * 30;
        FakePath path = Stroke(QEVRect(x, y + 10, x + 10, y));
        path.endType = PATHEND_FILL;
        page.paths.push_back(path);
    }
    return page;
}

std::string Digest(const std::vector<std::vector<int> >& groups)
{
    unsigned long long h = 1469598103934665603ULL;
    for (const std::vector<int>& group : groups) {
        for (int i : group)
            h = (h ^ static_cast<unsigned>(i)) * 1099511628211ULL;
        h = (h ^ 0xFFFFFFFFu) * 1099511628211ULL;
    }
    char sz[64];
    std::snprintf(sz, sizeof sz, "%zu groups, digest %016llx", groups.size(), h);
    return sz;
}

std::vector<QEVRect> ThinBoxes(const FakePage& page)
{
    CQEVPathAnalyzer analyzer;
    std::vector<QEVRect> boxes;
    for (const FakePath& path : page.paths)
        if (analyzer.IsThinBox(path.box))
            boxes.push_back(path.box);
    return boxes;
}

void AnalyzePaths(benchmark::State& state, const FakePage& page)
{
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    CFakeSource source({page});
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(&source);
    pStore->Open();
    CQEVDecoAnalyzer deco;
    CQEVPathAnalyzer analyzer;
    CQEVProxyPage* pPage = nullptr;
    pStore->GetPage(1, &pPage);
    for (auto _ : state) {
        state.PauseTiming();
        pStore->UnloadPage(1);
        if (deco.AnalyzePage(1) != QEV_OK)
            state.SkipWithError("the split failed");
        state.ResumeTiming();
        if (analyzer.AnalyzePage(pPage) != QEV_OK)
            state.SkipWithError("the path analysis failed");
    }
    state.counters["paths"] = static_cast<double>(page.paths.size());
    CQEVPageStore::Release();
    CQEVFontTable::Release();
}

void GroupFast(benchmark::State& state, const FakePage& page)
{
    const std::vector<QEVRect> boxes = ThinBoxes(page);
    CQEVPathAnalyzer analyzer;
    std::vector<std::vector<int> > groups;
    for (auto _ : state)
        benchmark::DoNotOptimize(groups = analyzer.GroupTouchingBoxes(boxes));
    state.SetLabel(Digest(groups));
}

void GroupLiteral(benchmark::State& state, const FakePage& page)
{
    const std::vector<QEVRect> boxes = ThinBoxes(page);
    std::vector<std::vector<int> > groups;
    for (auto _ : state)
        benchmark::DoNotOptimize(groups = LiteralPathGroups(boxes));
    state.SetLabel(Digest(groups));
}

const FakePage& Curve()
{
    static const FakePage page = CurvePage();
    return page;
}
const FakePage& Grid()
{
    static const FakePage page = GridPage();
    return page;
}
const FakePage& Shapes()
{
    static const FakePage page = ShapesPage();
    return page;
}

void BM_AnalyzeCurve4000(benchmark::State& state) { AnalyzePaths(state, Curve()); }
void BM_AnalyzeGrid20x20(benchmark::State& state) { AnalyzePaths(state, Grid()); }
void BM_AnalyzeShapes500(benchmark::State& state) { AnalyzePaths(state, Shapes()); }
void BM_GroupCurveFast(benchmark::State& state) { GroupFast(state, Curve()); }
void BM_GroupCurveLiteral(benchmark::State& state) { GroupLiteral(state, Curve()); }
void BM_GroupGridFast(benchmark::State& state) { GroupFast(state, Grid()); }
void BM_GroupGridLiteral(benchmark::State& state) { GroupLiteral(state, Grid()); }

BENCHMARK(BM_AnalyzeCurve4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeGrid20x20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeShapes500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupCurveFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupCurveLiteral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupGridFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupGridLiteral)->Unit(benchmark::kMillisecond);

}  // namespace
