// Test doubles for the core's pipeline: a progress object that records what
// the core tells it, and a stage hook that answers for the analyzers. Both
// write into one shared log, so a test sees stages and progress calls in the
// order they happened.
#ifndef KOB_TESTS_STAGESCRIPT_H
#define KOB_TESTS_STAGESCRIPT_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QEVProgress.h"
#include "core/Core.h"

// "MainFont", "TypePage", ... "ReadingOrder".
const char* StageName(QEVStage nStage);

// The log as one string, entries separated by single blanks.
std::string JoinLog(const std::vector<std::string>& log);

// Records SetStages ("SetStages(3:10,4,0.1)"), SetSubSteps ("SubSteps(n)"),
// Start, Step and NextStage. A stage counts as done after nStepsPerStage
// steps; every stage is done once NextStage was called as often as stages
// were announced.
class CRecordingProgress : public IQEVProgress {
public:
    CRecordingProgress(std::vector<std::string>* pLog, int nStepsPerStage = 1)
        : m_pLog(pLog), m_nStepsPerStage(nStepsPerStage) {}

    void SetStages(int nCount, const float* pWeights) override;
    void SetSubSteps(int nCount, const float* pWeights) override;
    void NextStage() override;
    void Step() override;
    void Start() override;
    bool AllStagesDone() override { return m_nStagesEnded >= m_nStages; }
    bool IsStageDone() override { return m_nSteps >= m_nStepsPerStage; }

    int StagesEnded() const { return m_nStagesEnded; }

private:
    std::vector<std::string>* m_pLog;
    int m_nStepsPerStage;
    int m_nStages = 0;
    int m_nStagesEnded = 0;
    int m_nSteps = 0;
};

// Logs every stage as "Name" (document-wide) or "Name:page" and answers 0
// for it, or the code set with Answer; stages given to PassThrough reach
// their analyzer, and their code is kept in Codes(). An action set for a
// stage runs in place of the analyzer and gives the code.
class CStageScript : public IQEVStageHook {
public:
    explicit CStageScript(std::vector<std::string>* pLog) : m_pLog(pLog) {}

    void Answer(QEVStage nStage, int nCode) { m_codes[nStage] = nCode; }
    void PassThrough(QEVStage nStage) { m_passThrough.insert(nStage); }
    void PassAll();
    void SetAction(QEVStage nStage, std::function<int(int nPage)> action)
    {
        m_actions[nStage] = std::move(action);
    }
    // Codes the stages ended with, in order.
    const std::vector<int>& Codes() const { return m_results; }

    bool BeforeStage(QEVStage nStage, int nPage, int* pCode) override;
    void AfterStage(QEVStage nStage, int nPage, int nCode) override;

private:
    std::vector<std::string>* m_pLog;
    std::map<QEVStage, int> m_codes;
    std::set<QEVStage> m_passThrough;
    std::map<QEVStage, std::function<int(int)> > m_actions;
    std::vector<int> m_results;
};

#endif
