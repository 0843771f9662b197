// Deconvolution runs through the program: batch form d, the decon screen
// and its changes, the run from F4 and the step displays from F7.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "dsp/decon.h"
#include "tests/support/decon_reference.h"
#include "tests/support/frame_support.h"

using frametest::QlookRun;
using frametest::Screen;
using testsupport::TempDir;
using testsupport::TraceData;

namespace {

// A broadband trace: a pseudo-random reflectivity in -18 .. 18 through the
// wavelet 12 x (1, 0.6, -0.3, 0.1); below 480 in size.
int16_t wave(int trace, int i) {
    // The hash depends on the sample and trace numbers alone, so each run sees the same data,
    // while h % 37 - 18 keeps a value within -18 to 18. A negative n gives 0, so the first three
    // samples need no history: wave(t, 0) is just 12 times the first reflectivity.
    const auto reflectivity = [trace](int n) {
        if (n < 0) return 0;
        // The products are taken in 32-bit unsigned arithmetic, where overflow wraps by rule and
        // gives the same bits on each platform.
        uint32_t h = static_cast<uint32_t>(n) * 2654435761u ^ static_cast<uint32_t>(trace) * 40503u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return static_cast<int>(h % 37) - 18;
    };
    // The largest possible size is 12 x 18 x (1 + 0.6 + 0.3 + 0.1) = 432, so the cast to 16 bits
    // cannot overflow; it drops the fraction towards zero.
    return static_cast<int16_t>(12 * (reflectivity(i) + 0.6 * reflectivity(i - 1) -
                                      0.3 * reflectivity(i - 2) + 0.1 * reflectivity(i - 3)));
}

// A CDP file with the given CDPs, `samples` samples at 1000 us, of wave().
std::vector<TraceData> write_waves(const std::string& path, const std::vector<int>& cdps,
                                   int samples) {
    // The file is first written with its headers, read back, given new samples and written again.
    // The returned traces are therefore what the program will read, and tests can use them as the
    // expected input.
    frametest::write_cdp_file(path, cdps, samples);
    auto traces = testsupport::read_traces(path);
    // The trace index, not the CDP number, seeds the samples, so two traces of one CDP still
    // differ and a mix-up between them would show.
    for (size_t t = 0; t < traces.size(); ++t)
        for (int i = 0; i < samples; ++i)
            traces[t].samples[static_cast<size_t>(i)] = wave(static_cast<int>(t), i);
    testsupport::write_traces(path, traces);
    return traces;
}

// The output trace is the input deconvolved by the reference (within one
// unit for the rounding of single precision), with the header unchanged.
int expect_deconvolved(const TraceData& out, const TraceData& in, int ws, int w, int length,
                       double white, int mode) {
    // The comparison is wrapped in EXPECT_TRUE, so that a mismatch reports a plain failure and not
    // two dumped headers.
    EXPECT_TRUE(out.header == in.header);
    const auto ref = decontest::reference_decon(in.samples, ws, w, length, white, mode);
    // An ASSERT cannot be used in a function that returns a value. The early return takes its
    // place: without it a lag below 1 would reach the cast to size_t below, where -1 becomes a
    // huge index.
    EXPECT_GE(ref.alpha, 1);
    if (ref.alpha < 1) return -1;
    for (size_t n = 0; n < in.samples.size(); ++n) {
        // Prediction at lag alpha needs a sample alpha places back, so samples 0 to alpha - 1 must
        // be copied exactly. From alpha on, one unit of slack is needed because truncation
        // magnifies tiny differences: 12.9999 gives 12 where 13.0001 gives 13.
        if (n < static_cast<size_t>(ref.alpha))
            EXPECT_EQ(out.samples[n], in.samples[n]) << n;
        else
            EXPECT_NEAR(out.samples[n], std::trunc(ref.y[n]), 1.0) << n;
    }
    // Callers use the lag: the spiking tests require it to be 1, and the step display test looks
    // for it in the text on the screen.
    return ref.alpha;
}

// n screen cells of a row from column col (the rows are UTF-8).
std::string at(const Screen& s, int row, int col, size_t n) {
    // at() throws on a row that does not exist, so a wrong row number fails the test instead of
    // reading outside the screen.
    const std::string& r = s.rows.at(static_cast<size_t>(row));
    size_t begin = 0;
    int cell = 0;
    // A cell is one lead byte and the continuation bytes (10xxxxxx) after it. The Greek alpha, CE
    // B1, is thus stepped over as one cell, and the columns after it still match the screen.
    for (; begin < r.size() && cell < col; ++cell) do
            ++begin;
        while (begin < r.size() && (static_cast<uint8_t>(r[begin]) & 0xC0) == 0x80);
    // A row that ends early gives a shorter or empty result, not an error. Asking for 40 cells and
    // comparing with a shorter text therefore also proves that nothing follows that text.
    size_t end = begin;
    for (size_t k = 0; end < r.size() && k < n; ++k) do
            ++end;
        while (end < r.size() && (static_cast<uint8_t>(r[end]) & 0xC0) == 0x80);
    return r.substr(begin, end - begin);
}

// Curve of a step display at base column x, row i, for the value v.
void expect_bar(const Screen& s, int x, int i, int v) {
    // Sixteen units make one column, and the division truncates towards zero: 100 gives 6, -20
    // gives -1, and -15 to 15 stay on the axis.
    const int d = v / 16;
    const std::string& row = s.pixels.at(static_cast<size_t>(i));
    EXPECT_NE(row.at(static_cast<size_t>(x + d)), '.')
        << "column " << x << " row " << i << " value " << v;
    // The column just beyond the tip must be dark, which fixes the length of the bar and not
    // merely its presence. A d of 0 is checked on the right of the axis, also when v is slightly
    // negative.
    EXPECT_EQ(row.at(static_cast<size_t>(d >= 0 ? x + d + 1 : x + d - 1)), '.')
        << "column " << x << " row " << i;
    EXPECT_NE(row.at(static_cast<size_t>(x)), '.');  // the axis
}

}  // namespace

