/*
 * Writes a rectangle as four numbers with three decimals, or as a constant text of zeros when
 * IsValidRect rejects it.
 */
#include "xml/ValueFormat.h"

#include "algo/Geometry.h"

char* PutRectFixed(const QEVRect& rect, char* pOut)
{
    if (!IsValidRect(&rect)) {
        static const char kInvalid[] = "0.0 0.0 0.0 0.0";
        // No terminating zero is copied, here as elsewhere; the returned end marks where the text
        // stops.
        std::memcpy(pOut, kInvalid, sizeof(kInvalid) - 1);
        return pOut + sizeof(kInvalid) - 1;
    }
    pOut = FormatFixed(rect.left, 3, pOut);
    *pOut++ = ' ';
    pOut = FormatFixed(rect.top, 3, pOut);
    *pOut++ = ' ';
    pOut = FormatFixed(rect.right, 3, pOut);
    *pOut++ = ' ';
    return FormatFixed(rect.bottom, 3, pOut);
}
