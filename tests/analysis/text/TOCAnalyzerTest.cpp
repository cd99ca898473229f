/*
 * Tests the detection of a table of contents, first step by step and then on whole documents. The
 * steps follow the path of the data: lines are normalised, candidate lines are matched with body
 * lines by similarity, a run of neighbouring candidates is selected, and one target is picked for
 * each candidate on the best increasing path. Those tests feed hand-made values to one step at a
 * time, and a fast matcher is compared with a literal one on random lines. The document tests
 * build a contents page followed by chapter pages, run the analyzer, and read the entries back
 * from the page model. They also cover page swapping, a failed load and a retry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/text/TOCAnalyzer.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"
#include "support/PageFixture.h"
#include "support/TOCOracle.h"

namespace {

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

TEST(TOCTextTest, NormalizedLines)
{
    // In the "Chapter 3" line the single dashes stay because each stands alone; only "--" is a
    // run, and "45." goes as the trailing number together with its dot. The blanks that stood
    // around the run remain.
    struct Case {
        const wchar_t* szIn;
        const wchar_t* szOut;
    } cases[] = {
        {L"Intro ..... 12", L"intro  "},                // the blanks stay
        {L"Introduction........2", L"introduction"},
        {L"1.2", L"1"},                                 // ".2" is a trailing number
        {L"12a", L"12a"},
        {L"Chapter 3 - - Methods -- 45.", L"chapter 3 - - methods  "},
        {L"\u00C9COLE \u00C0 PARIS", L"\u00C9cole \u00C0 paris"},   // A-Z only
        {L"...", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeTOCLine(c.szIn), c.szOut) << "from \"" << std::wstring(c.szIn).size() << "\"";
}

TEST(TOCTextTest, LeaderPatternTakesAnyCharacterLiterally)
{
    // Apart from the full stop and the ellipsis, these characters are chosen for their meaning in
    // a pattern or inside a bracket expression, where an unescaped one would change the expression
    // or break it.
    for (wchar_t wc : {L'.', L'^', L'\\', L']', L'-', L'[', L'$', static_cast<wchar_t>(0x2026)}) {
        const CQEVRegex re = BuildLeaderRegex(wc);
        CQEVRegexMatch match;
        const std::wstring strText = std::wstring(L"Title ") + wc + wc + wc + L" 7";
        ASSERT_TRUE(Search(strText, re, &match)) << static_cast<int>(wc);
        // The run starts right after "Title ", which has six characters, and covers the three
        // leader characters without the blank behind them.
        EXPECT_EQ(match.position(static_cast<size_t>(0)), 6);
        EXPECT_EQ(match.length(0), 3);
        // One leader character between letters is no run, so ordinary punctuation inside a title
        // does not count as a leader.
        EXPECT_FALSE(Search(std::wstring(L"a") + wc + L"b", re)) << static_cast<int>(wc);
        EXPECT_FALSE(Search(L"Title xx 7", re)) << static_cast<int>(wc);
    }
}

TEST(TOCTextTest, MostFrequentTakesTheSmallestOfATie)
{
    // The hyphen is 0x2D and the full stop 0x2E, so with two votes each the hyphen wins. An empty
    // count yields 0, the value GetLeader also gives when no leader was found.
    EXPECT_EQ(FindMostFrequent({{L'.', 2}, {L'-', 2}, {L'_', 1}}), L'-');
    EXPECT_EQ(FindMostFrequent({{L'.', 3}, {L'-', 2}}), L'.');
    EXPECT_EQ(FindMostFrequent({}), 0);
}

// ---------------------------------------------------------------------------
// Matching
// ---------------------------------------------------------------------------

CQEVTOCMatchMap Match(const std::vector<CQEVTOCLine>& candidates, const std::vector<CQEVTOCLine>& bodyLines)
{
    // The thresholds come from default-constructed parameters, so the numbers in the cases below
    // hold only for those defaults.
    CQEVTOCMatchMap matches;
    EXPECT_EQ(CQEVTOCAnalyzer::MatchLines(candidates, bodyLines, CQEVTOCParams(), &matches), QEV_OK);
    return matches;
}

TEST(TOCMatchTest, Thresholds)
{
    // Similarity is the longest common subsequence divided by the sum of the lengths less that
    // subsequence: 5 / (7 + 7 - 5) = 5 / 9 passes, while 4 / 10 must be exceeded and is not. The
    // pair of 10 and 21 units would reach 10 / 21, about 0.48, so only the limit on the lengths
    // keeps it out.
    struct Case {
        const wchar_t* szCandidate;
        int nBodyPage;
        const wchar_t* szBody;
        bool bMatch;
    } cases[] = {
        {L"abcdxyz", 2, L"abcdpqr", false},                 // LCS 4: 4 / 10 is exactly 0.4
        {L"abcdexy", 2, L"abcdepq", true},                  // LCS 5: 5 / 9
        {L"aaaaaaaaaa", 2, L"aaaaaaaaaaaaaaaaaaaaa", false}, // 10 against 21: not compared
        {L"aaaaaaaaaa", 2, L"aaaaaaaaaaaaaaaaaaaa", true},   // 10 against 20: 0.5
        {L"a", 2, L"a", false},                             // one character never
        {L"ab", 2, L"ab", true},
        {L"introduction", 1, L"introduction", false},       // the same page never
    };
    for (const Case& c : cases) {
        // The candidate is on page 1 in each case; only the page and the text of the body line
        // vary.
        const CQEVTOCMatchMap matches = Match({{1, 5, c.szCandidate}}, {{c.nBodyPage, 9, c.szBody}});
        EXPECT_EQ(matches.size(), c.bMatch ? 1u : 0u) << std::wstring(c.szCandidate).size() << " against "
                                                      << std::wstring(c.szBody).size();
    }
}

// Book-like lines from a small vocabulary, so that many pairs resemble each
// other, with repeated letters, surrogate halves and lengths on both sides of
// one word of 64 units.
std::vector<CQEVTOCLine> RandomLines(std::mt19937& rng, int nCount, int nPages)
{
    // The index is drawn with rng() % 12, so the number of words here and that divisor must change
    // together. One entry is a whole surrogate pair and another only its first half, which makes
    // them share a unit.
    static const wchar_t* const kWords[] = {L"the", L"analysis", L"of", L"page", L"layout", L"a", L"mmmm",
                                            L"\xD83D\xDE00", L"\xD83D", L"reading", L"order", L"."};
    std::vector<CQEVTOCLine> lines;
    for (int i = 0; i < nCount; ++i) {
        std::wstring strText;
        // One to sixteen words with a blank after each give lines of 2 units, as in "a ", up to
        // 144 units, sixteen times "analysis ". That is what puts lines on both sides of 64.
        const int nWords = 1 + static_cast<int>(rng() % 16);
        for (int w = 0; w < nWords; ++w)
            strText += std::wstring(kWords[rng() % 12]) + L" ";
        lines.push_back(CQEVTOCLine{1 + static_cast<int>(rng() % static_cast<unsigned>(nPages)), i, strText});
    }
    return lines;
}

TEST(TOCMatchTest, BitParallelMatchingEqualsTheLiteralOne)
{
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
    // instead of distribution objects, whose results may differ between libraries. The lines are
    // therefore the same on every platform.
    std::mt19937 rng(2024);
    const std::vector<CQEVTOCLine> candidates = RandomLines(rng, 80, 4);
    const std::vector<CQEVTOCLine> bodyLines = RandomLines(rng, 400, 12);
    CQEVTOCMatchMap literal;
    // The plain reference implementation supplies the expected values for the matcher that the
    // analyzer uses.
    ASSERT_EQ(LiteralMatchTOCLines(candidates, bodyLines, CQEVTOCParams(), &literal), QEV_OK);
    const CQEVTOCMatchMap fast = Match(candidates, bodyLines);
    // Guards against an empty comparison: without enough literal matches the loop below would
    // prove little.
    ASSERT_GT(literal.size(), 20u);
    // Equal sizes, together with finding each literal key in the fast map, mean that both maps
    // have the same keys.
    ASSERT_EQ(fast.size(), literal.size());
    for (const auto& entry : literal) {
        const auto it = fast.find(entry.first);
        ASSERT_NE(it, fast.end()) << entry.first;
        ASSERT_EQ(it->second.size(), entry.second.size()) << entry.first;
        for (size_t k = 0; k < entry.second.size(); ++k) {
            EXPECT_EQ(it->second[k].nBodyLine, entry.second[k].nBodyLine);
            // Exact equality of doubles is intended, so the fast matcher must compute the quotient
            // from the same integers in the same way, not just come close.
            EXPECT_EQ(it->second[k].dSimilarity, entry.second[k].dSimilarity);  // bit for bit
        }
    }
}

// ---------------------------------------------------------------------------
// The run and the targets, on hand-made match maps
// ---------------------------------------------------------------------------

// Candidate i with matches at the given body lines, similarity 0.5 each.
CQEVTOCMatchMap Matches(const std::vector<std::pair<int, std::vector<int> > >& records)
{
    // A candidate listed without body lines would get no entry, since entries are created only
    // when a match is appended.
    CQEVTOCMatchMap matches;
    for (const auto& record : records)
        for (int j : record.second)
            matches[record.first].push_back(CQEVTOCMatch{j, 0.5});
    return matches;
}

std::vector<int> RunOf(const CQEVTOCMatchMap& matches)
{
    // Reduces the selected run to its candidate numbers; which matches each one carries is not
    // compared here.
    CQEVTOCMatchMap run;
    CQEVTOCAnalyzer::SelectRun(matches, CQEVTOCParams(), &run);
    std::vector<int> candidates;
    for (const auto& entry : run)
        candidates.push_back(entry.first);
    return candidates;
}

TEST(TOCRunTest, Runs)
{
    struct Case {
        const char* szWhat;
        // Each record is a candidate number with the body lines it matched. Joining depends on
        // both: candidate 9 still joins after 1, being 8 on, while 11 after 2 is 9 on and stays
        // out.
        std::vector<std::pair<int, std::vector<int> > > records;
        std::vector<int> run;
    } cases[] = {
        {"advancing targets form one run", {{0, {10}}, {1, {12}}, {2, {15, 40}}, {4, {20}}}, {0, 1, 2, 4}},
        {"a match more than 8 candidates on is left out", {{0, {10}}, {1, {12}}, {2, {15}}, {11, {30}}},
         {0, 1, 2}},
        {"exactly 8 on still joins", {{0, {10}}, {1, {12}}, {9, {30}}}, {0, 1, 9}},
        {"a later, longer run wins", {{0, {50}}, {1, {60}}, {20, {10}}, {21, {11}}, {22, {12}}}, {20, 21, 22}},
        {"of two runs of equal length the first wins", {{0, {50}}, {1, {60}}, {20, {10}}, {21, {11}}}, {0, 1}},
        // A target behind is passed over and is not part of the run.
        {"records that do not join are not taken", {{0, {1}}, {1, {0}}, {2, {2}}}, {0, 2}},
        // Record 1 does not join; 2 and 3 would join through it if every
        // record between the start and k could vouch, but only joined ones
        // can: the run is record 0 alone.
        {"only joined records let others join", {{0, {10}}, {1, {0}}, {2, {5}}, {3, {6}}}, {0}},
        // The first run spans four records but joins two; the second joins
        // three.
        {"a run counts its joined records", {{0, {5}}, {1, {0}}, {2, {0}}, {3, {6}}, {20, {1}}, {21, {2}}, {22, {3}}},
         {20, 21, 22}},
        // A target behind the run's last one joins when it is not before a
        // nearer joined record's first target.
        {"the last target counts against the first ones", {{0, {5}}, {1, {9}}, {2, {3, 7}}}, {0, 1, 2}},
        {"without a run of two, the first record alone", {{3, {9}}, {30, {1}}}, {3}},
        {"nothing matched, no run", {}, {}},
    };
    // In the case about the last target, candidate 2 cannot follow candidate 1, as 7 is before 9,
    // but it can follow candidate 0, as 7 is not before 5.
    for (const Case& c : cases)
        EXPECT_EQ(RunOf(Matches(c.records)), c.run) << c.szWhat;
}

TEST(TOCTargetTest, TheIncreasingSequenceWins)
{
    struct Case {
        const char* szWhat;
        std::vector<std::pair<int, std::vector<CQEVTOCMatch> > > stages;
        CQEVTOCTargets targets;
    } cases[] = {
        {"of two equally similar targets, the one that continues",
         {{0, {{5, 0.9}}}, {1, {{2, 0.8}, {7, 0.8}}}, {2, {{9, 0.9}}}},
         {{0, 5}, {1, 7}, {2, 9}}},
        {"a candidate off the best path gets no target",
         {{0, {{10, 0.5}}}, {1, {{1, 0.9}}}, {2, {{2, 0.9}}}},
         {{1, 1}, {2, 2}}},
        // Stage 4 reaches stage 1 (three back) over two weak ones.
        {"a link reaches three stages back",
         {{0, {{1, 0.9}}}, {1, {{2, 0.9}}}, {2, {{50, 0.5}}}, {3, {{60, 0.5}}}, {4, {{3, 0.9}}}, {5, {{4, 0.9}}}},
         {{0, 1}, {1, 2}, {4, 3}, {5, 4}}},
        {"equal targets link", {{0, {{4, 0.6}}}, {1, {{4, 0.6}}}}, {{0, 4}, {1, 4}}},
    };
    for (const Case& c : cases) {
        // The run is filled directly, so these cases do not depend on what SelectRun would have
        // chosen.
        CQEVTOCMatchMap run;
        for (const auto& stage : c.stages)
            run[stage.first] = stage.second;
        CQEVTOCTargets targets;
        ASSERT_EQ(CQEVTOCAnalyzer::SelectTargets(run, CQEVTOCParams(), &targets), QEV_OK);
        EXPECT_EQ(targets, c.targets) << c.szWhat;
    }
}

// ---------------------------------------------------------------------------
// A small document
// ---------------------------------------------------------------------------

// A line of the text as a PDF would give it: blanks are space glyphs, and
// '\1' stands for a glyph whose code is 0 (a character without text).
int Line(CPageFixture* pPage, const std::wstring& strText, double dTop,
         FixturePlace place = FixturePlace::Body)
{
    // The placeholder gives blanks and '\1' a glyph of their own, so that glyph k stands for
    // character k of the text. The loop below relies on this when it puts the real codes back.
    std::wstring strArt(strText);
    for (wchar_t& c : strArt)
        if (c == L' ' || c == L'\1')
            c = L'_';
    std::vector<FakeGlyph> glyphs = GlyphsFromText({strArt}, 72, dTop);
    for (size_t k = 0; k < glyphs.size(); ++k) {
        if (strText[k] == L' ')
            glyphs[k].code = L' ';
        else if (strText[k] == L'\1')
            glyphs[k].code = 0;
    }
    // The result numbers the line within the fixture. It is not yet a model handle; OpenBook
    // translates it once the document is open.
    return pPage->Line(glyphs, place);
}

// Headings at 700 and body lines at 680 and 668 lie inside this box, while the running head at 780
// lies above its upper edge of 750.
const QEVRect kTypePage(50, 750, 560, 50);

// A page with a heading and two lines of body text inside the type page,
// and a running head above it.
CPageFixture ChapterPage(const std::wstring& strHeading, const wchar_t* const* ppBody, int* pHeading)
{
    CPageFixture page;
    page.SetTypePageBox(kTypePage);
    *pHeading = Line(&page, strHeading, 700);
    Line(&page, ppBody[0], 680);
    Line(&page, ppBody[1], 668);
    // Placed as decoration, not body. The analyzer is expected to take such a line as a candidate
    // but not as a body line that an entry could point to.
    Line(&page, L"Running head", 780, FixturePlace::Deco);
    return page;
}

// One entry as the host sees it: where it points and its items.
struct EntryView {
    int nDstPage;
    int nDstObj;
    // Type 0 is text, either the title or the part behind the leader; type 1 is the leader run
    // itself.
    std::vector<std::pair<int, std::wstring> > items;   // item type, text

    bool operator==(const EntryView& o) const
    {
        return nDstPage == o.nDstPage && nDstObj == o.nDstObj && items == o.items;
    }
};

// Builds a book, opens it and runs a fresh analyzer on it. OpenBook has to come before the other
// helpers, and Close before a second OpenBook in the same test. The two vectors of line handles
// serve as the expected destinations and as a way to look at nodes on the contents page.
class TOCAnalyzerTest : public CFixtureTest {
protected:
    // Page 1 holds the contents lines, pages 2 to n + 1 one chapter each.
    void OpenBook(const std::vector<std::wstring>& contents, const std::vector<std::wstring>& headings,
                  std::vector<CPageFixture> extraPages = {})
    {
        CPageFixture front;
        front.SetTypePageBox(kTypePage);
        double dTop = 700;
        for (const std::wstring& strLine : contents) {
            // Holds the fixture's line number for now, because a model handle exists only after
            // OpenFixture.
            m_contentLines.push_back(Line(&front, strLine, dTop));
            dTop -= 12;
        }
        // The front page is copied here, so its lines must all be in place before this point.
        std::vector<CPageFixture> pages = {front};
        // Texts that resemble neither each other nor a heading.
        static const wchar_t* const kBodies[4][2] = {{L"quick brown foxes jump", L"over fences at dawn"},
                                                     {L"lazy dogs sleep all", L"day under oak trees"},
                                                     {L"green frogs croak", L"by the quiet pond"},
                                                     {L"seven swans swim", L"past misty hills"}};
        for (size_t i = 0; i < headings.size(); ++i) {
            int nHeading = 0;
            pages.push_back(ChapterPage(headings[i], kBodies[i % 4], &nHeading));
            m_headingLines.push_back(nHeading);
        }
        // Extra pages go behind the chapters; in front of them they would break the rule that
        // heading i is on page i + 2.
        for (CPageFixture& page : extraPages)
            pages.push_back(page);
        OpenFixture(pages);
        // From here on the vector holds handles of page 1. The headings follow with m_handles[i +
        // 1], as index 0 is the contents page.
        for (size_t i = 0; i < m_contentLines.size(); ++i)
            m_contentLines[i] = m_handles[0].Element(m_contentLines[i]);
        for (size_t i = 0; i < m_headingLines.size(); ++i)
            m_headingLines[i] = m_handles[i + 1].Element(m_headingLines[i]);
        // A new analyzer for each book, so nothing carries over from a document opened earlier in
        // the same test.
        m_pAnalyzer.reset(new CQEVTOCAnalyzer());
        m_pAnalyzer->SetPageCount(static_cast<int>(pages.size()));
    }

    // Closes the document, for a second one in the same test.
    void Close()
    {
        // GoogleTest calls TearDown once more when the test ends, so it must cope with a document
        // that is already closed.
        TearDown();
        // OpenBook appends to both vectors, so handles left from the first document would shift
        // the indices of the second.
        m_contentLines.clear();
        m_headingLines.clear();
    }

    // The entries of a page in tree order.
    std::vector<EntryView> Entries(int nPage)
    {
        std::vector<EntryView> entries;
        CQEVPageModel* pModel = Model(nPage);
        CQEVPageObjEnumerator it = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_TOCENTRY);
        std::vector<int> handles;
        while (it.MoveNext()) {
            PageObj obj;
            it.Current(&obj);
            handles.push_back(obj.nHandle);
        }
        for (int nEntry : handles) {
            const CQEVPageTOCEntry* pEntry = static_cast<const CQEVPageTOCEntry*>(pModel->GetContent(nEntry));
            EntryView view{pEntry->GetDstPage(), static_cast<int>(pEntry->GetDstObj()), {}};
            // Handles are non-zero, so 0 marks the end of the children. Their order is kept, since
            // title, leader and number are compared by position.
            for (int h = pModel->GetFirstChild(nEntry); h; h = pModel->GetNextSibling(h)) {
                const IQEVPageContent* pItem = pModel->GetContent(h);
                EXPECT_EQ(pItem->GetType(), CONTENT_TOCITEM);
                view.items.emplace_back(static_cast<const CQEVPageTOCItem*>(pItem)->GetItemType(), pItem->GetText());
            }
            entries.push_back(view);
        }
        return entries;
    }

    std::vector<int> TOCPages() const
    {
        std::vector<int> pages;
        for (CQEVTOCPageEnumerator it = m_pAnalyzer->CreatePageEnumerator(); it.HasNext(); it.Next())
            pages.push_back(it.GetPage());
        return pages;
    }

    std::unique_ptr<CQEVTOCAnalyzer> m_pAnalyzer;
    std::vector<int> m_contentLines;    // handles on page 1
    std::vector<int> m_headingLines;    // handle on page i + 2
};

TEST_F(TOCAnalyzerTest, EntriesPointToTheirHeadings)
{
    OpenBook({L"Contents", L"Introduction ........ 2", L"Methods ........ 3", L"Results ........ 4", L"1.2", L"12a"},
             {L"Introduction", L"Methods", L"Results"});
    ASSERT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_OK);

    // "Contents" and "12a" are candidates that match no heading and "1.2" is no candidate at all,
    // so only three of the six lines become entries.
    const std::vector<EntryView> expected = {
        {2, m_headingLines[0], {{0, L"Introduction "}, {1, L"........"}, {0, L" 2"}}},
        {3, m_headingLines[1], {{0, L"Methods "}, {1, L"........"}, {0, L" 3"}}},
        {4, m_headingLines[2], {{0, L"Results "}, {1, L"........"}, {0, L" 4"}}},
    };
    EXPECT_EQ(Entries(1), expected);
    EXPECT_EQ(m_pAnalyzer->GetLeader(), L'.');
    EXPECT_EQ(TOCPages(), std::vector<int>{1});
    // Type 2 marks a page that received entries, type 3 one that did not.
    EXPECT_EQ(Model(1)->GetPageType(), 2);
    EXPECT_EQ(Model(2)->GetPageType(), 3);
    for (int nPage = 2; nPage <= 4; ++nPage)
        EXPECT_TRUE(Entries(nPage).empty());

    // The entries took the place of their lines, which hold nothing now.
    CQEVPageModel* pModel = Model(1);
    // The old line is cut out of the tree and its children are gone from it, yet its handle can
    // still be queried.
    EXPECT_EQ(pModel->GetParent(m_contentLines[1]), 0);
    EXPECT_EQ(pModel->GetFirstChild(m_contentLines[1]), 0);
    // The entry stands where the line stood, directly behind "Contents", which matched nothing and
    // therefore stayed.
    const int nEntry = pModel->GetNextSibling(m_contentLines[0]);
    EXPECT_EQ(pModel->GetContent(nEntry)->GetType(), CONTENT_TOCENTRY);
    // The text of an entry is still the whole line, even though it is now spread over three items.
    EXPECT_STREQ(pModel->GetContent(nEntry)->GetText(), L"Introduction ........ 2");

    // "1.2" normalises to "1", all digits: no candidate; "12a" is one.
    std::vector<std::wstring> frontCandidates;
    for (const CQEVTOCLine& line : m_pAnalyzer->GetCandidates())
        if (line.nPage == 1)
            frontCandidates.push_back(line.strText);
    EXPECT_EQ(frontCandidates,
              (std::vector<std::wstring>{L"contents", L"introduction  ", L"methods  ", L"results  ", L"12a"}));
    // The running heads are candidates, but not body lines.
    EXPECT_EQ(m_pAnalyzer->GetCandidates().back().strText, L"running head");
    for (const CQEVTOCLine& line : m_pAnalyzer->GetBodyLines())
        EXPECT_NE(line.strText, L"running head");
}

TEST_F(TOCAnalyzerTest, LeadersInHalfTheEntriesOrFewerLeaveOneItem)
{
    // Two of four entries have a leader, which is exactly half. More than half is needed, so no
    // leader is set and even the dotted lines stay in one piece.
    OpenBook({L"Introduction ........ 2", L"Methods 3", L"Results ........ 4", L"Appendix 5"},
             {L"Introduction", L"Methods", L"Results", L"Appendix"});
    ASSERT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_OK);
    const std::vector<EntryView> entries = Entries(1);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].items, (std::vector<std::pair<int, std::wstring> >{{0, L"Introduction ........ 2"}}));
    EXPECT_EQ(entries[1].items, (std::vector<std::pair<int, std::wstring> >{{0, L"Methods 3"}}));
    // Splitting and linking are independent: the fourth heading is on page 5 and is found without
    // any leader.
    EXPECT_EQ(entries[3].nDstPage, 5);
    EXPECT_EQ(m_pAnalyzer->GetLeader(), 0);
}

TEST_F(TOCAnalyzerTest, AnyLeaderSplitsAndALeadingRunHasNoTitle)
{
    // The caret occurs in two of three entries and so becomes the leader. The line with
    // backslashes has no caret run and remains a single item.
    OpenBook({L"Introduction ^^^^^^ 2", L"Methods \\\\\\\\ 3", L"^^^^^^Results 4"},
             {L"Introduction", L"Methods", L"Results"});
    ASSERT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_OK);
    EXPECT_EQ(m_pAnalyzer->GetLeader(), L'^');
    const std::vector<EntryView> entries = Entries(1);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].items,
              (std::vector<std::pair<int, std::wstring> >{{0, L"Introduction "}, {1, L"^^^^^^"}, {0, L" 2"}}));
    EXPECT_EQ(entries[1].items, (std::vector<std::pair<int, std::wstring> >{{0, L"Methods \\\\\\\\ 3"}}));
    // A run at the very start yields no empty title item in front of it, unlike an empty part
    // behind the leader, which is kept as an item.
    EXPECT_EQ(entries[2].items, (std::vector<std::pair<int, std::wstring> >{{1, L"^^^^^^"}, {0, L"Results 4"}}));
}

TEST_F(TOCAnalyzerTest, SplitsAroundTheLeader)
{
    typedef std::vector<std::pair<int, std::wstring> > Items;
    struct Case {
        const char* szWhat;
        std::vector<std::wstring> contents;
        std::vector<std::wstring> headings;
        wchar_t wcLeader;
        // Index of the one entry whose items are compared; the others are only counted.
        size_t nEntry;
        Items items;
    } cases[] = {
        {"a backslash leader", {L"Introduction \\\\ 2", L"Methods \\\\ 3"}, {L"Introduction", L"Methods"},
         L'\\', 1, {{0, L"Methods "}, {1, L"\\\\"}, {0, L" 3"}}},
        {"an entry that ends in its leader keeps an empty number item",
         {L"Introduction ........ 2", L"Appendix ........"}, {L"Introduction", L"Appendix"}, L'.', 1,
         {{0, L"Appendix "}, {1, L"........"}, {0, L""}}},
        // One child more than the title has units: the split follows the
        // text, not the number of children.
        {"a character without text in the title", {L"Intro\1duction ........ 2", L"Methods ........ 3"},
         {L"Introduction", L"Methods"}, L'.', 0, {{0, L"Introduction "}, {1, L"........"}, {0, L" 2"}}},
    };
    // Each case opens its own document, so a case must not leave one open for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        OpenBook(c.contents, c.headings);
        ASSERT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_OK);
        EXPECT_EQ(m_pAnalyzer->GetLeader(), c.wcLeader);
        const std::vector<EntryView> entries = Entries(1);
        // Each contents line here has a heading to match, so none may be missing before an entry
        // is picked by index.
        ASSERT_EQ(entries.size(), c.contents.size());
        EXPECT_EQ(entries[c.nEntry].items, c.items);
        Close();
    }
}

TEST_F(TOCAnalyzerTest, APageLimitChangesNothing)
{
    const std::vector<std::wstring> contents = {L"Introduction ........ 2", L"Methods ........ 3",
                                                L"Results ........ 4"};
    const std::vector<std::wstring> headings = {L"Introduction", L"Methods", L"Results"};
    // A fifth, empty page: loading it again makes the store swap the
    // others out.
    OpenBook(contents, headings, {CPageFixture()});
    ASSERT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_OK);
    const std::vector<EntryView> unlimited = Entries(1);
    // Makes sure that there is something to compare; two empty results would also be equal.
    ASSERT_EQ(unlimited.size(), 3u);

    Close();
    OpenBook(contents, headings, {CPageFixture()});
    m_pStore->SetCacheLimit(2);
    // The page is unloaded first so that asking for it again is a real load, which is the moment
    // the limit of 2 takes effect.
    ASSERT_EQ(m_pStore->UnloadPage(5), QEV_OK);
    ASSERT_NE(Model(5), nullptr);
    // Confirms the starting point: the contents page is swapped out, so the analyzer has to bring
    // it back before it can work on it.
    ASSERT_EQ(m_pStore->GetSlot(1)->nState, PAGESTATE_SWAPPED);
    ASSERT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_OK);
    // The views include the destination handles, so the comparison also shows that links still
    // name the same objects after pages were swapped.
    EXPECT_EQ(Entries(1), unlimited);
    // The analyzer must not hold on to pages either, or the store could not stay within its limit.
    EXPECT_LE(m_pStore->GetPagesInMemory(), 2);
}

TEST_F(TOCAnalyzerTest, OnePageMatchesNothing)
{
    // The second line resembles the first one after normalisation, but both are on page 1, and
    // lines of the same page are not matched.
    OpenBook({L"Introduction ........ 2", L"Introduction"}, {});
    ASSERT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_OK);
    EXPECT_TRUE(m_pAnalyzer->GetMatches().empty());
    EXPECT_TRUE(Entries(1).empty());
    EXPECT_TRUE(TOCPages().empty());
    EXPECT_EQ(Model(1)->GetPageType(), 3);
    QEVTOCEntryRecord* pRecords = nullptr;
    // Starts at -1 so that the 0 checked below must have been written by GetResults.
    int nCount = -1;
    m_pAnalyzer->GetResults(&pRecords, &nCount);
    EXPECT_EQ(pRecords, nullptr);
    EXPECT_EQ(nCount, 0);
}

TEST_F(TOCAnalyzerTest, AFailedPageEndsTheRunAndARetryStartsAfresh)
{
    OpenBook({L"Introduction ........ 2", L"Methods ........ 3"}, {L"Introduction", L"Methods"}, {CPageFixture()});
    // Page 4 is the empty extra page. It is unloaded so that the analyzer has to load it again and
    // runs into the error set up on the next line.
    ASSERT_EQ(m_pStore->UnloadPage(4), QEV_OK);
    m_source.FailObjectsOnPage(4);
    EXPECT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_E_SOURCE);
    // The pages before the failing one could be read, but nothing of that unfinished run may show
    // in the model or in the page list.
    EXPECT_TRUE(Entries(1).empty());
    EXPECT_TRUE(TOCPages().empty());

    // Pages are numbered from 1, so 0 matches none of them and switches the failure off.
    m_source.FailObjectsOnPage(0);
    ASSERT_EQ(m_pAnalyzer->Analyze(nullptr), QEV_OK);
    // Compares the full list to show that the same analyzer dropped its earlier lines: two from
    // the contents and four from each chapter make ten, while leftovers of the failed attempt
    // would appear as duplicates.
    std::vector<std::wstring> candidates;
    for (const CQEVTOCLine& line : m_pAnalyzer->GetCandidates())
        candidates.push_back(line.strText);
    EXPECT_EQ(candidates, (std::vector<std::wstring>{L"introduction  ", L"methods  ", L"introduction",
                                                     L"quick brown foxes jump", L"over fences at dawn",
                                                     L"running head", L"methods", L"lazy dogs sleep all",
                                                     L"day under oak trees", L"running head"}));
    // Candidate 0 is the first contents line, and its one match is the heading on page 2; leftover
    // body lines would have added a second match.
    EXPECT_EQ(m_pAnalyzer->GetMatches().at(0).size(), 1u);
    EXPECT_EQ(Entries(1).size(), 2u);
}

}  // namespace
