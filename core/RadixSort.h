// A stable sort of records by a double key, in passes over 11-bit digits of
// the key's bits (digits on which all keys agree are skipped). Equal keys
// keep their order, -0 and +0 are equal, NaN keys are not allowed. For the
// few-thousand-record sorts of page preparation this is several times
// cheaper than comparison sorts.
#ifndef KOB_CORE_RADIXSORT_H
#define KOB_CORE_RADIXSORT_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Bits of a double that order as the value does.
inline uint64_t OrderedBits(double d)
{
    d += 0.0;   // -0 becomes +0
    uint64_t n;
    std::memcpy(&n, &d, sizeof n);
    return (n >> 63) ? ~n : (n | (uint64_t(1) << 63));
}

template <class T, class KeyOf>
void StableSortByValue(std::vector<T>* pItems, KeyOf keyOf)
{
    std::vector<T>& v = *pItems;
    const size_t n = v.size();
    if (n < 64) {
        std::stable_sort(v.begin(), v.end(),
                         [&](const T& a, const T& b) { return OrderedBits(keyOf(a)) < OrderedBits(keyOf(b)); });
        return;
    }
    std::vector<uint64_t> keys(n), keysTmp(n);
    uint64_t nAll = ~uint64_t(0), nAny = 0;
    for (size_t k = 0; k < n; ++k) {
        keys[k] = OrderedBits(keyOf(v[k]));
        nAll &= keys[k];
        nAny |= keys[k];
    }
    const uint64_t nDiffer = nAll ^ nAny;
    std::vector<T> tmp(n);
    size_t counts[2048];
    for (unsigned nShift = 0; nShift < 64; nShift += 11) {
        if (((nDiffer >> nShift) & 2047) == 0)
            continue;
        std::fill(counts, counts + 2048, 0);
        for (size_t k = 0; k < n; ++k)
            ++counts[(keys[k] >> nShift) & 2047];
        size_t nSum = 0;
        for (size_t& c : counts) {
            const size_t nHere = c;
            c = nSum;
            nSum += nHere;
        }
        for (size_t k = 0; k < n; ++k) {
            const size_t nTo = counts[(keys[k] >> nShift) & 2047]++;
            tmp[nTo] = v[k];
            keysTmp[nTo] = keys[k];
        }
        v.swap(tmp);
        keys.swap(keysTmp);
    }
}

#endif
