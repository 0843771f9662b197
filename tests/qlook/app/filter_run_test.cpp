// Filtering runs through the program: batch form f over a selection of a
// trace file, and the filter menu over a channel of the acquisition file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>

#include "qlook/dsp/bandpass.h"
#include "tests/support/frame_support.h"

using namespace qlook;
using testsupport::TraceData;

namespace {

// The operator applied as the filtering run does: integer taps, pairs of
// samples that exist, sum / 128 truncated.
std::vector<int16_t> filtered(const std::vector<int16_t>& x, const std::vector<float>& coef,
                              int m) {
    // The operator is symmetric, so one half is enough: 31 points need 16 taps, the centre coef[0]
    // and 15 that each serve a pair.
    const int taps = (m + 1) / 2;
    const int n = static_cast<int>(x.size());
    std::vector<int16_t> y(x.size());
    for (int j = 0; j < n; ++j) {
        // The tap is cut to an integer before it is multiplied, so 5.9 counts as 5. Multiplying
        // first and truncating later would give other samples.
        long s = static_cast<long>(static_cast<int>(coef[0])) * x[static_cast<size_t>(j)];
        for (int k = 1; k < taps; ++k) {
            // Near the ends one partner of a pair is missing and adds nothing; the sum is not
            // rescaled for it. At j = 0 each pair has its right-hand sample alone.
            long pair = 0;
            if (j - k >= 0) pair += x[static_cast<size_t>(j - k)];
            if (j + k < n) pair += x[static_cast<size_t>(j + k)];
            s += static_cast<int>(coef[static_cast<size_t>(k)]) * pair;
        }
        // Integer division truncates towards zero, so 300 gives 2 and -300 gives -2. A right shift
        // by 7 would give -3 for the second and break the exact comparison.
        y[static_cast<size_t>(j)] = static_cast<int16_t>(s / 128);
    }
    return y;
}

int16_t wave(int trace, int i) {
    // At 1000 samples/s the two sines lie near 48 Hz and 334 Hz. A band such as 10 to 60 Hz thus
    // keeps one and removes the other, so a filter that did nothing would be noticed.
    return static_cast<int16_t>(3000 * std::sin(0.3 * i + trace) + 1500 * std::sin(2.1 * i) +
                                40 * trace);
}

}  // namespace

TEST(FilterRun, BatchFilteringOfSelectedCdps) {
    testsupport::TempDir dir;
    // The chosen CDPs 11 and 12 are traces 2 to 4, with unchosen traces before and after them.
    const std::vector<int> cdps = {10, 10, 11, 12, 12, 20};
    frametest::write_cdp_file(dir.file("cdp.dat"), cdps, 80);
    auto traces = testsupport::read_traces(dir.file("cdp.dat"));
    for (size_t t = 0; t < traces.size(); ++t)
        for (int i = 0; i < 80; ++i)
            traces[t].samples[static_cast<size_t>(i)] = wave(static_cast<int>(t), i);
    testsupport::write_traces(dir.file("cdp.dat"), traces);

    // The numbers are low cut 10, high cut 60, notch out (0) and the CDPs 11 to 12.
    const auto run = frametest::qlook(dir.path(), "Esc",
                                      {"f", "cdp.dat", "out.dat", "10", "60", "0", "11", "12"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.exit.rows[2], std::string(18, ' ') + "F I L T E R   P A R A M E T E R S");
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), traces.size());
    // The file has 1000 samples/s. The 128 passed to the design is the same number that filtered()
    // divides by, so the two must change together; the last two arguments are the notch switch and
    // the 31-point length.
    const auto coef = design_band_pass(10, 60, 1000, 128, 0, 31);
    for (size_t t = 0; t < out.size(); ++t) {
        const bool chosen = cdps[t] == 11 || cdps[t] == 12;
        auto want = traces[t];
        if (chosen) {
            // Filtering also marks the trace header with the filter used. Expecting the marks on
            // chosen traces alone, and comparing whole headers, proves that no other header word
            // changes and that unchosen traces carry no mark.
            seis::word(want.header, seis::kQlookFiltered) = 1;
            seis::word(want.header, seis::kNotchFrequency) = 0;
            seis::word(want.header, seis::kLowCut) = 10;
            seis::word(want.header, seis::kHighCut) = 60;
            want.samples = filtered(want.samples, coef, 31);
        }
        EXPECT_TRUE(out[t].header == want.header) << t;
        EXPECT_EQ(out[t].samples, want.samples) << t;
    }
    // The input is untouched.
    EXPECT_EQ(testsupport::read_traces(dir.file("cdp.dat"))[2].samples, traces[2].samples);
}

