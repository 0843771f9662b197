// Export then import: a trace file of ours comes back bit for bit through
// every SEG-Y sample format and byte order and through SU in both orders,
// raw field data and CDP gathers alike.
#include <gtest/gtest.h>

#include "tests/support/seisconv_support.h"

using seis::word;
using testsupport::TempDir;

namespace {

// CDP gathers as *SORT leaves them: shots 1 to 4 of 3 channels, CDP = SSN +
// channel, offsets 12.5 m times the channel held as 125 with word# 35 = 10,
// the last trace of each gather marked in word# 88, one dead trace.
std::vector<testsupport::TraceData> gathers() {
    std::vector<testsupport::TraceData> out;
    for (int cdp = 2; cdp <= 7; ++cdp) {
        int position = 0;
        for (int ssn = 4; ssn >= 1; --ssn) {
            int ch = cdp - ssn;
            if (ch < 1 || ch > 3) continue;
            testsupport::TraceData t;
            seis::Header& h = t.header;
            word(h, 1) = 1;
            word(h, 2) = 3;
            word(h, 6) = static_cast<int16_t>(ssn);
            word(h, 92) = static_cast<int16_t>(ssn);
            word(h, 8) = static_cast<int16_t>(ch);
            word(h, 12) = static_cast<int16_t>(cdp);
            word(h, 14) = static_cast<int16_t>(++position);
            word(h, 15) = cdp == 4 && ssn == 2 ? 2 : 1;
            word(h, 19) = static_cast<int16_t>(125 * ch);
            word(h, 35) = 10;
            word(h, 55) = -11;
            word(h, 58) = 40;
            word(h, 59) = 1000;
            for (int k = 0; k < 40; ++k)
                t.samples.push_back(
                    static_cast<int16_t>((k * 977 + cdp * 131 + ssn) % 65535 - 32767));
            out.push_back(t);
        }
        out.back().header[87] = 1;  // word# 88 on the gather's last trace
    }
    return out;
}

// Exports `original` in every form and imports it back: the traces come back
// as `expected` holds them (the original itself when not named).
void round_trip(const TempDir& dir, const std::string& original,
                const std::vector<std::string>& import_extra, const std::string& expected = "") {
    const std::string bytes =
        testsupport::read_file(dir.file(expected.empty() ? original : expected));
    const std::vector<std::vector<std::string>> exports = {
        {"x.sgy"},
        {"x.sgy", "--format", "ieee"},
        {"x.sgy", "--format", "int16"},
        {"x.sgy", "--format", "ibm", "--endian", "little"},
        {"x.sgy", "--format", "ieee", "--endian", "little"},
        {"x.sgy", "--format", "int16", "--endian", "little"},
        {"x.su"},
        {"x.su", "--endian", "big"}};
    for (const auto& e : exports) {
        std::string what;
        for (const auto& a : e) what += a + " ";
        std::filesystem::remove(dir.file(e[0]));
        std::filesystem::remove(dir.file("back.dat"));
        std::vector<std::string> args{"export", original, "-o"};
        args.insert(args.end(), e.begin(), e.end());
        auto r = convtest::seisconv(dir.path().string(), args);
        ASSERT_EQ(r.status, 0) << what << r.out;
        std::vector<std::string> in{"import", e[0], "--scale", "1", "-o", "back.dat"};
        in.insert(in.end(), import_extra.begin(), import_extra.end());
        r = convtest::seisconv(dir.path().string(), in);
        ASSERT_EQ(r.status, 0) << what << r.out;
        EXPECT_TRUE(testsupport::read_file(dir.file("back.dat")) == bytes)
            << what << ": not bit for bit";
    }
}

}  // namespace

TEST(RoundTrip, RawFieldDataBitForBit) {
    TempDir dir;
    auto r = testsupport::run_program(SYNTH_BIN,
                                      {"--out", "raw.dat", "--shots", "3", "--channels", "6",
                                       "--samples", "300", "--delay", "8", "--dead", "2:3-4"},
                                      dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    // synth writes words 1, 2, 6, 8, 15, 55, 58, 59 and 92 and leaves every
    // other word 0: all of them are mapped.
    round_trip(dir, "raw.dat", {});
    // info gives our own file's summary in our terms.
    r = convtest::seisconv(dir.path().string(), {"info", "raw.dat", "x.su"});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* line : {"Raw Field Data (word# 1 = 0)", "traces               18 (2 dead)",
                             "samples              300", "delay                8 ms",
                             "records              1 to 3", "channel              1 to 6",
                             "kept factors         none", "SU, big-endian, IEEE float samples"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(RoundTrip, CdpGathersBitForBit) {
    TempDir dir;
    testsupport::write_traces(dir.file("cdp.dat"), gathers());
    // SEG-Y and SU hold offsets in whole length units: word# 19 divided by
    // word# 35 = 10, and back with word# 35 = 1.
    std::vector<testsupport::TraceData> back = gathers();
    for (testsupport::TraceData& t : back) {
        // 125, 250 and 375 leave as 12.5, 25 and 37.5, rounded half away
        // from zero (the offsets are positive).
        word(t.header, 19) = static_cast<int16_t>((word(t.header, 19) + 5) / 10);
        word(t.header, 35) = 1;
    }
    testsupport::write_traces(dir.file("expected.dat"), back);
    round_trip(dir, "cdp.dat", {"--gathers"}, "expected.dat");
}

// A survey long enough for several batches of reading, converting and
// writing (20,000 traces: about 6,500 per 4 MB batch of IBM SEG-Y, 9,500 per
// batch of ours): for every thread count the SEG-Y is the same and the
// traces come back bit for bit.
TEST(RoundTrip, ManyBatchesTheSameForAnyThreadCount) {
    TempDir dir;
    const std::string d = dir.path().string();
    auto r = testsupport::run_program(SYNTH_BIN,
                                      {"--out", "raw.dat", "--shots", "200", "--channels", "100",
                                       "--samples", "100", "--noise", "300"},
                                      d);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string bytes = testsupport::read_file(dir.file("raw.dat"));
    std::string first_sgy;
    for (const char* threads : {"1", "2", "3"}) {
        const std::vector<std::string> env{std::string("SEIS_THREADS=") + threads};
        std::filesystem::remove(dir.file("x.sgy"));
        std::filesystem::remove(dir.file("back.dat"));
        r = testsupport::run_program(SEISCONV_BIN, {"export", "raw.dat", "-o", "x.sgy"}, d, "",
                                     env);
        ASSERT_EQ(r.status, 0) << threads << r.out;
        const std::string sgy = testsupport::read_file(dir.file("x.sgy"));
        ASSERT_EQ(sgy.size(), 3600u + 20000u * (240u + 4u * 100u)) << threads;
        if (first_sgy.empty()) first_sgy = sgy;
        EXPECT_TRUE(sgy == first_sgy) << threads << " threads: another SEG-Y";
        r = testsupport::run_program(
            SEISCONV_BIN, {"import", "x.sgy", "--scale", "1", "-o", "back.dat"}, d, "", env);
        ASSERT_EQ(r.status, 0) << threads << r.out;
        EXPECT_TRUE(testsupport::read_file(dir.file("back.dat")) == bytes)
            << threads << " threads: not bit for bit";
    }
}
