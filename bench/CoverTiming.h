// The whitespace cover of one page alone, timed: the page is loaded afresh,
// its read direction decided (the cover reads the page as the store
// prepares it), and the cover searched with the store's tolerances by an
// analyzer of its own. The page is let go afterwards, so that a following
// preparation starts from the source again.
#ifndef KOB_BENCH_COVERTIMING_H
#define KOB_BENCH_COVERTIMING_H

#include <chrono>

#include "QEVTypes.h"
#include "analysis/prepare/GeometricAnalyzer.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

// Seconds the cover of the page took, or a negative number on a failure.
inline double TimeCover(CQEVPageStore* pStore, CQEVGeometricAnalyzer* pAnalyzer, int nPage)
{
    pStore->UnloadPage(nPage);
    CQEVPageModel* pModel = nullptr;
    if (pStore->EnsureLoaded(nPage) != QEV_OK || pStore->PrepareReadDirection(nPage) != QEV_OK ||
        pStore->GetPageModel(nPage, &pModel) != QEV_OK || !pModel)
        return -1.0;
    pAnalyzer->Reset();
    if (pAnalyzer->LoadPage(nPage) != QEV_OK)
        return -1.0;
    pAnalyzer->SetPageTolerances(pModel->GetClipBox());
    const auto t0 = std::chrono::steady_clock::now();
    const int nCode = pAnalyzer->FindWhitespace();
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pAnalyzer->Reset();
    pStore->UnloadPage(nPage);  // the cover took the characters out of the tree
    return nCode == QEV_OK ? dSeconds : -1.0;
}

#endif
