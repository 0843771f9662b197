// Field files as they come: awkward SEG-Y files written by Debian's
// python3-segyio in the test, each with its expected outcome (read, read
// with a warning, or refused with a named reason).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/seisconv_support.h"

using seis::word;
using testsupport::TempDir;

#define NEED_SEGYIO() \
    if (!convtest::have_segyio()) GTEST_SKIP() << "python3-segyio is not installed"

namespace {

// What every script of the corpus starts with: write(name, headers) writes a
// SEG-Y file of one trace per header dictionary, 8 samples of 1 ms, sample k
// of a trace being its field record * 100 + its channel + k (IEEE floats
// unless fmt says otherwise); shot(record, channels, ...) gives the headers
// of one field record.
const char* kPrelude = R"(
import segyio, numpy as np, struct, sys
F = segyio.TraceField
def write(out, headers, ns=8, fmt=5, endian='big', binary={}):
    spec = segyio.spec(); spec.format = fmt; spec.samples = list(range(ns))
    spec.tracecount = len(headers); spec.endian = endian
    with segyio.create(out, spec) as f:
        for i, h in enumerate(headers):
            d = {F.TRACE_SAMPLE_INTERVAL: 1000, F.TRACE_SAMPLE_COUNT: ns}
            d.update(h)
            f.header[i] = d
            f.trace[i] = (np.arange(ns) + h.get(F.FieldRecord, 0) * 100 + h.get(F.TraceNumber, 0)).astype(f.dtype)
        b = {segyio.BinField.Interval: 1000}
        b.update(binary)
        f.bin.update(b)
def shot(record, channels, **kw):
    out = []
    for c in range(1, channels + 1):
        d = {F.FieldRecord: record, F.TraceNumber: c}
        d.update({getattr(F, k): v for k, v in kw.items()})
        out.append(d)
    return out
)";

class FieldFiles : public ::testing::Test {
  protected:
    void make(const std::string& script) {
        auto w = convtest::python(dir.path().string(), std::string(kPrelude) + script);
        ASSERT_EQ(w.status, 0) << w.out;
    }
    testsupport::RunResult seisconv(const std::vector<std::string>& args) {
        last = convtest::seisconv(dir.path().string(), args);
        return last;
    }
    bool printed(const std::string& text) const { return last.out.find(text) != std::string::npos; }
    std::vector<testsupport::TraceData> traces(const std::string& name = "out.dat") const {
        return testsupport::read_traces(dir.file(name));
    }
    // (field record, channel) of every trace of a file, in order.
    std::vector<std::pair<int, int>> keys(const std::string& name = "out.dat") const {
        std::vector<std::pair<int, int>> k;
        for (const auto& t : traces(name)) k.push_back({word(t.header, 6), word(t.header, 8)});
        return k;
    }
    TempDir dir;
    testsupport::RunResult last;
};

std::vector<std::pair<int, int>> records_of(const std::vector<int>& records, int channels) {
    std::vector<std::pair<int, int>> k;
    for (int r : records)
        for (int c = 1; c <= channels; ++c) k.push_back({r, c});
    return k;
}

// Files named by their record, given in the shell's order (1, 10, 2): the
// records come out in increasing order, each trace with its own samples, and
// the summary says the order was changed; in increasing order it says nothing.
TEST_F(FieldFiles, RecordsComeOutInIncreasingOrderWhateverTheOrderOfTheFiles) {
    NEED_SEGYIO();
    make("for r in (1, 2, 10): write('%d.sgy' % r, shot(r, 3))\n");
    ASSERT_EQ(
        seisconv({"import", "1.sgy", "10.sgy", "2.sgy", "--scale", "1", "-o", "out.dat"}).status, 0)
        << last.out;
    EXPECT_TRUE(printed("field records put in increasing order")) << last.out;
    EXPECT_EQ(keys(), records_of({1, 2, 10}, 3));
    for (const auto& t : traces())
        EXPECT_EQ(t.samples[2], word(t.header, 6) * 100 + word(t.header, 8) + 2);
    std::filesystem::remove(dir.file("out.dat"));
    ASSERT_EQ(seisconv({"import", "1.sgy", "2.sgy", "10.sgy", "-o", "out.dat"}).status, 0);
    EXPECT_FALSE(printed("increasing order")) << last.out;
    EXPECT_EQ(keys(), records_of({1, 2, 10}, 3));
}

