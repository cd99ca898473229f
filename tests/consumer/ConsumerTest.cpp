/*
 * Checks that kob.h compiles and a default QEVRect starts at DBL_MAX.
 */
#include <gtest/gtest.h>

#include "kob.h"

TEST(ConsumerTest, HeadersCompile)
{
    QEVRect r;
    EXPECT_EQ(r.left, DBL_MAX);
}
