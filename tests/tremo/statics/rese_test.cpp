// The gate length of residual statics along the CDP axis.
#include "tremo/statics/rese.h"

#include <gtest/gtest.h>

namespace {

TEST(InterpGatesize, EndEntriesOutsideAndExactEntries) {
    const int16_t cdps[] = {10, 20, 30};
    const int16_t sizes[] = {40, 60, 30};
    EXPECT_EQ(interp_gatesize(5, 3, cdps, sizes), 40);
    EXPECT_EQ(interp_gatesize(10, 3, cdps, sizes), 40);
    EXPECT_EQ(interp_gatesize(20, 3, cdps, sizes), 60);
    EXPECT_EQ(interp_gatesize(30, 3, cdps, sizes), 30);
    EXPECT_EQ(interp_gatesize(31, 3, cdps, sizes), 30);
    // Between entries: 60 - (20 - 15) * 2 and 30 - (30 - 23) * (-3).
    EXPECT_EQ(interp_gatesize(15, 3, cdps, sizes), 50);
    EXPECT_EQ(interp_gatesize(23, 3, cdps, sizes), 51);
    // One entry holds everywhere.
    EXPECT_EQ(interp_gatesize(99, 1, cdps, sizes), 40);
}

TEST(InterpGatesize, OnlyTheProductIsTruncated) {
    const int16_t cdps[] = {10, 13};
    const int16_t rising[] = {40, 50};
    const int16_t falling[] = {50, 40};
    // 50 - trunc(2 * 10/3) = 50 - 6 (the whole value, 43.3, would give 43).
    EXPECT_EQ(interp_gatesize(11, 2, cdps, rising), 44);
    // 40 - trunc(2 * -10/3) = 40 + 6: toward zero, not down (47).
    EXPECT_EQ(interp_gatesize(11, 2, cdps, falling), 46);
    EXPECT_EQ(interp_gatesize(12, 2, cdps, falling), 43);  // 40 - trunc(-3.33)
}

}  // namespace
