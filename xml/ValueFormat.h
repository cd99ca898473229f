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

// The eight upper-case hexadecimal digits of n as the bytes of a word in
// memory order, computed in the word rather than looked up digit by digit:
// each nibble is spread into a byte of its own, and a byte becomes '0' + n,
// or 'A' + n - 10 where n + 6 carries into the byte's high nibble.
inline uint64_t HexDigitWord(uint32_t n)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digit words are built little-endian");
    uint64_t x = n;
    x = ((x & 0xFFFF0000u) << 16) | (x & 0xFFFFu);
    x = ((x & 0x0000FF000000FF00ull) << 8) | (x & 0x000000FF000000FFull);
    x = ((x & 0x00F000F000F000F0ull) << 4) | (x & 0x000F000F000F000Full);
    const uint64_t nLetters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    x += 0x3030303030303030ull + nLetters * ('A' - '0' - 10);
    return __builtin_bswap64(x);    // the first digit, now the highest byte, to the lowest address
}

// The sixteen upper-case hexadecimal digits of a double's bit pattern.
inline char* PutDoubleHex(double dValue, char* pOut)
{
    uint64_t nBits;
    std::memcpy(&nBits, &dValue, sizeof(nBits));
    const uint64_t aWords[2] = {HexDigitWord(static_cast<uint32_t>(nBits >> 32)),
                                HexDigitWord(static_cast<uint32_t>(nBits))};
    std::memcpy(pOut, aWords, 16);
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
