// The tool's progress object under the library's protocol: the pumps that
// the core runs (Step until IsStageDone, NextStage until AllStagesDone) end,
// and the bar's fraction follows the stage and sub-step weights.
#include <gtest/gtest.h>

#include <cstdio>

#include "kob/ProgressBar.h"

namespace {

TEST(ProgressBar, FollowsStagesAndSubSteps)
{
    kobhost::CProgressBar bar(stderr, false, 2);
    bar.BeginPage(0, 1);
    const float stages[2] = {1.0f, 3.0f};
    bar.SetStages(2, stages);
    bar.Start();
    EXPECT_FALSE(bar.AllStagesDone());
    // A stage without sub-steps takes one step.
    EXPECT_FALSE(bar.IsStageDone());
    bar.Step();
    EXPECT_TRUE(bar.IsStageDone());
    bar.NextStage();
    EXPECT_DOUBLE_EQ(0.25 / 2, bar.Fraction());
    // Two sub-steps of equal weight: half the second stage after one.
    const float subSteps[2] = {2.0f, 2.0f};
    bar.SetSubSteps(2, subSteps);
    bar.Step();
    EXPECT_FALSE(bar.IsStageDone());
    EXPECT_DOUBLE_EQ((0.25 + 0.375) / 2, bar.Fraction());
    int nSteps = 0;
    while (!bar.IsStageDone() && nSteps < 10) {
        bar.Step();
        ++nSteps;
    }
    EXPECT_EQ(1, nSteps);
    int nStages = 0;
    while (!bar.AllStagesDone() && nStages < 10) {
        bar.NextStage();
        ++nStages;
    }
    EXPECT_EQ(1, nStages);
    EXPECT_DOUBLE_EQ(0.5, bar.Fraction());
    // Extra NextStage calls (formula samples pump without a stage) are
    // harmless.
    bar.NextStage();
    EXPECT_TRUE(bar.AllStagesDone());
    bar.BeginPage(1, 2);
    EXPECT_DOUBLE_EQ(0.5, bar.Fraction());
}

}  // namespace
