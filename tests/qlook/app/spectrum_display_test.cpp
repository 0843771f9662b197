// The spectrum display from the batch form s in both builds: which trace of
// which file is shown in which panel, the curve's peak, and the labels.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/frame_support.h"

using namespace frametest;
using testsupport::TempDir;

namespace {

// CDPs 5, 6 and 7 of two traces each, 500 samples at `interval` us; trace k
// is a sine of a tenth of the sampling rate (100 Hz at 1000 us); `cuts` puts a
// low and a high cut into the headers of CDP 6.
void write_sines(const std::string& path, bool cuts, int interval = 1000, int samples = 500) {
    std::vector<testsupport::TraceData> traces;
    for (int k = 0; k < 6; ++k) {
        testsupport::TraceData t;
        seis::word(t.header, seis::kRecordIndexCode) = seis::kCdpGatherData;
        seis::word(t.header, seis::kChannels) = 2;
        seis::word(t.header, seis::kCdp) = static_cast<int16_t>(5 + k / 2);
        seis::word(t.header, seis::kTraceNumber) = static_cast<int16_t>(1 + k % 2);
        seis::word(t.header, seis::kSampleCount) = static_cast<int16_t>(samples);
        seis::word(t.header, seis::kSampleInterval) = static_cast<int16_t>(interval);
        seis::word(t.header, seis::kSourceSequence) = 1;
        if (cuts && k / 2 == 1) {
            seis::word(t.header, seis::kLowCut) = 10;
            seis::word(t.header, seis::kHighCut) = 60;
        }
        for (int i = 0; i < samples; ++i)
            t.samples.push_back(
                static_cast<int16_t>(std::lround(3000 * std::sin(2 * M_PI * i / 10.0))));
        traces.push_back(t);
    }
    testsupport::write_traces(path, traces);
}

// Highest curve column near 100 Hz: its bin and height above `bottom`.
std::pair<int, int> peak(const Screen& s, int bottom) {
    std::pair<int, int> best{0, 0};
    for (int d = 90; d < 115; ++d)
        for (int y = bottom - 165; y < bottom; ++y)
            if (s.pixels.at(static_cast<size_t>(y))[static_cast<size_t>(60 + d)] != '.') {
                if (bottom - y > best.second) best = {d, bottom - y};
                break;
            }
    return best;
}

// The sine's peak: at bin 102 or 103, reaching the top of the panel.
void expect_peak(const Screen& s, int bottom) {
    const auto [bin, height] = peak(s, bottom);
    EXPECT_TRUE(bin == 102 || bin == 103) << bin;
    EXPECT_EQ(height, 160) << bottom;
}

void check_labels(const Screen& s, int a, const std::string& name, bool output) {
    // In the lower panel the name shares row 13 with the frequency labels.
    EXPECT_EQ(s.rows[a - 2].substr(std::min<size_t>(s.rows[a - 2].size(), 55), name.size()), name)
        << text(s);
    EXPECT_EQ(s.rows[a - 1].substr(std::min<size_t>(s.rows[a - 1].size(), 55)), "CDP NUMBER = 6");
    EXPECT_EQ(s.rows[a].substr(std::min<size_t>(s.rows[a].size(), 55)), "TRACE NUMBER= 1");
    EXPECT_EQ(s.rows[a + 1].substr(std::min<size_t>(s.rows[a + 1].size(), 55)),
              "SAMPLE RATE = 1000(Hz)");
    EXPECT_EQ(s.rows[a + 2].substr(std::min<size_t>(s.rows[a + 2].size(), 55)),
              "SAMPLE SIZE = 500");
    EXPECT_EQ(s.rows[a + 3].substr(std::min<size_t>(s.rows[a + 3].size(), 55)),
              "START TIME  = 0(Ms)");
    EXPECT_EQ(s.rows[a + 4].substr(std::min<size_t>(s.rows[a + 4].size(), 55)),
              "END   TIME  = 255(Ms)");
    if (output) {
        EXPECT_EQ(s.rows[a + 5].substr(std::min<size_t>(s.rows[a + 5].size(), 55)),
                  "LOW  CUT    = 10(Hz)");
        EXPECT_EQ(s.rows[a + 6].substr(std::min<size_t>(s.rows[a + 6].size(), 55)),
                  "HIGH CUT    = 60(Hz)");
    }
}

}  // namespace

