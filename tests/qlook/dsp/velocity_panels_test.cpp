// The picks of one location: kept in time order, the nearest deleted, and
// the interval velocities between them.
#include "qlook/dsp/velocity_panels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qlook::VelocityPick;

TEST(VelocityPicks, AddInTimeOrderAndDeleteTheNearest) {
    std::vector<VelocityPick> p;
    p = qlook::add_pick(p, {400, 2000});
    p = qlook::add_pick(p, {100, 1500});
    p = qlook::add_pick(p, {800, 2500});
    p = qlook::add_pick(p, {400, 2100});  // same time: replaces
    EXPECT_EQ(p, (std::vector<VelocityPick>{{100, 1500}, {400, 2100}, {800, 2500}}));
    // 4 ms and 50 per unit: (450, 2400) is 12.5 units from 400 ms, 8.5 from
    // 800 ms (distance sqrt(100^2 + 2^2)).
    EXPECT_EQ(qlook::delete_nearest(p, {450, 2400}, 4, 50),
              (std::vector<VelocityPick>{{100, 1500}, {800, 2500}}));
    EXPECT_EQ(qlook::delete_nearest(p, {700, 2400}, 4, 50),
              (std::vector<VelocityPick>{{100, 1500}, {400, 2100}}));
    EXPECT_TRUE(qlook::delete_nearest({}, {1, 1}, 4, 50).empty());
}

TEST(VelocityPicks, IntervalVelocitiesByHand) {
    // 0.1 s 1500, 0.2 s 2000, 0.3 s 1700: sqrt((4e6 0.2 - 2.25e6 0.1) / 0.1)
    // = 2397.9; (2.89e6 0.3 - 4e6 0.2) / 0.1 = 670000: 818.5; then 0.35 s at
    // 1000: (1e6 0.35 - 2.89e6 0.3) / 0.05 < 0, not real.
    const auto v = qlook::interval_velocities({{100, 1500}, {200, 2000}, {300, 1700}, {350, 1000}});
    ASSERT_EQ(v.size(), 4u);
    EXPECT_DOUBLE_EQ(v[0], 1500);
    EXPECT_NEAR(v[1], std::sqrt(5.75e6), 1e-6);
    EXPECT_NEAR(v[2], std::sqrt(670000.0), 1e-6);
    EXPECT_EQ(v[3], 0.0);
}

TEST(VelocityPicks, NoPicksLeaveTheGatherAsRecorded) {
    qlook::GatherTrace t;
    seis::word(t.header, seis::kTraceId) = seis::kLiveTrace;
    seis::word(t.header, seis::kOffset) = 500;
    seis::word(t.header, seis::kHorizontalMultiplier) = 1;
    t.samples = {1, 2, 3, 4, 5};
    const auto panel = qlook::moveout_panel({t}, {}, 2000, 5, 0.5f);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0], t.samples);
}

}  // namespace
