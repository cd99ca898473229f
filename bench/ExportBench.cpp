// The two page exports and a page's swap file, written from a prepared dense
// page (one column of 4,000 glyphs), beside the floor: writing the same
// bytes from one prepared buffer per file (open, one write, close). Each
// writer's label is the digest of what it wrote, which a change to the
// writers must keep. Run (the fastest of the repetitions is the "_min" row):
//   build-bench/bench/kob_bench_export --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/PageExporter.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "store/SwapPageWriter.h"
#include "support/FakeSource.h"
#include "support/ScratchFolder.h"
#include "xml/XMLWriter.h"
#include "DensePage.h"

namespace {

// The fastest repetition: on a shared machine the least disturbed one.
double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// The prepared page, once for every benchmark.
class CPreparedDensePage {
public:
    CPreparedDensePage() : m_source({OneColumnPage()})
    {
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        m_pStore = CQEVPageStore::Instance();
        m_pStore->SetSource(&m_source);
        m_pStore->Open();
        if (m_pStore->PreparePage(1) != QEV_OK || m_pStore->GetPageModel(1, &m_pModel) != QEV_OK ||
            m_pStore->GetStoredRecords(1, &m_pRecords) != QEV_OK)
            m_pModel = nullptr;
    }
    CQEVPageModel* Model() const { return m_pModel; }
    CQEVPageRecords* Records() const { return m_pRecords; }
    const CScratchFolder& Folder() const { return m_folder; }

private:
    CFakeSource m_source;
    CQEVPageStore* m_pStore = nullptr;
    CQEVPageModel* m_pModel = nullptr;
    CQEVPageRecords* m_pRecords = nullptr;
    CScratchFolder m_folder;
};

const CPreparedDensePage& Page()
{
    static const CPreparedDensePage page;
    return page;
}

unsigned long long Fnv1a(const std::string& s)
{
    unsigned long long h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

int WriteSwap(const std::wstring& strPath, const CQEVPageModel& model, const CQEVPageRecords* pRecords)
{
    CTextStreamXMLWriter writer(strPath.c_str());
    int nCode = CSwapPageWriter(&writer).Write(model, pRecords);
    writer.Close();
    return nCode != QEV_OK ? nCode : writer.HasError() ? QEV_E_FAIL : QEV_OK;
}

// Writes the files of one kind (0 logical, 1 physical, 2 both exports, 3 the
// swap file); false on a failure.
bool WriteKind(int nKind, const CPreparedDensePage& page)
{
    const CScratchFolder& folder = page.Folder();
    if ((nKind == 0 || nKind == 2) &&
        CQEVPageLogExporter().Export(folder.WideFile("logical.xml").c_str(), page.Model()) != QEV_OK)
        return false;
    if ((nKind == 1 || nKind == 2) &&
        CQEVPagePhyExporter().Export(folder.WideFile("physical.xml").c_str(), page.Model()) != QEV_OK)
        return false;
    if (nKind == 3 && WriteSwap(folder.WideFile("swap.xml"), *page.Model(), page.Records()) != QEV_OK)
        return false;
    return true;
}

std::vector<std::string> FilesOf(int nKind)
{
    switch (nKind) {
    case 0: return {"logical.xml"};
    case 1: return {"physical.xml"};
    case 2: return {"logical.xml", "physical.xml"};
    default: return {"swap.xml"};
    }
}

// The writers of one kind; the counters give the bytes and the digest.
void BM_Write(benchmark::State& state)
{
    const CPreparedDensePage& page = Page();
    const int nKind = static_cast<int>(state.range(0));
    if (!page.Model()) {
        state.SkipWithError("preparation failed");
        return;
    }
    for (auto _ : state) {
        if (!WriteKind(nKind, page))
            state.SkipWithError("writing failed");
    }
    std::string strAll;
    for (const std::string& strFile : FilesOf(nKind)) {
        std::string s;
        ReadFileBytes(page.Folder().File(strFile), &s);
        strAll += s;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(strAll.size()));
    state.counters["bytes"] = static_cast<double>(strAll.size());
    state.SetLabel(std::to_string(Fnv1a(strAll)));
}
BENCHMARK(BM_Write)
    ->ArgName("logical0_physical1_both2_swap3")
    ->DenseRange(0, 3)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMicrosecond);

// The floor: the same bytes from one buffer per file.
void BM_WriteSameBytes(benchmark::State& state)
{
    const CPreparedDensePage& page = Page();
    const int nKind = static_cast<int>(state.range(0));
    if (!page.Model() || !WriteKind(nKind, page)) {
        state.SkipWithError("writing failed");
        return;
    }
    std::vector<std::pair<std::string, std::string>> files;
    size_t nBytes = 0;
    for (const std::string& strFile : FilesOf(nKind)) {
        std::string s;
        ReadFileBytes(page.Folder().File(strFile), &s);
        nBytes += s.size();
        files.emplace_back(page.Folder().File(strFile + ".floor"), std::move(s));
    }
    for (auto _ : state) {
        for (const auto& file : files) {
            FILE* pFile = std::fopen(file.first.c_str(), "wb");
            if (!pFile || std::fwrite(file.second.data(), 1, file.second.size(), pFile) != file.second.size() ||
                std::fclose(pFile) != 0)
                state.SkipWithError("writing failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nBytes));
    state.counters["bytes"] = static_cast<double>(nBytes);
}
BENCHMARK(BM_WriteSameBytes)
    ->ArgName("logical0_physical1_both2_swap3")
    ->DenseRange(0, 3)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