TEST(SpectrumDisplay, InputAndOutputFromTheBatchForm) {
    TempDir dir;
    write_sines(dir.file("in.dat"), false);
    write_sines(dir.file("out.dat"), true);
    const std::vector<std::string> args = {"s", "in.dat", "out.dat", "6", "1", "0", "255"};

    const QlookRun ega = qlook(dir.path(), "snap Esc", args);
    EXPECT_EQ(ega.status, 0) << ega.out;
    ASSERT_EQ(ega.snaps.size(), 1u);
    const Screen& s = ega.snaps[0];
    ASSERT_EQ(s.pixels.size(), 350u);
    for (int bottom : {170, 340}) expect_peak(s, bottom);
    check_labels(s, 5, "in.dat", false);
    check_labels(s, 15, "out.dat", true);
    // Row 13 carries the shared frequency labels, the lower panel's top
    // amplitude label and the output's name, written in that order.
    std::string row13(80, ' ');
    const int cols[] = {4, 18, 32, 45, 57, 69};
    for (int r = 0; r < 6; ++r)
        row13.replace(cols[r], 3,
                      std::to_string(100 * r).insert(0, 3 - std::to_string(100 * r).size(), ' '));
    row13.replace(0, 5, " 1.00");
    row13.replace(4, 3, "  0");
    row13.replace(55, 7, "out.dat");
    row13.erase(row13.find_last_not_of(' ') + 1);
    EXPECT_EQ(s.rows[13], row13);
    EXPECT_EQ(s.rows[0].substr(0, 5), " 1.00");
    EXPECT_EQ(s.rows[23].substr(0, 5), " 0.00");

    const QlookRun cga = qlook(dir.path(), "snap Esc", args, QLOOK_CGA_BIN);
    EXPECT_EQ(cga.status, 0) << cga.out;
    ASSERT_EQ(cga.snaps.size(), 1u);
    ASSERT_EQ(cga.snaps[0].pixels.size(), 200u);
    expect_peak(cga.snaps[0], 180);
    check_labels(cga.snaps[0], 5, "out.dat", true);
}

