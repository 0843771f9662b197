// The stacked file and the pilot file built from a small CDP-gather file,
// checked against stacks computed here.
#include "tremo/statics/pilot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "common/amplitude.h"
#include "common/trace_format.h"
#include "tests/support/traces.h"
#include "tremo/control/run_context.h"
#include "tremo/control/tempname.h"
#include "tremo/data/inpf.h"
#include "tremo/data/trace.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TraceData;
using Samples = std::vector<int16_t>;

constexpr int kSamples = 8;
constexpr int kFirstCdp = 10;
constexpr int kLastCdp = 14;
const int16_t kOffsets[] = {100, 300, 500};  // the three traces of every CDP

// A repeatable pattern within -20 to 20, so that the file and the expected stacks are computed
// from the same values. CDP 10, trace 0, sample 0 gives 130 % 41 - 20 = -13.
int16_t sample(int cdp, int k, int i) {
    return static_cast<int16_t>((cdp * 13 + k * 29 + i * 7) % 41 - 20);
}

// Live traces summed and scaled so that the largest truncated sum is 5000;
// an empty sum gives nothing (a dead trace).
Samples stack_of(const std::vector<Samples>& traces) {
    // Each trace passed in must hold kSamples values, because the sum below indexes them without
    // looking at their length.
    if (traces.empty()) return {};
    std::vector<double> sum(kSamples, 0.0);
    for (const auto& t : traces)
        for (int i = 0; i < kSamples; ++i) sum[static_cast<size_t>(i)] += t[static_cast<size_t>(i)];
    // Starting at 1 keeps an all-zero sum from dividing by zero; it stays zero.
    double e = 1;
    for (double v : sum) e = std::max(e, std::fabs(std::trunc(v)));
    Samples out;
    // The scaled value is cut toward zero, not rounded: with a peak of 41, a sum of 7 becomes
    // 853.66 and is kept as 853.
    for (double v : sum) out.push_back(static_cast<int16_t>(std::trunc(v * 5000.0 / e)));
    return out;
}

// Writes five CDPs of three traces to a scratch directory and opens them as the current input.
// Each test then builds its own PilotFile on ctx and compares what it reads back with stacks
// computed from sample().
class PilotFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep the directories of tests running at the same time apart.
        dir = fs::temp_directory_path() /
              ("tremo_pilot_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // The old directory is remembered before the change, so that TearDown can return to it;
        // relative names such as in.dat then land in the scratch directory.
        old = fs::current_path();
        fs::current_path(dir);
        std::vector<TraceData> traces;
        for (int c = kFirstCdp; c <= kLastCdp; ++c)
            for (int k = 0; k < 3; ++k) {
                TraceData t;
                seis::word(t.header, seis::kRecordIndexCode) = seis::kCdpGatherData;
                seis::word(t.header, seis::kCdp) = static_cast<int16_t>(c);
                seis::word(t.header, seis::kTraceNumber) = static_cast<int16_t>(k + 1);
                seis::word(t.header, seis::kTraceId) = seis::kLiveTrace;
                // The offset is stored tenfold along with a multiplier of 10, so 300 stands in the
                // header as 3000. The offset limits select the right traces only if the multiplier
                // is divided out.
                seis::word(t.header, seis::kOffset) = static_cast<int16_t>(kOffsets[k] * 10);
                seis::word(t.header, seis::kHorizontalMultiplier) = 10;
                seis::word(t.header, seis::kEndOfRecord) = k == 2 ? 1 : 0;
                seis::word(t.header, seis::kSampleCount) = kSamples;
                seis::word(t.header, seis::kSampleInterval) = 2000;
                for (int i = 0; i < kSamples; ++i) t.samples.push_back(sample(c, k, i));
                // SetUp runs after construction, so this call reaches the factor_of of a derived
                // fixture.
                seis::set_kept_factor(t.header, factor_of(k));
                traces.push_back(t);
            }
        testsupport::write_traces("in.dat", traces);
        create_namelists(true);
        input = std::make_unique<InputFile>("in.dat");
        adopt_input_file(ctx, *input);
        ctx.samp = ctx.proc_samp = kSamples;
        ctx.spms = 0.5f;
        current = std::make_unique<ProcTrace>(kSamples);
        // ctx only borrows the current trace and the input file; the fixture owns both, and they
        // must outlive any use through ctx.
        ctx.trace = current.get();
        input->openfile();
        ctx.cur_inputfile = input.get();
    }
    // The kept factor of trace k of every CDP.
    virtual float factor_of(int /*k*/) const { return 1.0f; }

    void TearDown() override {
        // The pilot goes first because it was built on ctx, which still points at the input and
        // the current trace.
        pilot.reset();
        input.reset();
        current.reset();
        delete_namelists();
        // The scratch directory must be left before it is removed, otherwise the next SetUp would
        // start from a current directory that no longer exists.
        fs::current_path(old);
        fs::remove_all(dir);
    }

    // The stacked trace of cdp from the traces whose offset is in range.
    Samples stacked(int cdp, float minoffset, float maxoffset) const {
        std::vector<Samples> used;
        for (int k = 0; k < 3; ++k) {
            if (kOffsets[k] < minoffset || kOffsets[k] > maxoffset) continue;
            Samples s;
            for (int i = 0; i < kSamples; ++i) s.push_back(sample(cdp, k, i));
            used.push_back(s);
        }
        return stack_of(used);
    }

    // The pilots read back, by record number, and their kept factors.
    std::map<int, Samples> pilots() {
        std::map<int, Samples> out;
        Trace t(kSamples);
        while (pilot->gettrace(t)) {
            EXPECT_EQ(t.word(seis::kEndOfRecord), 1);
            EXPECT_EQ(t.word(seis::kHistoryLength), 0);
            // Copied out because the next gettrace reuses the buffer of t.
            out[t.word(seis::kCdp)] = Samples(t.data.get(), t.data.get() + kSamples);
            factors[t.word(seis::kCdp)] = seis::kept_factor(t.header);
        }
        return out;
    }
    // Filled by pilots() as it reads, so it is empty until that has run.
    std::map<int, float> factors;

    fs::path dir, old;
    RunContext ctx;
    std::unique_ptr<InputFile> input;
    std::unique_ptr<ProcTrace> current;
    std::unique_ptr<PilotFile> pilot;
};

