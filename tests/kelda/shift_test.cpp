// The whole-sample time shift kelda's --delay applies (dsp/shift.h).
#include "dsp/shift.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = std::vector<int16_t>;

// A positive shift moves samples later, so 2 gives {0, 0, 1, 2, 3}; a shift of 5 or more either
// way leaves only zeros.
TEST(ShiftSamples, MovesWithinTheSpanAndZeroFills) {
    const struct {
        int n;
        V expected;
    } cases[] = {
        {0, {1, 2, 3, 4, 5}},  {2, {0, 0, 1, 2, 3}},  {-1, {2, 3, 4, 5, 0}},
        {4, {0, 0, 0, 0, 1}},  {-4, {5, 0, 0, 0, 0}}, {5, {0, 0, 0, 0, 0}},
        {-5, {0, 0, 0, 0, 0}}, {99, {0, 0, 0, 0, 0}}, {-99, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        V s = {1, 2, 3, 4, 5};
        seis::shift_samples(s, c.n);
        EXPECT_EQ(s, c.expected) << "shift " << c.n;
    }
}

TEST(ShiftSamples, OnlyTheSamplesOfTheSpan) {
    V s = {1, 2, 3, 4, 5, 6};
    // The span holds 2, 3, 4 and becomes 0, 2, 3; its neighbours 1 and 5 stay.
    seis::shift_samples(std::span<int16_t>(s).subspan(1, 3), 1);
    EXPECT_EQ(s, (V{1, 0, 2, 3, 5, 6}));
    // Now the span holds 2, 3, 5, and only the 5 survives, moved to its front.
    seis::shift_samples(std::span<int16_t>(s).subspan(2, 3), -2);
    EXPECT_EQ(s, (V{1, 0, 5, 0, 0, 6}));
    seis::shift_samples(std::span<int16_t>(), 3);  // nothing to move
}

}  // namespace
