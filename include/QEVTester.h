// Diagnostic access to what page preparation produced. Created with
// CreateTester, deleted with DeleteTester. Works on the page store of the
// document that is open in the process.
//
// The queries follow a two-call protocol: a call with a null buffer computes
// the result, keeps it and writes its size to *pCount; a second call with a
// buffer of room for *pCount records copies the kept result into it.
#ifndef KOB_QEVTESTER_H
#define KOB_QEVTESTER_H

#include <cstdint>

#include "QEVTypes.h"

// One text line of GetTextlineBoxes.
struct QEVTextlineRecord {
    QEVRect box;
    uint32_t nWord;             // always 0
};

class IQEVTester {
public:
    virtual ~IQEVTester() {}
    virtual int GetCharBoxes(int nPage, QEVRect* pBuffer, int* pCount) = 0;
    virtual int GetImageBoxes(int nPage, QEVRect* pBuffer, int* pCount) = 0;
    virtual void GetPathSegments(int nPage, QEVSegment* pBuffer, int* pCount) = 0;
    virtual int GetPageRects(int nPage, QEVRect* pBuffer, int* pCount) = 0;
    virtual int GetTextlineBoxes(int nPage, QEVTextlineRecord* pBuffer, int* pCount) = 0;
    virtual int AnalysePage(int nPage) = 0;
};

#endif