TEST_F(PilotFileTest, ThreeCdpPilotsWithoutWeights) {
    pilot = std::make_unique<PilotFile>(ctx, 3, 0.0f, 32767.0f, false, nullptr);
    const auto got = pilots();
    ASSERT_EQ(got.size(), 5u);
    for (int b = kFirstCdp; b <= kLastCdp; ++b) {
        std::vector<Samples> window;
        // The window is clipped at the ends of the input: CDP 10 uses 10 and 11, CDP 14 uses 13
        // and 14. Each CDP is first stacked to a peak of 5000 on its own, then the stacks are
        // summed and scaled again.
        for (int c = std::max(b - 1, kFirstCdp); c <= std::min(b + 1, kLastCdp); ++c)
            window.push_back(stacked(c, 0.0f, 32767.0f));
        EXPECT_EQ(got.at(b), stack_of(window)) << "CDP " << b;
    }
}

TEST_F(PilotFileTest, OffsetLimitsAreInclusive) {
    // Offsets 300 and 500 enter, 100 does not.
    pilot = std::make_unique<PilotFile>(ctx, 1, 300.0f, 500.0f, false, nullptr);
    const auto got = pilots();
    ASSERT_EQ(got.size(), 5u);
    // A window of one CDP still passes through the second scaling, which changes nothing because
    // its peak is already 5000.
    for (int b = kFirstCdp; b <= kLastCdp; ++b)
        EXPECT_EQ(got.at(b), stack_of({stacked(b, 300.0f, 500.0f)})) << "CDP " << b;
}

