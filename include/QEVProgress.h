// Progress reports: implemented by the host and passed, optionally, to the
// analysis operations of IQEVCore. The library never creates or deletes one.
#ifndef KOB_QEVPROGRESS_H
#define KOB_QEVPROGRESS_H

class IQEVProgress {
public:
    virtual ~IQEVProgress() {}

    // Announces the run's stages and their relative weights.
    virtual void SetStages(int nCount, const float* pWeights) = 0;
    // Called by the longer analyses inside their stage.
    virtual void SetSubSteps(int nCount, const float* pWeights) = 0;
    // Ends the current stage.
    virtual void NextStage() = 0;
    // One unit of work in the current stage or sub-step.
    virtual void Step() = 0;
    // Begins the run.
    virtual void Start() = 0;

    // Two operations for the host's own use; the library never calls them.
    virtual void Reserved1() {}
    virtual void Reserved2() {}

    // True when the host counts every announced stage as ended.
    virtual bool AllStagesDone() = 0;
    // True when the current stage has received all its steps.
    virtual bool IsStageDone() = 0;
};

#endif
