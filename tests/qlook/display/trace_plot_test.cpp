// The trace display's drawing pieces: scales, amplitude colours, one trace on
// the grid of each build, the abort by a waiting key, and the time axis.
#include "qlook/display/trace_plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qlook/platform/backends/headless.h"
#include "qlook/platform/pc.h"

using namespace qlook;

namespace {

// A machine of one build in graphics mode with colours on, installed for the
// drawing functions while the test runs.
class Machine {
  public:
    // The installed machine and colour_enabled are global state, so only one Machine may live at a
    // time; tests that need several give each its own block.
    explicit Machine(const Variant& v) : pc_(v) {
        install_machine(&pc_);
        pc_.graphics_mode();
        colour_enabled = 1;
    }
    // Runs before pc_ is destroyed, so the drawing functions are not left with a pointer to a dead
    // machine.
    ~Machine() {
        colour_enabled = 0;
        install_machine(nullptr);
    }
    VirtualPc& pc() { return pc_; }
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(pc_.cell(r, c).ch);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
        // is erased and the row reads as "".
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }

  private:
    VirtualPc pc_;
};

struct ScaleCase {
    std::vector<int16_t> samples;
    int gain_steps;  // Ins presses: the gain is 1.5 to this power
    TraceScale want;
};

}  // namespace

// With t = 20 * gain / peak, the scale is t truncated over 1 when t is at least 1, otherwise 1
// over 1 / t truncated. The peak is the largest magnitude, taken as at least 8 (also for an empty
// trace), and 20 * gain is held at 128: eight steps give a gain of 25.6, so a peak of 8 gives 128
// / 8 = 16.
TEST(TraceScale, LargestSampleAboutTwentyTimesTheGainWide) {
    const std::vector<ScaleCase> cases = {
        {{0, 100, -400, 50}, 0, {1, 20}},  // t = 20 / 400 < 1: den = 20
        {{-400}, 0, {1, 20}},
        {{5, -3}, 0, {2, 1}},  // peak 5 is taken as 8: t = 2.5
        {{}, 0, {2, 1}},
        {{10}, 0, {2, 1}},
        {{20}, 0, {1, 1}},
        {{30}, 0, {1, 1}},    // 1 / t = 1.5
        {{41}, 0, {1, 2}},    // 1 / t = 2.05
        {{400}, 1, {1, 13}},  // t = 30 / 400, 1 / t = 13.3
        {{64}, 8, {2, 1}},    // 20 * 25.6 > 128: t = 128 / 64
        {{8}, 8, {16, 1}},
    };
    for (const ScaleCase& c : cases) {
        float gain = 1.0f;
        for (int i = 0; i < c.gain_steps; ++i) gain *= 1.5f;
        const TraceScale s = scale_for(c.samples, gain);
        EXPECT_EQ(s.num, c.want.num) << c.samples.size() << " gain " << gain;
        EXPECT_EQ(s.den, c.want.den) << c.samples.size() << " gain " << gain;
    }
    // A gain of 0 makes t zero and 1 / t unbounded; the divisor must still come out finite.
    EXPECT_EQ(scale_for(std::vector<int16_t>{32767}, 0.0f).den, 32767) << "no gain at all";
    EXPECT_EQ(scaled(100, {1, 20}), 5);
    EXPECT_EQ(scaled(-99, {1, 20}), -4);  // truncated toward zero
    EXPECT_EQ(scaled(64, {2, 1}), 128);
}

// Colours go by magnitude in steps of four from 10 upwards: 7 / 4 = 1 gives 11, and from 20 on the
// colour stays 15.
TEST(TraceScale, AmplitudeColourClasses) {
    const std::pair<int, int> cases[] = {{0, 10},  {3, 10},  {-3, 10},  {4, 11},
                                         {-7, 11}, {8, 12},  {12, 13},  {16, 14},
                                         {19, 14}, {20, 15}, {-20, 15}, {500, 15}};
    for (const auto& [v, colour] : cases) EXPECT_EQ(amplitude_colour(v), colour) << v;
    // The class runs on past the last colour: 19 / 4 = 4, 63 / 4 = 15, and 15 is the ceiling for
    // larger values.
    EXPECT_EQ(amplitude_class(-19), 4);
    EXPECT_EQ(amplitude_class(63), 15);
    EXPECT_EQ(amplitude_class(1000), 15);
}

TEST(DrawTrace, BarsForPositiveSamplesAndPointsOtherwise) {
    Machine m(kEgaVariant);
    // Drawing starts at sample 1. If 999 were drawn, its bar of 999 / 20 = 49 pixels would fill
    // the columns checked on row 29.
    const std::vector<int16_t> x = {999, 0, 100, -100, 400, 40};
    const int x0 = 100;
    EXPECT_EQ(draw_trace(x, 1, x0, {1, 20}), 0);
    // Sample 1 + i on row 30 + i: widths 0, 5, -5, 20, 2.
    auto px = [&](int col, int row) { return m.pc().read_pixel(col, row); };
    for (int dx = -30; dx <= 30; ++dx) EXPECT_EQ(px(x0 + dx, 29), 0) << "sample 0 is not shown";
    for (int dx = -30; dx <= 30; ++dx) EXPECT_EQ(px(x0 + dx, 30), dx == 0 ? 10 : 0) << dx;
    for (int dx = -30; dx <= 30; ++dx)
        EXPECT_EQ(px(x0 + dx, 31), dx >= 0 && dx <= 5 ? 11 : 0) << dx;
    // A negative sample sets one pixel at its own offset, with no bar back to the base column.
    for (int dx = -30; dx <= 30; ++dx) EXPECT_EQ(px(x0 + dx, 32), dx == -5 ? 11 : 0) << dx;
    for (int dx = -30; dx <= 30; ++dx)
        EXPECT_EQ(px(x0 + dx, 33), dx >= 0 && dx <= 20 ? 15 : 0) << dx;
    for (int dx = -30; dx <= 30; ++dx)
        EXPECT_EQ(px(x0 + dx, 34), dx >= 0 && dx <= 2 ? 10 : 0) << dx;
    for (int dx = -30; dx <= 30; ++dx) EXPECT_EQ(px(x0 + dx, 35), 0) << "after the last sample";

    colour_enabled = 0;
    // Column 300 is clear of the first trace, and the same five-pixel bar would be colour 11 with
    // colours on.
    draw_trace(x, 1, 300, {1, 20});
    EXPECT_EQ(px(300 + 5, 31), 15) << "white without colours";
}

