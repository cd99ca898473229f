// One preparation of a benchmark page, for instruction counts and to check
// that a change leaves the results alone: prints the number of whitespace
// rectangles, region rectangles and text lines and a digest of the whole
// prepared page (every field, doubles as bit patterns). Run:
//   build-bench/bench/kob_prepare_once one|two|eight|sixteen
//   valgrind --tool=callgrind --toggle-collect='CQEVPageStore::PreparePage(int)'
//            build-bench/bench/kob_prepare_once one
#include <cstdio>
#include <cstring>
#include <string>

#include "model/FontTable.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/FakeSource.h"
#include "support/PageDump.h"
#include "DensePage.h"

int main(int argc, char** argv)
{
    const std::string strWhich = argc == 2 ? argv[1] : "";
    if (strWhich != "one" && strWhich != "two" && strWhich != "eight" && strWhich != "sixteen") {
        std::fprintf(stderr, "usage: kob_prepare_once one|two|eight|sixteen\n");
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
    size_t nLines = 0;
    for (int h = pModel->GetFirstChild(pModel->GetRootHandle()); h; h = pModel->GetNextSibling(h))
        nLines += pModel->GetContent(h)->GetType() == CONTENT_TEXTLINE ? 1 : 0;
    // FNV-1a over the dump.
    const std::string dump = DumpPage(pModel, nullptr);
    unsigned long long h = 1469598103934665603ull;
    for (unsigned char c : dump) {
        h ^= c;
        h *= 1099511628211ull;
    }
    std::printf("glyphs %zu whitespace %zu region-rects %zu lines %zu digest %016llx\n", page.glyphs.size(),
                pModel->GetWhiteSpaceRects().size(), pModel->GetRegionRects().size(), nLines, h);
    CQEVPageStore::Release();
    CQEVFontTable::Release();
    return 0;
}
