// Diagnostic access to what page preparation produced.
#ifndef KOB_CORE_TESTER_H
#define KOB_CORE_TESTER_H

#include <vector>

#include "QEVTester.h"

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
    std::vector<QEVRect> m_objectBoxes;
    std::vector<int> m_pathRecords;     // nothing fills it
    std::vector<QEVSegment> m_segments;
    std::vector<QEVTextlineRecord> m_textlines;
};

#endif
