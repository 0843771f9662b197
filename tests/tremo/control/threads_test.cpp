// tremo on one thread and on several: every operation that runs in batches
// writes the same bytes (traces, list, screen, exit status) whatever the
// thread count, over inputs of several batches; a run error in the middle of
// a batch reads as it does on one thread; and the filter still gives every
// sample of the straightforward filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/gathers.h"
#include "tests/support/reference_transform.h"
#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tests/support/tremo_run.h"
#include "tremo/filter/complex.h"

namespace {

using seis::word;
using testsupport::TraceData;

constexpr int kCdps = 60;
constexpr int kOffsets = 48;
constexpr int kSamples = 250;
constexpr int kInterval = 2000;

// Noise with three reflections; every fifth trace has loud noise at the top
// (a bad trace to *AUED), every 41st trace is dead.  60 x 48 traces of 250
// samples are three batches of the trace loop.
std::vector<TraceData> survey() {
    std::vector<int> cdps, offsets;
    for (int c = 1; c <= kCdps; ++c) cdps.push_back(c);
    for (int k = 0; k < kOffsets; ++k) offsets.push_back(50 + 25 * k);
    auto traces =
        moveout_test::gathers(cdps, offsets, kSamples, kInterval, [](int c, int x, int i) {
            const uint32_t h = static_cast<uint32_t>(c * 7919 + x * 31 + i * 104729) * 2654435761u;
            int v = static_cast<int>(h >> 20) - 2048;
            if (i < 50 && (c + x / 25) % 5 == 0) v *= 8;
            for (int t0 : {60, 120, 190}) {
                const double t = std::sqrt(t0 * t0 + (x / 1000.0) * (x / 1000.0) * 250.0 * 250.0);
                if (std::abs(i - t) < 3) v += 9000;
            }
            return static_cast<int16_t>(v);
        });
    for (size_t k = 40; k < traces.size(); k += 41)
        word(traces[k].header, seis::kTraceId) = seis::kDeadTrace;
    return traces;
}

// Clock readings differ from run to run.
std::string without_clock(const std::string& text) {
    static const std::regex clock("[0-9 ][0-9]:[0-9][0-9]:[0-9][0-9]");
    static const std::regex seconds("Execution time = [0-9]+ sec");
    return std::regex_replace(std::regex_replace(text, clock, "<clock>"), seconds, "<seconds>");
}

struct Outcome {
    int status = -1;
    std::string screen, list;
    std::vector<std::string> files;
};

class Threads : public testsupport::TremoRun {
  protected:
    // Runs the deck in a folder of its own (the history files of earlier
    // runs would change the names written into the traces).
    Outcome run_with(int threads, const std::string& cards, const std::vector<std::string>& outs) {
        const std::filesystem::path at = dir.path() / ("run" + std::to_string(++runs));
        std::filesystem::create_directory(at);
        std::filesystem::copy_file(dir.file("in.dat"), at / "in.dat");
        testsupport::write_file((at / "run.dck").string(),
                                ">>START\n*INPF in.dat\n" + cards + ">>END\n");
        const auto r = testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, at.string(), "",
                                                {"SEIS_THREADS=" + std::to_string(threads)});
        Outcome o{r.status,
                  without_clock(r.out),
                  without_clock(testsupport::read_file((at / "run.lst").string())),
                  {}};
        for (const auto& name : outs)
            o.files.push_back(testsupport::file_exists((at / name).string())
                                  ? testsupport::read_file((at / name).string())
                                  : "(none)");
        last_dir = at;
        return o;
    }

    // The run on 2 and 3 threads is the run on 1, byte for byte.
    Outcome expect_same(const std::string& cards, const std::vector<std::string>& outs) {
        const Outcome one = run_with(1, cards, outs);
        for (int threads : {2, 3}) {
            const Outcome many = run_with(threads, cards, outs);
            EXPECT_EQ(many.status, one.status) << cards << threads;
            EXPECT_EQ(many.screen, one.screen) << cards << threads;
            EXPECT_EQ(many.list, one.list) << cards << threads;
            for (size_t k = 0; k < outs.size(); ++k)
                EXPECT_TRUE(many.files[k] == one.files[k]) << cards << threads << " " << outs[k];
        }
        return one;
    }

    int runs = 0;
    std::filesystem::path last_dir;
};

