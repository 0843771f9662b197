// SEG-Y written and read by an independent client, Debian's python3-segyio:
// its files in every sample format come in with their header values, our
// exports read back with their headers and samples, and amplitudes survive
// import and export (also through a tremo run) within the 16-bit bound:
// half a count times the kept factor, the trace's peak / 60000 for the
// per-trace scale.
#include <gtest/gtest.h>

#include "tests/support/seisconv_support.h"

using seis::word;
using testsupport::TempDir;

#define NEED_SEGYIO() \
    if (!convtest::have_segyio()) GTEST_SKIP() << "python3-segyio is not installed"

namespace {

// Six traces of 20 samples: field records 10 and 11 of 3 channels, delay
// -11 ms, 1000 us, offsets 125 m times the channel (the coordinate scalar
// -10 applies to positions only, never to the offset), CDP 100 +
// trace, the fifth trace dead; samples k * (i + 1) - 30 (integers: exact in
// every format).  Little-endian 16- and 8-bit samples are written by the
// script from their byte layout: python3-segyio 1.8 stores them in the wrong
// order.
const char* kWriter = R"(
import segyio, numpy as np, struct, sys
fmt = int(sys.argv[1]); endian = sys.argv[2]; out = sys.argv[3]
spec = segyio.spec(); spec.format = fmt; spec.samples = list(range(20)); spec.tracecount = 6; spec.endian = endian
F = segyio.TraceField
with segyio.create(out, spec) as f:
    for i in range(6):
        f.header[i] = {F.FieldRecord: 10 + i // 3, F.TraceNumber: i % 3 + 1, F.TRACE_SAMPLE_INTERVAL: 1000,
                       F.DelayRecordingTime: -11, F.offset: 125 * (i % 3 + 1), F.SourceGroupScalar: -10,
                       F.CDP: 100 + i, F.TraceIdentificationCode: 2 if i == 4 else 1}
        f.trace[i] = (np.arange(20) * (i + 1) - 30).astype(f.dtype)
    f.bin.update(hdt=1000)
size = {3: 2, 8: 1}.get(fmt)
if endian == 'little' and size:
    d = bytearray(open(out, 'rb').read())
    for i in range(6):
        o = 3600 + i * (240 + 20 * size) + 240
        d[o:o + 20 * size] = struct.pack('<20' + ('h' if size == 2 else 'b'), *[k * (i + 1) - 30 for k in range(20)])
    open(out, 'wb').write(d)
)";

}  // namespace

TEST(SegyImport, FilesOfPythonSegyioInEverySampleFormat) {
    NEED_SEGYIO();
    TempDir dir;
    testsupport::write_file(dir.file("writer.py"), kWriter);
    struct Case {
        int format;
        const char* endian;
        const char* name;
    };
    const Case cases[] = {{1, "big", "IBM float"},         {2, "big", "32-bit integer"},
                          {3, "big", "16-bit integer"},    {5, "big", "IEEE float"},
                          {8, "big", "8-bit integer"},     {1, "little", "IBM float"},
                          {2, "little", "32-bit integer"}, {3, "little", "16-bit integer"},
                          {5, "little", "IEEE float"},     {8, "little", "8-bit integer"}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.endian) + " " + c.name;
        auto w = testsupport::run_program(
            "/usr/bin/python3", {"writer.py", std::to_string(c.format), c.endian, "in.sgy"},
            dir.path().string());
        ASSERT_EQ(w.status, 0) << w.out;
        auto info = convtest::seisconv(dir.path().string(), {"info", "in.sgy"});
        EXPECT_NE(info.out.find(std::string(c.endian) + "-endian, " + c.name + " samples"),
                  std::string::npos)
            << what << "\n"
            << info.out;
        std::filesystem::remove(dir.file("in.dat"));
        auto r = convtest::seisconv(
            dir.path().string(), {"import", "in.sgy", "--scale", "1", "--gathers", "-o", "in.dat"});
        ASSERT_EQ(r.status, 0) << what << "\n" << r.out;
        auto t = testsupport::read_traces(dir.file("in.dat"));
        ASSERT_EQ(t.size(), 6u) << what;
        for (int i = 0; i < 6; ++i) {
            const seis::Header& h = t[i].header;
            EXPECT_EQ(word(h, 1), 1) << what;
            EXPECT_EQ(word(h, 2), 3) << what;
            EXPECT_EQ(word(h, 6), 10 + i / 3) << what;
            EXPECT_EQ(word(h, 92), 10 + i / 3) << what;
            EXPECT_EQ(word(h, 8), i % 3 + 1) << what;
            EXPECT_EQ(word(h, 12), 100 + i) << what;
            EXPECT_EQ(word(h, 14), 1) << what;  // every CDP a gather of one
            EXPECT_EQ(word(h, 88), 1) << what;
            EXPECT_EQ(word(h, 35), 1) << what;  // 125, 250, 375 m are whole
            EXPECT_EQ(word(h, 19), 125 * (i % 3 + 1)) << what;
            EXPECT_EQ(word(h, 15), i == 4 ? 2 : 1) << what;
            EXPECT_EQ(word(h, 55), -11) << what;
            EXPECT_EQ(word(h, 58), 20) << what;
            EXPECT_EQ(word(h, 59), 1000) << what;
            for (int k = 0; k < 20; ++k)
                EXPECT_EQ(t[i].samples[k], k * (i + 1) - 30) << what << " " << i << " " << k;
        }
    }
}

