// The filter-characteristics screen and the response display of both builds:
// the screen's fields and checks, the plot's axes, labels and curve read back
// from the framebuffer against a response designed here with plain sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "tests/support/frame_support.h"

using namespace frametest;
using testsupport::TempDir;

namespace {

// Compares the response plot that qlook draws, in its EGA and CGA builds, with a curve computed
// independently here. A run is driven by a key script in which each snap stores the screen's text
// and pixels; check_response then measures the curve column by column with height_at and compares
// the text rows with ones built by text_rows. The two panel layouts carry what differs between the
// builds, so the same check serves both. Later tests follow the filter length from this screen
// into a real filtering run and measure the printer output by its size.
struct Layout {
    int top, bottom;
    std::vector<int> ticks, amplitude_rows;
    int frequency_row;
};
const Layout kEgaPanel{50, 210, {50, 90, 130, 170, 210}, {3, 6, 9, 11, 14}, 15};
// Text rows are 8 pixels high on the 200-line screen, so the ticks at 20, 60, 100, 140 and 180
// fall in text rows 2, 7, 12, 17 and 22.
const Layout kCgaPanel{20, 180, {20, 60, 100, 140, 180}, {2, 7, 12, 17, 22}, 23};

// The response of the windowed band-pass operator, in pixels (160 at its
// peak), from the ideal band by cosine sums in double precision.
std::vector<int> expected_response(int fs, int lc, int hc, int notch, int length_asked) {
    // The sums use 1024 bins, so a frequency f lies at bin 1024 * f / fs, rounded down. A band of
    // 10 to 100 Hz at 1000 Hz fills bins 10 to 101, as the upper edge is left out. Each bin is
    // mirrored to n - i, which makes the operator symmetric and lets cosine sums suffice.
    const int n = 1024;
    std::vector<double> band(n, 0.0);
    for (int i = n * lc / fs; i < n * hc / fs && i <= n / 2; ++i)
        band[i] = band[(n - i) % n] = 1.0 / n;
    // Unlike the band's upper edge, the last bin of each notch is included.
    if (notch)
        for (auto [lo, hi] : {std::pair{50, 70}, std::pair{115, 125}})
            for (int i = n * lo / fs; i <= n * hi / fs; ++i) band[i] = band[(n - i) % n] = 0;
    // Makes the length odd so that there is a centre tap: 31 stays 31, while 40 becomes 41 and 100
    // becomes 101.
    const int length = 2 * (length_asked / 2) + 1;
    const int half = length / 2;
    std::vector<double> g(half + 1);
    // Computes the centre and one side; the other side is equal by symmetry.
    for (int t = 0; t <= half; ++t) {
        double h = 0;
        for (int k = 0; k < n; ++k) h += band[k] * std::cos(2 * M_PI * k * t / n);
        // The taper divides by the full length, not by half of it, so for 31 taps the weight falls
        // from 1 at the centre to about 0.56 at tap 15. Another window would shift the expected
        // heights.
        g[t] = t == 0 ? h : h * (0.54 + 0.46 * std::cos(t * M_PI / length));
    }
    std::vector<double> amp(513);
    for (int k = 0; k <= 512; ++k) {
        double s = g[0];
        // Each tap off the centre counts twice, once for either side.
        for (int t = 1; t <= half; ++t) s += 2 * g[t] * std::cos(2 * M_PI * k * t / n);
        amp[k] = std::fabs(s);
    }
    const double peak = *std::max_element(amp.begin(), amp.end());
    std::vector<int> px(513);
    // Heights are cut to whole pixels, not rounded, which is one reason the comparison with the
    // screen allows a pixel of difference.
    for (int k = 0; k <= 512; ++k) px[k] = static_cast<int>(amp[k] * 160 / peak);
    return px;
}

// Curve height of column x: bottom minus the highest drawn row above the axis.
int height_at(const Screen& s, const Layout& p, int x) {
    // The scan runs from the top down, so the first drawn pixel is the curve's highest; on the EGA
    // panel row 50 gives 210 - 50 = 160. It stops before the bottom row, so an axis drawn there is
    // not taken for the curve.
    for (int y = p.top; y < p.bottom; ++y)
        if (s.pixels.at(static_cast<size_t>(y)).at(static_cast<size_t>(x)) != '.')
            return p.bottom - y;
    return 0;
}

// Text rows built from (row, column, text) pieces, trailing blanks dropped.
std::vector<std::string> text_rows(const std::vector<std::tuple<int, int, std::string>>& pieces) {
    std::vector<std::string> rows(25, std::string(80, ' '));
    for (const auto& [r, c, t] : pieces) rows[r].replace(c, t.size(), t);
    // For a blank row the search returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    for (auto& r : rows) r.erase(r.find_last_not_of(' ') + 1);
    return rows;
}

std::string num(const char* format, int v) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

void check_response(const Screen& s, const Layout& p, int fs, int lc, int hc, int notch, int length,
                    int shown_length, const std::string& key_line = "") {
    // The 350 or 200 rows prove the right screen mode before pixels are indexed. A failed ASSERT
    // leaves this helper but not the calling test.
    ASSERT_EQ(s.pixels.size(), p.bottom == 210 ? 350u : 200u) << s.head;
    // Axes and ticks.
    for (int y = p.top; y < p.bottom; ++y) EXPECT_NE(s.pixels[y][60], '.') << y;
    for (int y : p.ticks) EXPECT_NE(s.pixels[y][57], '.') << y;
    // The horizontal axis is at row 210 on the EGA panel but one row above the nominal bottom,
    // 179, on the CGA panel.
    for (int x = 61; x < 140; ++x) EXPECT_NE(s.pixels[p.bottom - (p.bottom == 180)][x], '.') << x;
    // The curve, left of the labels at column 50.
    const int step = fs > 2000 ? fs / 2000 : 1;
    const std::vector<int> want = expected_response(fs, lc, hc, notch, length);
    int highest = 0;
    // Bin 0 is skipped because it shares column 60 with the vertical axis. Text column 50 begins
    // at pixel 400, so at step 1 the bins 1 to 339 are compared, and at step 2 the bins 1 to 169.
    for (int d = 1; 60 + d * step < 400 && d < 512 / step; ++d) {
        const int got = height_at(s, p, 60 + d * step);
        EXPECT_NEAR(got, want[d], 1) << "bin " << d;
        highest = std::max(highest, got);
    }
    // The maximum is taken over the whole expected curve, so a new case must have its peak left of
    // pixel column 400.
    EXPECT_EQ(highest, *std::max_element(want.begin(), want.end()));
    // Labels.
    std::vector<std::tuple<int, int, std::string>> pieces;
    const char* amps[] = {" 1.00", " 0.75", " 0.50", " 0.25", " 0.00"};
    for (int i = 0; i < 5; ++i) pieces.emplace_back(p.amplitude_rows[i], 0, amps[i]);
    const int cols[] = {4, 18, 32, 45, 57, 69};
    // The six labels span the drawn axis: 0 to 500 in steps of 100 at 1000 Hz, and 0 to 1000 in
    // steps of 200 at 4000 Hz, where the step halves the range.
    for (int r = 0; r < 6; ++r)
        pieces.emplace_back(p.frequency_row, cols[r], num("%3d", r * (fs / (step * 10))));
    pieces.emplace_back(5, 50, num("LOW  CUT    = %d(Hz)", lc));
    pieces.emplace_back(6, 50, num("HIGH CUT    = %d(Hz)", hc));
    pieces.emplace_back(7, 50, num("FILTER LENGTH = %d", shown_length));
    pieces.emplace_back(24, 0, key_line);
    const auto rows = text_rows(pieces);
    // Comparing whole rows also catches stray text, not just missing labels.
    for (int r = 0; r < 25; ++r) EXPECT_EQ(s.rows[r], rows[r]) << "row " << r << "\n" << text(s);
}

}  // namespace

