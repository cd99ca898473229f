// One figure stage on the chart page (ChartPage.h), for instruction counts
// and to check that a change leaves the results alone: prints the number of
// figures and a digest of the whole page afterwards (every field, doubles as
// bit patterns). Run:
//   build-bench/bench/kob_figure_once
//   valgrind --tool=callgrind --toggle-collect='CQEVFigureAnalyzer::AnalyzePage(int)'
//            build-bench/bench/kob_figure_once
#include <cstdio>
#include <string>

#include "ChartPage.h"
#include "analysis/layout/FigureAnalyzer.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PageDump.h"

int main()
{
    const CPageFixture page = ChartPage();
    CFakeSource source({page.SourcePage()});
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(&source);
    pStore->Open();
    FixtureHandles handles;
    CQEVPageModel* pModel = nullptr;
    if (InstallPageFixture(pStore, 1, page, &handles) != QEV_OK || pStore->GetPageModel(1, &pModel) != QEV_OK) {
        std::fprintf(stderr, "the page cannot be installed\n");
        return 1;
    }
    CQEVMainFontAnalyzer mainFont;
    mainFont.SetPageCount(1);
    mainFont.Analyze(nullptr);
    CQEVFigureAnalyzer analyzer;
    analyzer.SetMainFontAnalyzer(&mainFont);
    const int nCode = analyzer.AnalyzePage(1);
    if (nCode != QEV_OK) {
        std::fprintf(stderr, "the figure stage failed: %d\n", nCode);
        return 1;
    }
    unsigned long long h = 1469598103934665603ull;  // FNV-1a over the dump
    for (unsigned char c : DumpPage(pModel, nullptr)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    std::printf("figures %zu digest %016llx\n", pModel->CollectBoxes(CONTENT_COMPIMAGE).size(), h);
    return 0;
}
