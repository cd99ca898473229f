// The table-region stage on a prepared page holding a numeric table of 60
// rows by 50 columns (3,000 cell lines) under 61 rulings, beside two
// columns of running text (128 lines of 80 characters): the page as the
// earlier stages leave it (fixture builder), installed again outside the
// timed part of each iteration, after the document-wide main fonts and type
// boxes. The timed part is the table-region analysis of the page (its
// type-page box and main font, the line grid, the rulings, the boxes and
// the table object). Beside it the line grid
// alone: the fast chaining against the literal n x n grid
// (tests/support/LineGridOracle). The labels are digests of the results.
// Run:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_BENCH=ON
//   cmake --build build-bench --target kob_bench_tables && build-bench/bench/kob_bench_tables
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/layout/LineFont.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/table/LineGrid.h"
#include "analysis/table/TableRegionAnalyzer.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/LineGridOracle.h"
#include "support/PageFixture.h"

namespace {

const int kRows = 60, kColumns = 50;

// Cells "12" in 5 pt from x 880 at a pitch of 9, rows 12 apart from y 840
// with a ruling under each and one on top; two columns of 64 lines of 10 pt
// text, 400 wide, at the same heights.
CPageFixture TablePage()
{
    CPageFixture page(QEVRect(0, 900, 1400, 0));
    page.SetTypePageBox(QEVRect(40, 860, 1360, 40));
    page.PathLine({ThinPath(QEVRect(875, 839, 1335, 838.5))});
    for (int r = 0; r < kRows; ++r) {
        const double dTop = 840 - 12 * r;
        for (int c = 0; c < kColumns; ++c)
            page.TextLine(L"12", 880 + 9 * c, dTop, FixturePlace::Body, 3.0, 12.0, 5.0);
        page.PathLine({ThinPath(QEVRect(875, dTop - 12.5, 1335, dTop - 13))});
    }
    const std::wstring text(80, L'e');
    for (int l = 0; l < 64; ++l)
        for (double dLeft : {40.0, 460.0})
            page.TextLine(text, dLeft, 840 - 12 * l, FixturePlace::Body, 5.0, 12.0, 10.0);
    return page;
}

unsigned long long Mix(unsigned long long h, double v)
{
    return (h ^ static_cast<unsigned long long>(static_cast<long long>(v * 1000))) * 1099511628211ULL;
}

// The tables of the page: their number, children and boxes.
std::string DigestTables(const CQEVPageModel* pModel)
{
    unsigned long long h = 1469598103934665603ULL;
    int nTables = 0;
    size_t nChildren = 0;
    CQEVPageObjEnumerator tables = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_TABLE);
    while (tables.MoveNext()) {
        PageObj table;
        tables.Current(&table);
        ++nTables;
        for (int c = pModel->GetFirstChild(table.nHandle); c; c = pModel->GetNextSibling(c)) {
            ++nChildren;
            h = Mix(h, c);
        }
        const QEVRect& box = *table.pContent->GetBox();
        for (double v : {box.left, box.top, box.right, box.bottom})
            h = Mix(h, v);
    }
    char sz[96];
    std::snprintf(sz, sizeof sz, "%d table(s), %zu children, digest %016llx", nTables, nChildren, h);
    return sz;
}

std::string DigestBlocks(const std::vector<CandidateBlock>& blocks)
{
    unsigned long long h = 1469598103934665603ULL;
    for (const CandidateBlock& block : blocks) {
        for (const PageObj& line : block.lines)
            h = Mix(h, line.nHandle);
        h = Mix(h, -block.nRows);
    }
    char sz[64];
    std::snprintf(sz, sizeof sz, "%zu blocks, digest %016llx", blocks.size(), h);
    return sz;
}

// The document of one page, opened on the store, with the analyzers the
// stage uses.
class CTableDocument {
public:
    CTableDocument() : m_page(TablePage()), m_source({m_page.SourcePage()})
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        m_pStore = CQEVPageStore::Instance();
        m_pStore->SetSource(&m_source);
        m_pStore->Open();
        m_mainFont.SetPageCount(1);
        m_typePage.SetPageCount(1);
        m_typePage.SetMainFontAnalyzer(&m_mainFont);
        m_analyzer.SetMainFontAnalyzer(&m_mainFont);
        m_analyzer.SetTypePageAnalyzer(&m_typePage);
    }
    ~CTableDocument()
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
    }
    // The page as the fixture describes it, freshly loaded.
    CQEVPageModel* Install()
    {
        m_pStore->UnloadPage(1);
        FixtureHandles handles;
        if (InstallPageFixture(m_pStore, 1, m_page, &handles) != QEV_OK)
            return nullptr;
        m_nBody = handles.nBody;
        CQEVPageModel* pModel = nullptr;
        m_pStore->GetPageModel(1, &pModel);
        return pModel;
    }
    // The Body's lines with their styles, as the analyzer reads them.
    std::vector<GridLine> Lines(CQEVPageModel* pModel) const { return CollectGridLines(pModel, m_nBody); }
    CQEVTableRegionAnalyzer& Analyzer() { return m_analyzer; }
    void LearnDocument() { m_typePage.Analyze(nullptr); }

private:
    CPageFixture m_page;
    CFakeSource m_source;
    CQEVPageStore* m_pStore = nullptr;
    int m_nBody = 0;
    CQEVMainFontAnalyzer m_mainFont;
    CQEVTypePageAnalyzer m_typePage;
    CQEVTableRegionAnalyzer m_analyzer;
};

void BM_TableStage(benchmark::State& state)
{
    CTableDocument document;
    // The document-wide main fonts and type boxes, once per document, before
    // the pages.
    document.Install();
    document.LearnDocument();
    CQEVPageModel* pModel = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        pModel = document.Install();
        if (!pModel)
            state.SkipWithError("the page cannot be installed");
        state.ResumeTiming();
        if (document.Analyzer().AnalyzePage(1) != QEV_OK)
            state.SkipWithError("the table analysis failed");
    }
    if (pModel)
        state.SetLabel(DigestTables(pModel));
}

void BM_GridFast(benchmark::State& state)
{
    CTableDocument document;
    const std::vector<GridLine> lines = document.Lines(document.Install());
    std::vector<CandidateBlock> blocks;
    for (auto _ : state) {
        std::vector<GridLine> ordered = lines;
        OrderGridLines(&ordered, false);
        benchmark::DoNotOptimize(blocks = ChainColumns(ordered, false));
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.SetLabel(DigestBlocks(blocks));
}

void BM_GridLiteral(benchmark::State& state)
{
    CTableDocument document;
    CQEVPageModel* pModel = document.Install();
    const std::vector<GridLine> lines = document.Lines(pModel);
    // Each link test counts the two lines' styles again, as the literal
    // grid does.
    const LineStyleOf recount = [pModel](const GridLine& line) { return GetLineFont(pModel, line.obj.nHandle); };
    std::vector<CandidateBlock> blocks;
    for (auto _ : state)
        benchmark::DoNotOptimize(blocks = LiteralLineGrid(lines, false, recount));
    state.counters["lines"] = static_cast<double>(lines.size());
    state.SetLabel(DigestBlocks(blocks));
}

BENCHMARK(BM_TableStage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridLiteral)->Unit(benchmark::kMillisecond);

}  // namespace
