/*
 * Analyze fixes the page sample, then walks it in three passes, one per character constraint; each
 * sums page tallies into a total whose top style becomes a main font. CollectPageFonts reads the
 * pages for these passes and for GetPageMainFont, and needs a current page store. The analysed
 * flag is set only when all three passes succeed, so after a failure the next Analyze runs them
 * all again.
 */
#include "analysis/layout/MainFontAnalyzer.h"

#include <algorithm>
#include <new>
#include <vector>

#include "algo/Geometry.h"
#include "analysis/ProgressSteps.h"
#include "model/FontTable.h"
#include "model/PageModel.h"
#include "store/PageStore.h"

// ---------------------------------------------------------------------------
// Constraints
// ---------------------------------------------------------------------------

bool CQEVMainFontAnalyzer::CQEVCodeConstraint::Accept(uint16_t) const
{
    return true;
}

bool CQEVMainFontAnalyzer::CQEVLatinCodeConstraint::Accept(uint16_t nCode) const
{
    // IsLatinChar takes a string, so the single unit is wrapped with a terminator.
    const wchar_t text[2] = {static_cast<wchar_t>(nCode), 0};
    return IsLatinChar(text);
}

// The exact complement of the Latin test: each character counts in one of the two passes, never in
// both.
bool CQEVMainFontAnalyzer::CQEVNonLatinCodeConstraint::Accept(uint16_t nCode) const
{
    const wchar_t text[2] = {static_cast<wchar_t>(nCode), 0};
    return !IsLatinChar(text);
}

// ---------------------------------------------------------------------------
// The analyzer
// ---------------------------------------------------------------------------

CQEVMainFontAnalyzer::CQEVMainFontAnalyzer()
    : m_pMainFont(nullptr),
      m_pNonLatinFont(nullptr),
      m_pLatinFont(nullptr),
      m_bAnalysed(false),
      m_nPageCount(0),
      m_nSampleSize(20)
{
}

int CQEVMainFontAnalyzer::Analyze(IQEVProgress* pProgress)
{
    int nCode = QEV_OK;
    try {
        if (pProgress) {
            // The clamp keeps a negative sample size from turning into a huge unsigned length.
            const std::vector<float> weights(static_cast<size_t>(std::max(m_nSampleSize, 0)), 0.5f);
            pProgress->SetSubSteps(static_cast<int>(weights.size()), weights.data());
        }
        if (!m_bAnalysed) {
            SelectPages();
            nCode = AnalyzeAll(pProgress);
            if (nCode == QEV_OK)
                m_bAnalysed = true;
        }
    } catch (const std::bad_alloc&) {
        nCode = QEV_E_OUTOFMEMORY;
    }
    // Runs on cached and failed calls too, and when the document has fewer pages than the
    // announced sub-steps.
    StepToStageEnd(pProgress);
    return nCode;
}

void CQEVMainFontAnalyzer::SelectPages()
{
    // The k centre pages; a document of at most k pages whole.
    const long long n = m_nPageCount, k = m_nSampleSize;
    // With 5 pages and a sample of 20 this gives -15 / 2 + 1 = -6; the loop then starts at 1 and
    // nEnd is min(6, 14) = 6, so pages 1 to 5 are taken.
    const long long nStart = (n - k) / 2 + 1;
    const long long nEnd = std::min(n + 1, nStart + k);
    for (long long nPage = std::max(1LL, nStart); nPage < nEnd; ++nPage)
        m_sampledPages.insert(static_cast<int>(nPage));
}

int CQEVMainFontAnalyzer::AnalyzeAll(IQEVProgress* pProgress)
{
    // Only this pass reports progress: Analyze announced sub-steps for a single walk over the
    // sample.
    int nCode = FindMainFont(CQEVCodeConstraint(), pProgress, &m_pMainFont);
    if (nCode == QEV_OK)
        nCode = FindMainFont(CQEVLatinCodeConstraint(), nullptr, &m_pLatinFont);
    if (nCode == QEV_OK)
        nCode = FindMainFont(CQEVNonLatinCodeConstraint(), nullptr, &m_pNonLatinFont);
    return nCode;
}

int CQEVMainFontAnalyzer::FindMainFont(const CQEVCodeConstraint& constraint, IQEVProgress* pProgress,
                                       const FontStyle** ppFont)
{
    *ppFont = nullptr;
    CQEVStyleTally total, page;
    for (int nPage : m_sampledPages) {
        int nCode = CollectPageFonts(nPage, constraint, &page);
        if (nCode != QEV_OK)
            return nCode;
        // Counts add up across pages: a style with 300 characters on one page and 200 on the next
        // beats one with 400 on a single page.
        for (const auto& entry : page.GetCounts())
            total.Add(entry.first, entry.second);
        if (pProgress && !pProgress->IsStageDone())
            pProgress->Step();
    }
    *ppFont = total.GetMostFrequentFirstMet();
    return QEV_OK;
}

int CQEVMainFontAnalyzer::CollectPageFonts(int nPage, const CQEVCodeConstraint& constraint,
                                           CQEVStyleTally* pCounts)
{
    // FindMainFont reuses one tally for all its pages; without this, earlier pages would be
    // counted again.
    pCounts->Clear();
    CQEVPageStore* pStore = CQEVPageStore::Current();
    CQEVProxyPage* pProxy = nullptr;
    if (!pStore || pStore->GetPage(nPage, &pProxy) != QEV_OK)
        return QEV_E_FAIL;
    const CQEVPageModel* pModel = pProxy->Resolve();
    if (!pModel)
        return QEV_E_FAIL;
    CQEVPageObjEnumerator chars = pModel->CreateObjEnumerator(pModel->GetRootHandle(), CONTENT_CHAR);
    while (chars.MoveNext()) {
        PageObj obj;
        chars.Current(&obj);
        const CQEVPageChar* pChar = static_cast<const CQEVPageChar*>(obj.pContent);
        if (constraint.Accept(static_cast<uint16_t>(pChar->GetText()[0])))
            pCounts->Add(pChar->GetFont());
    }
    return QEV_OK;
}

// Independent of the sample and of the stored main fonts, so it works before Analyze; on failure
// *ppFont stays null.
int CQEVMainFontAnalyzer::GetPageMainFont(int nPage, const FontStyle** ppFont)
{
    if (!ppFont)
        return QEV_E_INVALIDARG;
    *ppFont = nullptr;
    try {
        CQEVStyleTally counts;
        int nCode = CollectPageFonts(nPage, CQEVCodeConstraint(), &counts);
        if (nCode == QEV_OK)
            *ppFont = counts.GetMostFrequentFirstMet();
        return nCode;
    } catch (const std::bad_alloc&) {
        return QEV_E_OUTOFMEMORY;
    }
}
