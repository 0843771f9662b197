// synth run as a program: the headers and samples of the trace file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/support/synth_files.h"
#include "tools/synth/options.h"

namespace seis::testing {
namespace {

// Builds the full expected header for each trace and compares all its words, so a word that synth
// sets without being asked fails the test too. Words not assigned below are expected to be zero.
TEST(SynthHeaders, WordsOfEveryTraceAndDeadTraces) {
    std::string d = fresh_dir("headers");
    auto r = synth({"--out",   d + "h.dat",   "--shots",     "3",          "--channels",
                    "5",       "--samples",   "50",          "--interval", "4000",
                    "--delay", "20",          "--first-ssn", "11",         "--first-ffid=201",
                    "--dead",  "12:2-3,13:5", "--events",    "60:5000",    "--velocity",
                    "1800"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto traces = read_traces(d + "h.dat");
    ASSERT_EQ(traces.size(), 15u);
    // The pairs are SSN and channel: "12:2-3" covers channels 2 and 3 of SSN 12.
    std::set<std::pair<int, int>> dead{{12, 2}, {12, 3}, {13, 5}};
    for (size_t k = 0; k < traces.size(); ++k) {
        const Header& h = traces[k].h;
        // Traces are stored shot by shot, with channels counted from 1. Trace 7 is shot 1, channel
        // 3, which is SSN 12 and therefore dead.
        int shot = static_cast<int>(k / 5), ch = static_cast<int>(k % 5) + 1;
        bool is_dead = dead.count({11 + shot, ch}) != 0;
        Header want{};
        word(want, kRecordIndexCode) = 0;
        word(want, kChannels) = 5;
        word(want, kFieldFile) = static_cast<int16_t>(201 + shot);
        word(want, kChannel) = static_cast<int16_t>(ch);
        word(want, kTraceId) = static_cast<int16_t>(is_dead ? 2 : 1);
        word(want, kDelay) = 20;
        word(want, kSampleCount) = 50;
        word(want, kSampleInterval) = 4000;
        word(want, kSourceSequence) = static_cast<int16_t>(11 + shot);
        for (int w = 1; w <= kHeaderWords; ++w)
            EXPECT_EQ(word(h, w), word(want, w)) << "trace " << k << " word# " << w;
        // The record runs from 20 ms to 20 + 49 * 4 = 216 ms and so takes in the 60 ms event. Live
        // traces must show it, while dead ones hold nothing but zeros.
        int nonzero = 0;
        for (int16_t v : traces[k].s) nonzero += v != 0;
        if (is_dead)
            EXPECT_EQ(nonzero, 0) << "dead trace " << k;
        else
            EXPECT_GT(nonzero, 0) << "live trace " << k;
    }
}

TEST(SynthDeterminism, SameArgumentsSameBytesOtherSeedOtherBytes) {
    std::string d = fresh_dir("determinism");
    // The tag changes only the file names, so runs a and b differ in nothing that may reach the
    // contents of a file.
    auto args = [&](const std::string& tag, const std::string& seed) {
        return std::vector<std::string>{"--out",
                                        d + tag + ".dat",
                                        "--cards",
                                        d + tag + ".cards",
                                        "--truth",
                                        d + tag + ".truth",
                                        "--se-cards",
                                        d + tag + ".se",
                                        "--shots",
                                        "4",
                                        "--channels",
                                        "12",
                                        "--samples",
                                        "300",
                                        "--noise",
                                        "500",
                                        "--seed",
                                        seed,
                                        "--source-statics",
                                        "random:4",
                                        "--receiver-statics",
                                        "random:3",
                                        "--elevation-jitter",
                                        "2.5"};
    };
    ASSERT_EQ(synth(args("a", "7")).status, 0);
    ASSERT_EQ(synth(args("b", "7")).status, 0);
    ASSERT_EQ(synth(args("c", "8")).status, 0);
    for (const char* ext : {".dat", ".cards", ".truth", ".se"}) {
        std::string a = slurp(d + "a" + ext);
        // Two empty files would compare equal, so that case is ruled out first.
        ASSERT_FALSE(a.empty()) << ext;
        EXPECT_EQ(a, slurp(d + "b" + ext)) << ext;
    }
    // A different seed must show in the samples, the truth table and the elevations. Nothing is
    // asked of the cards file here.
    EXPECT_NE(slurp(d + "a.dat"), slurp(d + "c.dat"));
    EXPECT_NE(slurp(d + "a.truth"), slurp(d + "c.truth"));
    EXPECT_NE(slurp(d + "a.se"), slurp(d + "c.se"));
}

// One trace, one reflection: the peak lies at the sample of
// (sqrt(t0^2 + (x/v)^2) - delay) / interval, computed here by hand.
struct PeakCase {
    const char* name;
    std::vector<std::string> args;
    int sample;
};

TEST(SynthReflection, PeakAtHandComputedSample) {
    const std::vector<PeakCase> cases = {
        // x = 8 stations * 100 = 800, v = 1000: t = sqrt(0.6^2 + 0.8^2) = 1.0 s;
        // (1000 - 100 ms delay) / 2 ms = 450.
        {"constant velocity with delay",
         {"--gap", "8", "--spacing", "100", "--velocity", "1000", "--events", "600:10000",
          "--delay", "100"},
         450},
        // v(400) = 2000 on 0:1000,800:3000; x = 3 * 500 = 1500:
        // t = sqrt(0.4^2 + 0.75^2) = 0.85 s; 850 ms at 1 ms = 850.
        {"velocity function",
         {"--gap", "3", "--spacing", "500", "--velocity", "0:1000,800:3000", "--events",
          "400:10000", "--interval", "1000"},
         850},
        // Zero offset: the peak at t0, 500 ms at 2 ms = 250.
        {"zero offset", {"--gap", "0", "--velocity", "1500", "--events", "500:10000"}, 250},
        // Split spread, channel 1 at 1 station below the shot, spacing 12.5, in-line
        // offset 37.5: x = |1 * 12.5 + 37.5| = 50, v = 100: t = sqrt(0.3^2 + 0.5^2)...
        // 0.583095 s; at 4 ms: 145.77 -> 146.
        {"split spread with in-line offset",
         {"--spread", "split", "--channels", "2", "--spacing", "12.5", "--inline-offset", "37.5",
          "--velocity", "100", "--events", "300:10000", "--interval", "4000"},
         146},
    };
    std::string d = fresh_dir("peak");
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // 1000 samples are enough for the latest peaks: at 1 ms the record ends at 999 ms, past
        // the one expected at 850.
        args.insert(args.end(), {"--out", d + "p.dat", "--shots", "1", "--samples", "1000"});
        // Added only when the case sets no channel count of its own. The split spread needs two
        // channels, and its peak is checked on the first.
        if (std::find(args.begin(), args.end(), "--channels") == args.end())
            args.insert(args.end(), {"--channels", "1"});
        auto r = synth(args);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.output;
        auto t = read_traces(d + "p.dat");
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(peak_index(t[0].s), c.sample) << c.name;
    }
}

// The events fall exactly on samples, 400 / 2 = 200 and 600 / 2 = 300, and the offset is zero. The
// wavelet is 1 at its centre, so the stored value must equal the amplitude without any rounding
// loss, negative sign included.
TEST(SynthReflection, PeakOnASampleHasTheEventAmplitude) {
    std::string d = fresh_dir("amplitude");
    auto r = synth({"--out", d + "a.dat", "--shots", "1", "--channels", "1", "--gap", "0",
                    "--samples", "400", "--events", "400:12345,600:-7000", "--velocity", "2000"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto t = read_traces(d + "a.dat");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].s[200], 12345);
    EXPECT_EQ(t[0].s[300], -7000);
    // Zero phase: symmetric about the peak.
    EXPECT_EQ(t[0].s[197], t[0].s[203]);
    EXPECT_LT(t[0].s[201], 12345);
}

// Compares two runs that differ only in their statics. The second channel lies one station from
// the shot and has some moveout, so each peak is measured against the same trace of the plain run
// and not against a fixed sample.
TEST(SynthStatics, ShiftThePeakByTheGivenSamples) {
    std::string d = fresh_dir("statics");
    std::vector<std::string> base{"--shots",  "3",           "--channels", "2",          "--gap",
                                  "0",        "--shot-step", "2",          "--velocity", "2000",
                                  "--events", "400:10000",   "--samples",  "500"};
    auto plain = base, shifted = base;
    plain.insert(plain.end(), {"--out", d + "plain.dat"});
    // Shots: +4, -3, +4 (cyclic); receiver stations from the lowest: 2, 0, -1, 2, ...
    shifted.insert(shifted.end(), {"--out", d + "shift.dat", "--source-statics", "4,-3",
                                   "--receiver-statics", "2,0,-1"});
    ASSERT_EQ(synth(plain).status, 0);
    auto r = synth(shifted);
    ASSERT_EQ(r.status, 0) << r.output;
    auto a = read_traces(d + "plain.dat"), b = read_traces(d + "shift.dat");
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    // Receiver stations: shot k at 100 + 2k, channels at +0 and +1; the lowest
    // receiver station is 100.
    const int src[3] = {4, -3, 4};
    const int rec_list[3] = {2, 0, -1};
    for (size_t k = 0; k < 6; ++k) {
        int shot = static_cast<int>(k / 2), ch = static_cast<int>(k % 2);
        int station = 100 + 2 * shot + ch;
        // Both statics add up, and a positive sum moves the peak later. Trace 3 is shot 1, channel
        // 1, at station 103: -3 + rec_list[3 % 3] = -3 + 2 = -1 sample.
        int shift = src[shot] + rec_list[(station - 100) % 3];
        EXPECT_EQ(peak_index(b[k].s), peak_index(a[k].s) + shift) << "trace " << k;
    }
}

// Four channels of 8000 samples give 32000 values, so the mean of independent noise with spread
// 1000 strays by about 1000 / sqrt(32000) = 5.6. The tolerance of 30 leaves ample room, and the
// fixed seed makes the outcome repeatable.
TEST(SynthNoise, SeededNoiseHasTheRequestedSpread) {
    std::string d = fresh_dir("noise");
    auto r = synth({"--out", d + "n.dat", "--shots", "1", "--channels", "4", "--samples", "8000",
                    "--events=", "--noise", "1000", "--seed", "3"});
    ASSERT_EQ(r.status, 0) << r.output;
    double sum = 0, sum2 = 0, n = 0;
    for (const auto& t : read_traces(d + "n.dat"))
        for (int16_t v : t.s) {
            sum += v;
            // The squares add up to about 32000 * 1e6 = 3.2e10, more than a 32-bit integer holds,
            // so the sums are kept in double.
            sum2 += double(v) * v;
            n += 1;
        }
    double mean = sum / n, sd = std::sqrt(sum2 / n - mean * mean);
    EXPECT_NEAR(mean, 0.0, 30.0);
    EXPECT_NEAR(sd, 1000.0, 30.0);
}

// message is a piece of the expected output, so the words around it may change without breaking
// the test.
struct BadCase {
    std::vector<std::string> args;
    const char* message;
};

TEST(SynthErrors, BadArgumentsWriteNothing) {
    std::string d = fresh_dir("errors");
    // Several cases sit on the 16-bit limit of 32767. 96 channels at spacing 400 span 95 * 400 =
    // 38000, station 20000 gives CDP numbers near 40000, and a second shot after SSN 32767 would
    // be 32768. The last case names the same file as the --out added in the loop.
    const std::vector<BadCase> cases = {
        {{"--shots", "0"}, "--shots"},
        {{"--bogus", "1"}, "unknown option --bogus"},
        {{"--velocity", "0:1500,500:0"}, "--velocity"},
        {{"--velocity", "500:1500,100:2000"}, "velocity times must increase"},
        {{"--dead", "99:1"}, "dead trace SSN 99"},
        {{"--dead", "1:30"}, "dead channels"},
        {{"--spacing", "abc"}, "--spacing"},
        {{"--spacing", "0.123456789"}, "more than 8 digits"},
        {{"--spacing", "400", "--channels", "96"}, "exceed 32767"},
        {{"--first-shot-station", "20000"}, "CDP numbers"},
        {{"--first-ssn", "32767", "--shots", "2"}, "SSNs"},
        {{"--spread", "split", "--gap", "0"}, "split spread"},
        {{"--samples", "100", "--velf-cards", d + "x.velf"}, "beyond the record length"},
        {{"--cards", d + "x.dat"}, "two outputs"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", d + "x.dat"});
        auto r = synth(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_TRUE(slurp(d + "x.dat").empty()) << c.message;
        // Reading the bytes can't tell an empty file from a missing one, so the file is also
        // opened: a refused run must not even create it. The folder is fresh, so a file found here
        // comes from this test.
        std::FILE* f = std::fopen((d + "x.dat").c_str(), "rb");
        EXPECT_EQ(f, nullptr) << c.message << ": output left behind";
        if (f) std::fclose(f);
    }
    // Kept out of the table because the loop adds --out to each case.
    auto r = synth({"--shots", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("--out is required"), std::string::npos);
}

// Driven by the option table itself, so an option added there without help text fails here.
TEST(SynthHelp, EveryOptionWithItsDefault) {
    auto r = synth({"--help"});
    ASSERT_EQ(r.status, 0);
    // Each option as the options list gives it (the examples above it use
    // some of the same options).
    const size_t list = r.output.find("## Options");
    ASSERT_NE(list, std::string::npos);
    for (const auto& o : synth::kSynthOptions) {
        std::string head = std::string("--") + o.name;
        // The blank after the name keeps an option from matching a longer one: "--shots" is also
        // the beginning of "--shots-per-rn". Options without an argument are looked up by name
        // alone.
        auto at = r.output.find(head + (o.arg ? " " : ""), list);
        ASSERT_NE(at, std::string::npos) << o.name;
        // The option's text, continued on further lines until the next option.
        std::string line = r.output.substr(at, r.output.find("\n  --", at) - at);
        // Options without an argument, or with an empty default, need no default note. The
        // argument is tested first, so def is read only for options that take one.
        if (o.arg && *o.def) {
            EXPECT_NE(line.find(std::string("[default: ") + o.def + "]"), std::string::npos)
                << line;
        }
    }
}

}  // namespace
}  // namespace seis::testing