// A record met in two files is refused, naming both, unless --renumber
// numbers the records 1, 2, ... in the order given.
TEST_F(FieldFiles, ARecordInTwoFilesIsRefusedUnlessRenumbered) {
    NEED_SEGYIO();
    make("write('a.sgy', shot(7, 2) + shot(5, 2))\nwrite('b.sgy', shot(5, 2))\n");
    EXPECT_EQ(seisconv({"import", "a.sgy", "b.sgy", "-o", "out.dat"}).status, 1);
    EXPECT_TRUE(printed("record 5 is in a.sgy and in b.sgy")) << last.out;
    EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat")));
    ASSERT_EQ(seisconv({"import", "a.sgy", "b.sgy", "--renumber", "--scale", "1", "-o", "out.dat"})
                  .status,
              0)
        << last.out;
    EXPECT_TRUE(printed("records numbered 1, 2, ... in the order given")) << last.out;
    EXPECT_EQ(keys(), records_of({1, 2, 3}, 2));
    // CDP gathers keep their records' own numbers: --renumber with --gathers
    // is refused before anything is touched.
    const std::string before = testsupport::read_file(dir.file("out.dat"));
    EXPECT_EQ(
        seisconv({"import", "a.sgy", "b.sgy", "--renumber", "--gathers", "-o", "out.dat"}).status,
        2);
    EXPECT_TRUE(printed("seisconv: --renumber numbers field records and goes without --gathers"))
        << last.out;
    EXPECT_TRUE(testsupport::read_file(dir.file("out.dat")) == before);
    // The traces keep their samples: records 7, 5 of a.sgy, then 5 of b.sgy.
    const int was[] = {7, 7, 5, 5, 5, 5};
    auto t = traces();
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_EQ(t[i].samples[0], was[i] * 100 + word(t[i].header, 8)) << i;
}

}  // namespace

namespace {

// Sample counts: trace headers that disagree with a binary header that the
// file's size fits are read by the binary header with one warning; a binary
// header the size does not fit gives way to trace headers it fits; a file
// fitting neither is refused naming both counts and its size, and info shows
// everything it read before the problem.
TEST_F(FieldFiles, SampleCountsOfBinaryHeaderTraceHeadersAndFileSize) {
    NEED_SEGYIO();
    make(R"(
write('good.sgy', shot(1, 3) + shot(2, 3))
d = bytearray(open('good.sgy', 'rb').read())
def patched(name, at, fmt, value, data=None):
    b = bytearray(data if data is not None else d)
    struct.pack_into(fmt, b, at, value)
    open(name, 'wb').write(b)
    return b
# Trace headers of an earlier version of the file: 1500 samples in every one.
b = bytearray(d)
for i in range(6): struct.pack_into('>H', b, 3600 + i * 272 + 114, 1500)
open('stale.sgy', 'wb').write(b)
# The binary header of an earlier version: 1500.
patched('binary.sgy', 3220, '>H', 1500)
# Trace 2 really has 12 samples (16 bytes more), its header says so.
b = d[:3600 + 544] + bytes(16) + d[3600 + 544:]
patched('unequal.sgy', 3600 + 272 + 114, '>H', 12, b)
# A partial trace at the end, and no traces at all.
open('cut.sgy', 'wb').write(d + bytes(100))
open('empty.sgy', 'wb').write(d[:3600])
)");
    struct Case {
        const char* file;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"stale.sgy", 0,
         "stale.sgy: warning: 6 of 6 trace headers give another sample count (1500 first) than "
         "the binary header and the file's size (8): read by the binary header"},
        {"binary.sgy", 0,
         "binary.sgy: warning: the binary header gives 1500 samples per trace, the trace headers "
         "and the file's size 8: read by the trace headers"},
        {"unequal.sgy", 1,
         "unequal.sgy: traces of unequal length: trace 2 has 12 samples, the binary header 8, and "
         "the file's 1648 bytes of traces are a whole number of neither (file size 5248 bytes)"},
        {"cut.sgy", 1,
         "cut.sgy: truncated SEG-Y file: the 1732 bytes after the headers are not a whole number "
         "of 8-sample traces (100 bytes left over)"},
        {"empty.sgy", 1, "empty.sgy: truncated SEG-Y file: no whole trace (3600 bytes)"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("out.dat"));
        seisconv({"import", c.file, "--scale", "1", "-o", "out.dat"});
        EXPECT_EQ(last.status, c.status) << c.file << last.out;
        EXPECT_TRUE(printed(std::string("seisconv: ") + c.message)) << c.file << last.out;
        if (c.status == 0) {
            EXPECT_EQ(testsupport::count_of(last.out, "warning"), 1) << last.out;
            EXPECT_EQ(keys(), records_of({1, 2}, 3)) << c.file;
            for (const auto& t : traces()) {
                ASSERT_EQ(t.samples.size(), 8u);
                EXPECT_EQ(t.samples[7], word(t.header, 6) * 100 + word(t.header, 8) + 7);
            }
        } else {
            EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat"))) << c.file;
        }
        // info: the format and what it read, then the same message.
        seisconv({"info", c.file});
        EXPECT_EQ(last.status, c.status) << c.file << last.out;
        EXPECT_TRUE(printed("big-endian, IEEE float samples")) << last.out;
        EXPECT_TRUE(printed(std::string("seisconv: ") + c.message)) << c.file << last.out;
        if (c.status == 0) {
            EXPECT_TRUE(printed("field record         1 to 2")) << last.out;
        }
    }
}

}  // namespace

