/*
 * Checks that elapsed_text writes seconds as hh:mm:ss with two-digit parts: 3725 gives 01:02:05.
 */
#include "tremo/control/timing.h"

#include <gtest/gtest.h>

namespace {

TEST(Timing, ElapsedTimeText) {
    EXPECT_EQ(elapsed_text(3725), "01:02:05");
    EXPECT_EQ(elapsed_text(59), "00:00:59");
    EXPECT_EQ(elapsed_text(36000), "10:00:00");
    EXPECT_EQ(elapsed_text(0), "00:00:00");
}

}  // namespace
