// Formula detection of one page: DetectFormulas on a prepared page of 50
// candidate lines, with a line model and a word model of some 500 support
// vectors each (trained in the setup on random points, so their answers are
// a mix of yes and no). Each iteration rebuilds and prepares the page and
// splits it into Body and Deco outside the timed part; the timed part is
// the detection: line records, features, both classifiers, words and the
// commit. Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_formula && build-bench/bench/kob_bench_formula
// The label is a digest of the committed formulas' boxes.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SvmModels.h"
#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "formula/FormulaDetector.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "support/ScratchFolder.h"

namespace {

const QEVRect kTypePage(72, 720, 540, 72);

// Fifty lines of 80 characters that mix words, operators, Greek letters, a
// sum, raised digits and punctuation: every line is a candidate.
FakePage FormulaPage()
{
    const std::wstring pattern = L"f(x)=\u2211a2+b\u03B1 sin y, where n12 and \u2212 z3; let p=q. ";
    FakePage page;
    for (int k = 0; k < 50; ++k) {
        const double dBottom = 700 - 13.0 * k;
        double x = 72;
        for (size_t i = 0; i < 80; ++i) {
            const wchar_t c = pattern[(i + 7 * static_cast<size_t>(k)) % pattern.size()];
            const bool bScript = c >= L'0' && c <= L'9';
            const double w = c == L' ' ? 3.0 : bScript ? 3.5 : 5.0;
            if (c != L' ') {
                FakeGlyph g;
                g.code = c;
                const double h = bScript ? 5.0 : c == 0x2211 ? 11.0 : 7.0;
                const double y = bScript ? dBottom + 4.0 : c == 0x2211 ? dBottom - 2.0 : dBottom;
                g.box = QEVRect(x, y + h, x + w, y);
                g.baseLine = y;
                g.size = g.size2 = bScript ? 7.0 : 10.0;
                page.glyphs.push_back(g);
            }
            x += w + 0.5;
        }
    }
    return page;
}

std::string Digest(const CQEVPageModel* pModel, int* pFormulas, int* pEmbedded)
{
    unsigned long long h = 1469598103934665603ULL;
    for (int nKind : {6, 7}) {
        int nCount = 0;
        QEVRect* pBoxes = nullptr;
        pModel->GetObjectBoxes(nKind, &nCount, &pBoxes);
        *(nKind == 6 ? pFormulas : pEmbedded) = nCount;
        for (int i = 0; i < nCount; ++i) {
            for (double v : {pBoxes[i].left, pBoxes[i].top, pBoxes[i].right, pBoxes[i].bottom}) {
                unsigned long long bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 1099511628211ULL;
            }
        }
        delete[] pBoxes;
    }
    char sz[32];
    std::snprintf(sz, sizeof sz, "digest %016llx", h);
    return sz;
}

void BM_DetectFormulas50Lines(benchmark::State& state)
{
    CScratchFolder folder;
    const std::string strModels = folder.File("SVMModel");
    mkdir(strModels.c_str(), 0700);
    const int nLineVectors =
        TrainRandomModel(13, 560, 5, strModels + "/DataSet.model", strModels + "/DataSet.range");
    const int nWordVectors =
        TrainRandomModel(12, 560, 6, strModels + "/EM_DataSet.model", strModels + "/EM_DataSet.range");

    CQEVPageStore::Release();
    CQEVFontTable::Release();
    CFakeSource source({FormulaPage()});
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(&source);
    pStore->Open();
    CQEVMainFontAnalyzer mainFont;
    mainFont.SetPageCount(1);
    CQEVTypePageAnalyzer typePage;
    CQEVDecoAnalyzer deco;
    CQEVFormulaDetector detector;
    detector.SetAnalyzers(&mainFont, &typePage, &deco);
    detector.SetModelFolder(folder.Path() + "/");

    int nFormulas = 0, nEmbedded = 0;
    std::string strDigest;
    for (auto _ : state) {
        state.PauseTiming();
        pStore->UnloadPage(1);
        CQEVPageModel* pModel = nullptr;
        pStore->PreparePage(1);
        pStore->GetPageModel(1, &pModel);
        pModel->SetTypePageBox(kTypePage);
        pModel->AddStatus(PAGESTATUS_TYPEPAGEBOX);
        if (deco.AnalyzePage(1) != QEV_OK)
            state.SkipWithError("the split failed");
        state.ResumeTiming();
        if (detector.DetectFormulas(1) != QEV_OK)
            state.SkipWithError("the detection failed");
        state.PauseTiming();
        strDigest = Digest(pModel, &nFormulas, &nEmbedded);
        state.ResumeTiming();
    }
    state.counters["line_vectors"] = nLineVectors;
    state.counters["word_vectors"] = nWordVectors;
    state.counters["formulas"] = nFormulas;
    state.counters["embedded"] = nEmbedded;
    state.SetLabel(strDigest);
    CQEVPageStore::Release();
    CQEVFontTable::Release();
}
BENCHMARK(BM_DetectFormulas50Lines)->Unit(benchmark::kMillisecond);

}  // namespace
