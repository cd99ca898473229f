#include "base/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

}  // namespace

char* FormatFixed(double dValue, int nDecimals, char* pOut)
{
    char* const pEnd = pOut + kMaxFixedLength;
    if (nDecimals < 0 || nDecimals > 6 || !std::isfinite(dValue) || std::fabs(dValue) >= 9007199254740992.0)
        return std::to_chars(pOut, pEnd, dValue, std::chars_format::fixed, nDecimals < 0 ? 0 : nDecimals).ptr;

    // dValue = ±nMantissa * 2^nExponent exactly.
    uint64_t nBits;
    std::memcpy(&nBits, &dValue, sizeof(nBits));
    const bool bNegative = (nBits >> 63) != 0;
    const int nBiased = static_cast<int>((nBits >> 52) & 0x7FF);
    uint64_t nMantissa = nBits & ((uint64_t{1} << 52) - 1);
    int nExponent;
    if (nBiased == 0) {
        nExponent = -1074;                      // zero and subnormals
    } else {
        nMantissa |= uint64_t{1} << 52;
        nExponent = nBiased - 1075;
    }

    // The integer part, and the fraction times 10^nDecimals rounded to the
    // nearest integer, ties to even: printf's rounding of the exact binary
    // value. The fraction's bits are fewer than 53, so their product with
    // the scale fits 128 bits.
    const uint64_t nScale = kPowersOfTen[nDecimals];
    uint64_t nInteger = 0;
    uint64_t nFraction = 0;
    if (nExponent >= 0) {
        nInteger = nMantissa << nExponent;              // below 2^53
    } else if (nExponent >= -120) {
        const int nShift = -nExponent;
        uint64_t nFractionBits = nMantissa;
        if (nShift < 64) {
            nInteger = nMantissa >> nShift;
            nFractionBits = nMantissa & ((uint64_t{1} << nShift) - 1);
        }
        using u128 = unsigned __int128;
        const u128 nProduct = static_cast<u128>(nFractionBits) * nScale;
        const u128 nRest = nProduct & ((static_cast<u128>(1) << nShift) - 1);
        const u128 nHalf = static_cast<u128>(1) << (nShift - 1);
        nFraction = static_cast<uint64_t>(nProduct >> nShift);
        const uint64_t nLastDigit = nDecimals == 0 ? nInteger : nFraction;
        if (nRest > nHalf || (nRest == nHalf && (nLastDigit & 1) != 0))
            ++nFraction;
        if (nFraction == nScale) {
            ++nInteger;
            nFraction = 0;
        }
    }
    // (Below 2^-67 the value rounds to zero with any number of decimals.)

    char* p = pOut;
    if (bNegative)
        *p++ = '-';
    p = std::to_chars(p, pEnd, nInteger).ptr;
    if (nDecimals > 0) {
        *p++ = '.';
        for (int i = nDecimals - 1; i >= 0; --i, nFraction /= 10)
            p[i] = static_cast<char>('0' + nFraction % 10);
        p += nDecimals;
    }
    return p;
}