TEST(FilterRun, BatchFilteringOfOneShotWithNotch) {
    testsupport::TempDir dir;
    // Nine traces in shot order, three to a shot, at 2000 us or 500 samples/s. Passing ssn + c to
    // wave() gives the channels of one shot different phases.
    auto raw = testsupport::raw_records({100, 101, 102}, 3, 64, 2000,
                                        [](int ssn, int c, int i) { return wave(ssn + c, i); });
    testsupport::write_traces(dir.file("raw.dat"), raw);
    // The capital F is the same form as f. The band 0 to 250 Hz reaches half the sampling rate, so
    // the notch is the part of the operator under test.
    const auto run = frametest::qlook(dir.path(), "Esc",
                                      {"F", "raw.dat", "out.dat", "0", "250", "1", "101", "101"});
    EXPECT_EQ(run.status, 0) << run.out;
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), 9u);
    const auto coef = design_band_pass(0, 250, 500, 128, 1, 31);
    for (size_t t = 0; t < 9; ++t) {
        // Shot 101 is the second of the three, at indices 3 to 5.
        const bool chosen = t >= 3 && t < 6;
        // The notch is typed as the switch 1 but stored as its frequency, 60; 0 stands for no
        // notch.
        EXPECT_EQ(seis::word(out[t].header, seis::kNotchFrequency), chosen ? 60 : 0) << t;
        EXPECT_EQ(seis::word(out[t].header, seis::kHighCut), chosen ? 250 : 0) << t;
        EXPECT_EQ(out[t].samples, chosen ? filtered(raw[t].samples, coef, 31) : raw[t].samples)
            << t;
    }
}

