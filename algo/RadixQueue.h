// A priority queue for searches whose keys never fall: it pops the least
// key first and, among equal keys, the item pushed first (first in, first
// out), as a binary heap over (key, push order) would, at a fraction of the
// cost when each pushed key is at least the last one popped.
//
// The idea (a radix heap): keep the last key popped, L, and put an item of
// key k into bucket b = the position of the highest bit where k and L
// differ (bucket 0 when k == L). Every key of bucket b shares L's bits above
// bit b - 1, so the buckets hold ever larger keys as b grows:
//
//     L = 1010 0000
//     bucket 0: 1010 0000 (= L)       bucket 4: 1010 1xxx
//     bucket 1: 1010 0001             bucket 5: 1011 xxxx
//     bucket 2: 1010 001x             bucket 6: none (its keys lie below L)
//     bucket 3: 1010 01xx             bucket 7: 111x xxxx, and so on to 64
//
// A pop takes bucket 0 in push order. When it is empty, the lowest
// non-empty bucket is emptied: its least key becomes L, and its items move
// to lower buckets in their order, so equal keys keep their push order (they
// always share a bucket). Each item moves down at most 64 times, and in a
// search whose keys follow one another closely it moves a few times.
//
// A push below L breaks the bucket order. The queue then turns, once and for
// good, into a binary heap over (key, push order) holding every item it has,
// so the order of the pops is the same either way.
#ifndef KOB_ALGO_RADIXQUEUE_H
#define KOB_ALGO_RADIXQUEUE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
class CRadixQueue {
public:
    bool Empty() const { return m_nSize == 0; }
    size_t Size() const { return m_nSize; }

    void Push(uint64_t nKey, const T& value)
    {
        const Item item{nKey, m_nPushed++, value};
        ++m_nSize;
        if (!m_bHeap && nKey < m_nLast)
            BecomeHeap();
        if (m_bHeap) {
            m_heap.push_back(item);
            std::push_heap(m_heap.begin(), m_heap.end(), Later);
            return;
        }
        PutInBucket(item);
    }

    // The least key's first item, removed. The queue must not be empty.
    T Pop()
    {
        --m_nSize;
        if (m_bHeap) {
            std::pop_heap(m_heap.begin(), m_heap.end(), Later);
            const T value = m_heap.back().value;
            m_heap.pop_back();
            return value;
        }
        if (m_nFront == m_buckets[0].size()) {
            m_buckets[0].clear();
            m_nFront = 0;
            Refill();
        }
        return m_buckets[0][m_nFront++].value;
    }

    // The value the next Pop returns when that is known without moving a
    // bucket (for a prefetch, say), else null. Moving one here would take
    // the last key past the one just popped, and a search's next pushes
    // (which may equal it) would then fall below.
    const T* NextIfKnown() const
    {
        if (m_bHeap)
            return m_heap.empty() ? nullptr : &m_heap.front().value;
        return m_nFront < m_buckets[0].size() ? &m_buckets[0][m_nFront].value : nullptr;
    }

private:
    struct Item {
        uint64_t nKey;
        uint64_t nOrder;    // push order
        T value;
    };

    // Heap order: the later item (greater key, or pushed later) is lower.
    static bool Later(const Item& a, const Item& b)
    {
        return a.nKey != b.nKey ? a.nKey > b.nKey : a.nOrder > b.nOrder;
    }

    size_t BucketOf(uint64_t nKey) const
    {
        const uint64_t nDiff = nKey ^ m_nLast;
        return nDiff == 0 ? 0 : static_cast<size_t>(64 - __builtin_clzll(nDiff));
    }

    void PutInBucket(const Item& item)
    {
        const size_t b = BucketOf(item.nKey);
        m_buckets[b].push_back(item);
        if (b > 0)
            m_nFilled |= uint64_t{1} << (b - 1);
    }

    // Moves the lowest non-empty bucket down, its least key becoming the
    // last one; bucket 0 is empty and the queue is not.
    void Refill()
    {
        const size_t b = static_cast<size_t>(__builtin_ctzll(m_nFilled)) + 1;
        m_nFilled &= ~(uint64_t{1} << (b - 1));
        std::vector<Item>& from = m_buckets[b];
        uint64_t nLeast = from[0].nKey;
        for (const Item& item : from)
            nLeast = std::min(nLeast, item.nKey);
        m_nLast = nLeast;
        for (const Item& item : from)
            PutInBucket(item);  // always below b
        from.clear();
    }

    void BecomeHeap()
    {
        for (size_t b = 0; b < kBuckets; ++b) {
            const size_t nFrom = b == 0 ? m_nFront : 0;
            m_heap.insert(m_heap.end(), m_buckets[b].begin() + static_cast<std::ptrdiff_t>(nFrom),
                          m_buckets[b].end());
            std::vector<Item>().swap(m_buckets[b]);
        }
        m_nFilled = 0;
        m_nFront = 0;
        std::make_heap(m_heap.begin(), m_heap.end(), Later);
        m_bHeap = true;
    }

    static const size_t kBuckets = 65;
    std::vector<Item> m_buckets[kBuckets];
    uint64_t m_nFilled = 0;     // bit b - 1 set: bucket b (1 to 64) holds items
    size_t m_nFront = 0;        // bucket 0's items before this one are popped
    uint64_t m_nLast = 0;       // the last key popped (0 before any)
    uint64_t m_nPushed = 0;
    size_t m_nSize = 0;
    bool m_bHeap = false;
    std::vector<Item> m_heap;
};

#endif
