// A page's own copies of the source's character, image and path records,
// made when the page is loaded and kept for the physical view of the page,
// the tester and the swap file.
#ifndef KOB_MODEL_PAGERECORDS_H
#define KOB_MODEL_PAGERECORDS_H

#include <cstdint>
#include <vector>

#include "QEVTypes.h"

// A stored glyph. Only glyphs with a valid BBox are stored, the same filter
// that decides which glyphs become page characters, so the two correspond one
// to one, in source order.
struct CQEVStoredText {
    int ObjIndex = 0;
    int Offset = 0;
    int Seq = 0;
    uint32_t wcUnicode = 0;     // the 16-bit code in a 32-bit field
    double XPos = 0.0;
    double YPos = 0.0;
    double BaseLine = 0.0;
    QEVRect BBox;
    QEVRect ClipBox;            // the source's ClipBox
    const FontStyle* pFontStyle = nullptr;
};

struct CQEVStoredImage {
    int ObjIndex = 0;
    QEVRect BBox;
};

// A stored path keeps only its first operation (all zero without one); the
// page's path object keeps the whole list.
struct CQEVStoredPath {
    int ObjIndex = 0;
    double Operand0 = 0.0;
    double Operand1 = 0.0;
    double Operand2 = 0.0;
    double Operand3 = 0.0;
    double Operand4 = 0.0;
    double Operand5 = 0.0;
    double Operand6 = 0.0;
    int OpType = 0;
    int EndType = 0;
    double Width = 0.0;
    uint32_t FillColor = 0;
    uint32_t StrokeColor = 0;
    double FillOpacity = 0.0;
    double StrokeOpacity = 0.0;
};

// The three lists of one page, each in source order. The lists are filled
// once and not changed afterwards, so pointers to their elements stay valid
// while the page is in memory.
struct CQEVPageRecords {
    std::vector<CQEVStoredText> texts;
    std::vector<CQEVStoredImage> images;
    std::vector<CQEVStoredPath> paths;
};

#endif
