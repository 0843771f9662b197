// The horizontal multiplier of decimal deck fields.  Its card errors end the
// run and are tested through the program (sort_cards_test.cpp).
#include "tremo/control/mult.h"

#include <gtest/gtest.h>

namespace {

TEST(Multiplier, SmallestMultiplierOfOneField) {
    FieldMultiplier f;
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"25", 1},     {"25.0", 2},  {"12.5", 2}, {"0.25", 4},  {"3.75", 4},
                 {"0.3", 10},   {"0.05", 20}, {"0.7", 10}, {"-0.25", 4}, {"82.5", 2},
                 {"4000.5", 2}, {"0.125", 8}, {"1.00", 2}};
    for (const auto& c : cases) {
        f.init_multiplier();
        EXPECT_EQ(f.multiplier(c.text), c.expected) << c.text;
    }
}

TEST(Multiplier, CommonMultipleOfAllFields) {
    FieldMultiplier f;
    f.init_multiplier();
    EXPECT_EQ(f.multiplier("12.5"), 2);
    EXPECT_EQ(f.multiplier("0.25"), 4);   // lcm(4, 2)
    EXPECT_EQ(f.multiplier("0.2"), 20);   // lcm(5, 4)
    EXPECT_EQ(f.multiplier("7"), 20);     // whole numbers change nothing
    EXPECT_EQ(f.multiplier("0.05"), 20);  // already a divisor
}

TEST(Multiplier, CachedValuesReturnTheCommonMultiplier) {
    FieldMultiplier f;
    f.init_multiplier();
    EXPECT_EQ(f.multiplier("0.5"), 2);
    EXPECT_EQ(f.multiplier("0.25"), 4);
    // 0.50 would need 2 again; a value among the three cached ones is not
    // looked at, the common multiplier comes back.
    EXPECT_EQ(f.multiplier("0.50"), 4);
    f.init_multiplier();
    EXPECT_EQ(f.multiplier("0.50"), 2);
}

TEST(Multiplier, SupportingSteps) {
    EXPECT_EQ(count_decpt("12"), 0);
    EXPECT_EQ(count_decpt("12.500"), 3);
    EXPECT_EQ(count_decpt(".5"), 1);
    EXPECT_EQ(lmultiplier(0.25f, 100), 4);
    EXPECT_EQ(lmultiplier(0.3f, 10), 10);
    EXPECT_EQ(lmultiplier(25.0f, 10), 2);
    EXPECT_EQ(lmultiplier(0.123f, 1000), 1000);
    EXPECT_EQ(ldf(4, 6), 12);
    EXPECT_EQ(ldf(6, 4), 12);
    EXPECT_EQ(ldf(5, 7), 35);
    EXPECT_EQ(ldf(2, 4), 4);
    EXPECT_EQ(find_multiplier("20.05"), 20);
    EXPECT_EQ(find_multiplier("1.5"), 2);
}

}  // namespace
