// The kept amplitude factor (words 118-119) through every operation of the
// real program: operations that only scale or move samples keep it, AGC
// and deconvolution reset it (and the listing says so once), *STAK writes
// the factor of its stacked counts, and a stack of traces of different
// factors is the stack of their amplitudes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/amplitude.h"
#include "tests/support/gathers.h"

namespace moveout_test {
namespace {

using seis::word;

constexpr int kSamples = 200;
const std::vector<int> kOffsets = {100, 300, 500, 700};

int16_t wavelet(int cdp, int offset, int i) {
    const double t = i - 60 - offset / 100;
    return static_cast<int16_t>(9000.0 * std::exp(-t * t / 40.0) * std::cos(0.6 * t) +
                                300.0 * std::sin(0.37 * i * (1 + cdp % 3)) + offset % 7 - 3);
}

// Two CDP gathers of four traces, every trace with the factor f.
std::vector<TraceData> factored(float f) {
    auto in = gathers({100, 101}, kOffsets, kSamples, 2000, wavelet);
    for (auto& t : in) seis::set_kept_factor(t.header, f);
    return in;
}

constexpr const char* kResetNote =
    "amplitudes are relative from here on: the kept amplitude factor of";

enum class Factor { kKeeps, kResets, kWrites };
struct Case {
    const char* cards;
    Factor factor;
};

class FactorRun : public TremoRun {};

TEST_F(FactorRun, EachOperationKeepsResetsOrWritesTheFactor) {
    const float f = 0.25f;
    const auto in = factored(f);
    input(in);
    const Case cases[] = {
        {"*EDKL 12 14\nKILL 100 100 1 1\n", Factor::kKeeps},
        {"*EDMT 12 14\nMUTE 100 1 0 40\n", Factor::kKeeps},
        {"*EDFM 12 14\nFARM 100 1 40\n", Factor::kKeeps},
        {"*EDRV\n", Factor::kKeeps},
        {"*AUED 100\n", Factor::kKeeps},
        {"*RESP 2\n", Factor::kKeeps},
        {"*F_FILT BP 10 20 60 80\n", Factor::kKeeps},
        {"*T_FILT 10 40\n", Factor::kKeeps},
        {"*NMOT\nVELF 100 0 2000\n", Factor::kKeeps},
        {"*STAT 3 10\n", Factor::kKeeps},
        {"*SCAL 100\n", Factor::kResets},
        {"*DCON 10 0 20\n", Factor::kResets},
        {"*STAK\n", Factor::kWrites},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run_cards(std::string(c.cards) + "*OUTF out.dat\n").status, 0)
            << c.cards << last.out;
        const auto out = output();
        const std::string lst = list();
        const size_t note = lst.find(kResetNote);
        switch (c.factor) {
            case Factor::kKeeps:
                ASSERT_EQ(out.size(), in.size()) << c.cards;
                for (const auto& t : out) EXPECT_EQ(seis::kept_factor(t.header), f) << c.cards;
                EXPECT_EQ(note, std::string::npos) << c.cards;
                break;
            case Factor::kResets:
                ASSERT_EQ(out.size(), in.size()) << c.cards;
                for (const auto& t : out) {
                    EXPECT_EQ(word(t.header, seis::kFactorLow), 0) << c.cards;
                    EXPECT_EQ(word(t.header, seis::kFactorHigh), 0) << c.cards;
                }
                // Once, with the count of the traces.
                ASSERT_NE(note, std::string::npos) << c.cards << lst;
                EXPECT_EQ(lst.find(kResetNote, note + 1), std::string::npos) << c.cards;
                EXPECT_NE(lst.find(std::string(kResetNote) + " 8 trace(s)"), std::string::npos)
                    << lst;
                break;
            case Factor::kWrites:
                // One stack per CDP: its counts are those of the traces' counts
                // summed and scaled to 5000 (e the largest sum), and 5000 counts
                // stand for f * e / 4, the largest mean amplitude.
                ASSERT_EQ(out.size(), 2u) << c.cards;
                for (size_t k = 0; k < 2; ++k) {
                    double e = 0;
                    for (int i = 0; i < kSamples; ++i) {
                        double s = 0;
                        for (size_t j = 0; j < 4; ++j)
                            s += in[4 * k + j].samples[static_cast<size_t>(i)];
                        e = std::max(e, std::fabs(s));
                    }
                    EXPECT_FLOAT_EQ(seis::kept_factor(out[k].header),
                                    static_cast<float>(f * e / (5000.0 * 4)));
                }
                break;
        }
    }
}

// Without kept factors the same runs leave words 118-119 as they were, and
// the listing says nothing of factors.
TEST_F(FactorRun, NoFactorStaysNone) {
    input(factored(1.0f));
    for (const char* cards : {"*SCAL 100\n", "*DCON 10 0 20\n", "*STAK\n", "*STAK 2\n"}) {
        ASSERT_EQ(run_cards(std::string(cards) + "*OUTF out.dat\n").status, 0) << last.out;
        for (const auto& t : output()) {
            EXPECT_EQ(word(t.header, seis::kFactorLow), 0) << cards;
            EXPECT_EQ(word(t.header, seis::kFactorHigh), 0) << cards;
        }
        EXPECT_EQ(list().find(kResetNote), std::string::npos) << cards;
    }
}

// Same counts, factors a hundredfold apart: the stack is the mean of the
// amplitudes (option 1) or their sum over the square root of the fold
// (option 2), within half a count of its 5000-count peak.
TEST_F(FactorRun, StackOfDifferentFactorsIsTheStackOfAmplitudes) {
    auto in = gathers({100}, kOffsets, kSamples, 2000, wavelet);
    const float factors[] = {0.01f, 1.0f, 0.5f, 0.01f};
    for (size_t j = 0; j < 4; ++j) seis::set_kept_factor(in[j].header, factors[j]);
    input(in);
    for (const char* option : {"", " 2"}) {
        ASSERT_EQ(run_cards(std::string("*STAK") + option + "\n*OUTF out.dat\n").status, 0)
            << last.out;
        const auto out = output();
        ASSERT_EQ(out.size(), 1u);
        const double divisor = *option ? 2.0 : 4.0;
        std::vector<double> expect(kSamples, 0.0);
        double peak = 0;
        for (size_t i = 0; i < expect.size(); ++i) {
            for (size_t j = 0; j < 4; ++j)
                expect[i] += static_cast<double>(factors[j]) * in[j].samples[i];
            expect[i] /= divisor;
            peak = std::max(peak, std::fabs(expect[i]));
        }
        const float f = seis::kept_factor(out[0].header);
        EXPECT_NEAR(f, peak / 5000.0, peak / 5000.0 * 1e-6);
        int top = 0;
        for (size_t i = 0; i < expect.size(); ++i) {
            EXPECT_NEAR(out[0].samples[i] * static_cast<double>(f), expect[i], 0.5 * f * 1.0001)
                << i;
            top = std::max(top, std::abs(static_cast<int>(out[0].samples[i])));
        }
        EXPECT_EQ(top, 5000);
        EXPECT_EQ(word(out[0].header, seis::kFold), 4);
    }
}

}  // namespace
}  // namespace moveout_test
