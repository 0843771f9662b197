// plot run as a program on small trace files made here; the PNG it writes is
// decoded with libpng and its pixels compared with values worked out from
// the documented layout and grey scale.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>

#include "common/trace_format.h"
#include "tool_run.h"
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

// Raw field traces, record (SSN) k + 1 for trace k, samples from a function.
template <class F>
void write_file(const std::string& path, int traces, int samples, F sample) {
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
        for (int i = 0; i < samples; ++i) s[static_cast<size_t>(i)] = sample(k, i);
        ASSERT_TRUE(write_trace(f, h, s));
    }
    std::fclose(f);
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

}  // namespace
}  // namespace seis::testing