TEST(Characteristics, BatchResponseInBothBuilds) {
    struct Case {
        std::string bin;
        const Layout* panel;
        int fs, lc, hc, notch, length;
    };
    // The rows cover both panels, the notch, even lengths and a rate above 2000 Hz. In batch the
    // label shows the length as given, so 100 is displayed although the expected operator has 101
    // taps.
    const Case cases[] = {
        {QLOOK_BIN, &kEgaPanel, 1000, 10, 100, 0, 31},
        {QLOOK_CGA_BIN, &kCgaPanel, 1000, 10, 200, 1, 100},
        {QLOOK_BIN, &kEgaPanel, 4000, 100, 900, 0, 64},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QlookRun run =
            qlook(dir.path(), "snap Esc",
                  {"x", std::to_string(c.fs), std::to_string(c.lc), std::to_string(c.hc),
                   std::to_string(c.notch), std::to_string(c.length), "2"},
                  c.bin);
        EXPECT_EQ(run.status, 0) << run.out;
        ASSERT_EQ(run.snaps.size(), 1u) << run.out;
        SCOPED_TRACE(c.bin + " " + std::to_string(c.hc));
        check_response(run.snaps[0], *c.panel, c.fs, c.lc, c.hc, c.notch, c.length, c.length);
    }
}

