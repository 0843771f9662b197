// plot run as a program on small trace files made here; the PNG it writes is
// decoded with libpng and its pixels compared with values worked out from
// the documented layout and grey scale.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "common/trace_format.h"
#include "tests/support/fault/fault.h"
#include "tests/support/run.h"
#include "tests/support/tool_run.h"
#include "tools/plot/font.h"

namespace seis::testing {
namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    int at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
};

Picture decode(const std::string& path) {
    Picture p;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return p;
    }
    img.format = PNG_FORMAT_GRAY;
    p.width = static_cast<int>(img.width);
    p.height = static_cast<int>(img.height);
    p.px.resize(PNG_IMAGE_SIZE(img));
    EXPECT_TRUE(png_image_finish_read(&img, nullptr, p.px.data(), 0, nullptr));
    return p;
}

// Raw field traces, record (SSN) k + 1 for trace k, samples from a function;
// word# 55 = delay.
template <class F>
void write_file(const std::string& path, int traces, int samples, F sample, int delay = 0) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<int16_t> s(static_cast<size_t>(samples));
    for (int k = 0; k < traces; ++k) {
        Header h{};
        word(h, kSourceSequence) = static_cast<int16_t>(k + 1);
        word(h, kChannel) = 1;
        word(h, kTraceId) = 1;
        word(h, kSampleCount) = static_cast<int16_t>(samples);
        word(h, kSampleInterval) = 2000;
        word(h, kDelay) = static_cast<int16_t>(delay);
        for (int i = 0; i < samples; ++i) s[static_cast<size_t>(i)] = sample(k, i);
        ASSERT_TRUE(write_trace(f, h, s));
    }
    std::fclose(f);
}

struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};

struct ColourPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    Colour at(int x, int y) const {
        const size_t i = 3 * static_cast<size_t>(y * width + x);
        return {px[i], px[i + 1], px[i + 2]};
    }
};

ColourPicture decode_rgb(const std::string& path) {
    ColourPicture p;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return p;
    }
    img.format = PNG_FORMAT_RGB;
    p.width = static_cast<int>(img.width);
    p.height = static_cast<int>(img.height);
    p.px.resize(PNG_IMAGE_SIZE(img));
    EXPECT_TRUE(png_image_finish_read(&img, nullptr, p.px.data(), 0, nullptr));
    return p;
}

// The glyphs of a text drawn from the font table at (x, y): set dots black,
// the rest of each cell white.
void expect_text(const Picture& p, int x, int y, const std::string& text, int scale) {
    for (size_t k = 0; k < text.size(); ++k) {
        const plot::Glyph& g = plot::glyph(text[k]);
        for (int r = 0; r < plot::kGlyphHeight * scale; ++r)
            for (int c = 0; c < plot::kGlyphWidth * scale; ++c) {
                const int want = g.rows[r / scale][c / scale] == '#' ? 0 : 255;
                const int px = x + static_cast<int>(k) * plot::kCellWidth * scale + c;
                ASSERT_EQ(p.at(px, y + r), want)
                    << "'" << text << "' char " << k << " at " << px << "," << y + r;
            }
    }
}

RunResult plot(std::vector<std::string> args) {
    return run_tool(PLOT_BIN, args);
}

// With font scale 1 the plot area starts at (4, 7 + 8).
constexpr int kX = 4, kY = 15;

// Four traces of ten samples: +1000 at trace 1 sample 4, -1000 at trace 2
// sample 7, zero elsewhere.
int16_t spikes(int k, int i) {
    if (k == 1 && i == 4) return 1000;
    if (k == 2 && i == 7) return -1000;
    return 0;
}

