// The table grid of one synthetic page: body text, a captioned 10 x 8
// ruled table of numbers in a smaller font, drawn cell side by cell side
// (a move and a line per side), and a vector chart of 2,000 path records
// (a plotted curve of 1,000 slanted strokes and a histogram outline of
// 1,000 short axis-aligned pieces, the near-collinear pieces that the
// ruling merge works hardest on). The page is loaded and the document-wide
// main-font and type-page analyses done outside the timed part; the timed
// part is one AnalyzePage. The label is a digest of the tables, rulings and
// grid boxes.
// Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_tablegrid && build-bench/bench/kob_bench_tablegrid
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/table/TableAnalyzer.h"
#include "model/FontTable.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"

namespace {

void Glyph(FakePage* pPage, wchar_t c, double x, double dTop, double dSize)
{
    FakeGlyph g;
    g.code = c;
    g.box = QEVRect(x, dTop, x + 0.6 * dSize, dTop - dSize);
    g.clip = g.box;
    g.baseLine = g.box.bottom;
    g.size = g.size2 = dSize;
    g.objIndex = static_cast<int>(pPage->glyphs.size());
    pPage->glyphs.push_back(g);
}

void Text(FakePage* pPage, const std::wstring& text, double dLeft, double dTop, double dSize)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L' ')
            Glyph(pPage, text[i], dLeft + 0.6 * dSize * static_cast<double>(i), dTop, dSize);
    }
}

void PathOp(FakePage* pPage, int nOpType, double x, double y)
{
    pPage->paths.push_back(OneOpPath(nOpType, x, y, PATHEND_STROKE, 0.5));
    pPage->paths.back().objIndex = static_cast<int>(pPage->paths.size()) - 1;
}

void Rule(FakePage* pPage, double x1, double y1, double x2, double y2)
{
    PathOp(pPage, PATHOP_MOVE, x1, y1);
    PathOp(pPage, PATHOP_LINE, x2, y2);
}

FakePage TablePage()
{
    FakePage page;
    // Corner marks that widen the type page to {50, 760, 562, 30}.
    Glyph(&page, L'x', 50, 760, 10);
    Glyph(&page, L'x', 556, 40, 10);
    for (int r = 0; r < 12; ++r)
        Text(&page, std::wstring(70, L'a'), 72, 740 - 12.0 * r, 10);

    // The table: 10 rows of 8 cells, 18 high and 55 wide, from (80, 570).
    Text(&page, L"Table 1 Measurements", 80, 586, 10);
    const double x0 = 80, y0 = 570, w = 55, h = 18;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 8; ++c)
            Text(&page, std::to_wstring(10 * r + c) + L".25", x0 + c * w + 4, y0 - r * h - 5, 8);
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c < 8; ++c)
            Rule(&page, x0 + c * w, y0 - r * h, x0 + (c + 1) * w, y0 - r * h);
    for (int c = 0; c <= 8; ++c)
        for (int r = 0; r < 10; ++r)
            Rule(&page, x0 + c * w, y0 - r * h, x0 + c * w, y0 - (r + 1) * h);

    // The chart below it: a curve of 1,000 records, then a histogram outline
    // of 1,000: 499 steps, each a horizontal and a vertical piece, and a
    // last piece down to the base line.
    PathOp(&page, PATHOP_MOVE, 80, 200);
    for (int i = 1; i < 1000; ++i)
        PathOp(&page, PATHOP_LINE, 80 + 0.44 * i, 200 + 60 * std::sin(i * 0.013));
    double x = 80, y = 60;
    PathOp(&page, PATHOP_MOVE, x, y);
    for (int i = 1; i < 500; ++i) {
        x += 0.88;
        PathOp(&page, PATHOP_LINE, x, y);
        y = 60 + 50 * std::fabs(std::sin(i * 0.02)) + (i % 3) * 0.3;
        PathOp(&page, PATHOP_LINE, x, y);
    }
    PathOp(&page, PATHOP_LINE, x, 60);
    return page;
}

// FNV-1a over the boxes and segments, as doubles.
uint64_t Digest(const CQEVTableAnalyzer& analyzer, size_t nTables)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](double v) {
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        for (unsigned char b : bytes)
            h = (h ^ b) * 1099511628211ull;
    };
    std::vector<QEVRect> tables;
    analyzer.GetPageResult(1, &tables);
    for (const QEVRect& r : tables)
        for (double v : {r.left, r.top, r.right, r.bottom})
            mix(v);
    for (const QEVSegment& s : analyzer.GetRulings())
        for (double v : {s.x1, s.y1, s.x2, s.y2})
            mix(v);
    for (const QEVRect& r : analyzer.GetGridBoxes())
        for (double v : {r.left, r.top, r.right, r.bottom})
            mix(v);
    mix(static_cast<double>(nTables));
    return h;
}

void BM_TableGridPage(benchmark::State& state)
{
    CFakeSource source({TablePage()});
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(&source);
    pStore->Open();
    CQEVMainFontAnalyzer mainFont;
    mainFont.SetPageCount(1);
    mainFont.SetSampleSize(20);
    CQEVTypePageAnalyzer typePage;
    typePage.SetPageCount(1);
    typePage.SetMainFontAnalyzer(&mainFont);
    CQEVTableAnalyzer analyzer(&mainFont, &typePage);
    if (analyzer.AnalyzePage(1) != QEV_OK) {
        state.SkipWithError("AnalyzePage failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzer.AnalyzePage(1));

    std::vector<QEVRect> tables;
    analyzer.GetPageResult(1, &tables);
    char szLabel[128];
    std::snprintf(szLabel, sizeof szLabel, "%zu tables, %zu rulings, %zu grid boxes, digest %016llx",
                  tables.size(), analyzer.GetRulings().size(), analyzer.GetGridBoxes().size(),
                  static_cast<unsigned long long>(Digest(analyzer, tables.size())));
    state.SetLabel(szLabel);
    CQEVPageStore::Release();
    CQEVFontTable::Release();
}
BENCHMARK(BM_TableGridPage)->Unit(benchmark::kMillisecond);

}  // namespace
