// kelda on one thread and on several: the panels, the stacks and the
// spectrum come out byte for byte the same, and equal to a moveout worked
// out here one square root per sample; a bad thread setting is refused
// before any file is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "tests/support/run.h"

namespace {

using kelda_test::Trace;
using seis::word;

constexpr int kMsam = 1000;
constexpr int kDtUs = 2000;
// The answers piped in below name the same two velocities in the same order; change both together.
const int kVelocities[] = {1800, 2600};

// 4 CDPs of 150 traces, more than one batch of the moveout; offsets differ
// from CDP to CDP, every 37th trace is dead.
std::vector<Trace> input() {
    std::vector<Trace> traces = kelda_test::gathers({1, 2, 3, 4}, 150, kMsam, kDtUs);
    for (size_t k = 0; k < traces.size(); ++k) {
        Trace& t = traces[k];
        // The CDP number shifts the offsets and the multiplier of 4 makes many distances
        // fractional: the first trace of CDP 1 gets 37 + 1 = 38, a distance of 9.5.
        word(t.h, seis::kOffset) =
            static_cast<int16_t>(word(t.h, seis::kOffset) + word(t.h, seis::kCdp));
        word(t.h, seis::kHorizontalMultiplier) = 4;
        // Dead traces keep their nonzero samples, so using one by mistake would change the output.
        // This marks 17 of the 600 traces (k = 5, 42, ... 597), leaving 583 live.
        if (k % 37 == 5) word(t.h, seis::kTraceId) = seis::kDeadTrace;
    }
    return traces;
}

// Drops the fraction toward zero, so 2.7 becomes 2 and -2.7 becomes -2; rounding would differ from
// the expected file by one in many samples.
std::vector<int16_t> truncated(const std::vector<float>& v) {
    std::vector<int16_t> out;
    for (float x : v) out.push_back(static_cast<int16_t>(std::trunc(x)));
    return out;
}

// What the scan must hold: per velocity, the moved-out live traces (or one
// stack per CDP: the single-precision sum in trace order over the count),
// then the separator.
std::vector<std::vector<int16_t>> expected_samples(const std::vector<Trace>& in, bool stack) {
    // The product is formed in double and rounded to float once; a float product could give
    // another dt and so other bits.
    const float dt = static_cast<float>(kDtUs * 0.000001);
    const float factor = 0.5f / std::sqrt(1.0f - 0.5f * 0.5f);  // ratio 0.5
    std::vector<std::vector<int16_t>> out;
    for (int v : kVelocities) {
        std::vector<float> sum;
        int cdp = 0, count = 0;
        // Divides by the number of live traces of the CDP, muted samples counting as zeros. It
        // reads count by reference, so it must run before count is reset.
        auto close_stack = [&] {
            for (float& x : sum) x /= static_cast<float>(count);
            out.push_back(truncated(sum));
        };
        for (const Trace& t : in) {
            if (word(t.h, seis::kTraceId) != seis::kLiveTrace) continue;
            const auto moved = kelda_test::per_sample_moveout(
                t.s, kMsam, word(t.h, seis::kOffset), word(t.h, seis::kHorizontalMultiplier), dt, v,
                factor);
            if (!stack) {
                out.push_back(truncated(moved));
                continue;
            }
            // A change of CDP closes the stack before, so the traces of a CDP must lie together in
            // the input.
            if (count > 0 && word(t.h, seis::kCdp) != cdp) {
                close_stack();
                count = 0;
            }
            if (count == 0) sum.assign(moved.size(), 0.0f);
            cdp = word(t.h, seis::kCdp);
            ++count;
            // Float addition depends on its order, so the sums must run in trace order to match to
            // the bit.
            for (size_t i = 0; i < sum.size(); ++i) sum[i] += moved[i];
        }
        // No later trace closes the last CDP's stack, so it is closed here. In all, the scan holds
        // 2 x (4 + 1) = 10 traces when stacking and 2 x (583 + 1) = 1168 otherwise.
        if (stack) close_stack();
        out.push_back(std::vector<int16_t>(kMsam, 0));  // the separator
    }
    return out;
}

TEST(KeldaThreads, EveryThreadCountWritesTheSameBytesAsTheReference) {
    kelda_test::ScratchDir dir;
    const std::vector<Trace> in = input();
    kelda_test::write_traces(dir / "in.dat", in);
    for (const bool stack : {false, true}) {
        const auto expected = expected_samples(in, stack);
        // Declared inside the loop over stack, so runs are compared across thread counts but not
        // between the two kinds of scan.
        std::string first_scan, first_spectrum, first_picks;
        for (const char* threads : {"1", "2", "3"}) {
            const auto r =
                testsupport::run_program(KELDA_BIN,
                                         {"--spectrum", "spec.dat", "--picks", "picks.txt",
                                          "--vmin", "1500", "--vmax", "2500", "--vstep", "250"},
                                         dir.path(),
                                         std::string("in.dat\nout.dat\n\n\n\n\n\n") +
                                             (stack ? "1" : "0") + "\n1800\n2600\n\n",
                                         {std::string("SEIS_THREADS=") + threads});
            ASSERT_EQ(r.status, 0) << r.out;
            const auto out = kelda_test::read_traces(dir / "out.dat");
            ASSERT_EQ(out.size(), expected.size()) << threads;
            // This checks the samples against the reference; the headers are covered only by the
            // byte comparison between runs below.
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_EQ(out[k].s, expected[k]) << "trace " << k + 1 << ", threads " << threads;
            const std::string scan = testsupport::read_file(dir / "out.dat");
            const std::string spectrum = testsupport::read_file(dir / "spec.dat");
            const std::string picks = testsupport::read_file(dir / "picks.txt");
            // The run on one thread is the baseline for the other two. Its scan cannot be empty,
            // as the trace count was asserted above.
            if (first_scan.empty()) {
                first_scan = scan;
                first_spectrum = spectrum;
                first_picks = picks;
                // One group: a spectrum trace per velocity 1500, 1750, ... 2500.
                EXPECT_EQ(spectrum.size(), 5u * (240u + 2u * kMsam));
                continue;
            }
            // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing whole binary
            // files; the picks are text and may be printed.
            EXPECT_TRUE(scan == first_scan) << "scan file, threads " << threads;
            EXPECT_TRUE(spectrum == first_spectrum) << "spectrum, threads " << threads;
            EXPECT_EQ(picks, first_picks) << "threads " << threads;
        }
    }
}

TEST(KeldaThreads, ABadSettingIsRefusedBeforeAnyFileIsTouched) {
    kelda_test::ScratchDir dir;
    // The input is a sound small gather, so that the thread setting alone is the reason to refuse.
    kelda_test::write_traces(dir / "in.dat", kelda_test::gathers({1}, 2, 20, kDtUs));
    // Existing content in the output file reveals a program that opens it for writing before it
    // checks the setting.
    testsupport::write_file(dir / "out.dat", "an earlier scan\n");
    // 0 and 65 lie just outside the range 1 to 64; the others are a word, a fraction and a
    // negative number.
    for (const char* value : {"0", "65", "two", "1.5", "-1"}) {
        const auto r = testsupport::run_program(KELDA_BIN, {}, dir.path(),
                                                "in.dat\nout.dat\n\n\n\n\n\n\n2000\n\n",
                                                {std::string("SEIS_THREADS=") + value});
        EXPECT_EQ(r.status, 2) << value << "\n" << r.out;
        // The entire captured output must match, so not even a prompt may come before the message.
        EXPECT_EQ(r.out, std::string("kelda: SEIS_THREADS must be a whole number from 1 to 64, "
                                     "not \"") +
                             value + "\"\n");
        EXPECT_EQ(testsupport::read_file(dir / "out.dat"), "an earlier scan\n") << value;
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // Only in.dat and out.dat may be there, so a leftover temporary file would fail the test.
        EXPECT_EQ(names.size(), 2u) << value;
    }
}

}  // namespace
