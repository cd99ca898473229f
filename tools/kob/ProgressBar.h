// A progress bar on standard error for "kob analyze": the library reports the
// stages of each page through IQEVProgress, the tool tells which page of how
// many is running, and the bar shows both as one fraction of the whole run.
#ifndef KOB_TOOLS_PROGRESSBAR_H
#define KOB_TOOLS_PROGRESSBAR_H

#include <chrono>
#include <cstdio>
#include <vector>

#include "QEVProgress.h"

namespace kobhost {

class CProgressBar : public IQEVProgress {
public:
    // bDraw false: keeps count but draws nothing (standard error is not a
    // terminal, or the user asked for quiet).
    CProgressBar(FILE* pOut, bool bDraw, int nPages);

    // The tool's side: which page runs now (0-based among the pages of the
    // run), and the end of the run (clears the bar).
    void BeginPage(int nIndex, int nPageNumber);
    void Finish();

    // The fraction of the whole run done so far, 0 to 1.
    double Fraction() const;

    // IQEVProgress
    void SetStages(int nCount, const float* pWeights) override;
    void SetSubSteps(int nCount, const float* pWeights) override;
    void NextStage() override;
    void Step() override;
    void Start() override;
    bool AllStagesDone() override;
    bool IsStageDone() override;

private:
    double PageFraction() const;
    void Draw(bool bForce);

    FILE* m_pOut;
    bool m_bDraw;
    int m_nPages;
    int m_nIndex = 0;
    int m_nPageNumber = 0;
    std::vector<float> m_stages;     // weights of the page's stages
    size_t m_nStage = 0;             // the current stage
    std::vector<float> m_subSteps;   // weights of the current stage's sub-steps
    size_t m_nSubStepsDone = 0;
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_lastDraw;
};

}  // namespace kobhost

#endif
