// Mute times from the points of MUTE and FARM cards, and the polarity kernel.
#include "tremo/edit/mute.h"

#include <gtest/gtest.h>

#include <vector>

#include "tremo/edit/edrv.h"

namespace {

// The arguments are the trace wanted, the number of points, their trace numbers in rising order
// and their times. Traces -3 and 30 lie outside the points and take the time of the nearer end.
TEST(Interp, ConstantBeyondTheEndsExactOnPointsLinearBetween) {
    const int16_t tra[] = {1, 24};
    const int16_t t[] = {50, 150};
    EXPECT_EQ(interp(-3, 2, tra, t), 50);
    EXPECT_EQ(interp(1, 2, tra, t), 50);
    EXPECT_EQ(interp(24, 2, tra, t), 150);
    EXPECT_EQ(interp(30, 2, tra, t), 150);
    // 50 + 11 * 100 / 23 = 97.8, truncated.
    EXPECT_EQ(interp(12, 2, tra, t), 97);
}

TEST(Interp, ThreePointsAndFallingTimesTruncateTowardZero) {
    const int16_t tra[] = {1, 5, 9};
    const int16_t t[] = {0, 40, -20};
    EXPECT_EQ(interp(5, 3, tra, t), 40);
    // Halfway between traces 1 and 5: 0 + 2 * 40 / 4 = 20.
    EXPECT_EQ(interp(3, 3, tra, t), 20);
    // Slope -60 / 4 between traces 5 and 9: 40 - 3 * 15 and 40 - 2 * 15.
    EXPECT_EQ(interp(8, 3, tra, t), -5);
    EXPECT_EQ(interp(7, 3, tra, t), 10);
    const int16_t t2[] = {0, 10, 0};
    // 10 - 1 * 10 / 4 = 7.5 -> 7 ; 0 + 1 * 10 / 4 = 2.5 -> 2.
    EXPECT_EQ(interp(6, 3, tra, t2), 7);
    EXPECT_EQ(interp(2, 3, tra, t2), 2);
    const int16_t t3[] = {0, -10, 0};
    EXPECT_EQ(interp(6, 3, tra, t3), -7);  // -7.5 toward zero
}

// With a single point there is nothing to interpolate, neither by trace nor by record.
TEST(MuteTime, OneCardWithOnePointGivesItsTimeEverywhere) {
    const std::vector<int16_t> rec = {101};
    const MuteTimes tra = {{5}}, t = {{20}};
    EXPECT_EQ(mute_time(1, 1, rec, tra, t), 20);
    EXPECT_EQ(mute_time(500, 24, rec, tra, t), 20);
}

// Each card is first interpolated along its traces and truncated, and the results are then
// interpolated by record. Record 104, trace 12 shows the order: the first card gives 97.8, cut to
// 97, and the end result is 97; carrying the fraction along would give 98.48 and so 98.
TEST(MuteTime, BetweenCardsLinearInRecordBeyondThemTheNearestCard) {
    const std::vector<int16_t> rec = {101, 111};
    const MuteTimes tra = {{1, 24}, {1}};
    const MuteTimes t = {{50, 150}, {100}};
    struct Case {
        int rec, tra, expected;
    } cases[] = {
        {101, 12, 97},                   // the first card's own interpolation
        {90, 24, 150},                   // before the first card
        {111, 3, 100},  {120, 24, 100},  // after the last card
        {106, 1, 75},                    // halfway between 50 and 100
        {106, 24, 125},                  // halfway between 150 and 100
        {104, 12, 97},                   // 97 + 3 * (100 - 97) / 10 = 97.9
        {110, 24, 105},                  // 150 - 9 * 50 / 10 = 105
    };
    for (const auto& c : cases)
        EXPECT_EQ(mute_time(c.rec, c.tra, rec, tra, t), c.expected) << c.rec << " " << c.tra;
}

// Negating -32768 gives 32768, which does not fit in 16 bits, so the word must stay unchanged.
TEST(ReversePolarity, NegatesAndKeepsTheMostNegativeWord) {
    std::vector<int16_t> s = {0, 1, -1, 32767, -32767, -32768, 1234};
    reverse_polarity(s);
    EXPECT_EQ(s, (std::vector<int16_t>{0, -1, 1, -32767, 32767, -32768, -1234}));
}

}  // namespace