TEST(DrawTrace, ThreeHundredSamplesOnEgaAndOneHundredSeventyOnCga) {
    const std::vector<int16_t> x(400, 80);  // 80 / 20 = 4 pixels wide
    {
        Machine m(kEgaVariant);
        // From sample 50 there are 350 left, but only 300 are drawn, on rows 30 to 329.
        draw_trace(x, 50, 40, {1, 20});
        EXPECT_EQ(m.pc().read_pixel(44, 30), 11);
        EXPECT_EQ(m.pc().read_pixel(44, 329), 11);
        EXPECT_EQ(m.pc().read_pixel(44, 330), 0);
        EXPECT_EQ(m.pc().read_pixel(45, 100), 0);
    }
    {
        Machine m(kCgaVariant);
        // 170 samples from row 17 end on row 186; a set pixel reads 1 here whatever the amplitude
        // class.
        draw_trace(x, 0, 40, {1, 20});
        EXPECT_EQ(m.pc().read_pixel(40, 16), 0);
        EXPECT_EQ(m.pc().read_pixel(44, 17), 1);
        EXPECT_EQ(m.pc().read_pixel(44, 186), 1);
        EXPECT_EQ(m.pc().read_pixel(44, 187), 0);
    }
}

TEST(DrawTrace, AWaitingKeyIsReturnedWithTheAbortNotice) {
    Machine m(kEgaVariant);
    std::string error;
    const auto script = parse_key_script("!Right", error);
    ASSERT_TRUE(script) << error;
    HeadlessBackend backend(*script, "");
    m.pc().set_backend(&backend);
    const std::vector<int16_t> x(10, 0);
    EXPECT_EQ(draw_trace(x, 0, 28, {1, 1}), 0x1C);
    EXPECT_EQ(m.row(23), "OPERATOR ABORTS PLOT ACKNOWLEGED");
    // The first call took the key from the script, so the same trace now runs to its end.
    EXPECT_EQ(draw_trace(x, 0, 40, {1, 1}), 0) << "no key left";
    // backend is declared after m and so destroyed first; the machine must let go of it before
    // that.
    m.pc().set_backend(nullptr);
}

TEST(TimeAxis, GridLinesAndLabelsEveryHundredSamples) {
    {
        Machine m(kEgaVariant);
        time_axis(1000, 0);
        // One sample takes one pixel row from row 30, so the lines at 30, 80, ... 330 are 50
        // samples apart, twice as close as the labels.
        for (int y = 25; y < 350; ++y)
            EXPECT_EQ(m.pc().read_pixel(639, y), y >= 30 && y <= 330 && y % 50 == 30 ? 7 : 0) << y;
        EXPECT_EQ(m.row(2), "  0");
        // A text row is 350 / 25 = 14 pixels high, so 100 samples move a label down 100 / 14 = 7
        // rows, truncated.
        EXPECT_EQ(m.row(9), "100");
        EXPECT_EQ(m.row(16), "200");
        EXPECT_EQ(m.row(23), "300");
    }
    {
        // Starting at sample 50 the first label is sample 100's, three rows down.
        Machine m(kEgaVariant);
        time_axis(1000, 50);
        EXPECT_EQ(m.row(2), "");
        // 50 samples are 50 / 14 = 3 rows, so the labels stand on rows 5, 12 and 19; the next
        // would need row 26, and the last is 24.
        EXPECT_EQ(m.row(5), "100");
        EXPECT_EQ(m.row(12), "200");
        EXPECT_EQ(m.row(19), "300");
        EXPECT_EQ(m.row(24), "") << "the fourth label falls below the screen";
    }
    {
        // 500 samples a second: labels in ms, 200 ms apart; at 300 samples
        // the first label is 600 ms.
        Machine m(kEgaVariant);
        time_axis(500, 300);
        EXPECT_EQ(m.row(2), "600");
        EXPECT_EQ(m.row(9), "800");
        // Text row 23 is 300 samples below the top: sample 600 at 2 ms each.
        EXPECT_EQ(m.row(23), "1200");
    }
    {
        Machine m(kCgaVariant);
        time_axis(1000, 100);
        // The lines are again 50 samples apart, counted from row 17, where the CGA trace area
        // begins.
        for (int y : {17, 67, 117, 167}) {
            EXPECT_EQ(m.pc().read_pixel(100, y), 1) << y;
            EXPECT_EQ(m.pc().read_pixel(101, y), 0) << "dotted " << y;
        }
        EXPECT_EQ(m.pc().read_pixel(100, 30), 0);
        EXPECT_EQ(m.row(2), "100");
        // On CGA the labels come every 50 samples, not every 100, and stand six text rows apart.
        EXPECT_EQ(m.row(8), "150");
        EXPECT_EQ(m.row(14), "200");
        EXPECT_EQ(m.row(20), "250");
    }
}