TEST(DeconRun, BatchOverSelectedCdps) {
    TempDir dir;
    // CDPs 10 and 12 have two traces each, so the selection 11 to 12 must take in trace 2 and both
    // traces 3 and 4, and leave those on either side alone.
    const std::vector<int> cdps = {10, 10, 11, 12, 12, 20};
    const auto traces = write_waves(dir.file("cdp.dat"), cdps, 200);
    // After the two file names come whitening 10 %, prediction code 0 (second zero crossing), 20
    // taps, the window 5 to 80 ms and the CDPs 11 to 12. Esc then ends the program, and run.exit
    // holds its last screen.
    const QlookRun run = frametest::qlook(
        dir.path(), "Esc", {"d", "cdp.dat", "out.dat", "10", "0", "20", "5", "80", "11", "12"});
    EXPECT_EQ(run.status, 0) << run.out;
    // The batch form also leaves the parameter screen behind, filled with the values from the
    // command line.
    EXPECT_EQ(at(run.exit, 2, 18, 40), "D E C O N    P A R A M E T E R S");
    EXPECT_EQ(at(run.exit, 12, 45, 10), "  10 %");
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    // The size is asserted, since the loop indexes out, traces and cdps together.
    ASSERT_EQ(out.size(), traces.size());
    for (size_t t = 0; t < out.size(); ++t) {
        SCOPED_TRACE(t);
        // Window 5 to 80 ms at 1000 samples/s: from sample 5, 75 samples.
        if (cdps[t] == 11 || cdps[t] == 12)
            expect_deconvolved(out[t], traces[t], 5, 75, 20, 0.1, 0);
        else
            EXPECT_EQ(out[t].samples, traces[t].samples);
    }
    // The input on the disk must still hold the original samples: the result goes to the output
    // file alone. Trace 2 is a chosen one, where a write to the wrong file would show.
    EXPECT_EQ(testsupport::read_traces(dir.file("cdp.dat"))[2].samples, traces[2].samples);
}

