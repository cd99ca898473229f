// The stable sort by a double key against std::stable_sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "algo/RadixSort.h"

namespace {

struct Item {
    double d;
    int nTag;   // the position before sorting
};

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(RadixSortTest, AgreesWithStableSortOnAwkwardKeys)
{
    // Repeated keys (stability shows), -0 and +0 (equal), infinities,
    // negative and positive values of every size, neighbours one unit in
    // the last place apart, and many values sharing their leading bits;
    // short and long inputs.
    const double kInf = std::numeric_limits<double>::infinity();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (size_t n : {0u, 1u, 2u, 63u, 64u, 65u, 500u, 5000u}) {
        std::vector<Item> items;
        for (size_t k = 0; k < n; ++k) {
            double d;
            switch (rng() % 9) {
            case 0: d = static_cast<double>(rng() % 5); break;
            case 1: d = rng() % 2 ? 0.0 : -0.0; break;
            case 2: d = rng() % 2 ? kInf : -kInf; break;
            case 3: d = std::nextafter(100.0, rng() % 2 ? 200.0 : 0.0); break;
            case 4: d = unit(rng) * 1e300; break;
            case 5: d = unit(rng) * 1e-300; break;
            case 6: d = 100.0 + unit(rng) * 1e-9; break;   // many sharing their leading bits
            default: d = unit(rng) * 1000; break;
            }
            items.push_back(Item{d, static_cast<int>(k)});
        }
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.d < b.d; });
        StableSortByValue(&items, [](const Item& i) { return i.d; });
        ASSERT_EQ(items.size(), expected.size());
        for (size_t k = 0; k < n; ++k) {
            ASSERT_EQ(items[k].nTag, expected[k].nTag) << "n " << n << " at " << k;
            ASSERT_TRUE(SameBits(items[k].d, expected[k].d));
        }
    }
}
