// True amplitudes through import, stack and export: CDP gathers whose traces
// differ a thousandfold in level, written by Debian's python3-segyio,
// imported, stacked by tremo and exported, checked with segyio against the
// stack of the physical amplitudes; with a survey-wide scale, or AGC before
// the stack, the stacked counts are exactly those of a stack of counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/amplitude.h"
#include "tests/support/seisconv_support.h"

using seis::word;
using testsupport::TempDir;

namespace {

// Six CDPs (100 to 105) of eight traces, 250 samples at 2 ms: a wavelet a
// little later on every trace, plus a little noise, at a level between
// 1e-3 and 1e3 that differs from trace to trace.  Field records 10 + j,
// channel j + 1, offset 100 (j + 1).
const char* kLine = R"(
import segyio, numpy as np
spec = segyio.spec(); spec.format = 5; spec.samples = list(range(250)); spec.tracecount = 48
F = segyio.TraceField
rng = np.random.default_rng(5)
t = np.arange(250, dtype=np.float64)
with segyio.create('line.sgy', spec) as f:
    i = 0
    for c in range(6):
        for j in range(8):
            level = 10.0 ** ((3 * j + c) % 7 - 3)
            a = (np.pi * 0.06 * (t - 80 - 2 * j - c)) ** 2
            x = level * ((1 - 2 * a) * np.exp(-a) + 0.05 * rng.standard_normal(250))
            f.header[i] = {F.FieldRecord: 10 + j, F.TraceNumber: j + 1, F.CDP: 100 + c,
                           F.offset: 100 * (j + 1), F.TRACE_SAMPLE_INTERVAL: 2000,
                           F.TraceIdentificationCode: 1}
            f.trace[i] = x.astype(np.float32)
            i += 1
    f.bin.update(hdt=2000)
print('OK')
)";

// The trace file read as our format states it: counts times the kept factor
// of words 118-119 (the float's low half first; both 0 mean 1); the stack of
// each CDP compared with the stack of the imported amplitudes (within half a
// count of the 5000-count peak, 1e-4 of it, plus the float rounding of
// factor and sample) and with the stack of the physical amplitudes (plus the
// import's own half count of each trace, its factor / 2); the stacked
// headers.
const char* kCheck = R"(
import segyio, numpy as np, struct, sys
tol = float(sys.argv[1])
def trace_file(name):
    b = open(name, 'rb').read()
    ns = struct.unpack_from('<h', b, 2 * 57)[0]
    out = []
    for k in range(len(b) // (240 + 2 * ns)):
        w = np.frombuffer(b, dtype='<i2', count=120 + ns, offset=k * (240 + 2 * ns))
        bits = (int(w[117]) & 0xFFFF) | ((int(w[118]) & 0xFFFF) << 16)
        f = struct.unpack('<f', struct.pack('<I', bits))[0] if bits else 1.0
        out.append((w[120:].astype(np.float64), f))
    return out
F = segyio.TraceField
src = segyio.open('line.sgy', ignore_geometry=True)
cdp = list(src.attributes(F.CDP)[:])
imported = trace_file('in.dat')
out = segyio.open('stack.sgy', ignore_geometry=True)
assert out.tracecount == 6, out.tracecount
for c in range(6):
    idx = [i for i in range(len(cdp)) if cdp[i] == 100 + c]
    want = sum(imported[i][0] * imported[i][1] for i in idx) / len(idx)
    phys = sum(np.array(src.trace[i], dtype=np.float64) for i in idx) / len(idx)
    half = sum(imported[i][1] / 2 for i in idx) / len(idx)
    got = np.array(out.trace[c], dtype=np.float64)
    peak = np.abs(want).max()
    e1 = np.abs(got - want).max()
    e2 = np.abs(got - phys).max()
    if e1 > (tol + 1e-6) * peak:
        print('CDP', 100 + c, 'off the stack of the imported amplitudes by', e1 / peak, 'of its peak')
    if e2 > (tol + 1e-6) * peak + half:
        print('CDP', 100 + c, 'off the physical stack by', e2 / peak, 'of its peak')
    h = out.header[c]
    got_h = (h[F.offset], h[F.NStackedTraces], h[F.CDP], h[F.FieldRecord], h[F.TraceNumber],
             h[F.EnergySourcePoint], h[F.ShotPoint])
    if got_h != (0, len(idx), 100 + c, 0, 0, 0, 0): print('CDP', 100 + c, 'header', got_h)
print('CHECKED')
)";