TEST(DeconRun, BatchSpikingOnOneShot) {
    // Three shots of three channels give nine traces.
    TempDir dir;
    // Spikes through the minimum-phase wavelet 0.8^k, 128 samples at 2000 us.
    auto raw = testsupport::raw_records({100, 101, 102}, 3, 128, 2000, [](int ssn, int c, int i) {
        // The spikes are 9 + c + ssn % 3 samples apart, so the spacing changes with shot and
        // channel. Even positions get 900 and odd ones -700. After 9 samples a tail has decayed to
        // 0.8^9, about 0.13, so overlapping tails stay far inside 16 bits.
        double v = 0;
        for (int s = 0; s < 128; s += 9 + c + ssn % 3)
            if (i >= s) v += (s % 2 ? -700 : 900) * std::pow(0.8, i - s);
        return static_cast<int16_t>(v);
    });
    testsupport::write_traces(dir.file("raw.dat"), raw);
    // The capital D must select the same form as d. The numbers ask for no whitening, prediction
    // code 1, 20 taps, 0 to 200 ms and shot 101 alone.
    const QlookRun run = frametest::qlook(
        dir.path(), "Esc", {"D", "raw.dat", "out.dat", "0", "1", "20", "0", "200", "101", "101"});
    EXPECT_EQ(run.status, 0) << run.out;
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), 9u);
    // The traces lie shot by shot, three to a shot, so shot 101 is at indices 3, 4 and 5. Their
    // returned lag must be 1, as code 1 predicts one sample ahead.
    for (size_t t = 0; t < 9; ++t) {
        SCOPED_TRACE(t);
        // 200 ms at 500 samples/s: 100 samples from 0; spiking, no white noise.
        if (t >= 3 && t < 6)
            EXPECT_EQ(expect_deconvolved(out[t], raw[t], 0, 100, 20, 0.0, 1), 1);
        else
            EXPECT_EQ(out[t].samples, raw[t].samples);
    }
}

TEST(DeconRun, BatchRefusals) {
    TempDir dir;
    write_waves(dir.file("cdp.dat"), {10, 11, 12}, 200);
    // 1100 samples exceed the limit of 1024 named in the last message below.
    write_waves(dir.file("long.dat"), {10, 11}, 1100);
    // The bytes are kept so that the end of the test can prove the refused input was left as it
    // was.
    const std::string long_in = testsupport::read_file(dir.file("long.dat"));
    // One refused command line and the text it must print.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each line breaks one rule. Whitening 11 is just above the 10 accepted elsewhere; 201 ms lies
    // past the 200 samples at 1 ms; a start of 90 after an end of 80 is blamed on the end; -1 is
    // before the trace; and CDP 11 cannot end a range that starts at 12.
    const Case cases[] = {
        {{"d", "cdp.dat", "out.dat", "11", "0", "20", "5", "80", "11", "12"},
         "\nError: Too big or invalid whitening(%).\nTry again.\n"},
        {{"d", "cdp.dat", "out.dat", "5", "0", "20", "5", "201", "11", "12"},
         "\nError: Bad ending time.\nTry again.\n"},
        {{"d", "cdp.dat", "out.dat", "5", "0", "20", "90", "80", "11", "12"},
         "\nError: Bad ending time.\nTry again.\n"},
        {{"d", "cdp.dat", "out.dat", "5", "0", "20", "-1", "80", "11", "12"},
         "\nError: Bad starting time.\nTry again.\n"},
        {{"d", "cdp.dat", "out.dat", "5", "0", "20", "5", "80", "12", "11"},
         "\nError: Bad End CDP#.\nTry again.\n"},
        {{"d", "long.dat", "out2.dat", "5", "0", "20", "5", "80", "10", "11"},
         "\nError: Decon takes traces of at most 1024 samples.\nTry again.\n"},
    };
    // The cases share one folder and nothing is deleted between them, so the checks after the loop
    // catch an output made by any of them.
    for (const Case& c : cases) {
        const QlookRun run = frametest::qlook(dir.path(), "Esc", c.args);
        EXPECT_EQ(run.status, 1) << c.args[6] << " " << c.args[7];
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    }
    // Every refusal comes before the copy: no output was made.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.dat")));
    // The long file is given an output name of its own, so it needs its own check.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out2.dat")));
    EXPECT_TRUE(testsupport::read_file(dir.file("long.dat")) == long_in);
}