TEST(Characteristics, NotchDipsInTheResponse) {
    // Checks the reference curve itself, without running qlook, so that a notch missing from it
    // cannot go unnoticed.
    const std::vector<int> r = expected_response(1000, 10, 200, 1, 127);
    // 50-70 Hz and 115-125 Hz are bins 51-71 and 117-128 at 1000 Hz.
    EXPECT_LT(*std::min_element(r.begin() + 55, r.begin() + 68), 40);
    EXPECT_LT(*std::min_element(r.begin() + 119, r.begin() + 127), 40);
    // Bins 35 and 95 are about 34 and 93 Hz, below the first notch and between the two; there the
    // curve must stay above three quarters of the 160-pixel peak.
    EXPECT_GT(r[35], 120);
    EXPECT_GT(r[95], 120);
}

TEST(Characteristics, ScreenFieldsAndResponse) {
    for (const std::string bin : {QLOOK_BIN, QLOOK_CGA_BIN}) {
        SCOPED_TRACE(bin);
        TempDir dir;
        write_cdp_file(dir.file("in.dat"), {5, 6});
        // The snaps are, in order: the untouched screen, the edited fields, the response, the
        // screen after returning with F3, and the screen with the low cut set to 1000. An Enter
        // with no text before it keeps a field as it is.
        const QlookRun run = qlook(
            dir.path(),
            "F5 \"in.dat\" Enter \"out.dat\" Enter F4 snap a F3 \"1000\" Enter \"10\" Enter "
            "\"100\" Enter Enter \"15\" Enter \"129\" Enter \"40\" Enter snap F4 snap p F3 snap "
            "F3 Enter \"1000\" Enter Enter Enter Enter snap Esc Esc",
            {}, bin);
        EXPECT_EQ(run.status, 0) << run.out;
        ASSERT_EQ(run.snaps.size(), 5u);
        const Screen& first = run.snaps[0];
        EXPECT_EQ(first.rows[5], std::string(20, ' ') + "FILTER  CHARACTERISTICS");
        const char* labels[] = {"Sample Rate (Hz)", "Lowcut (Hz)", "Highcut (Hz)",
                                "Notch (out[0], in[1])", "Filter Length "};
        const int values[] = {1000, 0, 500, 0,
                              31};  // the file's rate and its whole band, 31 taps at start
        for (int i = 0; i < 5; ++i) {
            std::string row = std::string(15, ' ') + labels[i];
            row.resize(45, ' ');
            EXPECT_EQ(first.rows[7 + 2 * i], row + num("%4d", values[i])) << i;
        }
        EXPECT_EQ(first.rows[24], "Esc:Exit F3:Change F4:Run");

        // 15 and 129 are refused with the bell alone; 40 becomes 41.
        const Screen& edited = run.snaps[1];
        // The bell count runs on through the session, so differences between snaps are compared.
        EXPECT_EQ(edited.bells - first.bells, 3);  // "a", 15, 129
        // A field just typed shows its value five cells wide, while an untouched or redrawn one
        // uses four; this is why 41 has different padding here and after the return.
        EXPECT_EQ(edited.rows[7].substr(45), " 1000");
        EXPECT_EQ(edited.rows[9].substr(45), "   10");
        EXPECT_EQ(edited.rows[11].substr(45), "  100");
        // A field left with Enter keeps its value and shows it.
        std::string notch = std::string(15, ' ') + "Notch (out[0], in[1])";
        notch.resize(45, ' ');
        EXPECT_EQ(edited.rows[13], notch + "   0");
        EXPECT_EQ(edited.rows[15].substr(45), "   41");
        EXPECT_TRUE(edited.rows[22].empty());
        EXPECT_EQ(edited.rows[24], "Esc:Exit F3:Change F4:Run");

        const Screen& shown = run.snaps[2];
        const bool ega = bin == QLOOK_BIN;
        check_response(shown, ega ? kEgaPanel : kCgaPanel, 1000, 10, 100, 0, 41, 41,
                       "Esc:Exit F3:Change  P:Print");

        // F3 from the response goes back to the screen, which kept its copies.
        EXPECT_EQ(run.snaps[3].rows[15].substr(45), "  41");
        // The low cut may equal the sample rate here.
        EXPECT_EQ(run.snaps[4].rows[9].substr(45), " 1000");
        // No further bell means that the low cut of 1000 was accepted.
        EXPECT_EQ(run.snaps[4].bells, run.snaps[3].bells);
    }
}