TEST_F(Threads, EveryOperationWritesTheSameBytes) {
    input(survey());
    const struct {
        const char* cards;
        std::vector<std::string> outs;
    } cases[] = {
        {"*F_FILT BP 8 12 50 60\n*OUTF out.dat\n", {"out.dat"}},
        {"*T_FILT 10 40 1 0 31 60 80 90 100\n*OUTF out.dat\n", {"out.dat"}},
        {"*SCAL 100 2\n*OUTF out.dat\n", {"out.dat"}},
        {"*AUED 100 0.5 1 1 1\n*OUTF out.dat\n", {"out.dat"}},
        {"*DCON 10 0 31\n*OUTF out.dat\n", {"out.dat"}},
        {"*NMOT\nVELF 1 0 1500 400 2500\n*OUTF out.dat\n", {"out.dat"}},
        {"*STAT 3 -6\n*OUTF out.dat\n", {"out.dat"}},
        // A resampling changes the run parameters with its first trace: the
        // scaling before it reads them with the next trace.
        {"*SCAL 100 2\n*RESP 2 1\n*SCAL 100 1\n*OUTF out.dat\n", {"out.dat"}},
        // A chain, a stack after the output, and no output at all (the
        // input shows the records as it reads them).
        {"*F_FILT BP 8 12 50 60\n*AUED 100 0.5 1 1 0\n*SCAL 100 1\n*NMOT\nVELF 1 0 1500 "
         "400 2500\n*STAT 3 4\n*OUTF out.dat\n*STAK\n*OUTF stack.dat\n",
         {"out.dat", "stack.dat"}},
        {"*T_FILT 10 40 1 0 31 60 80 90 100\n*AUED 100 0.5 1 1 0\n", {}},
    };
    for (const auto& c : cases) {
        const Outcome one = expect_same(c.cards, c.outs);
        EXPECT_EQ(one.status, 0) << c.cards << one.screen;
    }
}

// Trace 1500 has no horizontal multiplier: the moveout ends the run there,
// with the records before it shown and no output left, on any thread count.
TEST_F(Threads, ARunErrorInsideABatch) {
    auto in = survey();
    word(in[1499].header, seis::kHorizontalMultiplier) = 0;
    input(in);
    const Outcome one =
        expect_same("*F_FILT LC 0 8\n*NMOT\nVELF 1 0 1500\n*OUTF out.dat\n", {"out.dat"});
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.screen.find("No horizontal multiplier (word# 35 = 0) in trace# 12 of CDP# 32"),
              std::string::npos)
        << one.screen;
    EXPECT_NE(one.list.find(" 30  31  32 "), std::string::npos) << one.list;
    EXPECT_EQ(one.list.find(" 33 "), std::string::npos) << one.list;
    EXPECT_EQ(one.files[0], "(none)");
}

TEST_F(Threads, FilterAsTheStraightforwardFilter) {
    const auto in = survey();
    input(in);
    const int n1 = 512;  // the shortest transform
    const float df = spectrum_spacing(n1, 0.5f).df;
    const Outcome three = run_with(3, "*F_FILT BP 8 12 50 60\n*OUTF out.dat\n", {"out.dat"});
    ASSERT_EQ(three.status, 0) << three.screen;
    const auto out = testsupport::read_traces((last_dir / "out.dat").string());
    ASSERT_EQ(out.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        if (word(in[k].header, seis::kTraceId) != seis::kLiveTrace) {
            ASSERT_EQ(out[k].samples, in[k].samples) << k;
            continue;
        }
        ASSERT_EQ(out[k].samples,
                  reference::filter(in[k].samples, n1, BAND_PASS, {8, 12, 50, 60}, df))
            << k;
    }
}

TEST_F(Threads, ABadSettingIsRefusedBeforeAnyFile) {
    input(survey());
    for (const char* bad : {"0", "65", "two", "2x"}) {
        testsupport::write_file(dir.file("run.dck"),
                                ">>START\n*INPF in.dat\n*F_FILT LC 0 8\n*OUTF out.dat\n>>END\n");
        const auto r =
            testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string(), "",
                                     {std::string("SEIS_THREADS=") + bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.out.find("SEIS_THREADS must be a whole number from 1 to 64"), std::string::npos)
            << r.out;
        EXPECT_FALSE(testsupport::file_exists(dir.file("run.lst"))) << bad;
        EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat"))) << bad;
    }
}

}  // namespace
