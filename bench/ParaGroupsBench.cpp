// Paragraph groups of a synthetic two-column page of 3,000 glyphs: in each
// column paragraphs of eight lines with an indented first line, an image
// after the second paragraph and a small captioned label below it. The
// document-wide analyses (main fonts, type page) run once before the timed
// loop; each iteration drops the results and analyses the page again. The
// label is a digest of the groups (ids, kinds, placements) and footnotes.
// Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_paragroups && build-bench/bench/kob_bench_paragroups
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/text/ParaAnalyzer.h"
#include "model/FontTable.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"

namespace {

// Glyphs 0.6 size wide and one size tall from (dLeft, dTop), each its own
// object, as the PDF host's text gives them (clip box = box).
void Line(FakePage* pPage, const std::wstring& text, double dLeft, double dTop, double dSize, int* pNextId)
{
    for (size_t c = 0; c < text.size(); ++c) {
        if (text[c] == L' ')
            continue;
        FakeGlyph g;
        g.code = text[c];
        const double x = dLeft + 0.6 * dSize * static_cast<double>(c);
        g.box = QEVRect(x, dTop, x + 0.6 * dSize, dTop - dSize);
        g.clip = g.box;
        g.baseLine = dTop - dSize;
        g.size = g.size2 = dSize;
        g.objIndex = (*pNextId)++;
        pPage->glyphs.push_back(g);
    }
}

FakePage TwoColumnPage()
{
    FakePage page;
    int nId = 0;
    const std::wstring full(40, L'a');
    const std::wstring indented = L"  " + std::wstring(38, L'a');
    const std::wstring last = std::wstring(24, L'a') + L".";
    for (int nColumn = 0; nColumn < 2; ++nColumn) {
        const double dLeft = nColumn == 0 ? 36 : 326;
        double dTop = 740;
        int nGlyphs = 0;
        for (int nPara = 0; nGlyphs < 1500; ++nPara) {
            for (int k = 0; k < 8 && nGlyphs < 1500; ++k) {
                std::wstring text = k == 0 ? indented : k == 7 ? last : full;
                if (nGlyphs + static_cast<int>(text.size()) > 1500)
                    text.resize(static_cast<size_t>(1500 - nGlyphs));
                Line(&page, text, dLeft, dTop, 10.0, &nId);
                for (wchar_t c : text)
                    nGlyphs += c != L' ';
                dTop -= 12;
            }
            dTop -= 14;
            if (nPara == 1) {
                FakeImage image;
                image.box = QEVRect(dLeft + 20, dTop, dLeft + 220, dTop - 110);
                image.objIndex = nId++;
                page.images.push_back(image);
                Line(&page, L"\u56FE1-" + std::to_wstring(nColumn + 1) + L" The setup", dLeft + 40, dTop - 114, 9.0,
                     &nId);
                dTop -= 150;
            }
        }
    }
    return page;
}

std::string Digest(const CQEVParaAnalyzer& analyzer)
{
    std::vector<const ParaGroupResult*> groups;
    std::vector<const FootnoteRecord*> footnotes;
    analyzer.GetGroupIds(1, &groups);
    analyzer.GetGroupIds2(1, &footnotes);
    unsigned long long h = 1469598103934665603ULL;
    auto mix = [&h](long long v) { h = (h ^ static_cast<unsigned long long>(v)) * 1099511628211ULL; };
    for (const ParaGroupResult* pGroup : groups) {
        mix(pGroup->nKind);
        mix(pGroup->nPlacement);
        for (int nId : pGroup->ids)
            mix(nId);
    }
    for (const FootnoteRecord* pRecord : footnotes) {
        for (int nId : pRecord->ids)
            mix(nId);
    }
    char sz[96];
    std::snprintf(sz, sizeof sz, "%zu groups, %zu footnotes, digest %016llx", groups.size(), footnotes.size(), h);
    return sz;
}

void BM_ParaGroupsTwoColumns(benchmark::State& state)
{
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    const FakePage page = TwoColumnPage();
    CFakeSource source({page});
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(&source);
    pStore->Open();
    CQEVMainFontAnalyzer mainFont;
    mainFont.SetPageCount(1);
    mainFont.SetSampleSize(20);
    CQEVTypePageAnalyzer typePage;
    typePage.SetPageCount(1);
    typePage.SetMainFontAnalyzer(&mainFont);
    CQEVParaAnalyzer analyzer(&mainFont, &typePage);
    if (analyzer.AnalyzePage(1, nullptr) != QEV_OK)
        state.SkipWithError("the analysis failed");
    for (auto _ : state) {
        analyzer.Clear();
        if (analyzer.AnalyzePage(1, nullptr) != QEV_OK)
            state.SkipWithError("the analysis failed");
    }
    state.counters["glyphs"] = static_cast<double>(page.glyphs.size());
    state.SetLabel(Digest(analyzer));
    CQEVPageStore::Release();
    CQEVFontTable::Release();
}

BENCHMARK(BM_ParaGroupsTwoColumns)->Unit(benchmark::kMillisecond);

}  // namespace