TEST(SpectrumDisplay, InputAlone) {
    TempDir dir;
    write_sines(dir.file("in.dat"), false);
    const QlookRun run = qlook(dir.path(), "snap Esc", {"s", "in.dat", "6", "1", "0", "255"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    const Screen& s = run.snaps[0];
    expect_peak(s, 210);
    check_labels(s, 5, "in.dat", false);
    EXPECT_TRUE(s.rows[12].size() < 55) << text(s);  // no cut labels for the input
}

TEST(SpectrumDisplay, ParameterScreenAndDecibelDisplay) {
    TempDir dir;
    write_sines(dir.file("in.dat"), false);
    const QlookRun run = qlook(
        dir.path(),
        "F5 \"in.dat\" Enter \"out.dat\" Enter F2 snap F3 \"9,1\" Enter \"6,1\" Enter \"0\" Enter "
        "\"999\" Enter \"255\" Enter \"1\" Enter \"0\" Enter snap F4 snap Esc snap Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 4u);
    const Screen& screen = run.snaps[0];
    auto row = [](const std::string& label, const std::string& value) {
        std::string r = std::string(10, ' ') + label;
        r.resize(50, ' ');
        return r + value;
    };
    EXPECT_EQ(screen.rows[2], std::string(18, ' ') + "SPECTRUM ANALYSIS PARAMETERS");
    EXPECT_EQ(screen.rows[6], row("Output Data File", "out.dat"));
    EXPECT_EQ(screen.rows[8], row("Sample rate", "1000 samples/sec"));
    EXPECT_EQ(screen.rows[10], row("Sample size", " 500 samples"));
    EXPECT_EQ(screen.rows[12], row("CDP#, Trace#", "   5,   1"));  // the first CDP of the file
    EXPECT_EQ(screen.rows[14], row("Window [start - end]", "   5 -   80  msec"));
    EXPECT_EQ(screen.rows[16], row("Vertical scale(Linear[0],Log[1])", "   0"));
    EXPECT_EQ(screen.rows[18],
              row("Data file to be displayed", "   2"));  // both, once a file is read
    EXPECT_EQ(screen.rows[19], std::string(10, ' ') + "(Input[0],Output[1],Both[2])");
    EXPECT_EQ(screen.rows[24], "F3:Change F4:Run F5:New file  Esc: Exit  ALT-H: Help");

    // CDP 9 and an end time past the 500 ms record are refused.
    const Screen& changed = run.snaps[1];
    EXPECT_EQ(changed.bells - screen.bells, 2);
    EXPECT_EQ(changed.rows[12], row("CDP#, Trace#", "   6,   1"));
    EXPECT_EQ(changed.rows[14], row("Window [start - end]", "   0 -  255  msec"));
    EXPECT_EQ(changed.rows[16], row("Vertical scale(Linear[0],Log[1])", "   1"));

    const Screen& shown = run.snaps[2];
    ASSERT_EQ(shown.pixels.size(), 350u);
    expect_peak(shown, 210);
    const char* labels[] = {" 0 DB", " -10", " -20", " -30",
                            " -40"};  // rows end at their last mark
    const int rows[] = {3, 6, 9, 11, 14};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shown.rows[rows[i]].substr(0, std::string(labels[i]).size()), labels[i]);
    check_labels(shown, 5, "in.dat", false);
    EXPECT_EQ(run.snaps[3].rows[2], std::string(18, ' ') + "SPECTRUM ANALYSIS PARAMETERS");
}

TEST(SpectrumDisplay, AcquisitionChannelWithTheCutsOfTheTrailer) {
    TempDir dir;
    write_acquisition(dir.file("SAMPLE.DAT"), 1000);
    // Filtering 12-34 Hz writes the cuts into the output's trailer; the
    // spectrum of channel 3 then shows them.
    const QlookRun shown = qlook(
        dir.path(),
        "F5 \"SAMPLE.DAT\" Enter \"OUTPUT.DAT\" Enter F1 F3 \"12\" Enter \"34\" Enter Enter Enter "
        "F4 Esc F2 F3 \"3\" Enter Enter Enter Enter Enter F4 snap Esc Esc Esc");
    EXPECT_EQ(shown.status, 0) << shown.out;
    ASSERT_EQ(shown.snaps.size(), 1u) << shown.out;
    const Screen& s = shown.snaps[0];
    auto at55 = [&](int r) { return s.rows[r].substr(std::min<size_t>(s.rows[r].size(), 55)); };
    EXPECT_EQ(at55(3), "SAMPLE.DAT") << text(s);
    EXPECT_EQ(at55(4), "");  // no record line for the acquisition file
    EXPECT_EQ(at55(5), "TRACE NUMBER= 3");
    EXPECT_EQ(at55(6), "SAMPLE RATE = 1000(Hz)");
    EXPECT_EQ(at55(15), "TRACE NUMBER= 3");
    EXPECT_EQ(at55(20), "LOW  CUT    = 12(Hz)");
    EXPECT_EQ(at55(21), "HIGH CUT    = 34(Hz)");
}

TEST(SpectrumDisplay, WindowAtFourMillisecondSampling) {
    // 250 samples per second: the window 0-1000 ms is samples 0-250, and the
    // sine's peak reaches the top of the panel.
    TempDir dir;
    write_sines(dir.file("in.dat"), false, 4000);
    const QlookRun run = qlook(dir.path(), "snap Esc", {"s", "in.dat", "6", "1", "0", "1000"});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    const Screen& s = run.snaps[0];
    expect_peak(s, 210);
    EXPECT_EQ(s.rows[5 + 1].substr(std::min<size_t>(s.rows[6].size(), 55)),
              "SAMPLE RATE = 250(Hz)");
}

TEST(SpectrumDisplay, WindowTimesStayWithinSixteenBits) {
    // 1000 samples at 32767 us: 30 samples a second, a record of 33333 ms.
    // An end time of 33000 ms is within the record but not a 16-bit word.
    TempDir dir;
    write_sines(dir.file("in.dat"), false, 32767, 1000);
    const QlookRun run = qlook(dir.path(),
                               "F5 \"in.dat\" Enter \"out.dat\" Enter F2 F3 Enter \"0\" Enter "
                               "\"33000\" Enter snap \"300\" Enter Enter Enter snap Esc Esc Esc");
    ASSERT_EQ(run.snaps.size(), 2u);
    EXPECT_EQ(run.snaps[0].rows[22], "Invalid Value");
    std::string window = std::string(10, ' ') + "Window [start - end]";
    window.resize(50, ' ');
    EXPECT_EQ(run.snaps[1].rows[14], window + "   0 -  300  msec");
}
