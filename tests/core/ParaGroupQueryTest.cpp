/*
 * Checks how the core answers queries for paragraph groups and footnotes, which it keeps for one
 * page at a time. AnalyzeParaGroups selects a page and fills both results, the Get calls hand out
 * arrays for that page only, and the Free calls empty them. The operations need an analyzer in a
 * slot that Initialize leaves empty, so FillSlot puts one there, and the tests cover the core
 * without it, with it, and after Close. Expected groups are read from the analyzer itself, so the
 * tests check the core's copy and its index rather than the grouping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "analysis/text/ParaAnalyzer.h"
#include "core/Core.h"
#include "core/Strategy.h"
#include "support/FakeSource.h"

namespace {

// Text art whose rows are objects numbered from nFirstId; clip boxes are the
// glyph boxes, as a PDF host gives them.
void AddText(FakePage* pPage, const std::vector<std::wstring>& rows, double dLeft, double dTop, int nFirstId,
             double dSize = 10.0)
{
    // Takes each glyph by value, since its number and clip are changed before it is stored. Rows
    // count from 0, so the second paragraph, with nFirstId 10, gets the objects 10, 11 and 12.
    for (FakeGlyph g : GlyphsFromText(rows, dLeft, dTop, 0.6 * dSize, 1.2 * dSize, dSize)) {
        g.objIndex += nFirstId;
        g.clip = g.box;
        pPage->glyphs.push_back(g);
    }
}

// Page 1: two paragraphs, an image between them and a footnote below; page
// 2 empty.
CFakeSource Document()
{
    std::vector<FakePage> pages(2);
    const std::wstring line(40, L'a');
    AddText(&pages[0], {line, line, line}, 72, 700, 0);
    AddText(&pages[0], {line, line, line}, 72, 500, 10);
    FakeImage image;
    image.box = QEVRect(100, 560, 200, 520);
    // The numbers in use are 0 to 2, 10 to 12, 20, 30 and 31. The gaps are needed later to check
    // map entries that belong to no object.
    image.objIndex = 20;
    pages[0].images.push_back(image);
    AddText(&pages[0], {L"\u2460note", L"\u2461note"}, 72, 440, 30, 8.0);
    return CFakeSource(pages);
}

// The five operations with well-formed arguments, each answering a code.
std::vector<std::function<int(CQEVCore&, int)>> Operations()
{
    // The output values are dropped, as only the code matters here. Passing real pointers makes
    // sure that an error comes from the page or the analyzer and not from a null argument.
    return {
        [](CQEVCore& c, int n) { return c.AnalyzeParaGroups(n, nullptr); },
        [](CQEVCore& c, int n) {
            int* pIds;
            int nCount, nLength;
            QEVParaGroupPos* pMap;
            return c.GetParaGroups(n, &pIds, &nCount, &pMap, &nLength);
        },
        [](CQEVCore& c, int n) { return c.FreeParaGroups(n); },
        [](CQEVCore& c, int n) {
            int* pIds;
            int nCount;
            return c.GetParaGroups2(n, &pIds, &nCount);
        },
        [](CQEVCore& c, int n) { return c.FreeParaGroups2(n); },
    };
}

class ParaGroupQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_source = Document();
        ASSERT_EQ(m_core.Open(&m_source), QEV_OK);
        CQEVStrategy strategy;
        // Enabled so that a type page analyzer can exist by the time FillSlot passes it on.
        strategy.EnableTypePageBox();
        ASSERT_EQ(m_core.Initialize(&strategy), QEV_OK);
    }
    // The test hook: an analyzer in the slot the core never fills.
    CQEVParaAnalyzer* FillSlot()
    {
        CQEVAnalyzers& a = m_core.AnalyzersForTests();
        // The slot owns the new analyzer and the caller only borrows it, until the next reset or
        // Close. The two helpers are passed as plain pointers and stay owned by the set.
        a.pParaGroup.reset(new CQEVParaAnalyzer(a.pMainFont.get(), a.pTypePage.get()));
        return a.pParaGroup.get();
    }

    CFakeSource m_source;
    CQEVCore m_core;
};

}  // namespace

TEST_F(ParaGroupQueryTest, WithoutAnAnalyzerEveryOperationAnswers5000)
{
    // Pages 0 and 3 do not exist, yet the code is the same as for page 1: the missing analyzer is
    // reported before the page is checked, and, as the null calls below show, before the arguments
    // are.
    for (const auto& op : Operations())
        for (int nPage : {0, 1, 3})
            EXPECT_EQ(op(m_core, nPage), QEV_E_NOPARAGROUP);
    EXPECT_EQ(m_core.GetParaGroups(1, nullptr, nullptr, nullptr, nullptr), QEV_E_NOPARAGROUP);
    EXPECT_EQ(m_core.GetParaGroups2(1, nullptr, nullptr), QEV_E_NOPARAGROUP);
    EXPECT_FALSE(m_core.GetAnalyzerSet().bParaGroup);
}

TEST_F(ParaGroupQueryTest, TheCacheHoldsTheResultsOfThePageAnalysedLast)
{
    CQEVParaAnalyzer* pAnalyzer = FillSlot();
    for (const auto& op : Operations()) {
        EXPECT_EQ(op(m_core, 0), QEV_E_INVALIDARG);
        EXPECT_EQ(op(m_core, 3), QEV_E_INVALIDARG);
    }
    // Nothing has been analysed yet, so the null outputs are reported ahead of the page mismatch
    // that valid pointers get below.
    EXPECT_EQ(m_core.GetParaGroups(1, nullptr, nullptr, nullptr, nullptr), QEV_E_INVALIDARG);
    int* pIds = nullptr;
    int nCount = -1, nLength = -1;
    QEVParaGroupPos* pMap = nullptr;
    EXPECT_EQ(m_core.GetParaGroups(1, &pIds, &nCount, &pMap, &nLength), QEV_E_PAGEMISMATCH);  // nothing analysed

    ASSERT_EQ(m_core.AnalyzeParaGroups(1, nullptr), QEV_OK);
    std::vector<const ParaGroupResult*> groups;
    ASSERT_TRUE(pAnalyzer->GetGroupIds(1, &groups));
    ASSERT_EQ(m_core.GetParaGroups(1, &pIds, &nCount, &pMap, &nLength), QEV_OK);
    // One list of every group's ids, and each element's place among them.
    std::vector<int> all;
    for (const ParaGroupResult* pGroup : groups)
        all.insert(all.end(), pGroup->ids.begin(), pGroup->ids.end());
    ASSERT_EQ(std::vector<int>(pIds, pIds + nCount), all);
    EXPECT_NE(std::find(all.begin(), all.end(), 20), all.end());       // the image
    EXPECT_EQ(std::find(all.begin(), all.end(), 30), all.end());       // a footnote
    // The map is indexed by object number, so it needs one entry more than the highest number:
    // with 20 as the highest, 21 entries.
    ASSERT_EQ(nLength, *std::max_element(all.begin(), all.end()) + 1);
    std::vector<bool> placed(static_cast<size_t>(nLength), false);
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t p = 0; p < groups[g]->ids.size(); ++p) {
            const QEVParaGroupPos& pos = pMap[groups[g]->ids[p]];
            EXPECT_EQ(pos.nGroup, static_cast<int>(g));
            EXPECT_EQ(pos.nPos, static_cast<int>(p));
            placed[static_cast<size_t>(groups[g]->ids[p])] = true;
        }
    }
    // Numbers that no group uses, such as 3 to 9, must read -1 in both fields, so that they are
    // not taken for group 0, place 0.
    for (int e = 0; e < nLength; ++e) {
        if (!placed[static_cast<size_t>(e)]) {
            EXPECT_TRUE(pMap[e].nGroup == -1 && pMap[e].nPos == -1) << e;
        }
    }
    int* pNotes = nullptr;
    int nNotes = 0;
    // No second analysis is needed, as the call for page 1 filled the footnotes as well.
    ASSERT_EQ(m_core.GetParaGroups2(1, &pNotes, &nNotes), QEV_OK);
    EXPECT_EQ(std::vector<int>(pNotes, pNotes + nNotes), (std::vector<int>{30, 31}));

    // The next page replaces both results; an empty page answers 1.
    EXPECT_EQ(m_core.GetParaGroups(2, &pIds, &nCount, &pMap, &nLength), QEV_E_PAGEMISMATCH);
    // The failure code does not leave the old state in place: page 2 is now the selected one, page
    // 1 is refused, and page 2 answers QEV_OK with null arrays and zero counts.
    EXPECT_EQ(m_core.AnalyzeParaGroups(2, nullptr), QEV_E_FAIL);
    EXPECT_EQ(m_core.GetParaGroups(1, &pIds, &nCount, &pMap, &nLength), QEV_E_PAGEMISMATCH);
    EXPECT_EQ(m_core.GetParaGroups2(1, &pNotes, &nNotes), QEV_E_PAGEMISMATCH);
    ASSERT_EQ(m_core.GetParaGroups(2, &pIds, &nCount, &pMap, &nLength), QEV_OK);
    EXPECT_TRUE(pIds == nullptr && nCount == 0 && pMap == nullptr && nLength == 0);
    EXPECT_EQ(m_core.FreeParaGroups(1), QEV_E_PAGEMISMATCH);

    // Page 1 again: the analyzer keeps its results, the cache copies them;
    // freeing drops the cache's arrays, and the page stays selected.
    ASSERT_EQ(m_core.AnalyzeParaGroups(1, nullptr), QEV_OK);
    ASSERT_EQ(m_core.GetParaGroups(1, &pIds, &nCount, &pMap, &nLength), QEV_OK);
    // Compared before the Free calls, because pIds points into the arrays that they drop.
    EXPECT_EQ(std::vector<int>(pIds, pIds + nCount), all);
    EXPECT_EQ(m_core.FreeParaGroups(1), QEV_OK);
    EXPECT_EQ(m_core.FreeParaGroups2(1), QEV_OK);
    // After freeing, the page still matches, so the answer is QEV_OK with nothing in it and not a
    // mismatch. Only another analysis brings the groups back.
    ASSERT_EQ(m_core.GetParaGroups(1, &pIds, &nCount, &pMap, &nLength), QEV_OK);
    EXPECT_TRUE(pIds == nullptr && nCount == 0 && pMap == nullptr && nLength == 0);
    ASSERT_EQ(m_core.GetParaGroups2(1, &pNotes, &nNotes), QEV_OK);
    EXPECT_TRUE(pNotes == nullptr && nNotes == 0);
}

TEST_F(ParaGroupQueryTest, TheSlotGoesWithClose)
{
    FillSlot();
    EXPECT_TRUE(m_core.GetAnalyzerSet().bParaGroup);
    CQEVStrategy strategy;
    strategy.EnableMainFont();
    ASSERT_EQ(m_core.Initialize(&strategy), QEV_OK);
    EXPECT_TRUE(m_core.GetAnalyzerSet().bParaGroup);    // Initialize keeps it
    ASSERT_EQ(m_core.AnalyzeParaGroups(1, nullptr), QEV_OK);
    m_core.Close();
    EXPECT_FALSE(m_core.GetAnalyzerSet().bParaGroup);
    // Page 1 was analysed just before, but with the slot emptied by Close its results can no
    // longer be reached.
    for (const auto& op : Operations())
        EXPECT_EQ(op(m_core, 1), QEV_E_NOPARAGROUP);
}
