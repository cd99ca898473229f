// The table of contents.
//
// A printed contents line names a heading somewhere later in the book:
// without its leader dots and page number, its text is (nearly) the text of
// a line inside the type page of another page. The analysis compares every
// line near the front with every body line of the document, keeps the
// longest run of resembling lines whose targets advance through the book,
// picks one target per line, and turns each chosen line into an entry that
// points to its target.
//
//     page 1                                  page 3
//     Contents                                ...
//     1 Introduction ........ 3   ------->    1 Introduction
//     2 Method .............. 5   ----+       text text text
//     3 Results ............. 9       |       ...
//                                     +--->   page 5: 2 Method
//
// Steps:
//  1. Candidates: every text line of the first pages (max(
//     m_nMinCandidatePages, m_dCandidateShare x the page count), all pages
//     of a shorter document), normalised by NormalizeTOCLine; empty and
//     all-digit texts are dropped.
//  2. Body lines: every text line of every page whose box lies inside the
//     page's type-page box, lower-cased.
//  3. Matches: a candidate and a body line of another page are compared when
//     the longer text is at most m_dMaxLengthRatio times the shorter; their
//     similarity is LCS / (la + lb - LCS), kept when it exceeds
//     m_dMinSimilarity.
//  4. The run: matched candidates in order form runs while each next one is
//     at most m_nMaxCandidateStep candidates after the last that joined and
//     its last target is not before the first target of some joined record
//     within that reach; the longest run wins.
//  5. Targets: a dynamic programme over the run's candidates, each linking
//     to a node up to m_nMaxStageReach candidates back whose target is not
//     after its own, maximises the summed similarity.
//  6. Entries: each chosen line becomes a CONTENT_TOCENTRY at its place
//     holding its children, with the target's page and handle. When more
//     than half the entries hold a run of one punctuation character, that
//     character is the leader and each entry is split into a title, a
//     leader (item type 1) and a page-number item; otherwise an entry holds
//     one item. Pages with entries get page type 2.
//
// Matching costs one LCS per pair that passes the length test, which on a
// book is most pairs: the LCS is computed 64 cells at a time (CLcsMatcher),
// the candidate being the pattern.
#include "analysis/text/TOCAnalyzer.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <new>

#include "QEVTypes.h"
#include "algo/Geometry.h"
#include "algo/StringDistance.h"
#include "analysis/layout/MainFontAnalyzer.h"
#include "analysis/layout/TypePageAnalyzer.h"
#include "analysis/text/PatternCatalogue.h"
#include "model/PageContent.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

const float CQEVTOCAnalyzer::kSubStepWeights[CQEVTOCAnalyzer::kSubSteps] = {10.0f, 40.0f, 10.0f, 5.0f,
                                                                           5.0f};

// ---------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------

std::wstring LowerCaseText(const std::wstring& strText)
{
    std::wstring strOut(strText);
    for (wchar_t& c : strOut) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return strOut;
}

std::wstring NormalizeTOCLine(const std::wstring& strText)
{
    std::wstring strOut = ReplaceAll(strText, g_rePunctuationRun, g_sPunctuationRunFormat);
    strOut = ReplaceAll(strOut, g_reTrailingNumber, g_sTrailingNumberFormat);
    return LowerCaseText(strOut);
}

CQEVRegex BuildLeaderRegex(wchar_t wcLeader)
{
    // Escaped by its code, so that no character can close the brackets,
    // make a range or start an escape of its own.
    wchar_t szPattern[32];
    std::swprintf(szPattern, sizeof szPattern / sizeof szPattern[0], L"[\\x{%04X}]{2,}",
                  static_cast<unsigned>(static_cast<uint16_t>(wcLeader)));
    return CompilePattern(szPattern);
}