namespace {

// The coordinate scalar applies to positions only: a streamer line's
// offsets of -7040 to -40 m with a scalar of -1000 come in as they are
// (word# 19 at multiplier 1), its positions divided by 1000; map
// coordinates with scalars -100 and 10 become the same metres.
TEST_F(FieldFiles, CoordinateScalarForPositionsOnlyNeverTheOffset) {
    NEED_SEGYIO();
    make(R"(
h = []
for k in range(2):
    for c in range(1, 5):
        h.append({F.FieldRecord: 1 + k, F.TraceNumber: c, F.CDP: 10 + 2 * k + c, F.offset: -40 - 2000 * (4 - c) - 1000 * k,
                  F.SourceGroupScalar: -1000, F.SourceX: 7000000 + 25000 * k, F.GroupX: 7000000 + 25000 * k - 40000 - 2000000 * (4 - c)})
write('streamer.sgy', h)
write('map100.sgy', shot(1, 2, SourceGroupScalar=-100, SourceX=50000000, GroupX=50004000, SourceY=670000000))
write('map10.sgy', shot(1, 2, SourceGroupScalar=10, SourceX=50000, GroupX=50004, SourceY=670000))
)");
    ASSERT_EQ(seisconv({"import", "streamer.sgy", "--gathers", "-o", "out.dat"}).status, 0)
        << last.out;
    auto t = traces();
    ASSERT_EQ(t.size(), 8u);
    for (const auto& tr : t) {
        const int c = word(tr.header, 8), k = word(tr.header, 6) - 1;
        EXPECT_EQ(word(tr.header, 35), 1);
        EXPECT_EQ(word(tr.header, 19), -40 - 2000 * (4 - c) - 1000 * k);
    }
    seisconv({"info", "streamer.sgy"});
    EXPECT_TRUE(printed("offset               -7040 to -40")) << last.out;
    EXPECT_TRUE(printed("source x             7000 to 7025")) << last.out;
    for (const char* f : {"map100.sgy", "map10.sgy"}) {
        seisconv({"info", f});
        EXPECT_EQ(last.status, 0);
        EXPECT_TRUE(printed("source x             500000\n")) << last.out;
        EXPECT_TRUE(printed("receiver x           500040\n")) << last.out;
    }
}

// Header faults with a way round them: a scalar that differs within a shot
// is named in the refusal and --coordinate-scalar replaces it (with
// --unit for a file that states no unit); channel numbers that repeat
// within a record are refused for cards and --channels-from-order numbers
// them by their order.
TEST_F(FieldFiles, FaultyScalarsAndChannelsWithTheirOptions) {
    NEED_SEGYIO();
    make(R"(
h = []
for k in range(2):
    for c in range(1, 5):
        h.append({F.FieldRecord: 1 + k, F.TraceNumber: c, F.SourceGroupScalar: -10000 if (k, c) == (1, 1) else -1000,
                  F.SourceX: 440 * (k + 1), F.GroupX: 40 * c + 440 * (k + 1)})
write('mixed.sgy', h)
for x in h: x[F.TraceNumber] = 1
write('channels.sgy', h)
)");
    seisconv({"import", "mixed.sgy", "--cards", "line.cards", "-o", "out.dat"});
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(printed("record 2 has sources at two stations (positions 0.088 and 0.88)"))
        << last.out;
    EXPECT_TRUE(
        printed("(the coordinate scalar of record 2 is -10000 on trace 5 of mixed.sgy and "
                "-1000 on trace 6; --coordinate-scalar N sets one scalar for the files)"))
        << last.out;
    EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat")));
    ASSERT_EQ(seisconv({"import", "mixed.sgy", "--coordinate-scalar", "1", "--unit", "feet",
                        "--cards", "line.cards", "-o", "out.dat"})
                  .status,
              0)
        << last.out;
    // Receivers 40 feet apart, 4 channels, feet (PTRN field 3: 0).
    const std::string cards = testsupport::read_file(dir.file("line.cards"));
    EXPECT_NE(cards.find("\nPTRN 40 4 0\n"), std::string::npos) << cards;
    EXPECT_EQ(cards.find("meters assumed"), std::string::npos) << cards;
    // --unit is feet or meters.
    EXPECT_EQ(seisconv({"import", "mixed.sgy", "--unit", "yards", "-o", "x.dat"}).status, 2);

    seisconv({"import", "channels.sgy", "--coordinate-scalar", "1", "--cards", "c.cards", "-o",
              "c.dat"});
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(printed("record 1 channel 1 comes twice")) << last.out;
    ASSERT_EQ(seisconv({"import", "channels.sgy", "--coordinate-scalar", "1",
                        "--channels-from-order", "--cards", "c.cards", "-o", "c.dat"})
                  .status,
              0)
        << last.out;
    EXPECT_EQ(keys("c.dat"), records_of({1, 2}, 4));
}

}  // namespace

