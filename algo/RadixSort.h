// A stable sort of records by a double key, by the digits of the key's
// bits. Equal keys keep their order, -0 and +0 are equal, NaN keys are not
// allowed. For the few-thousand-record sorts of page preparation it costs
// two counting passes and short insertion sorts instead of a comparison
// sort's dozen passes.
#ifndef KOB_ALGO_RADIXSORT_H
#define KOB_ALGO_RADIXSORT_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// Bits of a double that order as the value does.
inline uint64_t OrderedBits(double d)
{
    d += 0.0;   // -0 becomes +0
    uint64_t n;
    std::memcpy(&n, &d, sizeof n);
    return (n >> 63) ? ~n : (n | (uint64_t(1) << 63));
}

namespace radixsort_detail {

// Stable insertion sort of items [0, n) by their keys, moving both.
template <class T>
void InsertionSort(T* pItems, uint64_t* pKeys, size_t n)
{
    for (size_t k = 1; k < n; ++k) {
        const T item = pItems[k];
        const uint64_t nKey = pKeys[k];
        size_t j = k;
        for (; j > 0 && pKeys[j - 1] > nKey; --j) {
            pItems[j] = pItems[j - 1];
            pKeys[j] = pKeys[j - 1];
        }
        pItems[j] = item;
        pKeys[j] = nKey;
    }
}

// Stable counting sort of [0, n) from (pFrom, pKeysFrom) into (pTo,
// pKeysTo) on the 11-bit digit at nShift; pFirst (2050 entries) receives
// the 2049 bucket starts. (Counted one place up, entry d + 1 is the write
// position of digit d while scattering and ends as the start of d + 1.)
template <class T>
void Scatter(const T* pFrom, const uint64_t* pKeysFrom, size_t n, unsigned nShift, T* pTo, uint64_t* pKeysTo,
             size_t* pFirst)
{
    std::fill(pFirst, pFirst + 2050, 0);
    for (size_t k = 0; k < n; ++k)
        ++pFirst[((pKeysFrom[k] >> nShift) & 2047) + 2];
    for (size_t c = 2; c <= 2049; ++c)
        pFirst[c] += pFirst[c - 1];
    for (size_t k = 0; k < n; ++k) {
        const size_t nTo = pFirst[((pKeysFrom[k] >> nShift) & 2047) + 1]++;
        pTo[nTo] = pFrom[k];
        pKeysTo[nTo] = pKeysFrom[k];
    }
}

// Sorts a run of equal leading digits the rest of the way: a few items by
// insertion, more by a comparison sort on the keys.
template <class T>
void Finish(T* pItems, uint64_t* pKeys, size_t n)
{
    if (std::all_of(pKeys + 1, pKeys + n, [&](uint64_t k) { return k == pKeys[0]; }))
        return;     // equal keys (one value repeated): already in order
    if (n <= 48) {
        InsertionSort(pItems, pKeys, n);
        return;
    }
    std::vector<std::pair<uint64_t, T>> run(n);
    for (size_t k = 0; k < n; ++k)
        run[k] = std::make_pair(pKeys[k], pItems[k]);
    std::stable_sort(run.begin(), run.end(),
                     [](const std::pair<uint64_t, T>& a, const std::pair<uint64_t, T>& b) { return a.first < b.first; });
    for (size_t k = 0; k < n; ++k) {
        pKeys[k] = run[k].first;
        pItems[k] = run[k].second;
    }
}

}  // namespace radixsort_detail

// Most significant digits first: the top 11 bits (sign, exponent and a
// bit), then the next 11 within each bucket, then the few items left
// sharing both are sorted by their whole keys.
template <class T, class KeyOf>
void StableSortByValue(std::vector<T>* pItems, KeyOf keyOf)
{
    using namespace radixsort_detail;
    std::vector<T>& v = *pItems;
    const size_t n = v.size();
    if (n < 64) {
        std::stable_sort(v.begin(), v.end(),
                         [&](const T& a, const T& b) { return OrderedBits(keyOf(a)) < OrderedBits(keyOf(b)); });
        return;
    }
    // Scratch without initialisation.
    std::unique_ptr<uint64_t[]> keys(new uint64_t[2 * n]);
    std::unique_ptr<T[]> buffer(new T[n]);
    uint64_t* pKeys = keys.get();       // keys in the order of v
    uint64_t* pKeysOut = pKeys + n;     // keys in the order of buffer
    for (size_t k = 0; k < n; ++k)
        pKeys[k] = OrderedBits(keyOf(v[k]));
    size_t first[2050], second[2050];
    Scatter(v.data(), pKeys, n, 53, buffer.get(), pKeysOut, first);
    for (size_t c = 0; c < 2048; ++c) {
        const size_t b0 = first[c], nRun = first[c + 1] - b0;
        if (nRun == 0)
            continue;
        if (nRun <= 48) {
            InsertionSort(buffer.get() + b0, pKeysOut + b0, nRun);
            std::copy(buffer.get() + b0, buffer.get() + b0 + nRun, v.begin() + static_cast<std::ptrdiff_t>(b0));
            continue;
        }
        // The next digit, back into v.
        Scatter(buffer.get() + b0, pKeysOut + b0, nRun, 42, v.data() + b0, pKeys + b0, second);
        for (size_t d = 0; d < 2048; ++d) {
            const size_t nSub = second[d + 1] - second[d];
            if (nSub > 1)
                Finish(v.data() + b0 + second[d], pKeys + b0 + second[d], nSub);
        }
    }
}

#endif