TEST(DeconRun, ScreenChangesAndRunFromTheMenu) {
    TempDir dir;
    const std::vector<int> cdps = {10, 11, 11, 12};
    const auto traces = write_waves(dir.file("cdp.dat"), cdps, 200);
    // Choose the files; whitening 25 is refused, then 5; spike; 20 taps;
    // window 10 to 90 ms; CDP 11 only; run.
    const QlookRun run = frametest::qlook(
        dir.path(),
        "F3 \"cdp.dat\" Enter \"out.dat\" Enter snap F3 \"25\" Enter snap \"5\" Enter \"1\" Enter "
        "\"20\" Enter "
        "\"10\" Enter \"90\" Enter \"11\" Enter \"11\" Enter snap F4 snap Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    // The four snapshots are the default parameters, the refused whitening, the changed parameters
    // and the screen after the run. The count is asserted because the lines below index them.
    ASSERT_EQ(run.snaps.size(), 4u);
    const Screen& s = run.snaps[0];
    // The label of row 14 contains the Greek alpha as its two UTF-8 bytes.
    const std::pair<int, std::string> labels[] = {
        {4, "Input Data File"}, {6, "Output Data File"},      {8, "Sample rate"},
        {10, "Sample size"},    {12, "Whitening(%)"},         {14, "Prediction length(\xCE\xB1)"},
        {16, "Filter length"},  {18, "Window [start - end]"}, {20, "CDP number (start - end)"}};
    EXPECT_EQ(at(s, 2, 18, 40), "D E C O N    P A R A M E T E R S") << frametest::text(s);
    for (const auto& [row, label] : labels) {
        // at() counts cells, not bytes, so continuation bytes are left out: "Prediction length(α)"
        // is 21 bytes but 20 cells.
        const auto cells =
            std::count_if(label.begin(), label.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_EQ(at(s, row, 10, static_cast<size_t>(cells)), label) << row;
    }
    EXPECT_EQ(at(s, 4, 45, 40), "cdp.dat  :CDP Sorted Data");
    EXPECT_EQ(at(s, 8, 45, 40), "1000 samples/sec");
    EXPECT_EQ(at(s, 10, 45, 40), " 200 samples");
    EXPECT_EQ(at(s, 12, 45, 40), "  10 %");
    EXPECT_EQ(at(s, 14, 45, 40), "   0");
    EXPECT_EQ(at(s, 15, 10, 60), "(Spike[\xCE\xB1=1],2nd zero-crossing[\xCE\xB1=0]");
    EXPECT_EQ(at(s, 16, 45, 40), "  51");
    EXPECT_EQ(at(s, 18, 45, 40), "   5 -   80  msec");
    // The CDP range comes from the file itself, first to last; the other parameters shown above it
    // in this group are fixed defaults.
    EXPECT_EQ(at(s, 20, 45, 40), "  10  -     12");
    std::string rule;
    // The line character takes three bytes in UTF-8, so the row is built by appending it 80 times.
    for (int i = 0; i < 80; ++i) rule += "\u2500";
    EXPECT_EQ(s.rows[23], rule);
    EXPECT_EQ(s.rows[24], "F1:Graphic F2:Compare F3:Change F4:Run F5:New file Esc:Exit ALT-H:Help");

    EXPECT_EQ(run.snaps[1].rows[22], "Invalid Value");
    // At least one bell is asked for, since the refusal and not the exact number of bells matters
    // here.
    EXPECT_GE(run.snaps[1].bells, 1);
    const Screen& changed = run.snaps[2];
    EXPECT_EQ(at(changed, 12, 45, 40), "   5 %");
    EXPECT_EQ(at(changed, 14, 45, 40), "   1");
    EXPECT_EQ(at(changed, 16, 45, 40), "  20");
    EXPECT_EQ(at(changed, 18, 45, 40), "  10 -   90  msec");
    EXPECT_EQ(at(changed, 20, 45, 40), "  11  -     11");
    EXPECT_EQ(at(run.snaps[3], 0, 60, 11), "Start time=");
    EXPECT_EQ(at(run.snaps[3], 1, 60, 11), "End time  =");
    // This row would carry the count of traces kept as read; blank means that each chosen trace
    // was deconvolved.
    EXPECT_EQ(run.snaps[3].rows[22], "");

    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), 4u);
    for (size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        // The expected values follow the typed ones: 10 to 90 ms at 1 ms is 80 samples from sample
        // 10, 5 % is 0.05, and code 1 gives lag 1.
        if (cdps[t] == 11)
            EXPECT_EQ(expect_deconvolved(out[t], traces[t], 10, 80, 20, 0.05, 1), 1);
        else
            EXPECT_EQ(out[t].samples, traces[t].samples);
    }
}

