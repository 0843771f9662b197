// The printer dump's byte stream and where it goes.
#include "qlook/platform/printer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qlook/platform/image.h"
#include "qlook/platform/screen.h"
#include "tests/support/test_dir.h"

using namespace qlook;

namespace {

constexpr size_t kBand = 4 + 640 + 2;

std::vector<uint8_t> dump_of(const VirtualPc& pc, int kind = 1) {
    return printer_dump(render(pc, false), kind, pc.variant().last_band_row);
}

// The print byte for pixel column x of band b.
uint8_t print_byte(const std::vector<uint8_t>& d, int band, int x) {
    return d[6 + band * kBand + 4 + x];
}

}  // namespace

TEST(Printer, EgaDumpHas44BandsWithHeadersAndLineEnds) {
    VirtualPc pc(kEgaVariant);
    pc.graphics_mode();
    const auto d = dump_of(pc);
    ASSERT_EQ(d.size(), 6 + 44 * kBand);
    EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + 6),
              (std::vector<uint8_t>{27, '3', 23, 27, 'U', 1}));
    for (int b = 0; b < 44; ++b) {
        const size_t at = 6 + b * kBand;
        EXPECT_EQ(std::vector<uint8_t>(d.begin() + at, d.begin() + at + 4),
                  (std::vector<uint8_t>{27, 'Y', 128, 2}));
        EXPECT_EQ(d[at + kBand - 2], '\r');
        EXPECT_EQ(d[at + kBand - 1], '\n');
    }
    const auto ibm = dump_of(pc, 0);
    EXPECT_EQ(ibm[6 + 1], 'L');
}

TEST(Printer, CgaDumpHas25Bands) {
    VirtualPc pc(kCgaVariant);
    pc.graphics_mode();
    EXPECT_EQ(dump_of(pc).size(), 6 + 25 * kBand);
}

TEST(Printer, DotsFollowThePixels) {
    VirtualPc pc(kEgaVariant);
    pc.graphics_mode();
    pc.put_pixel(5, 0, 3);    // band 0, top row: bit 7
    pc.put_pixel(639, 7, 1);  // band 0, bottom row: bit 0
    pc.put_pixel(0, 344, 9);  // last band starts at row 344
    pc.put_pixel(0, 349, 9);  // last screen row: bit 2 of the last band
    const auto d = dump_of(pc);
    EXPECT_EQ(print_byte(d, 0, 5), 0x80);
    EXPECT_EQ(print_byte(d, 0, 639), 0x01);
    EXPECT_EQ(print_byte(d, 0, 4), 0x00);
    EXPECT_EQ(print_byte(d, 43, 0), 0x80 | 0x04);
}

TEST(Printer, ByteTwentySixIsSentAsThirty) {
    VirtualPc pc(kEgaVariant);
    pc.graphics_mode();
    // Rows 3, 4 and 6 of band 1 in column 17: 0x10 | 0x08 | 0x02 = 26.
    for (int r : {3, 4, 6}) pc.put_pixel(17, 8 + r, 15);
    // Rows 3, 4, 6 and 7 in column 18: 27, sent as it is.
    for (int r : {3, 4, 6, 7}) pc.put_pixel(18, 8 + r, 15);
    const auto d = dump_of(pc);
    EXPECT_EQ(print_byte(d, 1, 17), 30);
    EXPECT_EQ(print_byte(d, 1, 18), 27);
}

TEST(Printer, PrintScreenAppendsTheDumpAndWritesNumberedPngs) {
    TestDir dir;
    VirtualPc pc(kCgaVariant);
    pc.graphics_mode();
    PrinterSettings s;
    s.destination = "out.prn";
    s.png_prefix = "page";
    EXPECT_EQ(print_screen(pc, 1, s), 0);
    EXPECT_EQ(print_screen(pc, 1, s), 0);
    EXPECT_EQ(std::filesystem::file_size("out.prn"), 2 * (6 + 25 * kBand));
    EXPECT_TRUE(std::filesystem::exists("page-001.png"));
    EXPECT_TRUE(std::filesystem::exists("page-002.png"));
    s.destination = "no/such/folder/out.prn";
    EXPECT_EQ(print_screen(pc, 1, s), -1);
}