namespace {

// Trace kinds: a dead trace (identification 2) comes in marked dead;
// seismic (1) and unknown (0) traces come in live; auxiliary traces (4 time
// break, 6 sweep) are left out and counted, or kept with --keep-auxiliary.
TEST_F(FieldFiles, DeadTracesMarkedAuxiliaryTracesLeftOutAndCounted) {
    NEED_SEGYIO();
    make(R"(
h = shot(1, 6)
for x, code in zip(h, (1, 2, 1, 0, 4, 6)): x[F.TraceIdentificationCode] = code
write('kinds.sgy', h)
)");
    ASSERT_EQ(seisconv({"import", "kinds.sgy", "-o", "out.dat"}).status, 0) << last.out;
    EXPECT_TRUE(printed("2 auxiliary traces left out (--keep-auxiliary keeps them)")) << last.out;
    auto t = traces();
    ASSERT_EQ(t.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(word(t[i].header, 8), i + 1);
        EXPECT_EQ(word(t[i].header, 15), i == 1 ? 2 : 1) << i;
    }
    std::filesystem::remove(dir.file("out.dat"));
    ASSERT_EQ(seisconv({"import", "kinds.sgy", "--keep-auxiliary", "-o", "out.dat"}).status, 0);
    EXPECT_FALSE(printed("auxiliary")) << last.out;
    EXPECT_EQ(keys(), records_of({1}, 6));
}

}  // namespace

