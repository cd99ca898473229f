// The table-of-contents analysis on a synthetic book (TOCBook.h): the
// matching of contents candidates against body lines, literally (one full
// LCS per pair, the tests' oracle) and bit-parallel as the analyzer does it,
// and the whole analysis from unprepared pages: preparation of every page,
// candidates, body lines, matching, the run, the targets and the entries.
// The type-page boxes are given, as a host's SetTypePageBox would.
//
// Before timing, it prints the number of matches and a digest of each
// matching (candidate, body line and similarity bits); the two must agree.
// Run:
//   cmake --build build-bench --target kob_bench_toc && build-bench/bench/kob_bench_toc
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "analysis/text/PatternCatalogue.h"
#include "analysis/text/TOCAnalyzer.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "support/TOCOracle.h"
#include "TOCBook.h"

namespace {

struct MatchInput {
    std::vector<CQEVTOCLine> candidates;
    std::vector<CQEVTOCLine> bodyLines;
};

// The lines as the analysis collects them: candidates from the first ten
// pages, normalised; every line a body line, lower-cased.
const MatchInput& Input()
{
    static const MatchInput input = [] {
        MatchInput in;
        const auto pages = tocbook::BookLines();
        for (size_t p = 0; p < pages.size(); ++p) {
            for (size_t i = 0; i < pages[p].size(); ++i) {
                const int nPage = static_cast<int>(p) + 1;
                const std::wstring strNormal = NormalizeTOCLine(pages[p][i]);
                if (nPage <= 10 && !strNormal.empty() &&
                    !Match(strNormal, g_reDigitsOnly, boost::regex_constants::match_any))
                    in.candidates.push_back(CQEVTOCLine{nPage, static_cast<int>(i), strNormal});
                in.bodyLines.push_back(CQEVTOCLine{nPage, static_cast<int>(i), LowerCaseText(pages[p][i])});
            }
        }
        return in;
    }();
    return input;
}

unsigned long long Digest(const CQEVTOCMatchMap& matches, size_t* pCount)
{
    unsigned long long h = 1469598103934665603ull;
    auto mix = [&h](unsigned long long v) {
        for (int k = 0; k < 8; ++k) {
            h ^= (v >> (8 * k)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    *pCount = 0;
    for (const auto& entry : matches) {
        for (const CQEVTOCMatch& m : entry.second) {
            unsigned long long nBits = 0;
            std::memcpy(&nBits, &m.dSimilarity, sizeof nBits);
            mix(static_cast<unsigned long long>(entry.first));
            mix(static_cast<unsigned long long>(m.nBodyLine));
            mix(nBits);
            ++*pCount;
        }
    }
    return h;
}

void BM_MatchLiteral(benchmark::State& state)
{
    const MatchInput& in = Input();
    for (auto _ : state) {
        CQEVTOCMatchMap matches;
        LiteralMatchTOCLines(in.candidates, in.bodyLines, CQEVTOCParams(), &matches);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["pairs"] = static_cast<double>(in.candidates.size() * in.bodyLines.size());
}
BENCHMARK(BM_MatchLiteral)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MatchBitParallel(benchmark::State& state)
{
    const MatchInput& in = Input();
    for (auto _ : state) {
        CQEVTOCMatchMap matches;
        CQEVTOCAnalyzer::MatchLines(in.candidates, in.bodyLines, CQEVTOCParams(), &matches);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["pairs"] = static_cast<double>(in.candidates.size() * in.bodyLines.size());
}
BENCHMARK(BM_MatchBitParallel)->Unit(benchmark::kMillisecond);

void BM_WholeAnalysis(benchmark::State& state)
{
    std::vector<FakePage> pages;
    for (const auto& lines : tocbook::BookLines())
        pages.push_back(tocbook::BookPage(lines));
    size_t nEntries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        CFakeSource source(pages);
        CQEVPageStore* pStore = CQEVPageStore::Instance();
        pStore->SetSource(&source);
        pStore->Open();
        for (int nPage = 1; nPage <= tocbook::kPages; ++nPage) {
            CQEVPageModel* pModel = nullptr;
            pStore->GetPageModel(nPage, &pModel);
            pModel->SetTypePageBox(tocbook::BookTypePage());
            pModel->AddStatus(PAGESTATUS_TYPEPAGEBOX);
        }
        CQEVTOCAnalyzer analyzer;
        analyzer.SetPageCount(tocbook::kPages);
        state.ResumeTiming();
        if (analyzer.Analyze(nullptr) != QEV_OK)
            state.SkipWithError("the analysis failed");
        state.PauseTiming();
        nEntries = 0;
        for (int nPage = 1; nPage <= tocbook::kContentsPages; ++nPage) {
            CQEVPageModel* pModel = nullptr;
            pStore->GetPageModel(nPage, &pModel);
            CQEVPageObjEnumerator it = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_TOCENTRY);
            while (it.MoveNext())
                ++nEntries;
        }
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(nEntries);
}
BENCHMARK(BM_WholeAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    const MatchInput& in = Input();
    CQEVTOCMatchMap literal, fast;
    LiteralMatchTOCLines(in.candidates, in.bodyLines, CQEVTOCParams(), &literal);
    CQEVTOCAnalyzer::MatchLines(in.candidates, in.bodyLines, CQEVTOCParams(), &fast);
    size_t nLiteral = 0, nFast = 0;
    const unsigned long long hLiteral = Digest(literal, &nLiteral), hFast = Digest(fast, &nFast);
    std::printf("candidates %zu body lines %zu; matches: literal %zu digest %016llx, bit-parallel %zu digest %016llx%s\n",
                in.candidates.size(), in.bodyLines.size(), nLiteral, hLiteral, nFast, hFast,
                hLiteral == hFast && nLiteral == nFast ? "" : "  DIFFER");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return hLiteral == hFast ? 0 : 1;
}
