// The forms of attribute values (xml/AttributeWriters.h), formatted at a
// place with room for them; each returns the end of what it wrote. The
// attribute writers and xml/TagWriter.h share them, so that a value reads
// the same whichever wrote it.
#ifndef KOB_XML_VALUEFORMAT_H
#define KOB_XML_VALUEFORMAT_H

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "QEVTypes.h"
#include "base/NumberFormat.h"

// The most characters each form takes.
constexpr size_t kMaxIntForm = 11;                            // "-2147483648"
constexpr size_t kMaxHexForm = 16;
constexpr size_t kMaxRectHexForm = 4 * kMaxHexForm + 3;
constexpr size_t kMaxRectFixedForm = 4 * kMaxFixedLength + 3;

inline char* PutInt(int nValue, char* pOut)
{
    return std::to_chars(pOut, pOut + kMaxIntForm, nValue).ptr;
}

// The two upper-case hexadecimal digits of every byte.
struct HexPairs {
    char aDigits[256][2];
};

constexpr HexPairs MakeHexPairs()
{
    HexPairs pairs{};
    const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
        pairs.aDigits[i][0] = kDigits[i >> 4];
        pairs.aDigits[i][1] = kDigits[i & 0xF];
    }
    return pairs;
}

inline constexpr HexPairs kHexPairs = MakeHexPairs();

// The sixteen upper-case hexadecimal digits of a double's bit pattern.
inline char* PutDoubleHex(double dValue, char* pOut)
{
    uint64_t nBits;
    std::memcpy(&nBits, &dValue, sizeof(nBits));
    for (int i = 14; i >= 0; i -= 2, nBits >>= 8)
        std::memcpy(pOut + i, kHexPairs.aDigits[nBits & 0xFF], 2);
    return pOut + 16;
}

// left top right bottom, each as PutDoubleHex, one blank apart.
inline char* PutRectHex(const QEVRect& rect, char* pOut)
{
    pOut = PutDoubleHex(rect.left, pOut);
    *pOut++ = ' ';
    pOut = PutDoubleHex(rect.top, pOut);
    *pOut++ = ' ';
    pOut = PutDoubleHex(rect.right, pOut);
    *pOut++ = ' ';
    return PutDoubleHex(rect.bottom, pOut);
}

// "%.3f" four times, one blank apart, or "0.0 0.0 0.0 0.0" for a rectangle
// that is not valid (IsValidRect).
char* PutRectFixed(const QEVRect& rect, char* pOut);

#endif
