// The radix queue against a binary heap over (key, push order), on the
// sequences a best-first search makes: pops and pushes interleaved, keys
// that never fall below the last pop, many of them equal; and on sequences
// that do fall, where the queue must still pop in the same order.
#include <gtest/gtest.h>

#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include "algo/RadixQueue.h"

namespace {

// The reference: least key first, the first pushed among equal keys.
class CReferenceQueue {
public:
    void Push(uint64_t nKey, int nValue) { m_heap.push(Item{nKey, m_nPushed++, nValue}); }
    int Pop()
    {
        const int n = m_heap.top().nValue;
        m_heap.pop();
        return n;
    }
    bool Empty() const { return m_heap.empty(); }

private:
    struct Item {
        uint64_t nKey;
        uint64_t nOrder;
        int nValue;
        bool operator<(const Item& o) const { return nKey != o.nKey ? nKey > o.nKey : nOrder > o.nOrder; }
    };
    std::priority_queue<Item> m_heap;
    uint64_t m_nPushed = 0;
};

struct SearchCase {
    uint64_t nStep;         // a child's key is its parent's plus up to this
    double dFallChance;     // the chance that a child's key is drawn below its parent's
};

}  // namespace

TEST(RadixQueueTest, PopsAsABinaryHeapOverKeyAndPushOrder)
{
    // Steps from none (every key a tie) to the whole range; searches that
    // never fall, and ones that fall once in a while or often.
    const SearchCase cases[] = {
        {0, 0.0}, {2, 0.0}, {1000, 0.0}, {uint64_t{1} << 40, 0.0}, {~uint64_t{0} / 8, 0.0},
        {1000, 0.001}, {uint64_t{1} << 40, 0.3},
    };
    for (const SearchCase& c : cases) {
        for (uint32_t nSeed = 1; nSeed <= 20; ++nSeed) {
            std::mt19937_64 random(nSeed);
            CRadixQueue<int> queue;
            CReferenceQueue reference;
            std::vector<uint64_t> keyOf;
            auto push = [&](uint64_t nKey) {
                queue.Push(nKey, static_cast<int>(keyOf.size()));
                reference.Push(nKey, static_cast<int>(keyOf.size()));
                keyOf.push_back(nKey);
            };
            auto draw = [&](uint64_t nParent) {
                if (c.dFallChance > 0 && std::uniform_real_distribution<double>(0, 1)(random) < c.dFallChance)
                    return nParent == 0 ? 0 : random() % nParent;
                const uint64_t nStep = c.nStep == 0 ? 0 : random() % (c.nStep + 1);
                return nParent + std::min(nStep, ~uint64_t{0} - nParent);
            };
            for (int i = 0; i < 10; ++i)
                push(draw(uint64_t{1} << 20));
            size_t nPopped = 0;
            while (!reference.Empty()) {
                ASSERT_FALSE(queue.Empty());
                const int nExpected = reference.Pop();
                const int* pNext = queue.NextIfKnown();
                if (pNext)
                    ASSERT_EQ(*pNext, nExpected) << "step " << c.nStep << " seed " << nSeed;
                ASSERT_EQ(queue.Pop(), nExpected) << "step " << c.nStep << " seed " << nSeed;
                ++nPopped;
                if (keyOf.size() > 3000)
                    continue;
                const int nChildren = static_cast<int>(random() % 4);
                for (int k = 0; k < nChildren; ++k)
                    push(draw(keyOf[static_cast<size_t>(nExpected)]));
            }
            EXPECT_TRUE(queue.Empty());
            EXPECT_EQ(queue.Size(), 0u);
            EXPECT_EQ(nPopped, keyOf.size());
        }
    }
}
