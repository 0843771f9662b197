// *DCON through the real program: each live trace against an independent
// deconvolution (double precision, Gaussian elimination), dead traces passed
// through, the same bytes as qlook's batch decon, the listing and the card
// errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/support/decon_reference.h"
#include "tests/support/frame_support.h"
#include "tests/support/tremo_run.h"

namespace {

using testsupport::TraceData;

// A broadband trace: a pseudo-random reflectivity in -18 .. 18 through the
// wavelet 12 x (1, 0.6, -0.3, 0.1), different on every trace.
int16_t wave(int ssn, int channel, int i) {
    // Reflectivity is a pure function of record, channel and sample, so wave can ask for earlier
    // samples without keeping state. Before the trace starts it is 0, and the wavelet's tail has
    // nothing to draw on: sample 0 is just 12 times reflectivity(0).
    const auto reflectivity = [&](int n) {
        if (n < 0) return 0;
        // The arithmetic is unsigned on purpose: the products overflow, and only unsigned overflow
        // is defined to wrap. The shifts below bring the high bits down to where the remainder by
        // 37 can use them.
        uint32_t h = static_cast<uint32_t>(n) * 2654435761u ^
                     static_cast<uint32_t>(ssn * 16 + channel) * 40503u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return static_cast<int>(h % 37) - 18;
    };
    // The largest possible value is 12 x 18 x (1 + 0.6 + 0.3 + 0.1) = 432, far inside int16_t. The
    // cast drops the fraction.
    return static_cast<int16_t>(12 * (reflectivity(i) + 0.6 * reflectivity(i - 1) -
                                      0.3 * reflectivity(i - 2) + 0.1 * reflectivity(i - 3)));
}

class DconRun : public testsupport::TremoRun {
  protected:
    // Two records of three channels, 300 samples at 1 ms; the second
    // record's channel 2 is dead.
    std::vector<TraceData> make_input() {
        // The traces run record by record, so record 2, channel 2 has index 3 + 1 = 4. The tests
        // below single out t == 4 by that position; another number of channels or records would
        // move it.
        auto traces = testsupport::raw_records({1, 2}, 3, 300, 1000, wave);
        seis::word(traces[4].header, seis::kTraceId) = seis::kDeadTrace;
        input(traces);
        return traces;
    }
};

TEST_F(DconRun, LiveTracesAgainstAnIndependentSolution) {
    const auto in = make_input();
    // The expected values are in samples, which at 1 ms equal the card's milliseconds. The card
    // gives the window by its start and end, the reference takes start and length: "5 80" becomes
    // ws = 5, w = 80 - 5 = 75. Fields left out take the defaults shown in the last case.
    const struct {
        const char* card;
        int ws, w, length, white, mode;
    } cases[] = {
        {"*DCON 10 0 20 5 80", 5, 75, 20, 10, 0},
        {"*DCON 5 1 30 0 200", 0, 200, 30, 5, 1},  // spiking
        {"*DCON 0 7 12 20 150", 20, 130, 12, 0, 7},
        {"*DCON", 0, 300, 51, 10, 0},  // defaults: the whole trace
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        ASSERT_EQ(run_cards(std::string(c.card) + "\n*OUTF out.dat\n").status, 0) << last.out;
        const auto out = output();
        ASSERT_EQ(out.size(), in.size());
        for (size_t t = 0; t < in.size(); ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(seis::word(out[t].header, seis::kTraceId),
                      seis::word(in[t].header, seis::kTraceId));
            if (t == 4) {
                EXPECT_EQ(out[t].samples, in[t].samples);  // dead: as read
                continue;
            }
            // The card states white noise in per cent, the reference takes a fraction: 10 becomes
            // 0.1.
            const auto ref = decontest::reference_decon(in[t].samples, c.ws, c.w, c.length,
                                                        c.white / 100.0, c.mode);
            // Must hold before the loop: alpha is cast to size_t there, and a negative value would
            // become a huge bound.
            ASSERT_GE(ref.alpha, 1);
            // The first alpha samples have no earlier data to be predicted from, so they must come
            // out exactly as they went in. The rest may differ by 1: results on either side of a
            // whole number, say 41.9999 and 42.0001, truncate to 41 and 42.
            for (size_t n = 0; n < in[t].samples.size(); ++n) {
                if (n < static_cast<size_t>(ref.alpha))
                    ASSERT_EQ(out[t].samples[n], in[t].samples[n]) << n;
                else
                    ASSERT_NEAR(out[t].samples[n], std::trunc(ref.y[n]), 1.0) << n;
            }
        }
        // Two records of three channels less the dead trace make 5.
        EXPECT_NE(list().find("  *Dcon: 5 trace(s) deconvolved\n"), std::string::npos) << list();
    }
}

TEST_F(DconRun, SameBytesAsQlook) {
    const auto in = make_input();
    // qlook's batch form: whitening, prediction, length, window, SSNs.
    const std::vector<std::vector<std::string>> forms = {
        {"10", "0", "20", "5", "80"},
        {"3", "1", "40", "10", "250"},
        {"0", "2", "15", "0", "120"},
    };
    for (const auto& f : forms) {
        const std::string card =
            "*DCON " + f[0] + " " + f[1] + " " + f[2] + " " + f[3] + " " + f[4];
        SCOPED_TRACE(card);
        ASSERT_EQ(run_cards(card + "\n*OUTF out.dat\n").status, 0) << last.out;
        // The order of the arguments matters: command, input, output, then the five parameters in
        // the card's order, and last the SSNs, here both records so that the two outputs can be
        // compared trace by trace.
        std::vector<std::string> args = {"d", "in.dat", "qlook.dat"};
        args.insert(args.end(), f.begin(), f.end());
        args.insert(args.end(), {"1", "2"});
        const auto q = frametest::qlook(dir.path(), "Esc", args);
        ASSERT_EQ(q.status, 0) << q.out;
        const auto a = output(), b = output("qlook.dat");
        ASSERT_EQ(a.size(), in.size());
        ASSERT_EQ(b.size(), in.size());
        for (size_t t = 0; t < in.size(); ++t) {
            if (t == 4) continue;  // qlook knows no dead traces
            EXPECT_EQ(a[t].samples, b[t].samples) << t;
            // Without this, two programs that both passed the traces through unchanged would also
            // agree.
            EXPECT_NE(a[t].samples, in[t].samples) << t;
        }
    }
}

TEST_F(DconRun, Listing) {
    make_input();
    // The second field chooses how the prediction distance is found: 0 and 2 name a rule applied
    // to the trace, while a value such as 8 is the distance itself in samples. With no window on
    // the card, its end is the trace length, 300 samples x 1 ms.
    const struct {
        const char* card;
        const char* listing;
    } cases[] = {
        {"*DCON",
         "  Predictive Deconvolution : Filter Length = 51 samples\n"
         "                Prediction Distance = second zero crossing\n"
         "                White Noise = 10 %\n"
         "                Design Window = 0 - 300 ms\n"},
        {"*DCON 3 2 40 10 250",
         "  Predictive Deconvolution : Filter Length = 40 samples\n"
         "                Prediction Distance = first negative lag + 1\n"
         "                White Noise = 3 %\n"
         "                Design Window = 10 - 250 ms\n"},
        {"*DCON 0 8 12",
         "  Predictive Deconvolution : Filter Length = 12 samples\n"
         "                Prediction Distance = 8 samples\n"
         "                White Noise = 0 %\n"
         "                Design Window = 0 - 300 ms\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run_cards(std::string(c.card) + "\n*OUTF out.dat\n").status, 0) << last.out;
        // The search text includes the card above and the *OUTF card below, so an extra or missing
        // line in between fails the test as well.
        EXPECT_NE(list().find(std::string(c.card) + "\n" + c.listing + "*OUTF out.dat\n"),
                  std::string::npos)
            << list();
    }
}

TEST_F(DconRun, CardErrors) {
    make_input();
    // The cases step just outside the limits: white noise 0 to 100, prediction field 0 to 299,
    // filter length 1 to 200, window start 0 to 299, window end above the start and at most 300.
    // The limits of 299 and 300 follow from the input's 300 samples at 1 ms.
    const struct {
        const char* card;
        const char* message;
    } cases[] = {
        {"*DCON 10 0 20 5 80 1", "*DCON: Need at most 5 parameter-fields"},
        {"*DCON -1", "*DCON: Field #1 is invalid"},
        {"*DCON 101", "*DCON: Field #1 is invalid"},
        {"*DCON 10 -1", "*DCON: Field #2 is invalid"},
        {"*DCON 10 300", "*DCON: Field #2 is invalid"},  // the trace has 300 samples
        {"*DCON 10 0 0", "*DCON: Field #3 is invalid"},
        {"*DCON 10 0 201", "*DCON: Field #3 is invalid"},
        {"*DCON 10 0 20 -5", "*DCON: Field #4 is invalid"},
        {"*DCON 10 0 20 300", "*DCON: Field #4 is invalid"},
        {"*DCON 10 0 20 50 50", "*DCON: Field #5 is invalid"},
        {"*DCON 10 0 20 50 301", "*DCON: Field #5 is invalid"},
    };
    for (const auto& c : cases) expect_card_error(c.card, c.message);
    // *DCON has no data cards of its own, so the GATE card is the one reported.
    expect_card_error("*DCON\nGATE 1 2\n", "GATE 1 2",
                      "Invalid card found @card:read_next_defcard");
    // Values at the edges of the ranges must still run, including windows of a single sample at
    // either end of the trace: 299 to 300 and 0 to 1.
    for (const char* ok : {"*DCON 100 299 200 299 300", "*DCON 0 1 1 0 1"})
        EXPECT_EQ(run_cards(std::string(ok) + "\n*OUTF out.dat\n").status, 0) << ok << last.out;
}

TEST_F(DconRun, DeadWindowKeptAndCounted) {
    // The first record is silent: its windows are dead and go on as read.
    auto traces = testsupport::raw_records({1, 2}, 2, 200, 1000, [](int ssn, int c, int i) {
        return ssn == 1 ? int16_t{0} : wave(ssn, c, i);
    });
    input(traces);
    // No window on the card means the whole trace, so for record 1 the window holds nothing but
    // zeros and there is no energy to design a filter from.
    ASSERT_EQ(run_cards("*DCON 10 0 20\n*OUTF out.dat\n").status, 0) << last.out;
    const auto out = output();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].samples, traces[0].samples);
    // Index 2 is the first channel of record 2: a dead window in one record must not stop the work
    // on the next.
    EXPECT_NE(out[2].samples, traces[2].samples);
    EXPECT_NE(
        list().find(
            "  *Dcon: 2 trace(s) deconvolved, 2 kept as read (dead window, no zero crossing or "
            "no solution)\n"),
        std::string::npos)
        << list();
}

}  // namespace
