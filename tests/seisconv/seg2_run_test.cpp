// SEG-2 records written by the test's own writer (tests/seisconv/support.cpp)
// in every sample format and both byte orders, brought in by seisconv.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/support/seisconv_support.h"

using convtest::Seg2Trace;
using seis::word;
using testsupport::TempDir;

namespace {

// Checks seisconv's SEG-2 import and info commands by comparing the trace file and printed summary
// with values computed here. Each test builds traces in memory, writes them with
// convtest::write_seg2 into its own temporary directory, runs seisconv there and inspects the
// result. packed, value and record share one formula, so the samples written and the samples
// expected come from the same place. The per-trace scale test builds its own float traces instead,
// because it has to derive peaks and factors from them.
constexpr int kSamples = 8;

// Channel c, sample k: integers of both signs, exact in every format; for
// the packed format mantissa (k - 3) * 1000 + c with exponent c.
std::pair<int, int> packed(int c, int k) {
    // Channel 3, sample 7 gives mantissa 4003 and exponent 3, so 4003 * 8 = 32024, which still
    // fits a 16-bit sample. A larger step or more samples would overflow that range.
    return {(k - 3) * 1000 + c, c};
}
// Only format 3 is special, so the other formats share their expected values: channel 3 runs from
// -8997 at k = 0 to 12003 at k = 7.
double value(int format, int c, int k) {
    if (format == 3) return std::ldexp(packed(c, k).first, packed(c, k).second);
    return (k - 3) * 1000 * c + c;
}

std::vector<Seg2Trace> record(int format, int ssn, bool with_ssn) {
    std::vector<Seg2Trace> traces;
    for (int c = 1; c <= 3; ++c) {
        Seg2Trace t;
        t.format = format;
        t.strings = {"CHANNEL_NUMBER " + std::to_string(c), "DELAY -0.011",
                     "RECEIVER_LOCATION " + std::to_string(10 * c), "SAMPLE_INTERVAL 0.00025",
                     "SOURCE_LOCATION 0"};
        if (with_ssn) t.strings.push_back("SHOT_SEQUENCE_NUMBER " + std::to_string(ssn));
        for (int k = 0; k < kSamples; ++k) {
            if (format == 3)
                t.packed.push_back(packed(c, k));
            else
                t.values.push_back(value(format, c, k));
        }
        traces.push_back(t);
    }
    return traces;
}

}  // namespace

TEST(Seg2Import, EverySampleFormatInBothByteOrders) {
    TempDir dir;
    for (bool big : {false, true}) {
        for (int format = 1; format <= 5; ++format) {
            const std::string what =
                std::string(big ? "big" : "little") + " format " + std::to_string(format);
            convtest::write_seg2(dir.file("shot.sg2"), big,
                                 {"TRACE_SORT AS_ACQUIRED", "UNITS METERS"},
                                 record(format, 7, true));
            // Removes the previous pass's output, so that stale traces cannot satisfy the checks
            // below.
            std::filesystem::remove(dir.file("shot.dat"));
            // Scale 1 keeps the counts as they are, which allows the exact sample comparison
            // below.
            auto r = convtest::seisconv(dir.path().string(),
                                        {"import", "shot.sg2", "--scale", "1", "-o", "shot.dat"});
            ASSERT_EQ(r.status, 0) << what << "\n" << r.out;
            EXPECT_NE(r.out.find("1 file, 3 traces of 8 samples"), std::string::npos) << r.out;
            // No sample can round to 0: at k = 3 the plain formats still hold c, and the packed
            // one c * 2^c (2, 8 and 24).
            EXPECT_NE(r.out.find("0 samples clipped, 0 became 0"), std::string::npos) << r.out;
            auto traces = testsupport::read_traces(dir.file("shot.dat"));
            ASSERT_EQ(traces.size(), 3u) << what;
            for (int c = 1; c <= 3; ++c) {
                const seis::Header& h = traces[c - 1].header;
                EXPECT_EQ(word(h, 1), 0) << what;
                EXPECT_EQ(word(h, 2), 3) << what;
                EXPECT_EQ(word(h, 6), 7) << what;
                EXPECT_EQ(word(h, 92), 7) << what;
                EXPECT_EQ(word(h, 8), c) << what;
                EXPECT_EQ(word(h, 15), 1) << what;
                // DELAY and SAMPLE_INTERVAL are in seconds: -0.011 becomes -11 ms with its sign
                // kept, and 0.00025 becomes 250 us.
                EXPECT_EQ(word(h, 55), -11) << what;
                EXPECT_EQ(word(h, 58), kSamples) << what;
                EXPECT_EQ(word(h, 59), 250) << what;
                EXPECT_EQ(word(h, 118), 0) << what;  // factor 1: none kept
                EXPECT_EQ(word(h, 119), 0) << what;
                for (int k = 0; k < kSamples; ++k)
                    EXPECT_EQ(traces[c - 1].samples[k], value(format, c, k))
                        << what << " channel " << c << " sample " << k;
            }
        }
    }
}