class StackChain : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!convtest::have_segyio()) GTEST_SKIP() << "python3-segyio is not installed";
        auto py = convtest::python(dir.path().string(), kLine);
        ASSERT_EQ(py.status, 0) << py.out;
    }
    void import(const std::string& scale) {
        auto r = convtest::seisconv(dir.path().string(), {"import", "line.sgy", "--gathers",
                                                          "--scale", scale, "-o", "in.dat"});
        ASSERT_EQ(r.status, 0) << r.out;
    }
    // tremo: cards between the input and the output stack.dat.
    void stack(const std::string& cards, const std::string& input = "in.dat") {
        testsupport::write_file(dir.file("run.dck"), ">>START\n*INPF " + input + "\n" + cards +
                                                         "*STAK\n*OUTF stack.dat\n>>END\n");
        std::filesystem::remove(dir.file("stack.dat"));
        auto r = testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string());
        ASSERT_EQ(r.status, 0) << r.out;
    }
    void check_export(double tol) {
        auto r = convtest::seisconv(dir.path().string(),
                                    {"export", "stack.dat", "-o", "stack.sgy", "--format", "ieee"});
        ASSERT_EQ(r.status, 0) << r.out;
        std::string script = "import sys; sys.argv = ['check', '" + std::to_string(tol) + "']\n";
        auto py = convtest::python(dir.path().string(), script + kCheck);
        EXPECT_EQ(py.status, 0) << py.out;
        EXPECT_EQ(py.out, "CHECKED\n");
    }
    // Live traces of in.dat summed as counts, scaled so that the largest
    // sum truncates to 5000: the stack of counts, computed here.
    std::vector<std::vector<int16_t>> count_stacks(const std::vector<testsupport::TraceData>& in) {
        std::vector<std::vector<int16_t>> out;
        for (size_t first = 0; first < in.size(); first += 8) {
            std::vector<double> sum(in[first].samples.size(), 0.0);
            for (size_t k = first; k < first + 8; ++k)
                for (size_t i = 0; i < sum.size(); ++i) sum[i] += in[k].samples[i];
            double e = 1;
            for (double s : sum) e = std::max(e, std::fabs(std::trunc(s)));
            std::vector<int16_t> c;
            for (double s : sum) c.push_back(static_cast<int16_t>(std::trunc(s * 5000.0 / e)));
            out.push_back(c);
        }
        return out;
    }

    TempDir dir;
};

TEST_F(StackChain, PerTraceScaleGivesThePhysicalStack) {
    import("trace");
    stack("");
    check_export(1e-4);
}

// One factor for the whole survey: the stack of counts, exactly, and a
// factor that says what 5000 of its counts are.
TEST_F(StackChain, SurveyScaleGivesTheCountStack) {
    import("survey");
    stack("");
    const auto in = testsupport::read_traces(dir.file("in.dat"));
    const auto out = testsupport::read_traces(dir.file("stack.dat"));
    const auto want = count_stacks(in);
    ASSERT_EQ(out.size(), want.size());
    const double f = seis::kept_factor(in[0].header);
    for (size_t c = 0; c < out.size(); ++c) {
        EXPECT_EQ(out[c].samples, want[c]) << "CDP " << c;
        double e = 0;
        for (size_t i = 0; i < want[c].size(); ++i) {
            double s = 0;
            for (size_t k = 8 * c; k < 8 * c + 8; ++k) s += in[k].samples[i];
            e = std::max(e, std::fabs(s));
        }
        EXPECT_FLOAT_EQ(seis::kept_factor(out[c].header), static_cast<float>(f * e / 40000.0));
    }
    // Counts truncated: within a count of the 5000-count peak.
    check_export(2e-4);
}

// AGC first: every factor is reset, the stack is the stack of counts, as
// for the same traces imported without factors, and keeps none.
TEST_F(StackChain, AgcBeforeTheStackGivesTheCountStack) {
    import("trace");
    auto in = testsupport::read_traces(dir.file("in.dat"));
    for (auto& t : in) word(t.header, seis::kFactorLow) = word(t.header, seis::kFactorHigh) = 0;
    testsupport::write_traces(dir.file("none.dat"), in);
    stack("*SCAL 100\n", "none.dat");
    const auto want = testsupport::read_traces(dir.file("stack.dat"));
    stack("*SCAL 100\n");
    const auto got = testsupport::read_traces(dir.file("stack.dat"));
    ASSERT_EQ(got.size(), 6u);
    ASSERT_EQ(want.size(), 6u);
    for (size_t c = 0; c < got.size(); ++c) {
        EXPECT_EQ(got[c].samples, want[c].samples) << "CDP " << c;
        // The same header but for the history-file name of each run.
        for (int w = 1; w <= seis::kHeaderWords; ++w) {
            if (w >= seis::kHistoryLength && w < seis::kHistoryName + 20) continue;
            EXPECT_EQ(word(got[c].header, w), word(want[c].header, w))
                << "CDP " << c << " word# " << w;
        }
        EXPECT_FALSE(seis::has_kept_factor(got[c].header));
    }
}

}  // namespace