TEST(SegyExport, ReadBackByPythonSegyio) {
    NEED_SEGYIO();
    TempDir dir;
    auto r = testsupport::run_program(
        SYNTH_BIN,
        {"--out", "raw.dat", "--shots", "2", "--channels", "5", "--samples", "64", "--interval",
         "500", "--delay", "4", "--dead", "2:3"},
        dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    auto raw = testsupport::read_traces(dir.file("raw.dat"));
    ASSERT_EQ(raw.size(), 10u);
    // The expected headers and samples, from the trace file, for the script.
    std::string expect = "expect = [\n";
    for (const auto& t : raw) {
        expect += "  (" + std::to_string(word(t.header, 92)) + ", " +
                  std::to_string(word(t.header, 8)) + ", " + std::to_string(word(t.header, 15)) +
                  ", [";
        for (int16_t s : t.samples) expect += std::to_string(s) + ",";
        expect += "]),\n";
    }
    expect += "]\n";
    for (const char* format : {"ibm", "ieee", "int16"}) {
        std::filesystem::remove(dir.file("out.sgy"));
        r = convtest::seisconv(dir.path().string(),
                               {"export", "raw.dat", "-o", "out.sgy", "--format", format});
        ASSERT_EQ(r.status, 0) << r.out;
        auto py =
            convtest::python(dir.path().string(), expect + R"(
import segyio
F = segyio.TraceField
B = segyio.BinField
with segyio.open('out.sgy', ignore_geometry=True) as f:
    assert f.tracecount == len(expect), f.tracecount
    assert f.bin[B.Samples] == 64 and f.bin[B.Interval] == 500, f.bin
    assert f.bin[B.Format] == {'ibm': 1, 'ieee': 5, 'int16': 3}[')" +
                                                      std::string(format) + R"('], f.bin[B.Format]
    assert f.bin[B.SEGYRevision] == 256 and f.bin[B.TraceFlag] == 1 and f.bin[B.Traces] == 5, f.bin
    text = bytes(f.text[0]).decode('ascii')
    assert 'TRACE FILE raw.dat' in text and 'Raw Field Data' in text, text[:240]
    for i, (ssn, ch, tid, samples) in enumerate(expect):
        h = f.header[i]
        assert h[F.FieldRecord] == ssn and h[F.TraceNumber] == ch, (i, h[F.FieldRecord], h[F.TraceNumber])
        assert h[F.TraceIdentificationCode] == tid, (i, h[F.TraceIdentificationCode])
        assert h[F.DelayRecordingTime] == 4 and h[F.TRACE_SAMPLE_COUNT] == 64 and h[F.TRACE_SAMPLE_INTERVAL] == 500
        assert h[F.TRACE_SEQUENCE_FILE] == i + 1
        assert list(f.trace[i]) == samples, (i, list(f.trace[i])[:5], samples[:5])
print('OK')
)");
        EXPECT_EQ(py.status, 0) << format << "\n" << py.out;
        EXPECT_NE(py.out.find("OK"), std::string::npos) << format << "\n" << py.out;
    }
}

namespace {

// Four IEEE traces of peaks 1e-3, 1, 1e4 and 0 (a trace of zeros).
const char* kAmplitudes = R"(
import segyio, numpy as np
spec = segyio.spec(); spec.format = 5; spec.samples = list(range(500)); spec.tracecount = 4
peaks = [1e-3, 1.0, 1e4, 0.0]
with segyio.create('amp.sgy', spec) as f:
    for i, p in enumerate(peaks):
        f.header[i] = {segyio.TraceField.FieldRecord: 1, segyio.TraceField.TraceNumber: i + 1,
                       segyio.TraceField.TRACE_SAMPLE_INTERVAL: 2000}
        k = np.arange(500)
        f.trace[i] = (p * np.sin(0.05 * k) * np.exp(-k / 300.0)).astype(np.float32)
    f.bin.update(hdt=2000)
)";

// Compares back.sgy with amp.sgy within half a count times each trace's
// factor (per trace: peak / 60000; survey: largest peak / 60000), allowing
// the float rounding of the factor and the product (1e-6 relative).
std::string compare(bool survey) {
    return std::string("survey = ") + (survey ? "True" : "False") + R"(
import segyio, numpy as np
with segyio.open('amp.sgy', ignore_geometry=True) as a, segyio.open('back.sgy', ignore_geometry=True) as b:
    big = max(np.abs(a.trace[i]).max() for i in range(a.tracecount))
    zeroed = 0
    for i in range(a.tracecount):
        x = a.trace[i].astype(np.float64); y = b.trace[i].astype(np.float64)
        peak = np.abs(x).max()
        bound = (big if survey else peak) / 60000.0 * (1 + 1e-6) + 1e-6 * np.abs(x)
        assert np.all(np.abs(x - y) <= bound), (i, np.abs(x - y).max(), bound.max())
        if peak > 0:
            zeroed += int(np.sum((x != 0) & (np.abs(x * 30000.0 / (big if survey else peak)) < 0.5)))
print('OK zeroed', zeroed)
)";
}

}  // namespace