TEST(Plot, DensityPixelsAndImageSize) {
    std::string d = fresh_dir("plot_density");
    write_file(d + "s.dat", 4, 10, spikes);
    struct Case {
        std::vector<std::string> args;
        int dark, light;  // grey of the positive and of the negative spike
    };
    const Case cases[] = {
        // Clip from the 99th percentile of 40 values: the 40th smallest, 1000.
        {{}, 0, 255},
        // a = +-0.5: round(127.5 * 0.5) = 64, round(127.5 * 1.5) = 191.
        {{"--clip", "2000"}, 64, 191},
        {{"--clip", "1000", "--gain", "0.5"}, 64, 191},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--in", d + "s.dat", "--out", d + "s.png", "--trace-width", "5",
                                 "--font-scale", "1", "--no-axis", "--title", "X"});
        auto r = plot(args);
        ASSERT_EQ(r.status, 0) << r.output;
        Picture p = decode(d + "s.png");
        // Width: 4 + 4 traces * 5 + 4; height: 15 + 10 rows + 4.
        ASSERT_EQ(p.width, 28);
        ASSERT_EQ(p.height, 29);
        for (int x = 0; x < 20; ++x) {
            for (int y = 0; y < 10; ++y) {
                int trace = x / 5, want = 128;
                if (trace == 1 && y == 4) want = c.dark;
                if (trace == 2 && y == 7) want = c.light;
                ASSERT_EQ(p.at(kX + x, kY + y), want) << "column " << x << " row " << y;
            }
        }
        // Margins white; the title's X has its top-left dot set.
        EXPECT_EQ(p.at(0, kY), 255);
        EXPECT_EQ(p.at(kX + 20, kY), 255);
        EXPECT_EQ(p.at(kX, kY + 10), 255);
        EXPECT_EQ(p.at(4, 4), 0);
        EXPECT_EQ(p.at(6, 4), 255);
    }
}

