// --cards end to end: a synthetic survey exported as SEG-Y, its source and
// receiver positions written into the trace headers from synth's truth
// table (big-endian int32 at bytes 73 and 81, scalar 1 at byte 71), brought
// in with --cards; tremo's *SORT with those cards gives every trace the CDP,
// offset and stations synth put in.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/support/seisconv_support.h"

using seis::word;
using testsupport::TempDir;

namespace {

// Runs synth, seisconv and tremo one after another in a single temporary folder, passing files
// between them, and compares the final headers with rows of this struct. Rows are keyed by SSN and
// channel, which header words 92 and 8 also hold, so a trace can be matched before the export and
// again after *SORT. The byte helpers patch the exported SEG-Y in between, so the positions the
// import reads come from the truth table.
struct Truth {
    int ssn, ffid, rn, shot, channel, receiver, cdp;
    double offset;
    int w19, w35, source_static, receiver_static, dead;
};

// Shifts of 24, 16, 8 and 0 put the high byte first whatever the host's byte order: 300 becomes 00
// 00 01 2C. The string must already reach at + 4, since operator[] does not grow it.
void put_be32(std::string& b, size_t at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((u >> (24 - 8 * i)) & 0xFF);
}
void put_be16(std::string& b, size_t at, int16_t v) {
    auto u = static_cast<uint16_t>(v);
    b[at] = static_cast<char>(u >> 8);
    b[at + 1] = static_cast<char>(u & 0xFF);
}

}  // namespace

TEST(CardsRun, ImportedSurveySortsToTheGeometrySynthPutIn) {
    TempDir dir;
    const std::string d = dir.path().string();
    const int spacing = 25;
    auto r = testsupport::run_program(
        SYNTH_BIN,
        {"--out", "raw.dat", "--truth", "truth.txt", "--shots", "6", "--channels", "12",
         "--samples", "50", "--spread", "split", "--spacing", "25"},
        d);
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::pair<int, int>, Truth> truth;
    {
        std::istringstream in(testsupport::read_file(dir.file("truth.txt")));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream l(line);
            Truth t{};
            l >> t.ssn >> t.ffid >> t.rn >> t.shot >> t.channel >> t.receiver >> t.cdp >>
                t.offset >> t.w19 >> t.w35 >> t.source_static >> t.receiver_static >> t.dead;
            // A short or malformed row sets the fail bit and ends the test here, before a partly
            // filled row can enter the map.
            ASSERT_FALSE(l.fail()) << line;
            truth[{t.ssn, t.channel}] = t;
        }
    }
    // 6 shots of 12 channels; a repeated SSN and channel would overwrite its row and leave the
    // count short.
    ASSERT_EQ(truth.size(), 72u);
    ASSERT_EQ(convtest::seisconv(d, {"export", "raw.dat", "-o", "line.sgy"}).status, 0);
    std::string b = testsupport::read_file(dir.file("line.sgy"));
    // A 240-byte trace header plus 4 bytes for each of the 50 samples asked of synth, 440 in all;
    // change it together with --samples.
    const size_t trace = 240 + 4 * 50;
    auto raw = testsupport::read_traces(dir.file("raw.dat"));
    ASSERT_EQ(raw.size(), 72u);
    for (size_t i = 0; i < raw.size(); ++i) {
        const Truth& t = truth.at({word(raw[i].header, 92), word(raw[i].header, 8)});
        // The 3600 bytes of file headers come first, so trace 2 starts at 4480. This relies on the
        // export keeping raw.dat's trace order. The offsets added below are the header byte
        // numbers less one.
        const size_t h = 3600 + i * trace;
        put_be16(b, h + 70, 1);
        put_be32(b, h + 72, t.shot * spacing);
        put_be32(b, h + 80, t.receiver * spacing);
    }
    testsupport::write_file(dir.file("line.sgy"), b);

    r = convtest::seisconv(d, {"import", "line.sgy", "--cards", "geometry.dck", "-o", "line.dat"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string cards = testsupport::read_file(dir.file("geometry.dck"));
    ASSERT_NE(cards.find("PTRN"), std::string::npos) << cards;
    testsupport::write_file(dir.file("sort.dck"), ">>START\n*INPF line.dat\n*SORT\n" + cards +
                                                      "*OUTF sorted.dat\n>>END\n");
    r = testsupport::run_program(TREMO_BIN, {"sort.dck", "sort.lst"}, d);
    ASSERT_EQ(r.status, 0) << cards << testsupport::read_file(dir.file("sort.lst"));
    auto sorted = testsupport::read_traces(dir.file("sorted.dat"));
    // The loop below checks only traces that are present, so a dropped one has to be caught by
    // this count.
    ASSERT_EQ(sorted.size(), 72u);
    for (const auto& t : sorted) {
        const seis::Header& h = t.header;
        const Truth& want = truth.at({word(h, 92), word(h, 8)});
        SCOPED_TRACE("SSN " + std::to_string(want.ssn) + " channel " +
                     std::to_string(want.channel));
        EXPECT_EQ(word(h, seis::kCdp), want.cdp);
        EXPECT_EQ(word(h, seis::kOffset), want.w19);
        EXPECT_EQ(word(h, seis::kHorizontalMultiplier), want.w35);
        EXPECT_EQ(word(h, seis::kReceiverStation), want.receiver);
        EXPECT_EQ(word(h, seis::kShotStation), want.shot);
    }
}
