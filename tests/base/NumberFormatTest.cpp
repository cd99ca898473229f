#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/NumberFormat.h"
#include "base/StringUtil.h"

namespace {

std::string Fixed(double d, int nDecimals)
{
    char aText[kMaxFixedLength];
    return std::string(aText, FormatFixed(d, nDecimals, aText));
}

// Values where a formatter goes wrong: signed zeros, what rounds to zero,
// exact binary ties at each number of decimals (which round to even),
// values a hair either side of a decimal tie, carries into the integer
// part, the edge of the exact path at 2^53, subnormals, the largest
// magnitudes, NaN and infinities.
std::vector<double> AwkwardValues()
{
    std::vector<double> values = {
        0.0, -0.0, 1e-7, -1e-7, 5e-7, -5e-7, 0.5, 1.5, 2.5, -2.5, 0.0625, 0.1875, 0.0078125, 0.0234375,
        0.0005, 0.0015, 1.0005, 2.675, 0.9999995, 9.9999996, 999.9995, -999.9995, 0.125, 0.375,
        9007199254740991.0, 9007199254740992.0, 9007199254740993.0, 4503599627370495.5, 4503599627370497.0,
        1e15 + 0.5, 1e22, 1e300, -1e300, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, 5e-324, -5e-324,
        std::ldexp(1.0, -67), std::ldexp(1.0, -68), std::ldexp(1.0, -121), NAN, -NAN, INFINITY, -INFINITY,
    };
    // The edges of the narrow path (fewer than 64 fraction bits, up to three
    // decimals): values whose lowest bit is 2^-63 or 2^-64, the largest
    // mantissa there, and ties of the last decimal on either side of 2^32.
    const double dTopMantissa = 9007199254740991.0;
    for (int nShift : {52, 53, 62, 63, 64, 65}) {
        values.push_back(std::ldexp(dTopMantissa, -nShift));
        values.push_back(std::ldexp(4503599627370497.0, -nShift));
    }
    for (double dBase : {4294967295.0, 4294967296.0, 4294967297.0, 123456789.0, 99999999.0, 100000000.0})
        values.push_back(dBase + 0.0625);
    for (int n = 1; n <= 24; ++n) {
        values.push_back(std::ldexp(1.0, -n));
        values.push_back(std::ldexp(3.0, -n) + 7.0);
    }
    std::mt19937_64 rng(18);
    std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
    for (int i = 0; i < 20000; ++i) {
        uint64_t nBits = rng();
        double d;
        std::memcpy(&d, &nBits, sizeof(d));
        values.push_back(d);
        values.push_back(coordinate(rng));
        values.push_back(std::ldexp(coordinate(rng), static_cast<int>(rng() % 120) - 90));
        // Near a decimal tie: k + 0.5 units of the last place, one ulp off.
        const double dTie = (std::floor(coordinate(rng) * 1000.0) + 0.5) / 1000.0;
        values.push_back(std::nextafter(dTie, 0.0));
        values.push_back(std::nextafter(dTie, 1e9));
    }
    return values;
}

}  // namespace

TEST(NumberFormatTest, FixedIsPrintfByteForByte)
{
    for (double d : AwkwardValues()) {
        for (int nDecimals = 0; nDecimals <= 6; ++nDecimals) {
            const std::string strFormat = "%." + std::to_string(nDecimals) + "f";
            ASSERT_EQ(Fixed(d, nDecimals), FormatDouble(strFormat.c_str(), d))
                << FormatC("%a", d) << " with " << nDecimals << " decimals";
        }
    }
}

TEST(NumberFormatTest, Examples)
{
    EXPECT_EQ(Fixed(12.5, 3), "12.500");
    EXPECT_EQ(Fixed(0.0625, 3), "0.062");
    EXPECT_EQ(Fixed(-0.0001, 3), "-0.000");
    EXPECT_EQ(Fixed(-0.0, 6), "-0.000000");
    EXPECT_EQ(Fixed(0.9999996, 6), "1.000000");
    EXPECT_EQ(Fixed(1e300, 0).size(), 301u);
    EXPECT_EQ(Fixed(-INFINITY, 3), "-inf");
}