// A sample's amplitude is its count times the trace's kept factor (words
// 118-119, the bits of a float, low word first): two spikes of 1000 counts,
// the second trace with factor 0.5 (0x3F000000), clip 1000: a = 1 gives
// grey 0, a = 0.5 gives round(127.5 * 0.5) = 64.
TEST(Plot, KeptFactorScalesTheCounts) {
    std::string d = fresh_dir("plot_factor");
    std::FILE* f = std::fopen((d + "m.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<int16_t> s(10, 0);
    s[4] = 1000;
    for (int k = 0; k < 2; ++k) {
        Header h{};
        word(h, kRecordIndexCode) = kCdpStackData;
        word(h, kCdp) = static_cast<int16_t>(k + 1);
        word(h, kTraceId) = 1;
        word(h, kSampleCount) = 10;
        word(h, kSampleInterval) = 2000;
        if (k == 1) word(h, 119) = 0x3F00;
        ASSERT_TRUE(write_trace(f, h, s));
    }
    std::fclose(f);
    auto r = plot({"--in", d + "m.dat", "--out", d + "m.png", "--trace-width", "5", "--font-scale",
                   "1", "--no-axis", "--title", "X", "--clip", "1000"});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p = decode(d + "m.png");
    EXPECT_EQ(p.at(kX + 2, kY + 4), 0);
    EXPECT_EQ(p.at(kX + 7, kY + 4), 64);
    EXPECT_EQ(p.at(kX + 7, kY + 3), 128);
}

TEST(Plot, RecordRangeSelectsTraces) {
    std::string d = fresh_dir("plot_range");
    write_file(d + "s.dat", 4, 10, spikes);
    auto r = plot({"--in", d + "s.dat", "--out", d + "r.png", "--first", "2", "--last", "3",
                   "--trace-width", "5", "--font-scale", "1", "--no-axis", "--title", "X"});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p = decode(d + "r.png");
    ASSERT_EQ(p.width, 18);                // two traces
    EXPECT_EQ(p.at(kX + 2, kY + 4), 0);    // record 2 now first
    EXPECT_EQ(p.at(kX + 7, kY + 7), 255);  // record 3 second
    r = plot({"--in", d + "s.dat", "--out", d + "none.png", "--first", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no trace"), std::string::npos) << r.output;
}

TEST(Plot, DefaultTitleNamesFileAndRecords) {
    std::string d = fresh_dir("plot_title");
    write_file(d + "s.dat", 4, 10, spikes);
    auto r = plot({"--in", d + "s.dat", "--out", d + "t.png", "--first", "2", "--font-scale", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p = decode(d + "t.png");
    std::string title = d + "s.dat  Raw Field Data  records 2 to 4";
    // The image is wide enough for the whole title, drawn in black from (4, 4).
    EXPECT_EQ(p.width, 8 + plot::text_width(title, 1));
    // Spot-check the last character, "4": its glyph rows drawn at the end.
    int x0 = 4 + (static_cast<int>(title.size()) - 1) * plot::kCellWidth;
    const char* four[7] = {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."};
    for (int r2 = 0; r2 < 7; ++r2)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(p.at(x0 + c, 4 + r2), four[r2][c] == '#' ? 0 : 255) << r2 << "," << c;
}

TEST(Plot, ThinningKeepsWithinTheSizeLimits) {
    std::string d = fresh_dir("plot_thin");
    // 100 traces of 2000 samples; spikes on traces 30 (shown) and 31 (not),
    // at samples 400 (shown) and 401 (not).
    write_file(d + "big.dat", 100, 2000, [](int k, int i) -> int16_t {
        return (k == 30 || k == 31) && (i == 400 || i == 401) ? 5000 : 0;
    });
    auto r = plot({"--in", d + "big.dat", "--out", d + "t.png", "--max-width", "10", "--max-height",
                   "100", "--font-scale", "1", "--no-axis", "--title", "X", "--clip", "5000"});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p = decode(d + "t.png");
    EXPECT_EQ(p.width, 18);
    EXPECT_EQ(p.height, 15 + 100 + 4);
    // Column c shows trace 10 c, row r sample 20 r.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(p.at(kX + x, kY + y), x == 3 && y == 20 ? 0 : 128) << x << "," << y;
}

TEST(Plot, WiggleFillsThePositiveLobe) {
    std::string d = fresh_dir("plot_wiggle");
    write_file(d + "w.dat", 2, 10,
               [](int k, int i) -> int16_t { return k == 0 && i == 5 ? 1000 : 0; });
    auto r = plot({"--in", d + "w.dat", "--out", d + "w.png", "--wiggle", "--trace-width", "10",
                   "--excursion", "1", "--clip", "1000", "--font-scale", "1", "--no-axis",
                   "--title", "X"});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture p = decode(d + "w.png");
    // Trace 0 occupies columns 0-9, its baseline at 4.5 drawn at column 5; the
    // spike reaches one trace spacing (10 pixels) to the right: columns 5-15.
    for (int x = 0; x < 20; ++x) {
        bool baseline = x == 5 || x == 15;  // trace 0 and trace 1
        EXPECT_EQ(p.at(kX + x, kY + 0), baseline ? 0 : 191) << x;
        EXPECT_EQ(p.at(kX + x, kY + 5), x >= 5 && x <= 15 ? 0 : (x < 5 ? 128 : 191)) << x;
    }
}

TEST(Plot, BadInputIsRefused) {
    std::string d = fresh_dir("plot_bad");
    std::FILE* f = std::fopen((d + "bad.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    Header h{};
    word(h, kRecordIndexCode) = 7;
    word(h, kSampleCount) = 4;
    std::vector<int16_t> s(4);
    ASSERT_TRUE(write_trace(f, h, s));
    std::fclose(f);
    auto r = plot({"--in", d + "bad.dat", "--out", d + "bad.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("not a trace file"), std::string::npos) << r.output;
    EXPECT_TRUE(slurp(d + "bad.png").empty());

    r = plot({"--in", d + "missing.dat", "--out", d + "m.png"});
    EXPECT_EQ(r.status, 1);
    r = plot({"--in", d + "bad.dat"});
    EXPECT_EQ(r.status, 2);

    // A file ending inside its second trace: drawn with a warning.
    write_file(d + "cut.dat", 2, 10, spikes);
    std::string bytes = slurp(d + "cut.dat");
    f = std::fopen((d + "cut.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size() - 3, f);
    std::fclose(f);
    r = plot({"--in", d + "cut.dat", "--out", d + "cut.png", "--no-axis", "--title", "X",
              "--font-scale", "1", "--trace-width", "10"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("ends inside a trace"), std::string::npos) << r.output;
    EXPECT_EQ(decode(d + "cut.png").width, 4 + 10 + 4);  // one whole trace
}

TEST(Plot, TimeWindowInRecordTime) {
    std::string d = fresh_dir("plot_window");
    // 2 ms samples; with a delay of 10 ms sample i lies at 10 + 2 i ms.
    for (int delay : {0, 10}) {
        SCOPED_TRACE(delay);
        write_file(d + "s.dat", 4, 10, spikes, delay);
        // 6 to 15 ms after the delay: samples 3 (6 ms) to 7 (14 ms; 15 ms
        // lies between samples).
        const int from = 3;
        auto r =
            plot({"--in", d + "s.dat", "--out", d + "w.png", "--start", std::to_string(6 + delay),
                  "--end", std::to_string(15 + delay), "--trace-width", "5", "--font-scale", "1",
                  "--no-axis", "--title", "X", "--clip", "1000"});
        ASSERT_EQ(r.status, 0) << r.output;
        Picture p = decode(d + "w.png");
        const int rows = 5;
        ASSERT_EQ(p.width, 28);
        ASSERT_EQ(p.height, kY + rows + 4);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 20; ++x) {
                const int sample = from + y, trace = x / 5;
                int want = 128;
                if (trace == 1 && sample == 4) want = 0;
                if (trace == 2 && sample == 7) want = 255;
                ASSERT_EQ(p.at(kX + x, kY + y), want) << x << "," << y;
            }
    }
    auto r = plot({"--in", d + "s.dat", "--out", d + "none.png", "--start", "100", "--end", "200"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("time window"), std::string::npos) << r.output;
    r = plot({"--in", d + "s.dat", "--out", d + "none.png", "--start", "20", "--end", "20"});
    EXPECT_EQ(r.status, 2);
}

TEST(Plot, RedWhiteBlue) {
    std::string d = fresh_dir("plot_rwb");
    write_file(d + "s.dat", 4, 10, spikes);
    const struct {
        const char* clip;
        Colour pos, neg;
    } cases[] = {
        {"1000", {255, 0, 0}, {0, 0, 255}},
        // a = +-0.5: round(255 * 0.5) = 128.
        {"2000", {255, 128, 128}, {128, 128, 255}},
    };
    for (const auto& c : cases) {
        auto r =
            plot({"--in", d + "s.dat", "--out", d + "c.png", "--colour", "rwb", "--clip", c.clip,
                  "--trace-width", "5", "--font-scale", "1", "--no-axis", "--title", "X"});
        ASSERT_EQ(r.status, 0) << r.output;
        ColourPicture p = decode_rgb(d + "c.png");
        ASSERT_EQ(p.width, 28);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 10; ++y) {
                Colour want{255, 255, 255};
                if (x / 5 == 1 && y == 4) want = c.pos;
                if (x / 5 == 2 && y == 7) want = c.neg;
                ASSERT_EQ(p.at(kX + x, kY + y), want) << x << "," << y;
            }
        EXPECT_EQ(p.at(4, 4), (Colour{0, 0, 0}));  // the title stays black
    }
    EXPECT_EQ(plot({"--in", d + "s.dat", "--out", d + "c.png", "--colour", "jet"}).status, 2);
}

TEST(Plot, RecordNumbersAlongTheTop) {
    std::string d = fresh_dir("plot_records");
    write_file(d + "s.dat", 4, 10, spikes);
    // Title 7 high at 4; records at 4 + 7 + 4 = 15; plot at 15 + 7 + 4 = 26.
    const int records_y = 15, plot_y = 26;
    struct Case {
        const char* width;
        std::vector<int> shown;  // records labelled
    };
    // Labels centred on the record's first column (one-character labels
    // start 2 left of it, the first held at the margin) and a cell (6
    // pixels) apart: at 5 pixels per trace records 2 (x = 7) and 3 (x = 12)
    // are too near record 1 (4 to 8), record 4 (x = 17) is not.
    const Case cases[] = {{"14", {1, 2, 3, 4}}, {"5", {1, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto r = plot({"--in", d + "s.dat", "--out", d + "r.png", "--trace-width", c.width,
                       "--font-scale", "1", "--title", "X", "--clip", "1000"});
        ASSERT_EQ(r.status, 0) << r.output;
        Picture p = decode(d + "r.png");
        const int tw = std::stoi(c.width);
        EXPECT_EQ(p.height, plot_y + 10 + 4);
        EXPECT_EQ(p.at(kX + tw + tw / 2, plot_y + 4), 0);  // the positive spike of record 2
        for (int rec = 1; rec <= 4; ++rec) {
            const bool shown = std::count(c.shown.begin(), c.shown.end(), rec) > 0;
            const int col = kX + (rec - 1) * tw;
            for (int dy = 1; dy <= 3; ++dy)
                EXPECT_EQ(p.at(col, plot_y - dy), shown ? 0 : 255) << rec;
            if (shown) expect_text(p, std::max(4, col - 2), records_y, std::to_string(rec), 1);
        }
    }
    // Without them the plot starts under the title.
    auto r = plot({"--in", d + "s.dat", "--out", d + "n.png", "--no-records", "--title", "X",
                   "--font-scale", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(decode(d + "n.png").height, kY + 10 + 4);
}

TEST(Plot, TitleAlwaysFits) {
    std::string d = fresh_dir("plot_fit");
    write_file(d + "s.dat", 4, 10, spikes);
    // Plot area 20 wide, at most 40: the picture is 48 wide, 40 for the title.
    const struct {
        const char* title;
        int scale;
        std::vector<std::string> lines;
    } cases[] = {
        // At scale 2 "to 318" is 70 wide; at scale 1, 35.
        {"to 318", 1, {"to 318"}},
        // 32 characters at scale 1 are 191 wide: lines of 6 characters,
        // the words broken.
        {"records 201 to 318 ABCDEFGHIJ", 1, {"record", "s 201", "to 318", "ABCDEF", "GHIJ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto r = plot({"--in", d + "s.dat", "--out", d + "t.png", "--trace-width", "5",
                       "--max-width", "40", "--font-scale", "2", "--no-axis", "--title", c.title});
        ASSERT_EQ(r.status, 0) << r.output;
        Picture p = decode(d + "t.png");
        ASSERT_EQ(p.width, 48);
        const int n = static_cast<int>(c.lines.size());
        const int plot_y = 4 + n * 7 * c.scale + (n - 1) * 2 + 4;
        EXPECT_EQ(p.height, plot_y + 10 + 4);
        for (int k = 0; k < n; ++k)
            expect_text(p, 4, 4 + k * (7 * c.scale + 2), c.lines[static_cast<size_t>(k)], c.scale);
        EXPECT_EQ(p.at(kX + 7, plot_y + 4), 0);  // the positive spike below the title
    }
}

TEST(Plot, VelocitySpectrumDefaults) {
    std::string d = fresh_dir("plot_spectrum");
    // Three trial velocities of one CDP: no semblance, half the clip, the clip.
    std::FILE* f = std::fopen((d + "v.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int k = 0; k < 3; ++k) {
        Header h{};
        word(h, kRecordIndexCode) = kVelocityScanData;
        word(h, kCdp) = 7;
        word(h, kTraceNumber) = static_cast<int16_t>(k + 1);
        word(h, kTraceId) = 1;
        word(h, kSpectrumVelocity) = static_cast<int16_t>(1500 + 500 * k);
        word(h, kSampleCount) = 4;
        word(h, kSampleInterval) = 4000;
        std::vector<int16_t> s(4, static_cast<int16_t>(k * 500));
        ASSERT_TRUE(write_trace(f, h, s));
    }
    std::fclose(f);
    auto r = plot({"--in", d + "v.dat", "--out", d + "v.png", "--clip", "1000", "--trace-width",
                   "40", "--font-scale", "1", "--title", "X"});
    ASSERT_EQ(r.status, 0) << r.output;
    ColourPicture p = decode_rgb(d + "v.png");
    const int plot_y = 26;
    EXPECT_EQ(p.at(kX + 10, plot_y + 1), (Colour{0, 0, 255}));
    EXPECT_EQ(p.at(kX + 50, plot_y + 1), (Colour{255, 255, 255}));
    EXPECT_EQ(p.at(kX + 90, plot_y + 1), (Colour{255, 0, 0}));
    // The velocities along the top: "2000" centred on column 40, 23 wide.
    Picture grey = decode(d + "v.png");
    expect_text(grey, kX + 40 - 11, 15, "2000", 1);
    expect_text(grey, 4, 15, "1500", 1);
}

TEST(Plot, AFailedWriteKeepsTheOldPicture) {
    testsupport::TempDir d;
    write_file(d.file("s.dat"), 4, 10, spikes);
    testsupport::write_file(d.file("p.png"), "old picture");
    const struct {
        testsupport::Fault fault;
        int status;
    } cases[] = {
        {{".p.png.", "write", 20, "ENOSPC", ""}, 1},
        {{".p.png.", "rename", 0, "EIO", ""}, 1},
        {{".p.png.", "write", 0, "EIO", "INT"}, 128 + SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.op + " " + c.fault.signal);
        const auto r =
            testsupport::run_program(PLOT_BIN, {"--in", "s.dat", "--out", "p.png"},
                                     d.path().string(), "", testsupport::fault_env(c.fault));
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(testsupport::read_file(d.file("p.png")), "old picture");
        int files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(d.path()))
            ++files;
        EXPECT_EQ(files, 2);  // s.dat and p.png, no temporary
    }
    ASSERT_EQ(
        testsupport::run_program(PLOT_BIN, {"--in", "s.dat", "--out", "p.png"}, d.path().string())
            .status,
        0);
    EXPECT_EQ(decode(d.file("p.png")).width > 0, true);
}

}  // namespace
}  // namespace seis::testing
