// One preparation of a benchmark page, for instruction counts and to check
// that a change leaves the results alone: prints the number of whitespace
// rectangles, region rectangles and text lines and a digest of the whole
// prepared page (every field, doubles as bit patterns). Run:
//   build-bench/bench/kob_prepare_once one|two|eight|sixteen|FILE.pdf
//   valgrind --tool=callgrind --toggle-collect='CQEVPageStore::PreparePage(int)'
//            build-bench/bench/kob_prepare_once one
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/FontTable.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "model/PageRecords.h"
#include "pdf/PdfSource.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "support/PageDump.h"
#include "CoverTiming.h"
#include "DensePage.h"

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// FNV-1a over a page's dump, continued over the pages from this start.
const unsigned long long kDigestStart = 1469598103934665603ull;

void AddDump(const std::string& dump, unsigned long long* pHash)
{
    for (unsigned char c : dump) {
        *pHash ^= c;
        *pHash *= 1099511628211ull;
    }
}

// The text lines under the page's root.
size_t CountLines(const CQEVPageModel& model)
{
    size_t nLines = 0;
    for (int h = model.GetFirstChild(model.GetRootHandle()); h; h = model.GetNextSibling(h))
        nLines += model.GetContent(h)->GetType() == CONTENT_TEXTLINE ? 1 : 0;
    return nLines;
}

// Prepares every page of the source in turn (each loaded before its clock
// starts and let go after its dump) and prints the counts, the digest of
// all the dumps, and the preparation time per glyph.
int PrepareAll(IQEVDocumentSource* pSource)
{
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(pSource);
    pStore->Open();
    unsigned long long nHash = kDigestStart;
    size_t nGlyphs = 0, nWhitespace = 0, nRegionRects = 0, nLines = 0;
    double dSeconds = 0.0, dCover = 0.0;
    CQEVGeometricAnalyzer cover;
    const int nPages = pSource->GetPageCount();
    for (int nPage = 1; nPage <= nPages; ++nPage) {
        int nCode = pStore->EnsureLoaded(nPage);
        const double t0 = Now();
        if (nCode == QEV_OK)
            nCode = pStore->PreparePage(nPage);
        dSeconds += Now() - t0;
        CQEVPageModel* pModel = nullptr;
        if (nCode == QEV_OK)
            nCode = pStore->GetPageModel(nPage, &pModel);
        if (nCode != QEV_OK || !pModel) {
            std::fprintf(stderr, "page %d: preparation failed: %d\n", nPage, nCode);
            return 1;
        }
        nLines += CountLines(*pModel);
        CQEVPageRecords* pRecords = nullptr;
        if (pStore->GetStoredRecords(nPage, &pRecords) == QEV_OK && pRecords)
            nGlyphs += pRecords->texts.size();
        nWhitespace += pModel->GetWhiteSpaceRects().size();
        nRegionRects += pModel->GetRegionRects().size();
        AddDump(DumpPage(pModel, nullptr), &nHash);
        const double dPageCover = TimeCover(pStore, &cover, nPage);
        if (dPageCover < 0) {
            std::fprintf(stderr, "page %d: the cover failed\n", nPage);
            return 1;
        }
        dCover += dPageCover;
    }
    std::printf("pages %d glyphs %zu whitespace %zu region-rects %zu lines %zu digest %016llx\n", nPages, nGlyphs,
                nWhitespace, nRegionRects, nLines, nHash);
    std::printf("preparation %.3f s, %.2f us per glyph\n", dSeconds, nGlyphs ? 1e6 * dSeconds / nGlyphs : 0.0);
    std::printf("whitespace cover alone %.3f s, %.2f us per glyph\n", dCover, nGlyphs ? 1e6 * dCover / nGlyphs : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string strWhich = argc == 2 ? argv[1] : "";
    if (strWhich.size() > 4 && strWhich.compare(strWhich.size() - 4, 4, ".pdf") == 0) {
        CPdfDocumentSource source;
        std::string strMessage;
        if (source.Open(strWhich, &strMessage) != CPdfDocumentSource::OPEN_OK) {
            std::fprintf(stderr, "%s: %s\n", strWhich.c_str(), strMessage.c_str());
            return 1;
        }
        const int nCode = PrepareAll(&source);
        CQEVPageStore::Release();
        CQEVFontTable::Release();
        return nCode;
    }
    if (strWhich != "one" && strWhich != "two" && strWhich != "eight" && strWhich != "sixteen") {
        std::fprintf(stderr, "usage: kob_prepare_once one|two|eight|sixteen|FILE.pdf\n");
        return 2;
    }
    const FakePage page = strWhich == "one"     ? OneColumnPage()
                          : strWhich == "two"   ? TwoColumnPage()
                          : strWhich == "eight" ? EightColumnPage()
                                                : SixteenColumnPage();
    CFakeSource source({page});
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    pStore->SetSource(&source);
    pStore->Open();
    pStore->EnsureLoaded(1);
    int nCode = pStore->PreparePage(1);
    CQEVPageModel* pModel = nullptr;
    if (nCode == QEV_OK)
        nCode = pStore->GetPageModel(1, &pModel);
    if (nCode != QEV_OK || !pModel) {
        std::fprintf(stderr, "preparation failed: %d\n", nCode);
        return 1;
    }
    unsigned long long nHash = kDigestStart;
    AddDump(DumpPage(pModel, nullptr), &nHash);
    std::printf("glyphs %zu whitespace %zu region-rects %zu lines %zu digest %016llx\n", page.glyphs.size(),
                pModel->GetWhiteSpaceRects().size(), pModel->GetRegionRects().size(), CountLines(*pModel), nHash);
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    return 0;
}
