// A land line as Debian's python3-segyio writes it (18 shots moving through
// a fixed spread of 24 receivers, with elevations and shot depths) brought in
// with seisconv import --cards; the cards under *SORT and *SURF give every
// trace the stations, CDP number, offset, elevations and datum statics worked
// out in the test from the line's layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "tests/support/seisconv_support.h"

using seis::word;
using testsupport::TempDir;

namespace {

// Receiver of channel c at station 200 + c, position 5 * station; the shot of
// field record 101 + k at station 198 + 2k.  Surface elevation in cm:
// 5000 + 20 * (station - 200); shots 120 cm deep.  Positions with scalar -10,
// elevations with scalar -100.
const char* kLine = R"(
import segyio, numpy as np
spec = segyio.spec(); spec.format = 5; spec.samples = list(range(30)); spec.tracecount = 18 * 24
F = segyio.TraceField
zc = lambda st: 5000 + 20 * (st - 200)
with segyio.create('line.sgy', spec) as f:
    i = 0
    for k in range(18):
        s = 198 + 2 * k
        for c in range(1, 25):
            r = 200 + c
            f.header[i] = {F.FieldRecord: 101 + k, F.TraceNumber: c, F.TRACE_SAMPLE_INTERVAL: 2000,
                           F.SourceGroupScalar: -10, F.SourceX: 50 * s, F.GroupX: 50 * r,
                           F.ElevationScalar: -100, F.ReceiverGroupElevation: zc(r),
                           F.SourceSurfaceElevation: zc(s), F.SourceDepth: 120}
            f.trace[i] = np.full(30, 100 * k + c, dtype=np.float32)
            i += 1
    f.bin.update(hdt=2000)
print('OK')
)";

int cm(int station) {
    return 5000 + 20 * (station - 200);
}

// Datum 40 under one layer of 1000 per second: 40 - e ms for an elevation of
// e metres, rounded half away from zero (e is in cm here, never on a half).
int datum_static(int e_cm) {
    int d = 4000 - e_cm;
    return d < 0 ? -((-d + 50) / 100) : (d + 50) / 100;
}

}  // namespace

