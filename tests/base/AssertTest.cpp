/*
 * Expects a failed assertion to die naming its expression, file and line.
 */
#include <gtest/gtest.h>

#include "base/Assert.h"

TEST(AssertDeathTest, ReportsExpressionFileAndLine)
{
    int n = 1;
    EXPECT_DEATH(QEV_ASSERT(n == 2), "assertion failed: n == 2, file .*AssertTest.cpp, line [0-9]+");
}
