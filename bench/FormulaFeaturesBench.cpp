// Formula detection's measures: the 13 features of candidate lines (with
// the Delaunay graph of each line) and one classification by an SVM model
// of 500 support vectors. Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_formula && build-bench/bench/kob_bench_formula
// Each feature benchmark reports the sum of all values it computed in one
// iteration ("digest"): a speed-up that keeps the features keeps it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "SvmModels.h"
#include "formula/BinaryClassifier.h"
#include "formula/Features.h"
#include "formula/FormulaRecords.h"
#include "support/FormulaRecordBuilder.h"
#include "support/ScratchFolder.h"

namespace {

FontInfo g_font{1, L"CMR10", L"CMR10", 4, 0};
FontInfo g_italic{2, L"CMMI10", L"CMMI10", 4, 0};
FontStyle g_text{&g_font, 10.0, 10.0, 1};
FontStyle g_math{&g_italic, 10.0, 10.0, 2};
FontStyle g_script{&g_italic, 7.0, 7.0, 3};

// A line of nChars glyphs that mixes words, operators, Greek letters, a
// sum and raised scripts: "f(x) = SUM a2 + b alpha sin y, where n12 ...".
std::vector<TestGlyph> FormulaLine(size_t nChars, double dBottom)
{
    const std::wstring pattern = L"f(x)=\u2211a2+b\u03B1 sin y, where n12 and \u2212 z3 ";
    std::vector<TestGlyph> glyphs;
    double x = 72;
    for (size_t i = 0; i < nChars; ++i) {
        TestGlyph g;
        g.code = pattern[i % pattern.size()];
        const bool bScript = g.code >= L'0' && g.code <= L'9';
        const double w = g.code == L' ' ? 3.0 : bScript ? 3.5 : 5.0;
        const double h = bScript ? 5.0 : g.code == 0x2211 ? 14.0 : 7.0;
        const double y = bScript ? dBottom + 4.0 : g.code == 0x2211 ? dBottom - 3.0 : dBottom;
        if (g.code != L' ') {
            g.box = QEVRect(x, y + h, x + w, y);
            g.baseLine = y;
            g.style = bScript ? &g_script : (g.code >= L'a' && g.code <= L'z') ? &g_math : &g_text;
            glyphs.push_back(g);
        }
        x += w + 0.5;
    }
    return glyphs;
}

FormulaPageMetrics Page()
{
    FormulaPageMetrics page;
    page.typePageBox = QEVRect(72, 720, 540, 72);
    page.pMainFont = &g_text;
    page.dModalLineGap = 4.0;
    return page;
}

double Digest(const std::vector<double>& values)
{
    double d = 0.0;
    for (double v : values)
        d += v;
    return d;
}

void BM_LineFeatures120(benchmark::State& state)
{
    CFormulaRecordBuilder builder;
    const FormulaLineRecord line = builder.Record({FormulaLine(120, 400)});
    const CQEVFeaturesCalculator calculator(Page());
    double dDigest = 0.0;
    for (auto _ : state) {
        CQEVLineFeatures features;
        features.Calculate(calculator, line);
        dDigest = Digest(features.GetVector());
        benchmark::DoNotOptimize(dDigest);
    }
    state.counters["chars"] = static_cast<double>(line.chars.size());
    state.counters["digest"] = dDigest;
}
BENCHMARK(BM_LineFeatures120)->Unit(benchmark::kMicrosecond);

// A page of 50 candidate lines of 80 characters each.
void BM_PageOf50Lines(benchmark::State& state)
{
    CFormulaRecordBuilder builder;
    std::vector<FormulaLineRecord> lines;
    for (int k = 0; k < 50; ++k)
        lines.push_back(builder.Record({FormulaLine(80, 700 - 12.0 * k)}));
    const CQEVFeaturesCalculator calculator(Page());
    double dDigest = 0.0;
    for (auto _ : state) {
        dDigest = 0.0;
        for (const FormulaLineRecord& line : lines) {
            CQEVLineFeatures features;
            features.Calculate(calculator, line);
            dDigest += Digest(features.GetVector());
        }
        benchmark::DoNotOptimize(dDigest);
    }
    state.counters["digest"] = dDigest;
}
BENCHMARK(BM_PageOf50Lines)->Unit(benchmark::kMillisecond);

// An RBF model of some 500 support vectors for 13 values, and its ranges.
int TrainModel(const CScratchFolder& folder)
{
    return TrainRandomModel(13, 560, 5, folder.File("bench.model"), folder.File("bench.range"));
}

void BM_Classify500(benchmark::State& state)
{
    CScratchFolder folder;
    const int nVectors = TrainModel(folder);
    CQEVSvmBinaryClassifier classifier(nullptr, folder.File("bench.model"), folder.File("bench.range"));
    if (!classifier.HasModel()) {
        state.SkipWithError("the model did not load");
        return;
    }
    CQEVLineFeatures features;
    features.GetVector() = {0.1, -0.2, 0.3, 0.5, 1.2, -0.7, 0.0, 0.25, 1.0, 0.05, 30.0, 12.0, 2.0};
    int32_t nAnswer = 0;
    for (auto _ : state) {
        nAnswer = classifier.Classify(&features);
        benchmark::DoNotOptimize(nAnswer);
    }
    state.counters["support_vectors"] = nVectors;
    state.counters["answer"] = nAnswer;
}
BENCHMARK(BM_Classify500)->Unit(benchmark::kMicrosecond);

}  // namespace