// F7 is not listed in the key line of the decon screen, yet it runs the deconvolution in full: the
// output file is checked just as after F4.
TEST(DeconRun, StepDisplaysFromTheHiddenKey) {
    TempDir dir;
    const std::vector<int> cdps = {10, 11, 11, 12};
    const auto traces = write_waves(dir.file("cdp.dat"), cdps, 200);
    // The defaults: 10 % white noise, second zero crossing, 51 taps, 5 to 80
    // ms, every CDP. The last trace's steps stay until a key.
    const QlookRun run = frametest::qlook(
        dir.path(), "F3 \"cdp.dat\" Enter \"out.dat\" Enter F7 snap Enter snap Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), 4u);
    // Each trace overwrites this, so after the loop it holds the lag of the last trace, the one
    // whose steps are still on the screen.
    int alpha = 0;
    for (size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        alpha = expect_deconvolved(out[t], traces[t], 5, 75, 51, 0.1, 0);
    }

    const Screen& s = run.snaps[0];
    // A picture of 350 rows shows that the graphics mode is on. The assertion must precede the
    // pixel reads, and s.head is printed to tell which mode was found instead.
    ASSERT_EQ(s.pixels.size(), 350u) << s.head;
    EXPECT_EQ(at(s, 20, 50, 13), "original data");
    EXPECT_EQ(at(s, 0, 50, 10), "decon data");
    // The zero crossing found on the screen and the lag used for the filter must both equal the
    // lag from the reference.
    EXPECT_EQ(at(s, 23, 40, 40), "Null point = " + std::to_string(alpha));
    EXPECT_EQ(at(s, 9, 50, 40), "alpha,filterlength= " + std::to_string(alpha) + ",51");
    // The four curves have their axes 50 columns apart, and each axis is lit from the top row to
    // the bottom one.
    for (int x : {50, 100, 150, 200}) {
        for (int y = 0; y < 350; ++y)
            EXPECT_NE(s.pixels[static_cast<size_t>(y)][static_cast<size_t>(x)], '.') << x;
        EXPECT_NE(s.pixels[50][static_cast<size_t>(x + 20)], '.');  // a tick
    }
    // A row shows the sample of the same number. The input is drawn at column 50 and the result at
    // column 200, both for trace 3. Input values reach at most 432, or 27 columns, so these bars
    // end well before the next axis at 100.
    for (int i = 101; i < 120; ++i) {  // between the ticks of rows 100 and 150
        expect_bar(s, 50, i, traces[3].samples[static_cast<size_t>(i)]);
        expect_bar(s, 200, i, out[3].samples[static_cast<size_t>(i)]);
    }
    // The autocorrelation curve is 0 past the window's 75 lags: the axis only.
    EXPECT_EQ(s.pixels[151][101], '.');
    EXPECT_EQ(s.pixels[151][99], '.');
    // The key pressed after the display leads back to the parameter screen, not to the main menu.
    EXPECT_EQ(at(run.snaps[1], 2, 18, 40), "D E C O N    P A R A M E T E R S");

    // The CGA build draws the same steps on its 200 rows.
    const QlookRun cga =
        frametest::qlook(dir.path(), "F3 \"cdp.dat\" Enter \"out.dat\" Enter F7 snap Enter Esc Esc",
                         {}, QLOOK_CGA_BIN);
    EXPECT_EQ(cga.status, 0) << cga.out;
    ASSERT_EQ(cga.snaps.size(), 1u);
    // The lower picture still has one row per sample, so rows 101 to 119 can be compared with the
    // same samples as above.
    ASSERT_EQ(cga.snaps[0].pixels.size(), 200u);
    for (int i = 101; i < 120; ++i)
        expect_bar(cga.snaps[0], 50, i, traces[3].samples[static_cast<size_t>(i)]);
}

TEST(DeconRun, AcquisitionFileIsRefused) {
    TempDir dir;
    // The program takes this file as its input at the start, so no file form opens before the
    // decon screen.
    frametest::write_acquisition(dir.file("SAMPLE.DAT"), 1000);
    const QlookRun run = frametest::qlook(dir.path(), "F3 snap F4 snap Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    EXPECT_EQ(at(run.snaps[0], 22, 10, 40), "Caution!! change file name!!.");
    EXPECT_GE(run.snaps[0].bells, 1);
    // The acquisition file has no CDP range to show, so the row used for it stays blank.
    EXPECT_EQ(at(run.snaps[0], 20, 10, 40), "");
    EXPECT_EQ(run.snaps[1].rows[22],
              "Error: Decon works on trace files, not on the acquisition file.");
    // The output file exists because it was copied at start-up. Equal bytes prove that the refused
    // F4 changed nothing in it.
    EXPECT_TRUE(testsupport::read_file(dir.file("output.dat")) ==
                testsupport::read_file(dir.file("SAMPLE.DAT")));
}

TEST(DeconRun, DeadTracesAreKeptAndCounted) {
    TempDir dir;
    auto traces = write_waves(dir.file("cdp.dat"), {10, 11, 12}, 200);
    // An all-zero trace gives no energy in the window, so no filter can be designed for it.
    // Writing the traces back keeps the file and the expected values the same.
    std::fill(traces[1].samples.begin(), traces[1].samples.end(), int16_t{0});
    testsupport::write_traces(dir.file("cdp.dat"), traces);
    const QlookRun run =
        frametest::qlook(dir.path(), "F3 \"cdp.dat\" Enter \"out.dat\" Enter F4 snap Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_EQ(run.snaps[0].rows[22],
              "1 trace(s) kept as read: dead window, no zero crossing or no solution.");
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].samples, traces[1].samples);
    // The dead trace in the middle must not disturb its neighbours: the trace after it is still
    // deconvolved with the default parameters.
    for (size_t t : {0u, 2u}) {
        SCOPED_TRACE(t);
        expect_deconvolved(out[t], traces[t], 5, 75, 51, 0.1, 0);
    }
}

