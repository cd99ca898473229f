/*
 * Records what a run reports and lets a test decide how each stage ends. Progress calls and stage
 * starts are written as short text entries, which JoinLog turns into one line to compare. Result
 * codes are kept apart, in m_results.
 */
#include "support/StageScript.h"

#include <sstream>

const char* StageName(QEVStage nStage)
{
    return StageRow(nStage).szName;
}

std::string JoinLog(const std::vector<std::string>& log)
{
    std::string out;
    for (const std::string& entry : log) {
        if (!out.empty())
            out += ' ';
        out += entry;
    }
    return out;
}

void CRecordingProgress::SetStages(int nCount, const float* pWeights)
{
    std::ostringstream out;
    out << "SetStages(" << nCount << ':';
    for (int i = 0; i < nCount; ++i)
        out << (i ? "," : "") << pWeights[i];
    out << ')';
    m_pLog->push_back(out.str());
    // A new set of stages starts the counts afresh, while the log keeps growing.
    m_nStages = nCount;
    m_nStagesEnded = 0;
    m_nSteps = 0;
}

void CRecordingProgress::SetSubSteps(int nCount, const float*)
{
    m_pLog->push_back("SubSteps(" + std::to_string(nCount) + ")");
}

void CRecordingProgress::NextStage()
{
    m_pLog->push_back("NextStage");
    ++m_nStagesEnded;
    m_nSteps = 0;
}

void CRecordingProgress::Step()
{
    m_pLog->push_back("Step");
    ++m_nSteps;
}

void CRecordingProgress::Start()
{
    m_pLog->push_back("Start");
}

void CStageScript::PassAll()
{
    for (int n = QEVSTAGE_MAINFONT; n <= QEVSTAGE_READINGORDER; ++n)
        m_passThrough.insert(static_cast<QEVStage>(n));
}

bool CStageScript::BeforeStage(QEVStage nStage, int nPage, int* pCode)
{
    std::string entry = StageName(nStage);
    // Page 0 adds no number, so an entry is the stage name alone or, for page 3, the name and
    // ":3".
    if (nPage != 0)
        entry += ':' + std::to_string(nPage);
    m_pLog->push_back(entry);
    // Passing through wins over a scripted action, and an action wins over a fixed code. False
    // leaves *pCode untouched; true means the script has supplied the result.
    if (m_passThrough.count(nStage))
        return false;
    auto action = m_actions.find(nStage);
    if (action != m_actions.end()) {
        *pCode = action->second(nPage);
        return true;
    }
    // A stage with nothing scripted is still answered here, with code 0.
    auto code = m_codes.find(nStage);
    *pCode = code != m_codes.end() ? code->second : 0;
    return true;
}

void CStageScript::AfterStage(QEVStage, int, int nCode)
{
    m_results.push_back(nCode);
}