TEST(SegyAmplitudes, ImportExportWithinTheQuantisationBound) {
    NEED_SEGYIO();
    TempDir dir;
    auto w = convtest::python(dir.path().string(), kAmplitudes);
    ASSERT_EQ(w.status, 0) << w.out;
    for (bool survey : {false, true}) {
        std::vector<std::string> in{"import", "amp.sgy", "-o", "amp.dat"};
        if (survey) in.insert(in.end(), {"--scale", "survey"});
        std::filesystem::remove(dir.file("amp.dat"));
        std::filesystem::remove(dir.file("back.sgy"));
        auto r = convtest::seisconv(dir.path().string(), in);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string summary = r.out;
        r = convtest::seisconv(dir.path().string(),
                               {"export", "amp.dat", "-o", "back.sgy", "--format", "ieee"});
        ASSERT_EQ(r.status, 0) << r.out;
        auto py = convtest::python(dir.path().string(), compare(survey));
        ASSERT_EQ(py.status, 0) << py.out;
        // The samples that became 0, counted by the script, are the summary's.
        const std::string zeroed = py.out.substr(py.out.find("OK zeroed ") + 10);
        EXPECT_NE(
            summary.find("0 samples clipped, " + zeroed.substr(0, zeroed.find('\n')) + " became 0"),
            std::string::npos)
            << summary << py.out;
    }
}

TEST(SegyAmplitudes, KeptFactorsSurviveATremoRun) {
    NEED_SEGYIO();
    TempDir dir;
    ASSERT_EQ(convtest::python(dir.path().string(), kAmplitudes).status, 0);
    auto r = convtest::seisconv(dir.path().string(), {"import", "amp.sgy", "-o", "amp.dat"});
    ASSERT_EQ(r.status, 0) << r.out;
    testsupport::write_file(dir.file("copy.dck"),
                            ">>START\n*INPF amp.dat\n*OUTF copy.dat\n>>END\n");
    r = testsupport::run_program(TREMO_BIN, {"copy.dck", "copy.lst"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << testsupport::read_file(dir.file("copy.lst"));
    r = convtest::seisconv(dir.path().string(),
                           {"export", "copy.dat", "-o", "back.sgy", "--format", "ieee"});
    ASSERT_EQ(r.status, 0) << r.out;
    auto py = convtest::python(dir.path().string(), compare(false));
    EXPECT_EQ(py.status, 0) << py.out;
    // The history tremo wrote for copy.dat is in the textual header.
    py = convtest::python(dir.path().string(), R"(
import segyio
with segyio.open('back.sgy', ignore_geometry=True) as f:
    text = bytes(f.text[0]).decode('ascii')
    assert 'PROCESSING HISTORY' in text and '*INPF amp.dat' in text, text
print('OK')
)");
    EXPECT_EQ(py.status, 0) << py.out;
}