TEST_F(PilotFileTest, WeightsAndAProcessingRangeInsideTheInput) {
    // Only CDPs 12 and 13 get a pilot, but 11 and 14 must still enter their windows as neighbours.
    ctx.proc_first_rec = 12;
    ctx.proc_last_rec = 13;
    const float perc[] = {0.75f, 1.5f, 0.75f};
    pilot = std::make_unique<PilotFile>(ctx, 3, 0.0f, 32767.0f, true, perc);
    const auto got = pilots();
    ASSERT_EQ(got.size(), 2u);
    for (int b = 12; b <= 13; ++b) {
        std::vector<Samples> window;
        for (int c = b - 1; c <= b + 1; ++c) {
            Samples s = stacked(c, 0.0f, 32767.0f);
            // The weighted sample is cut to an integer before the sum, so -333 * 0.75 = -249.75
            // enters as -249. Index 0 of perc belongs to CDP b - 1.
            for (auto& v : s) v = static_cast<int16_t>(std::trunc(v * perc[c - b + 1]));
            window.push_back(s);
        }
        EXPECT_EQ(got.at(b), stack_of(window)) << "CDP " << b;
    }
}

TEST_F(PilotFileTest, InputPositionIsRestored) {
    // Reading one trace first puts the input at a known place; building the pilot reads the input
    // too, yet the next read must give trace 2.
    ASSERT_TRUE(input->gettrace(*current));
    ASSERT_EQ(current->word(seis::kTraceNumber), 1);
    pilot = std::make_unique<PilotFile>(ctx, 3, 0.0f, 32767.0f, false, nullptr);
    ASSERT_TRUE(input->gettrace(*current));
    EXPECT_EQ(current->word(seis::kCdp), kFirstCdp);
    EXPECT_EQ(current->word(seis::kTraceNumber), 2);
}

TEST_F(PilotFileTest, ReadChosenBeforeIsKept) {
    // A sort chose the fourth trace (CDP 11, trace 1) to be read next.
    input->read_next_at(3 * seis::trace_bytes(kSamples));
    // The position chosen above skips the three traces of CDP 10. Building the pilot must neither
    // use up that choice nor replace it.
    pilot = std::make_unique<PilotFile>(ctx, 3, 0.0f, 32767.0f, false, nullptr);
    ASSERT_TRUE(input->gettrace(*current));
    EXPECT_EQ(current->word(seis::kCdp), 11);
    EXPECT_EQ(current->word(seis::kTraceNumber), 1);
}

// Trace 2 of every CDP is a hundred times louder than traces 1 and 3,
// whose counts are as large: the pilot is the stack of the amplitudes, which
// the loud trace dominates, not the stack of the counts.
class PilotFactorTest : public PilotFileTest {
  protected:
    // k counts from zero, so k == 1 is the trace numbered 2 in the header.
    float factor_of(int k) const override { return k == 1 ? 1.0f : 0.01f; }
};

TEST_F(PilotFactorTest, PilotOfFactorsAHundredfoldApartFollowsTheLoudTrace) {
    pilot = std::make_unique<PilotFile>(ctx, 1, 0.0f, 32767.0f, false, nullptr);
    const auto got = pilots();
    ASSERT_EQ(got.size(), 5u);
    for (int b = kFirstCdp; b <= kLastCdp; ++b) {
        // The mean amplitude, its peak on 5000 counts, rounded.
        std::vector<double> a(kSamples, 0.0);
        double peak = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            for (int k = 0; k < 3; ++k)
                a[i] += static_cast<double>(factor_of(k)) * sample(b, k, static_cast<int>(i));
            a[i] /= 3;
            peak = std::max(peak, std::fabs(a[i]));
        }
        // An amplitude is a count times its factor, so this factor puts the peak on 5000 counts.
        // It passes through float because the kept factor is read back as one.
        const double f = static_cast<float>(peak / 5000.0);
        EXPECT_NEAR(factors.at(b), f, f * 1e-6) << "CDP " << b;
        const Samples& p = got.at(b);
        double pl = 0, pp = 0, ll = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // Half a count is the most that rounding to the nearest integer can add; the rest
            // allows for floating-point error.
            EXPECT_NEAR(p[i], a[i] / f, 0.5 + 1e-6) << "CDP " << b << " sample " << i;
            const double loud = sample(b, 1, static_cast<int>(i));
            pl += p[i] * loud;
            pp += static_cast<double>(p[i]) * p[i];
            ll += loud * loud;
        }
        // Normalized correlation with the loud trace, where 1 means the same shape. The two quiet
        // traces add at most 2 * 0.01 * 20 = 0.4 to samples that reach up to 20, so the shape
        // hardly changes.
        EXPECT_GT(pl / std::sqrt(pp * ll), 0.999) << "CDP " << b;
    }
}

}  // namespace