TEST(FilterRun, AcquisitionChannelFromTheMenu) {
    testsupport::TempDir dir;
    // The program starts with this file and its copy output.dat already chosen, so F1 goes
    // straight to the filter screen.
    frametest::write_acquisition(dir.file("SAMPLE.DAT"), 1000);
    // Low cut 10, high cut 60, notch kept, channel 5, run.
    const auto run = frametest::qlook(
        dir.path(), "F1 F3 \"10\" Enter \"60\" Enter Enter \"5\" Enter F4 snap Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    // For a single channel the progress line remains after the run and names the channel.
    EXPECT_EQ(run.snaps[0].rows[22], std::string(15, ' ') + "PROCESSING ON TRACE ..... 5");
    EXPECT_EQ(run.snaps[0].rows[0].substr(60, 11), "Start time=");
    EXPECT_EQ(run.snaps[0].bells, 1);

    const std::string in = testsupport::read_file(dir.file("SAMPLE.DAT"));
    const std::string out = testsupport::read_file(dir.file("output.dat"));
    ASSERT_EQ(out.size(), in.size());
    // The run sets byte 201 of the file header to 99, while the bytes before it stay as they were.
    // The cast is needed because plain char may be signed.
    EXPECT_EQ(static_cast<uint8_t>(out[201]), 99);
    EXPECT_TRUE(out.substr(0, 201) == in.substr(0, 201));
    // Reads n little-endian 16-bit words that start at byte offset at. The caller must keep at +
    // 2n within the string, since the pointer is not checked.
    auto words = [](const std::string& s, size_t at, size_t n) {
        std::vector<int16_t> w(n);
        for (size_t i = 0; i < n; ++i)
            w[i] = seis::get_le16(reinterpret_cast<const unsigned char*>(s.data() + at + 2 * i));
        return w;
    };
    const auto coef = design_band_pass(10, 60, 1000, 128, 0, 31);
    // After the 240-byte header the 24 channels follow one another, each 1000 samples or 2000
    // bytes long: channel 5 starts at 240 + 4 x 2000 = 8240. The other 23 must come through
    // unchanged.
    for (int c = 1; c <= 24; ++c) {
        const size_t at = 240 + static_cast<size_t>(c - 1) * 2000;
        const auto before = words(in, at, 1000);
        EXPECT_EQ(words(out, at, 1000), c == 5 ? filtered(before, coef, 31) : before) << c;
    }
    // The trailer starts behind the 48000 bytes of channel data. Its words 62, 63 and 64 record
    // the notch, the low cut and the high cut of the run.
    const auto trailer = words(out, 240 + 48000, 95);
    EXPECT_EQ(trailer[62], 0);
    EXPECT_EQ(trailer[63], 10);
    EXPECT_EQ(trailer[64], 60);
}

TEST(FilterRun, TraceFileFromTheMenu) {
    testsupport::TempDir dir;
    const std::vector<int> cdps = {10, 11, 11, 12};
    frametest::write_cdp_file(dir.file("cdp.dat"), cdps, 60);
    auto traces = testsupport::read_traces(dir.file("cdp.dat"));
    for (size_t t = 0; t < traces.size(); ++t)
        for (int i = 0; i < 60; ++i)
            traces[t].samples[static_cast<size_t>(i)] = wave(static_cast<int>(t), i);
    testsupport::write_traces(dir.file("cdp.dat"), traces);
    // Choose the files, set 20 to 80 Hz with notch for CDP 11 only, run.
    const auto run = frametest::qlook(dir.path(),
                                      "F1 \"cdp.dat\" Enter \"out.dat\" Enter F3 \"20\" Enter "
                                      "\"80\" Enter \"1\" Enter \"11\" Enter "
                                      "\"11\" Enter F4 snap Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    // The single snapshot is taken after F4, so it shows the screen that the finished run leaves.
    ASSERT_EQ(run.snaps.size(), 1u);
    EXPECT_EQ(run.snaps[0].rows[22], "");  // the progress line is cleared
    EXPECT_EQ(run.snaps[0].rows[1].substr(60, 11), "End time  =");
    const auto out = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), 4u);
    // The same numbers as typed, with the notch switch on, give the operator for traces 1 and 2,
    // the two traces of CDP 11.
    const auto coef = design_band_pass(20, 80, 1000, 128, 1, 31);
    for (size_t t = 0; t < 4; ++t) {
        const bool chosen = cdps[t] == 11;
        // Both header words are 0 in traces outside the selection, so a mark on the wrong trace
        // fails as clearly as a missing one.
        EXPECT_EQ(seis::word(out[t].header, seis::kQlookFiltered), chosen ? 1 : 0) << t;
        EXPECT_EQ(seis::word(out[t].header, seis::kLowCut), chosen ? 20 : 0) << t;
        EXPECT_EQ(out[t].samples,
                  chosen ? filtered(traces[t].samples, coef, 31) : traces[t].samples)
            << t;
    }
}

namespace {

// qlook on the headless display with SEIS_THREADS set to `threads`.
testsupport::RunResult qlook_threads(const std::string& dir, const std::vector<std::string>& args,
                                     const std::string& threads) {
    // Other settings stay the same from call to call, so a difference between two results can be
    // put down to the thread count.
    return testsupport::run_program(QLOOK_BIN, args, dir, "",
                                    {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=Esc", "QLOOK_SNAPSHOT=",
                                     "QLOOK_PRINT_PNG=", "SEIS_THREADS=" + threads});
}

}  // namespace

