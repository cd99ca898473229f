// Diagnostic access to what page preparation produced: the boxes of a
// page's characters, images and text lines and the region rectangles of the
// geometric analysis. Works on the process-wide page store.
//
// Every query follows a two-call protocol: with a null buffer it computes
// the result, keeps it and writes its size to *pCount; with a buffer it
// copies the kept result, at most *pCount records (the room the caller
// says the buffer has). The line and region queries prepare the page
// first; a failed preparation is reported with its code.
#ifndef KOB_CORE_TESTER_H
#define KOB_CORE_TESTER_H

#include <cstdint>
#include <vector>

#include "QEVTester.h"

class CQEVPageModel;
class CQEVPageStore;

class CQEVTester : public IQEVTester {
public:
    CQEVTester() = default;
    int GetCharBoxes(int nPage, QEVRect* pBuffer, int* pCount) override;
    int GetImageBoxes(int nPage, QEVRect* pBuffer, int* pCount) override;
    void GetPathSegments(int nPage, QEVSegment* pBuffer, int* pCount) override;
    int GetPageRects(int nPage, QEVRect* pBuffer, int* pCount) override;
    int GetTextlineBoxes(int nPage, QEVTextlineRecord* pBuffer, int* pCount) override;
    int AnalysePage(int nPage) override;

private:
    int LoadBoxes(int nPage, uint32_t nType, QEVRect* pBuffer, int* pCount);
    // Prepares the page and refreshes its root.
    static int Prepare(CQEVPageStore* pStore, int nPage, CQEVPageModel** ppModel);

    std::vector<QEVRect> m_objectBoxes;
    std::vector<int> m_pathRecords;     // nothing fills it
    std::vector<QEVSegment> m_segments;
    std::vector<QEVTextlineRecord> m_textlines;
};

#endif
