#include "analysis/layout/ReadingOrderAnalyzer.h"

#include "store/PageStore.h"

int CQEVReadingOrderAnalyzer::AnalyzePage(int nPage)
{
    // Until the block ordering is built, a page's reading order is the order
    // of its text lines, which page preparation establishes.
    CQEVPageStore* pStore = CQEVPageStore::Instance();
    if (!pStore)
        return QEV_E_OUTOFMEMORY;
    return pStore->PreparePage(nPage);
}