TEST(Seg2Import, PerTraceScaleKeepsTheFactorAndTheNameGivesTheRecord) {
    TempDir dir;
    // Float samples of peaks 0.5, 0.05 and 0.005; the third trace is dead; no
    // SHOT_SEQUENCE_NUMBER, so the record comes from the file name.
    std::vector<Seg2Trace> traces;
    for (int c = 1; c <= 3; ++c) {
        Seg2Trace t;
        t.format = 4;
        t.strings = {"CHANNEL_NUMBER " + std::to_string(c), "SAMPLE_INTERVAL 0.0005"};
        if (c == 3) t.strings.push_back("TRACE_TYPE DEAD");
        // The cast keeps the expected values at the precision a float file can hold.
        for (int k = 0; k < kSamples; ++k)
            t.values.push_back(
                static_cast<float>(0.5 / std::pow(10, c - 1) * std::sin(0.7 * k + c)));
        traces.push_back(t);
    }
    convtest::write_seg2(dir.file("1002.sg2"), false, {}, traces);
    auto r = convtest::seisconv(dir.path().string(), {"import", "1002.sg2", "-o", "rec.dat"});
    ASSERT_EQ(r.status, 0) << r.out;
    auto out = testsupport::read_traces(dir.file("rec.dat"));
    ASSERT_EQ(out.size(), 3u);
    for (int c = 1; c <= 3; ++c) {
        const auto& t = traces[c - 1];
        // Eight samples seldom hit the crest of the sine, so the peak is measured: channel 1
        // reaches about 0.4958, not 0.5, for a scale of about 60504.
        double peak = 0;
        for (double v : t.values) peak = std::max(peak, std::fabs(v));
        const double scale = 30000.0 / peak;
        const seis::Header& h = out[c - 1].header;
        EXPECT_EQ(word(h, 6), 1002);
        EXPECT_EQ(word(h, 92), 1002);
        EXPECT_EQ(word(h, 59), 500);
        // The dead trace is only marked with code 2; its samples are scaled and checked like the
        // others.
        EXPECT_EQ(word(h, 15), c == 3 ? 2 : 1);
        int top = 0;
        for (int k = 0; k < kSamples; ++k) {
            double v = t.values[k] * scale;
            // The cast truncates toward zero, so half a count is added away from zero first: -2.6
            // becomes -3.1 and then -3.
            EXPECT_EQ(out[c - 1].samples[k], static_cast<int>(v < 0 ? v - 0.5 : v + 0.5))
                << c << " " << k;
            top = std::max(top, std::abs(static_cast<int>(out[c - 1].samples[k])));
        }
        EXPECT_EQ(top, 30000);
        // The kept factor turns counts back into amplitudes, so it is peak / 30000. Its float bits
        // are split over two words, low half in 118 and high half in 119; a factor of 1.0f,
        // 0x3F800000, would give 0x0000 and 0x3F80.
        const float factor = static_cast<float>(1.0 / scale);
        uint32_t bits;
        std::memcpy(&bits, &factor, 4);
        EXPECT_EQ(static_cast<uint16_t>(word(h, 118)), bits & 0xFFFF);
        EXPECT_EQ(static_cast<uint16_t>(word(h, 119)), bits >> 16);
    }
}

TEST(Seg2Import, SeveralFilesWithSelectionAndReversal) {
    TempDir dir;
    convtest::write_seg2(dir.file("a.sg2"), false, {}, record(1, 1, true));
    // Differs from a.sg2 in format and byte order as well as record number, so one run has to
    // handle both kinds.
    convtest::write_seg2(dir.file("b.sg2"), true, {}, record(2, 2, true));
    auto r = convtest::seisconv(
        dir.path().string(), {"import", "a.sg2", "b.sg2", "--channels", "2-3", "--reverse", "even",
                              "--scale", "1", "-o", "two.dat"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("2 files, 4 traces"), std::string::npos) << r.out;
    auto out = testsupport::read_traces(dir.file("two.dat"));
    ASSERT_EQ(out.size(), 4u);
    const int records[] = {1, 1, 2, 2}, channels[] = {2, 3, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(word(out[i].header, 92), records[i]);
        EXPECT_EQ(word(out[i].header, 8), channels[i]);
        EXPECT_EQ(word(out[i].header, 2), 2);  // two channels of each record kept
        // Reversal flips the sign of even field records, not the sample order: channel 3, sample 7
        // is 12003 in record 1 and -12003 in record 2.
        const int sign = records[i] % 2 == 0 ? -1 : 1;
        for (int k = 0; k < kSamples; ++k)
            EXPECT_EQ(out[i].samples[k], sign * value(1, channels[i], k)) << i << " " << k;
    }
    // --records keeps only the named field records.
    r = convtest::seisconv(dir.path().string(),
                           {"import", "a.sg2", "b.sg2", "--records", "2", "-o", "one.dat"});
    ASSERT_EQ(r.status, 0) << r.out;
    out = testsupport::read_traces(dir.file("one.dat"));
    ASSERT_EQ(out.size(), 3u);
    for (const auto& t : out) EXPECT_EQ(word(t.header, 92), 2);
}

TEST(Seg2Info, NamesTheFormatAndTheRanges) {
    TempDir dir;
    convtest::write_seg2(dir.file("s.sg2"), true, {}, record(3, 7, true));
    auto r = convtest::seisconv(dir.path().string(), {"info", "s.sg2"});
    ASSERT_EQ(r.status, 0) << r.out;
    // These searches match the column padding too, so a change to the report's layout fails them
    // even when the values are right.
    EXPECT_NE(r.out.find("SEG-2, big-endian, 20-bit packed samples"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("traces               3 (0 dead)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("interval             250 us"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("delay                -11 ms"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("receiver x           10 to 30"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("field record         7"), std::string::npos) << r.out;
}