namespace {

// A land line whose sources stand 12 m off its 25 m receiver grid and whose
// headers carry CDP numbers 200 + 4k + c (shot k, channel c): the cards put
// each source at its nearest station with an in-line offset of 12, number
// the stations so that *SORT's CDPs are the headers', check themselves
// (offsets exact, midpoints within a quarter station), and a deck made of
// them sorts every trace to the headers' CDP and to its true offset 25c - 12.
TEST_F(FieldFiles, OffGridSourcesAndHeaderCdpsThroughTheCardsAndSort) {
    NEED_SEGYIO();
    make(R"(
h = []
for k in range(6):
    for c in range(1, 9):
        h.append({F.FieldRecord: 1 + k, F.TraceNumber: c, F.SourceGroupScalar: 1, F.CDP: 200 + 4 * k + c,
                  F.SourceX: 1000 + 50 * k + 12, F.GroupX: 1000 + 50 * k + 25 * c, F.offset: 25 * c - 12})
write('land.sgy', h, binary={segyio.BinField.MeasurementSystem: 1})
write('nopos.sgy', shot(1, 4) + shot(2, 4))
write('long.sgy', shot(1, 2, GroupX=40000, SourceX=0))
)");
    ASSERT_EQ(seisconv({"import", "land.sgy", "--cards", "land.cards", "-o", "land.dat"}).status, 0)
        << last.out;
    EXPECT_TRUE(
        printed("checked on 48 traces: largest offset error 0.000, largest midpoint error "
                "6.000"))
        << last.out;
    const std::string cards = testsupport::read_file(dir.file("land.cards"));
    EXPECT_NE(cards.find("numbered as the headers' CDPs"), std::string::npos) << cards;
    EXPECT_NE(cards.find("SNSN < 1 6 1 > < 100 110 2 > 1 12\n"), std::string::npos) << cards;
    testsupport::write_file(dir.file("run.dck"),
                            ">>START\n*INPF land.dat\n*SORT\n" + cards + "*OUTF out.dat\n>>END\n");
    auto r = testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << cards << r.out;
    auto out = traces("out.dat");
    ASSERT_EQ(out.size(), 48u);
    for (const auto& t : out) {
        const int k = word(t.header, 92) - 1, c = word(t.header, 8);
        EXPECT_EQ(word(t.header, 12), 200 + 4 * k + c) << k << " " << c;
        EXPECT_EQ(word(t.header, 19), (25 * c - 12) * word(t.header, 35)) << k << " " << c;
    }
    // --first-station sets the first station by hand.
    ASSERT_EQ(seisconv({"import", "land.sgy", "--first-station", "1", "--cards", "one.cards", "-o",
                        "one.dat"})
                  .status,
              0)
        << last.out;
    EXPECT_EQ(testsupport::read_file(dir.file("one.cards"))
                  .rfind("! Geometry cards for *SORT: station 1 at position 1000, stations 25 "
                         "apart\n",
                         0),
              0u);
    // No positions: refused, never cards; a line too long for 16-bit
    // station numbers: refused with the longest length that fits.
    seisconv(
        {"import", "nopos.sgy", "--station-spacing", "2", "--cards", "x.cards", "-o", "x.dat"});
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(printed("the headers carry no positions (every source and receiver position is 0)"))
        << last.out;
    seisconv({"import", "long.sgy", "--station-spacing", "1", "--cards", "x.cards", "-o", "x.dat"});
    EXPECT_EQ(last.status, 1);
    EXPECT_TRUE(printed("a line may be at most 16382 long")) << last.out;
    EXPECT_FALSE(testsupport::file_exists(dir.file("x.cards")));
    EXPECT_FALSE(testsupport::file_exists(dir.file("x.dat")));
}

}  // namespace

namespace {

// Export: a history whose geometry cards would fill the textual header keeps
// every operation card (the processing history) and the data cards only as
// far as room is left, with a line counting what was left out.
TEST_F(FieldFiles, ExportKeepsTheProcessingHistoryBeforeTheGeometryCards) {
    NEED_SEGYIO();
    auto t = testsupport::raw_records({1, 2}, 2, 8, 1000, [](int r, int c, int i) {
        return static_cast<int16_t>(r * 100 + c * 10 + i);
    });
    for (auto& tr : t) ASSERT_TRUE(seis::set_history_name(tr.header, "stack.H00"));
    testsupport::write_traces(dir.file("stack.dat"), t);
    std::string history = "Processing History of stack.dat\n*INPF line.dat\n*SORT\nPTRN 25 48 1\n";
    for (int k = 1; k <= 50; ++k)
        history += "SN " + std::to_string(k) + " " + std::to_string(100 + k) + " 1 12\n";
    history += "*NMOT 0.5\nVELF 201 0 1500 2000 3000\n*STAK\n*OUTF stack.dat\n";
    testsupport::write_file(dir.file("stack.H00"), history);
    ASSERT_EQ(seisconv({"export", "stack.dat", "-o", "stack.sgy"}).status, 0) << last.out;
    // 34 lines of room after the five lines before the history, for 58
    // lines: the title and the 5 operation cards, then 27 data cards in
    // file order (PTRN, SN 1 to 26), then the count of the 25 left out (SN
    // 27 to 50 and VELF).
    make(R"(
with segyio.open('stack.sgy', ignore_geometry=True) as f:
    text = bytes(f.text[0]).decode('ascii')
lines = [text[80 * i:80 * i + 80].rstrip() for i in range(40)]
open('text.txt', 'w').write('\n'.join(lines) + '\n')
)");
    const std::string text = testsupport::read_file(dir.file("text.txt"));
    for (const char* card : {"*INPF line.dat", "*SORT", "*NMOT 0.5", "*STAK", "*OUTF stack.dat",
                             "PTRN 25 48 1", "SN 26 126 1 12", "... 25 MORE LINES OF HISTORY"})
        EXPECT_NE(text.find(card), std::string::npos) << card << "\n" << text;
    EXPECT_EQ(text.find("SN 27 127"), std::string::npos) << text;
    EXPECT_EQ(text.find("VELF"), std::string::npos) << text;
}

}  // namespace