wchar_t FindMostFrequent(const std::map<uint16_t, int>& counts)
{
    uint16_t nBest = 0;
    int nBestCount = 0;
    for (const auto& count : counts) {
        if (count.second > nBestCount) {  // in increasing units: the smallest wins a tie
            nBest = count.first;
            nBestCount = count.second;
        }
    }
    return static_cast<wchar_t>(nBest);
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

namespace {

// The page loaded with its text lines built.
int LoadPreparedPage(int nPage, CQEVPageModel** ppModel)
{
    int nCode = LoadPageModel(nPage, ppModel);
    if (nCode != QEV_OK || ((*ppModel)->GetStatus() & PAGESTATUS_TEXTSTRUCTURE))
        return nCode;
    nCode = CQEVPageStore::Current()->PreparePage(nPage);
    if (nCode != QEV_OK)
        return nCode;
    return LoadPageModel(nPage, ppModel);
}

// The page's text lines below the root, depth first, each refreshed; their
// handles go to *pLines.
int RefreshedLines(CQEVPageModel* pModel, std::vector<int>* pLines)
{
    pLines->clear();
    CQEVPageObjEnumerator lines = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_TEXTLINE);
    while (lines.MoveNext()) {
        PageObj obj;
        lines.Current(&obj);
        pLines->push_back(obj.nHandle);
    }
    for (int nLine : *pLines) {
        int nCode = pModel->RefreshNode(nLine);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// The analysis
// ---------------------------------------------------------------------------

CQEVTOCAnalyzer::CQEVTOCAnalyzer()
{
    m_candidates.reserve(256);
    m_bodyLines.reserve(1024);
}

int CQEVTOCAnalyzer::Analyze(IQEVProgress* pProgress)
{
    int nCode = QEV_OK;
    try {
        nCode = RunSteps(pProgress);
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    while (pProgress && !pProgress->IsStageDone())
        pProgress->Step();
    return nCode;
}

int CQEVTOCAnalyzer::RunSteps(IQEVProgress* pProgress)
{
    auto step = [pProgress]() {
        if (pProgress && !pProgress->IsStageDone())
            pProgress->Step();
    };
    // A run repeated after a failure starts afresh: what the failed run
    // collected would otherwise be counted twice.
    m_candidates.clear();
    m_bodyLines.clear();
    m_matches.clear();
    if (pProgress)
        pProgress->SetSubSteps(kSubSteps, kSubStepWeights);
    if (m_pMainFont) {
        int nCode = m_pMainFont->Analyze(nullptr);
        if (nCode != QEV_OK)
            return nCode;
    }
    int nCode = CollectTOCCandidates();
    if (nCode != QEV_OK)
        return nCode;
    step();
    nCode = CollectBodyLines();
    if (nCode != QEV_OK)
        return nCode;
    step();
    nCode = MatchLines(m_candidates, m_bodyLines, m_params, &m_matches);
    if (nCode != QEV_OK)
        return nCode;
    step();
    CQEVTOCMatchMap run;
    SelectRun(m_matches, m_params, &run);
    step();
    CQEVTOCTargets targets;
    if (!run.empty()) {
        nCode = SelectTargets(run, m_params, &targets);
        if (nCode != QEV_OK)
            return nCode;
    }
    step();
    return BuildTOCEntries(targets);
}

int CQEVTOCAnalyzer::CandidatePageCount() const
{
    const double dShare = std::max(static_cast<double>(m_params.m_nMinCandidatePages),
                                   static_cast<double>(m_nPageCount) * m_params.m_dCandidateShare);
    // Truncated, and never past the document (also for a share that is not
    // a number).
    if (!(dShare < static_cast<double>(m_nPageCount)))
        return m_nPageCount;
    return static_cast<int>(dShare);
}

int CQEVTOCAnalyzer::CollectTOCCandidates()
{
    const int nPages = CandidatePageCount();
    std::vector<int> lines;
    for (int nPage = 1; nPage <= nPages; ++nPage) {
        CQEVPageModel* pModel = nullptr;
        int nCode = LoadPreparedPage(nPage, &pModel);
        if (nCode == QEV_OK)
            nCode = RefreshedLines(pModel, &lines);
        if (nCode != QEV_OK)
            return nCode;
        for (int nLine : lines) {
            std::wstring strText = NormalizeTOCLine(pModel->GetContent(nLine)->GetText());
            if (strText.empty() || Match(strText, g_reDigitsOnly, boost::regex_constants::match_any))
                continue;
            m_candidates.push_back(CQEVTOCLine{nPage, nLine, std::move(strText)});
        }
    }
    return QEV_OK;
}

int CQEVTOCAnalyzer::CollectBodyLines()
{
    CQEVPageStore* pStore = CQEVPageStore::Current();
    std::vector<int> lines;
    for (int nPage = 1; nPage <= m_nPageCount; ++nPage) {
        CQEVPageModel* pModel = nullptr;
        int nCode = LoadPageModel(nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        if (!(pModel->GetStatus() & PAGESTATUS_TYPEPAGEBOX) && m_pTypePage) {
            // A page whose type page cannot be found keeps the box it has
            // (empty at first) and gives no body lines.
            m_pTypePage->AnalyzePage(nPage, nullptr);
        }
        nCode = LoadPreparedPage(nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        CQEVPagePin pin(pStore, nPage);
        const QEVRect typePage = pModel->GetTypePageBox();
        nCode = RefreshedLines(pModel, &lines);
        if (nCode != QEV_OK)
            return nCode;
        for (int nLine : lines) {
            const IQEVPageContent* pLine = pModel->GetContent(nLine);
            if (RectContains(pLine->GetBox(), &typePage))
                m_bodyLines.push_back(CQEVTOCLine{nPage, nLine, LowerCaseText(pLine->GetText())});
        }
    }
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// Matching, the run and the targets
// ---------------------------------------------------------------------------

int CQEVTOCAnalyzer::MatchLines(const std::vector<CQEVTOCLine>& candidates,
                                const std::vector<CQEVTOCLine>& bodyLines, const CQEVTOCParams& params,
                                CQEVTOCMatchMap* pMatches)
{
    pMatches->clear();
    try {
        CLcsMatcher matcher;
        for (size_t c = 0; c < candidates.size(); ++c) {
            const std::wstring& strA = candidates[c].strText;
            const int nLenA = static_cast<int>(strA.size());
            if (nLenA < 2)
                continue;
            bool bPattern = false;
            for (size_t b = 0; b < bodyLines.size(); ++b) {
                const std::wstring& strB = bodyLines[b].strText;
                const int nLenB = static_cast<int>(strB.size());
                if (nLenB < 2 || bodyLines[b].nPage == candidates[c].nPage)
                    continue;
                if (!(std::max(nLenA, nLenB) <= params.m_dMaxLengthRatio * std::min(nLenA, nLenB)))
                    continue;
                if (!bPattern) {
                    int nCode = matcher.SetPattern(strA.data(), nLenA);
                    if (nCode != QEV_OK)
                        return nCode;
                    bPattern = true;
                }
                const int nLcs = matcher.Length(strB.data(), nLenB);
                const double dSimilarity =
                    static_cast<double>(nLcs) / static_cast<double>(nLenA + nLenB - nLcs);
                if (dSimilarity > params.m_dMinSimilarity)
                    (*pMatches)[static_cast<int>(c)].push_back(CQEVTOCMatch{static_cast<int>(b), dSimilarity});
            }
        }
    } catch (const std::bad_alloc&) {
        pMatches->clear();
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

void CQEVTOCAnalyzer::SelectRun(const CQEVTOCMatchMap& matches, const CQEVTOCParams& params,
                                CQEVTOCMatchMap* pRun)
{
    pRun->clear();
    // One record per matched candidate: its index and its first and last
    // target.
    struct Record {
        int i, jFirst, jLast;
        const CQEVTOCMatchMap::value_type* pEntry;
    };
    std::vector<Record> records;
    for (const auto& entry : matches) {
        if (entry.second.empty())
            continue;
        records.push_back(Record{entry.first, entry.second.front().nBodyLine, entry.second.back().nBodyLine,
                                 &entry});
    }
    const long nStep = params.m_nMaxCandidateStep;
    std::vector<size_t> best, joined;
    size_t nStart = 0;
    while (nStart < records.size()) {
        joined.assign(1, nStart);
        size_t k = nStart + 1;
        for (; k < records.size(); ++k) {
            const Record& rec = records[k];
            if (static_cast<long>(rec.i) - records[joined.back()].i > nStep)
                break;
            // k joins when its last target is not before the first target
            // of a joined record within reach, the nearest looked at first.
            // Records that do not join are passed over.
            for (size_t q = joined.size(); q-- > 0;) {
                const Record& prev = records[joined[q]];
                if (static_cast<long>(rec.i) - prev.i > nStep)
                    break;
                if (rec.jLast >= prev.jFirst) {
                    joined.push_back(k);
                    break;
                }
            }
        }
        if (joined.size() >= 2 && joined.size() > best.size())
            best = joined;
        nStart = k;
    }
    if (best.empty() && !records.empty())
        best.assign(1, 0);
    for (size_t r : best)
        pRun->insert(*records[r].pEntry);
}

namespace {

// The dynamic programme over the run: one stage per candidate, one node per
// match.
struct TOCNode {
    int j;                  // body line index
    int nPrevStage = -1;
    int nPrevNode = -1;
    double dScore = 0.0;
    double dSimilarity;
};

struct TOCStage {
    int nCandidate;
    std::vector<TOCNode> nodes;
};

void BuildStages(const CQEVTOCMatchMap& run, std::vector<TOCStage>* pStages)
{
    pStages->clear();
    pStages->reserve(run.size());
    for (const auto& entry : run) {
        TOCStage stage;
        stage.nCandidate = entry.first;
        stage.nodes.reserve(entry.second.size());
        for (const CQEVTOCMatch& match : entry.second) {
            TOCNode node;
            node.j = match.nBodyLine;
            node.dSimilarity = match.dSimilarity;
            stage.nodes.push_back(node);
        }
        pStages->push_back(std::move(stage));
    }
}

// Each node takes the best of: its similarity added to the score of a node
// up to nReach stages back whose target is not after its own, or its
// similarity alone where the target is after it.
void ScoreStages(std::vector<TOCStage>* pStages, int nReach)
{
    std::vector<TOCStage>& stages = *pStages;
    if (stages.empty())
        return;
    for (TOCNode& node : stages[0].nodes)
        node.dScore = node.dSimilarity;
    for (size_t t = 1; t < stages.size(); ++t) {
        for (TOCNode& b : stages[t].nodes) {
            for (long s = static_cast<long>(t) - 1; s >= 0 && static_cast<long>(t) - s <= nReach; --s) {
                const std::vector<TOCNode>& previous = stages[static_cast<size_t>(s)].nodes;
                for (size_t a = 0; a < previous.size(); ++a) {
                    const bool bLinks = previous[a].j <= b.j;
                    const double dScore = bLinks ? b.dSimilarity + previous[a].dScore : b.dSimilarity;
                    if (dScore > b.dScore) {
                        b.dScore = dScore;
                        b.nPrevStage = bLinks ? static_cast<int>(s) : -1;
                        b.nPrevNode = bLinks ? static_cast<int>(a) : -1;
                    }
                }
            }
        }
    }
}

// The best node, stages from the last, and the path that leads to it.
void TraceBest(const std::vector<TOCStage>& stages, CQEVTOCTargets* pTargets)
{
    int nStage = -1, nNode = -1;
    double dBest = 0.0;
    for (size_t t = stages.size(); t-- > 0;) {
        const std::vector<TOCNode>& nodes = stages[t].nodes;
        for (size_t k = 0; k < nodes.size(); ++k) {
            if (nStage < 0 || nodes[k].dScore > dBest) {
                nStage = static_cast<int>(t);
                nNode = static_cast<int>(k);
                dBest = nodes[k].dScore;
            }
        }
    }
    while (nStage >= 0) {
        const TOCNode& node = stages[static_cast<size_t>(nStage)].nodes[static_cast<size_t>(nNode)];
        (*pTargets)[stages[static_cast<size_t>(nStage)].nCandidate] = node.j;
        nStage = node.nPrevStage;
        nNode = node.nPrevNode;
    }
}

}  // namespace

int CQEVTOCAnalyzer::SelectTargets(const CQEVTOCMatchMap& run, const CQEVTOCParams& params,
                                   CQEVTOCTargets* pTargets)
{
    pTargets->clear();
    try {
        std::vector<TOCStage> stages;
        BuildStages(run, &stages);
        ScoreStages(&stages, params.m_nMaxStageReach);
        TraceBest(stages, pTargets);
    } catch (const std::bad_alloc&) {
        pTargets->clear();
        return QEV_E_OUTOFMEMORY;
    }
    return QEV_OK;
}

// ---------------------------------------------------------------------------
// The entries
// ---------------------------------------------------------------------------

int CQEVTOCAnalyzer::BuildTOCEntries(const CQEVTOCTargets& targets)
{
    // No step fills the entry records: there is never an array to release.
    m_pResults = nullptr;
    m_nResultCount = 0;
    int nCode = DetectLeader(targets);
    if (nCode != QEV_OK)
        return nCode;
    const CQEVRegex leader = m_wcLeader ? BuildLeaderRegex(m_wcLeader) : CQEVRegex();
    for (const auto& target : targets) {
        nCode = BuildEntry(m_candidates[static_cast<size_t>(target.first)],
                           m_bodyLines[static_cast<size_t>(target.second)], leader);
        if (nCode != QEV_OK)
            return nCode;
    }
    return QEV_OK;
}

int CQEVTOCAnalyzer::DetectLeader(const CQEVTOCTargets& targets)
{
    std::map<uint16_t, int> counts;
    for (const auto& target : targets) {
        const CQEVTOCLine& candidate = m_candidates[static_cast<size_t>(target.first)];
        CQEVPageModel* pModel = nullptr;
        int nCode = LoadPageModel(candidate.nPage, &pModel);
        if (nCode != QEV_OK)
            return nCode;
        const std::wstring strText = pModel->GetContent(candidate.nHandle)->GetText();
        CQEVRegexMatch match;
        if (Search(strText, g_rePunctuationRun, &match))
            ++counts[static_cast<uint16_t>(*match[0].first)];
    }
    if (counts.empty())
        return QEV_OK;
    const wchar_t wcMost = FindMostFrequent(counts);
    if (static_cast<size_t>(counts[static_cast<uint16_t>(wcMost)]) * 2 > targets.size())
        m_wcLeader = wcMost;
    return QEV_OK;
}

int CQEVTOCAnalyzer::BuildEntry(const CQEVTOCLine& candidate, const CQEVTOCLine& target,
                                const CQEVRegex& leader)
{
    CQEVPageModel* pModel = nullptr;
    int nCode = LoadPageModel(candidate.nPage, &pModel);
    if (nCode != QEV_OK)
        return nCode;
    CQEVPagePin pin(CQEVPageStore::Current(), candidate.nPage);
    int nEntry = 0;
    nCode = pModel->CreateNode(&nEntry, CONTENT_TOCENTRY);
    if (nCode != QEV_OK)
        return nCode;
    CQEVPageTOCEntry* pEntry = static_cast<CQEVPageTOCEntry*>(pModel->GetContent(nEntry));
    pEntry->SetDstPage(target.nPage);
    pEntry->SetDstObj(static_cast<uint32_t>(target.nHandle));
    const int nLine = candidate.nHandle;
    for (int nChild = pModel->GetFirstChild(nLine); nChild && nCode == QEV_OK;
         nChild = pModel->GetFirstChild(nLine)) {
        nCode = pModel->Unlink(nChild);
        if (nCode == QEV_OK)
            nCode = pModel->AddChild(nEntry, nChild);
    }
    if (nCode == QEV_OK)
        nCode = pModel->InsertAfter(nLine, nEntry, nEntry);
    if (nCode == QEV_OK)
        nCode = pModel->Unlink(nLine);
    if (nCode == QEV_OK)
        nCode = SplitEntry(pModel, nEntry, leader);
    if (nCode != QEV_OK)
        return nCode;
    pModel->SetPageType(kTOCPageType);
    m_tocPages.insert(candidate.nPage);
    return QEV_OK;
}

int CQEVTOCAnalyzer::SplitEntry(CQEVPageModel* pModel, int nEntry, const CQEVRegex& leader)
{
    int nCode = pModel->RefreshNode(nEntry);
    if (nCode != QEV_OK)
        return nCode;
    const std::wstring strText = pModel->GetContent(nEntry)->GetText();
    std::vector<int> children;
    for (int nChild = pModel->GetFirstChild(nEntry); nChild; nChild = pModel->GetNextSibling(nChild))
        children.push_back(nChild);
    for (int nChild : children) {
        nCode = pModel->Unlink(nChild);
        if (nCode != QEV_OK)
            return nCode;
    }

    // The items and the text offsets where each begins: one item holding
    // everything, or title (when the leader does not open the text), leader
    // and page number.
    struct Item {
        size_t nBegin;
        int nType;
        int nHandle = 0;
    };
    std::vector<Item> items;
    CQEVRegexMatch match;
    if (!m_wcLeader || !Search(strText, leader, &match)) {
        items.push_back(Item{0, 0});
    } else {
        const size_t a = static_cast<size_t>(match.position(static_cast<size_t>(0)));
        const size_t b = a + static_cast<size_t>(match.length(0));
        if (a > 0)
            items.push_back(Item{0, 0});
        items.push_back(Item{a, kLeaderItemType});
        items.push_back(Item{b, 0});
    }
    for (Item& item : items) {
        nCode = pModel->CreateNode(&item.nHandle, CONTENT_TOCITEM);
        if (nCode != QEV_OK)
            return nCode;
        if (item.nType == kLeaderItemType)  // the others keep a new item's type
            static_cast<CQEVPageTOCItem*>(pModel->GetContent(item.nHandle))->SetItemType(item.nType);
    }
    // A child goes to the item in which its text begins. Children are
    // placed by their text lengths, not one per unit: a character without
    // text or an embedded formula of several units keeps the split where
    // the text says.
    size_t nOffset = 0, nItem = 0;
    for (int nChild : children) {
        while (nItem + 1 < items.size() && nOffset >= items[nItem + 1].nBegin)
            ++nItem;
        nCode = pModel->AddChild(items[nItem].nHandle, nChild);
        if (nCode != QEV_OK)
            return nCode;
        nOffset += std::wcslen(pModel->GetContent(nChild)->GetText());
    }
    for (const Item& item : items) {
        nCode = pModel->AddChild(nEntry, item.nHandle);
        if (nCode != QEV_OK)
            return nCode;
    }
    return pModel->RefreshNode(nEntry);
}
