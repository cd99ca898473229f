#include "core/Tester.h"

int CQEVTester::GetCharBoxes(int, QEVRect*, int*)
{
    return QEV_E_FAIL;  // filled in with page preparation
}

int CQEVTester::GetImageBoxes(int, QEVRect*, int*)
{
    return QEV_E_FAIL;
}

void CQEVTester::GetPathSegments(int, QEVSegment*, int* pCount)
{
    if (pCount)
        *pCount = 0;
}

int CQEVTester::GetPageRects(int, QEVRect*, int*)
{
    return QEV_E_FAIL;
}

int CQEVTester::GetTextlineBoxes(int, QEVTextlineRecord*, int*)
{
    return QEV_E_FAIL;
}

int CQEVTester::AnalysePage(int)
{
    return QEV_E_FAIL;
}