// Several batches of traces (1,200 traces of 2,240 bytes, about 2.7 MB), the
// selection starting and ending inside them: every thread count gives the
// bytes of the operator applied trace by trace.
TEST(FilterRun, AnyThreadCountGivesTheSameBytes) {
    testsupport::TempDir dir;
    constexpr int kTraces = 1200, kSamples = 1000;
    std::vector<int> cdps;
    // Twelve traces per CDP give CDPs 1 to 100. The selection 3 to 97 runs from trace 24 to trace
    // 1163, so neither edge falls on the start or end of the file.
    for (int t = 0; t < kTraces; ++t) cdps.push_back(1 + t / 12);
    frametest::write_cdp_file(dir.file("cdp.dat"), cdps, kSamples);
    auto traces = testsupport::read_traces(dir.file("cdp.dat"));
    for (size_t t = 0; t < traces.size(); ++t)
        for (int i = 0; i < kSamples; ++i)
            traces[t].samples[static_cast<size_t>(i)] = wave(static_cast<int>(t), i);
    testsupport::write_traces(dir.file("cdp.dat"), traces);

    // One operator serves all the traces, so it is designed once here, as a single-threaded
    // reference.
    const auto coef = design_band_pass(8, 70, 1000, 128, 1, 31);
    std::vector<TraceData> want = traces;
    for (size_t t = 0; t < want.size(); ++t) {
        // Skipped traces keep their input header and samples in want, so the final comparison also
        // covers the copying of unchosen traces.
        if (cdps[t] < 3 || cdps[t] > 97) continue;
        seis::word(want[t].header, seis::kQlookFiltered) = 1;
        seis::word(want[t].header, seis::kNotchFrequency) = 60;
        seis::word(want[t].header, seis::kLowCut) = 8;
        seis::word(want[t].header, seis::kHighCut) = 70;
        want[t].samples = filtered(want[t].samples, coef, 31);
    }
    for (const char* threads : {"1", "2", "3"}) {
        SCOPED_TRACE(threads);
        const auto r = qlook_threads(
            dir.path(), {"f", "cdp.dat", "out.dat", "8", "70", "1", "3", "97"}, threads);
        // A failed run must end the test here, or the out.dat of the previous thread count could
        // be compared in its place.
        ASSERT_EQ(r.status, 0) << r.out;
        const auto out = testsupport::read_traces(dir.file("out.dat"));
        ASSERT_EQ(out.size(), want.size());
        // One count stands for the whole file, so a failure does not print thousands of samples.
        // Header and samples must both match exactly.
        size_t wrong = 0;
        for (size_t t = 0; t < out.size(); ++t)
            if (!(out[t].header == want[t].header) || out[t].samples != want[t].samples) ++wrong;
        EXPECT_EQ(wrong, 0u);
    }
}

// A thread count that is not a whole number from 1 to 64 is refused before
// any file is touched, by the filter and the decon forms alike.
TEST(FilterRun, BadThreadSettingIsRefusedFirst) {
    testsupport::TempDir dir;
    frametest::write_cdp_file(dir.file("cdp.dat"), {10, 10, 11}, 50);
    // Both command lines are otherwise valid for this 50-sample file, so the thread setting is the
    // one thing that can be refused.
    const std::vector<std::string> forms[] = {
        {"f", "cdp.dat", "out.dat", "10", "60", "0", "10", "11"},
        {"d", "cdp.dat", "out.dat", "5", "1", "20", "5", "40", "10", "11"},
    };
    for (const auto& args : forms) {
        // The values lie just below the range, just above it, and in the form of a number with a
        // letter behind it, which must not be read as 2.
        for (const char* bad : {"0", "65", "2x"}) {
            SCOPED_TRACE(args[0] + std::string(" SEIS_THREADS=") + bad);
            const auto r = qlook_threads(dir.path(), args, bad);
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.out.find("SEIS_THREADS must be a whole number from 1 to 64, not \"" +
                                 std::string(bad) + "\""),
                      std::string::npos)
                << r.out;
            EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat")));
            // The folder must still hold the input file alone. This also catches scratch files,
            // which a check of out.dat by name would miss.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                    std::filesystem::directory_iterator()),
                      1);
        }
    }
}
