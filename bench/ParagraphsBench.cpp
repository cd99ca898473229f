// List items and paragraphs of a prepared page: the paragraph stage (list
// items first, then the grouping, typing and placement) on a two-column page
// of 4,000 characters in long justified paragraphs, every fifth of them a
// numbered list item. Each iteration rebuilds the page from the source and prepares
// and splits it outside the timed part. The label of each run carries a
// digest of the analysed page (every field, doubles as bit patterns), which
// a speed-up must leave alone. Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_paragraphs && build-bench/bench/kob_bench_paragraphs
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/layout/DecoAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/text/ListItemAnalyzer.h"
#include "analysis/text/NewParaAnalyzer.h"
#include "model/FontTable.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "support/PageDump.h"

namespace {

// Two columns of paragraphs of 5 to 12 justified lines of words in glyphs
// 0.3 to 0.8 font sizes wide: the first line indented by two font sizes, the
// last one ending half way and with a full stop; every fifth paragraph a
// list item whose label hangs left of its text. nChars glyphs in all.
FakePage BookPage(int nChars)
{
    const double dSize = 10.0, dPitch = 12.0, dColumnWidth = 230.0, dGutter = 24.0;
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> width(0.3 * dSize, 0.8 * dSize);
    FakePage page;
    double dLeft = 60.0, y = 740.0;
    auto addGlyph = [&](wchar_t c, double x, double w) {
        FakeGlyph g;
        g.code = c;
        g.box = QEVRect(x, y + 0.75 * dSize, x + w, y - 0.25 * dSize);
        g.baseLine = y;
        g.size = g.size2 = dSize;
        page.glyphs.push_back(g);
    };
    for (int nPara = 0; static_cast<int>(page.glyphs.size()) < nChars; ++nPara) {
        const bool bItem = nPara % 5 == 4;
        const int nLines = 5 + static_cast<int>(rng() % 8);
        for (int nLine = 0; nLine < nLines && static_cast<int>(page.glyphs.size()) < nChars; ++nLine) {
            if (y < 80.0) {
                dLeft += dColumnWidth + dGutter;
                y = 740.0;
            }
            double dStart = dLeft, dEnd = dLeft + dColumnWidth;
            if (bItem) {
                dStart += 2 * dSize;  // the text's column; the label hangs left of it
                if (nLine == 0) {
                    addGlyph(static_cast<wchar_t>(L'1' + nPara % 9), dLeft, 0.5 * dSize);
                    addGlyph(L'.', dLeft + 0.5 * dSize, 0.3 * dSize);
                }
            } else if (nLine == 0) {
                dStart += 2 * dSize;
            }
            const bool bLast = nLine == nLines - 1;
            if (bLast)
                dEnd = dStart + (dEnd - dStart) / 2;
            // Words up to the end, then stretched to meet it.
            std::vector<std::pair<double, double>> glyphs;  // offset, width
            double x = 0.0;
            for (;;) {
                const int nWord = 2 + static_cast<int>(rng() % 8);
                std::vector<double> widths;
                double dWord = 0.0;
                for (int i = 0; i < nWord; ++i)
                    dWord += widths.emplace_back(width(rng));
                if (dStart + x + dWord > dEnd && !glyphs.empty())
                    break;
                for (double w : widths) {
                    glyphs.emplace_back(x, w);
                    x += w;
                }
                x += 0.3 * dSize;
            }
            const double dStretch = bLast ? 1.0 : (dEnd - dStart) / (glyphs.back().first + glyphs.back().second);
            for (const auto& g : glyphs)
                addGlyph(static_cast<wchar_t>(L'a' + rng() % 26), dStart + g.first * dStretch, g.second * dStretch);
            if (bLast)
                addGlyph(L'.', dStart + x - 0.3 * dSize, 0.3 * dSize);
            y -= dPitch;
        }
        y -= dPitch / 2;
    }
    return page;
}

unsigned long long Digest(const CQEVPageModel* pModel)
{
    const std::string dump = DumpPage(pModel, nullptr);
    unsigned long long h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : dump) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void BM_ParagraphsTwoColumns4000(benchmark::State& state)
{
    static const FakePage page = BookPage(4000);
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    CFakeSource source({page});
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(&source);
    pStore->Open();
    CQEVMainFontAnalyzer mainFont;
    mainFont.SetPageCount(1);
    CQEVDecoAnalyzer deco;
    CQEVListItemAnalyzer listItems;
    listItems.SetDecoAnalyzer(&deco);
    CQEVNewParaAnalyzer paragraphs;
    paragraphs.SetAnalyzers(&mainFont, nullptr);
    paragraphs.SetListItemAnalyzer(&listItems);
    for (auto _ : state) {
        state.PauseTiming();
        pStore->UnloadPage(1);
        pStore->EnsureLoaded(1);
        if (pStore->PreparePage(1) != QEV_OK || deco.AnalyzePage(1) != QEV_OK)
            state.SkipWithError("preparation failed");
        state.ResumeTiming();
        if (paragraphs.AnalyzePage(1) != QEV_OK)
            state.SkipWithError("paragraphs failed");
    }
    CQEVPageModel* pModel = nullptr;
    if (pStore->GetPageModel(1, &pModel) == QEV_OK && pModel) {
        int nParagraphs = 0;
        for (int h = pModel->GetFirstChild(pModel->GetFirstChild(pModel->GetRootHandle())); h;
             h = pModel->GetNextSibling(h))
            nParagraphs += pModel->GetContent(h)->GetType() == CONTENT_PARA;
        char szLabel[80];
        std::snprintf(szLabel, sizeof szLabel, "paragraphs %d digest %016llx", nParagraphs, Digest(pModel));
        state.SetLabel(szLabel);
    }
    state.counters["glyphs"] = static_cast<double>(page.glyphs.size());
    CQEVPageStore::Release();
    CQEVFontTable::Release();
}
BENCHMARK(BM_ParagraphsTwoColumns4000)->Unit(benchmark::kMillisecond);

}  // namespace