// Several batches of traces (1,000 traces of 2,240 bytes), the selection
// starting and ending inside them: every thread count gives the bytes of the
// deconvolution kernel run trace by trace, with the dead traces kept.
// The kernel itself is checked against an independent solution above.
TEST(DeconRun, AnyThreadCountGivesTheSameBytes) {
    TempDir dir;
    constexpr int kTraces = 1000, kSamples = 1000;
    std::vector<int> cdps;
    // Ten traces per CDP give CDPs 1 to 100. CDP 4 starts at trace 30 and CDP 95 ends at trace
    // 949, which makes 920 chosen traces.
    for (int t = 0; t < kTraces; ++t) cdps.push_back(1 + t / 10);
    auto traces = write_waves(dir.file("cdp.dat"), cdps, kSamples);
    // Traces 0, 97, ..., 970 are zeroed, eleven in all. Trace 0 (CDP 1) and trace 970 (CDP 98)
    // fall outside the selection, which leaves nine that the kernel meets.
    for (size_t t = 0; t < traces.size(); t += 97)
        std::fill(traces[t].samples.begin(), traces[t].samples.end(), 0);
    testsupport::write_traces(dir.file("cdp.dat"), traces);

    // White noise 2 %, prediction code 1, length 12, window 10 to 130 ms at
    // 1000 samples/s; CDPs 4 to 95.
    seis::DeconDesign design;
    // The design takes samples and fractions where the command line takes milliseconds and
    // percent: 10 to 130 ms becomes a start of 10 and a width of 120, and 2 % becomes 0.02.
    design.ws = 10;
    design.w = 120;
    design.length = 12;
    design.white = 0.02;
    design.mode = 1;
    std::vector<TraceData> want = traces;
    int dead = 0;
    // The kernel works on the samples in place, so want turns into the expected file. Traces
    // outside the selection are skipped and keep the input values.
    for (size_t t = 0; t < want.size(); ++t) {
        if (cdps[t] < 4 || cdps[t] > 95) continue;
        if (seis::decon_trace(want[t].samples, design).status != seis::DeconStatus::kDone) ++dead;
    }
    ASSERT_EQ(dead, 9);  // the zeroed traces 97, 194, ..., 873 among the 920 chosen
    for (const char* threads : {"1", "2", "3"}) {
        SCOPED_TRACE(threads);
        // The program is started directly here, because SEIS_THREADS has to be set in its
        // environment.
        const auto r = testsupport::run_program(
            QLOOK_BIN, {"d", "cdp.dat", "out.dat", "2", "1", "12", "10", "130", "4", "95"},
            dir.path(), "",
            {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=Esc",
             "QLOOK_SNAPSHOT=", "QLOOK_PRINT_PNG=", std::string("SEIS_THREADS=") + threads});
        // Each round writes the same out.dat. Stopping on a failed run keeps the output of an
        // earlier round from being compared in its place.
        ASSERT_EQ(r.status, 0) << r.out;
        const auto out = testsupport::read_traces(dir.file("out.dat"));
        ASSERT_EQ(out.size(), want.size());
        // Mismatches are counted and checked once, so that a failure prints one number and not up
        // to a million samples. The comparison is exact: threads may not change a single bit.
        size_t wrong = 0;
        for (size_t t = 0; t < out.size(); ++t)
            if (!(out[t].header == want[t].header) || out[t].samples != want[t].samples) ++wrong;
        EXPECT_EQ(wrong, 0u);
    }
}