TEST(CardsChain, LandLineWithElevationsSortsAndGetsItsDatumStatics) {
    if (!convtest::have_segyio()) GTEST_SKIP() << "python3-segyio is not installed";
    TempDir dir;
    const std::string d = dir.path().string();
    auto py = convtest::python(d, kLine);
    ASSERT_EQ(py.status, 0) << py.out;
    auto r = convtest::seisconv(d, {"import", "line.sgy", "--cards", "geometry.dck", "--se-cards",
                                    "surf.dck", "-o", "line.dat"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The cards file holds *SORT's cards only, the SE cards go to their own.
    const std::string cards = testsupport::read_file(dir.file("geometry.dck"));
    const std::string se = testsupport::read_file(dir.file("surf.dck"));
    EXPECT_EQ(cards.find("SE "), std::string::npos) << cards;
    // Every station of a source (198 to 232 by 2) or a receiver (201 to 224).
    EXPECT_EQ(testsupport::count_of(se, "\nSE "), 30) << se;
    // A fixed spread with moving shots: one pattern per shot position.
    EXPECT_EQ(testsupport::count_of(cards, "\nPN "), 18) << cards;
    testsupport::write_file(dir.file("run.dck"), ">>START\n*INPF line.dat\n*SORT\n" + cards +
                                                     "*SURF 40.0\nALVF 200.0 1000 0.0\n" + se +
                                                     "*OUTF out.dat\n>>END\n");
    r = testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, d);
    ASSERT_EQ(r.status, 0) << cards << r.out;

    auto out = testsupport::read_traces(dir.file("out.dat"));
    std::set<std::pair<int, int>> got;
    for (const auto& t : out) {
        const seis::Header& h = t.header;
        const int ssn = word(h, seis::kSourceSequence), c = word(h, seis::kChannel);
        ASSERT_GE(ssn, 101);
        ASSERT_LE(ssn, 118);
        got.insert({ssn, c});
        const int s = 198 + 2 * (ssn - 101), rs = 200 + c;
        SCOPED_TRACE("SSN " + std::to_string(ssn) + " channel " + std::to_string(c));
        EXPECT_EQ(word(h, seis::kShotStation), s);
        EXPECT_EQ(word(h, seis::kReceiverStation), rs);
        EXPECT_EQ(word(h, seis::kCdp), s + rs);
        EXPECT_EQ(word(h, seis::kOffset), 5 * std::abs(s - rs));
        EXPECT_EQ(word(h, seis::kHorizontalMultiplier), 1);
        EXPECT_EQ(word(h, seis::kReceiverElevation), cm(rs) / 100);
        EXPECT_EQ(word(h, seis::kSourceElevation), (cm(s) - 120) / 100);
        EXPECT_EQ(word(h, seis::kReceiverDatumStatic), datum_static(cm(rs)));
        EXPECT_EQ(word(h, seis::kSourceDatumStatic), datum_static(cm(s) - 120));
    }
    EXPECT_EQ(got.size(), 18u * 24u);
}

// A line at sea level, positions in feet: two shots 6 deep at stations 10 and
// 15 (elevation 0), receivers at stations 11 to 14 (elevation 0), station n
// at 5 n.  Elevations of 0 beside a shot depth are real: a source 6 below
// the surface, receivers on it.
const char* kSeaLevel = R"(
import segyio, numpy as np
spec = segyio.spec(); spec.format = 5; spec.samples = list(range(10)); spec.tracecount = 8
F = segyio.TraceField
with segyio.create('sea.sgy', spec) as f:
    i = 0
    for k, s in enumerate([10, 15]):
        for c in range(1, 5):
            f.header[i] = {F.FieldRecord: 1 + k, F.TraceNumber: c, F.TRACE_SAMPLE_INTERVAL: 2000,
                           F.SourceGroupScalar: 1, F.SourceX: 5 * s, F.GroupX: 5 * (10 + c),
                           F.ElevationScalar: 1, F.SourceDepth: 6}
            f.trace[i] = np.full(10, c, dtype=np.float32)
            i += 1
    f.bin.update(hdt=2000, mfeet=2)
print('OK')
)";

TEST(CardsChain, SeaLevelInFeetKeepsItsZeroElevationsAndUnit) {
    if (!convtest::have_segyio()) GTEST_SKIP() << "python3-segyio is not installed";
    TempDir dir;
    const std::string d = dir.path().string();
    auto py = convtest::python(d, kSeaLevel);
    ASSERT_EQ(py.status, 0) << py.out;
    // Without --se-cards the summary says the elevations have cards to give.
    auto r =
        convtest::seisconv(d, {"import", "sea.sgy", "--cards", "geometry.dck", "-o", "sea.dat"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("the headers carry elevations: --se-cards FILE writes their SE cards"),
              std::string::npos)
        << r.out;
    std::filesystem::remove(dir.file("sea.dat"));
    std::filesystem::remove(dir.file("geometry.dck"));
    r = convtest::seisconv(d, {"import", "sea.sgy", "--cards", "geometry.dck", "--se-cards",
                               "surf.dck", "-o", "sea.dat"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string cards = testsupport::read_file(dir.file("geometry.dck"));
    EXPECT_NE(cards.find("\nPTRN 5 4 0\n"), std::string::npos) << cards;
    EXPECT_EQ(cards.find("assumed"), std::string::npos) << cards;
    EXPECT_EQ(cards.find("SE "), std::string::npos) << cards;
    const std::string se = testsupport::read_file(dir.file("surf.dck"));
    ASSERT_EQ(se.rfind("! SE cards", 0), 0u) << se;
    EXPECT_EQ(se.substr(se.find('\n') + 1),
              "SE 10 -6 0\nSE 11 0\nSE 12 0\nSE 13 0\nSE 14 0\nSE 15 -6 0\n");
}
