/*
 * Keeps weighted counters for the running page and redraws one console line from them. BeginPage
 * clears the counters, SetStages and SetSubSteps load weights, and Step and NextStage advance.
 * SetStages also drops the sub-steps, so a stage's sub-steps must be set after it. Counting goes
 * on when drawing is off, so the queries answer the same either way.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <string>

namespace kobhost {

namespace {
const int kBarWidth = 30;                       // characters of the bar
const std::chrono::milliseconds kRedraw(50);    // at most one redraw per this
}  // namespace

// At least one page is assumed because Fraction divides by the count.
CProgressBar::CProgressBar(FILE* pOut, bool bDraw, int nPages)
    : m_pOut(pOut), m_bDraw(bDraw), m_nPages(std::max(1, nPages))
{
}

void CProgressBar::BeginPage(int nIndex, int nPageNumber)
{
    m_nIndex = nIndex;
    m_nPageNumber = nPageNumber;
    m_stages.clear();
    m_nStage = 0;
    m_subSteps.clear();
    m_nSubStepsDone = 0;
    // Forced, so the new page number shows even within kRedraw of the last draw.
    Draw(true);
}

void CProgressBar::Finish()
{
    if (m_bDraw && m_bDrawn) {
        std::fprintf(m_pOut, "\r%*s\r", kBarWidth + 40, "");
        std::fflush(m_pOut);
    }
    m_bDrawn = false;
}

void CProgressBar::SetStages(int nCount, const float* pWeights)
{
    m_stages.assign(pWeights, pWeights + std::max(0, nCount));
    m_nStage = 0;
    m_subSteps.clear();
    m_nSubStepsDone = 0;
}

void CProgressBar::SetSubSteps(int nCount, const float* pWeights)
{
    m_subSteps.assign(pWeights, pWeights + std::max(0, nCount));
    m_nSubStepsDone = 0;
}

void CProgressBar::NextStage()
{
    // Stops at the stage count, the state AllStagesDone tests; with no stages set that holds at
    // once.
    if (m_nStage < m_stages.size())
        ++m_nStage;
    m_subSteps.clear();
    m_nSubStepsDone = 0;
    Draw(false);
}

void CProgressBar::Step()
{
    // A stage that announced no sub-steps counts as one.
    const size_t nSteps = m_subSteps.empty() ? 1 : m_subSteps.size();
    if (m_nSubStepsDone < nSteps)
        ++m_nSubStepsDone;
    Draw(false);
}

void CProgressBar::Start()
{
    Draw(false);
}

bool CProgressBar::AllStagesDone()
{
    return m_nStage >= m_stages.size();
}

bool CProgressBar::IsStageDone()
{
    const size_t nSteps = m_subSteps.empty() ? 1 : m_subSteps.size();
    return m_nSubStepsDone >= nSteps;
}

// With stage weights 1 and 3, the second stage running and one of its two equal sub-steps done,
// the result is (1 + 3 * 1/2) / 4 = 0.625.
double CProgressBar::PageFraction() const
{
    double dTotal = 0.0, dDone = 0.0;
    for (size_t i = 0; i < m_stages.size(); ++i) {
        dTotal += m_stages[i];
        if (i < m_nStage)
            dDone += m_stages[i];
    }
    if (m_nStage < m_stages.size()) {
        double dSubTotal = 0.0, dSubDone = 0.0;
        for (size_t i = 0; i < m_subSteps.size(); ++i) {
            dSubTotal += m_subSteps[i];
            if (i < m_nSubStepsDone)
                dSubDone += m_subSteps[i];
        }
        if (m_subSteps.empty()) {
            dSubTotal = 1.0;
            dSubDone = m_nSubStepsDone > 0 ? 1.0 : 0.0;
        }
        if (dSubTotal > 0)
            dDone += m_stages[m_nStage] * dSubDone / dSubTotal;
    }
    return dTotal > 0 ? std::min(1.0, dDone / dTotal) : 0.0;
}

double CProgressBar::Fraction() const
{
    return std::min(1.0, (m_nIndex + PageFraction()) / m_nPages);
}

void CProgressBar::Draw(bool bForce)
{
    if (!m_bDraw)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A skipped redraw loses nothing: the counters have moved already and the next draw shows
    // them.
    if (!bForce && m_bDrawn && now - m_lastDraw < kRedraw)
        return;
    m_lastDraw = now;
    const double f = Fraction();
    // The bar rounds to the nearest cell while the percentage truncates: 0.375 fills 11 of 30
    // cells and prints 37%.
    const int nFilled = static_cast<int>(f * kBarWidth + 0.5);
    std::string strBar(static_cast<size_t>(nFilled), '#');
    strBar.append(static_cast<size_t>(kBarWidth - nFilled), '-');
    std::fprintf(m_pOut, "\r[%s] %3d%%  page %d (%d of %d)", strBar.c_str(), static_cast<int>(f * 100.0),
                 m_nPageNumber, m_nIndex + 1, m_nPages);
    std::fflush(m_pOut);
    m_bDrawn = true;
}

}  // namespace kobhost
