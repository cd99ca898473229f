// Per-page results of the paragraph-group and table operations. Selecting a
// page for one of the three results drops that result when the cache holds
// another page.
#ifndef KOB_STORE_PAGERESULTCACHE_H
#define KOB_STORE_PAGERESULTCACHE_H

#include <vector>

#include "QEVCore.h"

struct CQEVPageResultCache {
    int nParaGroupPage = 0;
    std::vector<int> paraGroupIds;
    std::vector<QEVParaGroupPos> elementToGroup;

    int nSecondPage = 0;
    std::vector<int> secondIds;

    int nTablePage = 0;
    std::vector<QEVRect> tables;

    void SelectParaGroupPage(int nPage)
    {
        if (nParaGroupPage != nPage) {
            paraGroupIds.clear();
            elementToGroup.clear();
            nParaGroupPage = nPage;
        }
    }
    void SelectSecondPage(int nPage)
    {
        if (nSecondPage != nPage) {
            secondIds.clear();
            nSecondPage = nPage;
        }
    }
};

#endif
