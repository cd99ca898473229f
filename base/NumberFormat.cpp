#include "base/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// 10^0 to 10^16: the scales of the decimals, and the bounds of the digit
// counts of integer parts below 2^53.
const uint64_t kPowersOfTen[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000,
    100000000000, 1000000000000, 10000000000000, 100000000000000, 1000000000000000,
    10000000000000000,
};

// "00" to "99": two digits per division.
struct CDigitPairs {
    char aDigits[100][2];
    constexpr CDigitPairs() : aDigits()
    {
        for (int i = 0; i < 100; ++i) {
            aDigits[i][0] = static_cast<char>('0' + i / 10);
            aDigits[i][1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr CDigitPairs kDigitPairs;

// The number of decimal digits of n below 10^16 (1 for 0).
int DigitCount(uint64_t n)
{
    int nDigits = 1;
    while (nDigits < 16 && n >= kPowersOfTen[nDigits])
        ++nDigits;
    return nDigits;
}

// The last nDigits decimal digits of n, leading zeros included, ending at
// pEnd.
void PutDigits(uint64_t n, int nDigits, char* pEnd)
{
    for (; nDigits >= 2; nDigits -= 2, n /= 100) {
        pEnd -= 2;
        std::memcpy(pEnd, kDigitPairs.aDigits[n % 100], 2);
    }
    if (nDigits == 1)
        pEnd[-1] = static_cast<char>('0' + n % 10);
}

// The nShift fraction bits of a value times nScale, divided by 2^nShift and
// rounded to the nearest integer, ties to an even last digit (nInteger's
// when there are no decimals): printf's rounding of the exact binary value.
// Wide holds the product.
template <class Wide>
uint64_t RoundedFraction(uint64_t nFractionBits, int nShift, uint64_t nScale, uint64_t nInteger)
{
    const Wide nProduct = static_cast<Wide>(nFractionBits) * nScale;
    const Wide nRest = nProduct & ((Wide{1} << nShift) - 1);
    const Wide nHalf = Wide{1} << (nShift - 1);
    const uint64_t nFraction = static_cast<uint64_t>(nProduct >> nShift);
    const uint64_t nLastDigit = nScale == 1 ? nInteger : nFraction;
    // Without a branch: whether to round up is as good as random.
    return nFraction + ((nRest > nHalf) | ((nRest == nHalf) & (nLastDigit & 1)));
}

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

    // The integer part, and the fraction times 10^nDecimals rounded as
    // RoundedFraction rounds.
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
        // The product has fewer than 53 + 20 bits; with up to three decimals
        // (10 bits) and fewer than 64 fraction bits, the common case of
        // coordinates, it fits 64.
        nFraction = nShift < 64 && nDecimals <= 3
                        ? RoundedFraction<uint64_t>(nFractionBits, nShift, nScale, nInteger)
                        : RoundedFraction<unsigned __int128>(nFractionBits, nShift, nScale, nInteger);
        if (nFraction == nScale) {
            ++nInteger;
            nFraction = 0;
        }
    }
    // (Below 2^-67 the value rounds to zero with any number of decimals.)

    char* p = pOut;
    if (bNegative)
        *p++ = '-';
    const int nDigits = DigitCount(nInteger);
    PutDigits(nInteger, nDigits, p + nDigits);
    p += nDigits;
    if (nDecimals > 0) {
        *p++ = '.';
        PutDigits(nFraction, nDecimals, p + nDecimals);
        p += nDecimals;
    }
    return p;
}