namespace {

// Sorts a deck of the cards of `cards` under *SORT and returns its traces.
std::vector<testsupport::TraceData> sorted(const TempDir& dir, const std::string& input,
                                           const std::string& cards) {
    testsupport::write_file(dir.file("sort.dck"), ">>START\n*INPF " + input + "\n*SORT\n" + cards +
                                                      "*OUTF sorted.dat\n>>END\n");
    auto r = testsupport::run_program(TREMO_BIN, {"sort.dck", "sort.lst"}, dir.path().string());
    EXPECT_EQ(r.status, 0) << cards << r.out;
    return r.status == 0 ? testsupport::read_traces(dir.file("sorted.dat"))
                         : std::vector<testsupport::TraceData>{};
}

// The largest offset and midpoint errors of the summary.
std::pair<double, double> check_errors(const std::string& out) {
    const size_t at = out.find("largest offset error ");
    if (at == std::string::npos) return {1e9, 1e9};
    double o = 0, m = 0;
    std::sscanf(out.c_str() + at, "largest offset error %lf, largest midpoint error %lf", &o, &m);
    return {o, m};
}

// Positions in the plane.  A marine line in eastings and northings (scalar
// 10): a streamer of 6 channels 50 m apart towed behind its shot, sources 20
// m off the receiver grid in-line and 10 m to the side: one PN pattern for
// the moving streamer, the in-line and perpendicular offsets on the shot
// cards, and *SORT's offsets equal to the recorded distances within one
// metre.  A crooked land line along 53 degrees (scalar -100) whose receivers
// stray 1 m to either side: projected on its best-fitting line, with a
// comment saying how far it strays, and checked within one metre and half a
// station.
TEST_F(FieldFiles, MarineAndCrookedLinesInMapCoordinates) {
    NEED_SEGYIO();
    make(R"(
h = []
for k in range(8):
    for c in range(1, 7):
        h.append({F.FieldRecord: 1 + k, F.TraceNumber: c, F.SourceGroupScalar: 10,
                  F.SourceX: 50000 + 5 * k + 2, F.SourceY: 670001, F.GroupX: 50000 + 5 * k - 5 * c, F.GroupY: 670000})
write('marine.sgy', h, binary={segyio.BinField.MeasurementSystem: 1})
h = []
for k in range(6):
    for c in range(1, 9):
        j = k + c
        side = 100 if j % 2 else -100
        h.append({F.FieldRecord: 1 + k, F.TraceNumber: c, F.SourceGroupScalar: -100,
                  F.SourceX: 50000000 + 1500 * k, F.SourceY: 670000000 + 2000 * k,
                  F.GroupX: 50000000 + 1500 * j - side * 4 // 5, F.GroupY: 670000000 + 2000 * j + side * 3 // 5})
write('crooked.sgy', h, binary={segyio.BinField.MeasurementSystem: 1})
)");
    // The marine line.
    ASSERT_EQ(
        seisconv({"import", "marine.sgy", "--cards", "marine.cards", "-o", "marine.dat"}).status, 0)
        << last.out;
    auto [marine_offset, marine_midpoint] = check_errors(last.out);
    EXPECT_LE(marine_offset, 1.0) << last.out;
    EXPECT_LE(marine_midpoint, 25.0) << last.out;
    const std::string marine = testsupport::read_file(dir.file("marine.cards"));
    EXPECT_EQ(testsupport::count_of(marine, "\nPN "), 1) << marine;
    EXPECT_NE(marine.find(" 1 20 10\n"), std::string::npos) << marine;
    EXPECT_NE(marine.find("largest distance of a position from it 10\n"), std::string::npos)
        << marine;
    auto out = sorted(dir, "marine.dat", marine);
    EXPECT_EQ(out.size(), 48u);
    for (const auto& t : out) {
        const int c = word(t.header, 8);
        const double recorded = std::hypot(20.0 + 50 * c, 10.0);
        EXPECT_LE(std::fabs(word(t.header, 19) / double(word(t.header, 35)) - recorded), 1.0)
            << word(t.header, 92) << " " << c;
    }
    // The crooked line.
    ASSERT_EQ(
        seisconv({"import", "crooked.sgy", "--cards", "crooked.cards", "-o", "crooked.dat"}).status,
        0)
        << last.out;
    auto [crooked_offset, crooked_midpoint] = check_errors(last.out);
    EXPECT_LE(crooked_offset, 1.0) << last.out;
    EXPECT_LE(crooked_midpoint, 12.5) << last.out;
    const std::string crooked = testsupport::read_file(dir.file("crooked.cards"));
    EXPECT_NE(crooked.find("! Positions projected on their best-fitting straight line (53.13 "
                           "degrees from the x axis)"),
              std::string::npos)
        << crooked;
    EXPECT_NE(crooked.find("stations 25 apart"), std::string::npos) << crooked;
    out = sorted(dir, "crooked.dat", crooked);
    EXPECT_EQ(out.size(), 48u);
    for (const auto& t : out) {
        const int k = word(t.header, 92) - 1, c = word(t.header, 8);
        const int side = (k + c) % 2 ? 1 : -1;
        const double recorded = std::hypot(15.0 * c - side * 0.8, 20.0 * c + side * 0.6);
        EXPECT_LE(std::fabs(word(t.header, 19) / double(word(t.header, 35)) - recorded), 1.0)
            << k << " " << c;
        // Stations 25 m apart from the first shot's: CDP = 2k + (k + c) + const.
        EXPECT_EQ(word(t.header, 12) - word(out[0].header, 12),
                  (2 * k + c) - (2 * (word(out[0].header, 92) - 1) + word(out[0].header, 8)));
    }
}

}  // namespace

namespace {

// SEG-Y revision 2 with an extended textual header (the traces start after
// it), big- and little-endian, comes in with every trace and sample.
TEST_F(FieldFiles, RevisionTwoWithExtendedTextualHeaders) {
    NEED_SEGYIO();
    make(R"(
for endian in ('big', 'little'):
    name = 'rev2-%s.sgy' % endian
    spec = segyio.spec(); spec.format = 5; spec.samples = list(range(8)); spec.tracecount = 6
    spec.endian = endian; spec.ext_headers = 1
    with segyio.create(name, spec) as f:
        for i, h in enumerate(shot(3, 3) + shot(4, 3)):
            h[F.TRACE_SAMPLE_INTERVAL] = 1000
            f.header[i] = h
            f.trace[i] = np.arange(8, dtype=np.float32) + h[F.FieldRecord] * 100 + h[F.TraceNumber]
        f.bin.update({segyio.BinField.Interval: 1000})
    d = bytearray(open(name, 'rb').read())
    struct.pack_into('>H' if endian == 'big' else '<H', d, 3500, 0x0200)
    open(name, 'wb').write(d)
)");
    for (const char* endian : {"big", "little"}) {
        const std::string name = std::string("rev2-") + endian + ".sgy";
        seisconv({"info", name});
        EXPECT_EQ(last.status, 0) << last.out;
        EXPECT_TRUE(printed(std::string("SEG-Y rev 2, ") + endian + "-endian")) << last.out;
        std::filesystem::remove(dir.file("out.dat"));
        ASSERT_EQ(seisconv({"import", name, "--scale", "1", "-o", "out.dat"}).status, 0)
            << last.out;
        EXPECT_EQ(keys(), records_of({3, 4}, 3));
        for (const auto& t : traces())
            EXPECT_EQ(t.samples[5], word(t.header, 6) * 100 + word(t.header, 8) + 5);
    }
}

}  // namespace

namespace {

// A moving streamer whose layout changes during the line, towed behind its
// shot (negative offsets), stations 25 m apart, shots at stations 40, 42,
// 44, 46, 49, 50, 52, ..., 60 (records 1 to 11):
//   records 1-5: 6 channels, channel c 4 + (c - 1) stations behind the shot;
//   records 6-8: the near offset grows to 5 stations (a new layout);
//   records 9-11: 8 channels, channels 1-6 where records 6-8 have them.
// Worked by hand: two PN patterns (channels 7 and 8 of the first, which its
// shots never record, stand at channel 6's station and are omitted), SNSN
// runs for regular shooting, an SN card for record 5 where the station step
// breaks the run, the records of 6 channels omitting channels 7 and 8.
// The check finds no error, and *SORT puts every trace at CDP = shot +
// receiver station and offset = |source - receiver| of its positions.
TEST_F(FieldFiles, StreamerWhoseLayoutChangesDuringTheLine) {
    NEED_SEGYIO();
    make(R"(
h = []
stations = [40, 42, 44, 46, 49, 50, 52, 54, 56, 58, 60]
for k, st in enumerate(stations):
    near, channels = (4, 6) if k < 5 else (5, 6) if k < 8 else (5, 8)
    for c in range(1, channels + 1):
        sx, rx = 25 * st, 25 * (st - near - (c - 1))
        h.append({F.FieldRecord: k + 1, F.TraceNumber: c, F.SourceGroupScalar: 1,
                  F.SourceX: sx, F.GroupX: rx, F.offset: rx - sx})
write('streamer.sgy', h, binary={segyio.BinField.MeasurementSystem: 1})
with open('positions.txt', 'w') as f:
    for x in h: f.write('%d %d %d %d\n' % (x[F.FieldRecord], x[F.TraceNumber], x[F.SourceX], x[F.GroupX]))
)");
    ASSERT_EQ(
        seisconv({"import", "streamer.sgy", "--cards", "streamer.cards", "-o", "line.dat"}).status,
        0)
        << last.out;
    EXPECT_TRUE(
        printed("checked on 72 traces: largest offset error 0.000, largest midpoint error 0.000"))
        << last.out;
    const std::string cards = testsupport::read_file(dir.file("streamer.cards"));
    const std::string deck =
        "PTRN 25 8 1\n"
        "PN 1 40 36 6 -1 31 2 0\n"
        "PN 2 50 45 8 -1\n"
        "SHOT\n"
        "SNSN < 1 4 1 > < 40 46 2 > 1 0 0 1 7 8\n"
        "SN 5 49 1 0 0 1 7 8\n"
        "SNSN < 6 8 1 > < 50 54 2 > 2 0 0 1 7 8\n"
        "SNSN < 9 11 1 > < 56 60 2 > 2\n";
    ASSERT_GE(cards.size(), deck.size());
    EXPECT_EQ(cards.substr(cards.size() - deck.size()), deck) << cards;

    // Every trace's positions, from the script.
    std::map<std::pair<int, int>, std::pair<int, int>> at;
    {
        std::istringstream in(testsupport::read_file(dir.file("positions.txt")));
        for (int r, c, sx, rx; in >> r >> c >> sx >> rx;) at[{r, c}] = {sx, rx};
    }
    ASSERT_EQ(at.size(), 72u);
    auto out = sorted(dir, "line.dat", cards);
    ASSERT_EQ(out.size(), 72u);
    std::set<std::pair<int, int>> seen;
    for (const auto& t : out) {
        const int r = word(t.header, 92), c = word(t.header, 8);
        ASSERT_TRUE(at.count({r, c})) << r << " " << c;
        seen.insert({r, c});
        const auto [sx, rx] = at[{r, c}];
        EXPECT_EQ(word(t.header, 87), sx / 25) << r << " " << c;
        EXPECT_EQ(word(t.header, 86), rx / 25) << r << " " << c;
        EXPECT_EQ(word(t.header, 12), (sx + rx) / 25) << r << " " << c;
        EXPECT_EQ(word(t.header, 19), (sx - rx) * word(t.header, 35)) << r << " " << c;
    }
    EXPECT_EQ(seen.size(), 72u);
}

}  // namespace