TEST(Characteristics, LengthChosenHereServesTheNextFiltering) {
    // One trace of CDP 5: an impulse in the middle of 200 samples.
    auto reach = [](const std::string& keys_before) {
        // A fresh folder for each call keeps the output of one run from being read as that of the
        // next.
        TempDir dir;
        testsupport::TraceData t;
        seis::word(t.header, seis::kRecordIndexCode) = seis::kCdpGatherData;
        seis::word(t.header, seis::kChannels) = 1;
        seis::word(t.header, seis::kCdp) = 5;
        seis::word(t.header, seis::kTraceNumber) = 1;
        seis::word(t.header, seis::kSampleCount) = 200;
        seis::word(t.header, seis::kSampleInterval) = 1000;
        // The sample count must match the 200 written in the header. With a single impulse as
        // input, the output traces the operator itself, so the farthest nonzero sample shows its
        // half length.
        t.samples.assign(200, 0);
        t.samples[100] = 10000;
        testsupport::write_traces(dir.file("imp.dat"), {t});
        const QlookRun run =
            qlook(dir.path(), "F5 \"imp.dat\" Enter \"out.dat\" Enter " + keys_before +
                                  "F1 F3 \"100\" Enter \"110\" Enter Enter \"5\" Enter \"5\" Enter "
                                  "F4 Esc Esc");
        EXPECT_EQ(run.status, 0) << run.out;
        const auto out = testsupport::read_traces(dir.file("out.dat"));
        // Stays -1 if the output is zero throughout, which fails the lower bounds below.
        int far = -1;
        for (int i = 0; i < 200; ++i)
            if (out.at(0).samples[static_cast<size_t>(i)] != 0)
                far = std::max(far, std::abs(i - 100));
        return far;
    };
    // 31 taps reach 15 samples either side; 41 taps 20.
    const int before = reach("");
    // The four Enters pass rate, low cut, high cut and notch unchanged, so only the length differs
    // between the two runs.
    const int after = reach("F4 F3 Enter Enter Enter Enter \"40\" Enter Esc ");
    // The reach is held to a range because outer taps may be too small to leave a nonzero integer
    // sample. A reach above 15 is impossible with 31 taps, so it proves that the new length was
    // used.
    EXPECT_GT(before, 10) << before << " " << after;
    EXPECT_LE(before, 15);
    EXPECT_GT(after, 15);
    EXPECT_LE(after, 20);
}

TEST(Characteristics, BatchPrintsTheScreenAsAsked) {
    // One dump is 6 + 44 * 646 = 28430 bytes; comparing exact sizes reveals a missing, extra or
    // partial print.
    const size_t dump = 6 + 44 * (4 + 640 + 2);  // one EGA screen
    struct Case {
        const char* after;  // sixth number, "" for none
        const char* keys;
        size_t dumps;
    };
    // Without a sixth number, or with 0, nothing is printed; 1 prints once unasked; with 2 the
    // keys p and P print once each, and the p after Esc adds nothing.
    const Case cases[] = {{"", "Esc", 0}, {"0", "Esc", 0}, {"1", "Esc", 1}, {"2", "p P Esc p", 2}};
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = {"x", "1000", "10", "100", "0", "31"};
        if (*c.after) args.emplace_back(c.after);
        const QlookRun run = qlook(dir.path(), c.keys, args);
        EXPECT_EQ(run.status, 0) << run.out;
        const auto prn = dir.path() / "qlook.prn";
        // No printer file counts as size 0, because file_size would throw on a missing path.
        const size_t size = std::filesystem::exists(prn) ? std::filesystem::file_size(prn) : 0;
        EXPECT_EQ(size, c.dumps * dump) << "after " << c.after;
        EXPECT_EQ(run.exit.head.substr(0, 9), "mode 0x02") << run.exit.head;  // back in text mode
    }
}
