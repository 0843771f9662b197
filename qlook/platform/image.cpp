/*
 * Turns the state of the virtual PC into an image of palette indices and stores such an image as a
 * PNG. Rendering takes one of two paths: graphics modes copy the framebuffer, text modes draw each
 * cell from its glyph rows and attribute. The PNG writer puts kPalette in the file and the indices
 * in its rows unchanged, so both steps rely on indices staying in 0 to 15.
 */
#include "qlook/platform/image.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "qlook/platform/font.h"
#include "qlook/platform/screen.h"

namespace qlook {

const std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

Image render(const VirtualPc& pc, bool with_cursor) {
    Image img;
    img.width = pc.width();
    img.height = pc.height();
    img.index.assign(static_cast<size_t>(img.width) * img.height, 0);
    if (!pc.is_text_mode()) {
        // Mode 6 pixels are only zero or non-zero here; 1 becomes index 15, so lit pixels come out
        // white rather than in palette colour 1.
        const bool two_colour = pc.mode() == 6;
        const auto& px = pc.pixels();
        for (size_t i = 0; i < px.size(); ++i) img.index[i] = two_colour ? (px[i] ? 15 : 0) : px[i];
        return img;
    }
    const int h = pc.cell_height();
    // A glyph is 8 pixels wide, so 40 columns need doubling to fill the line: 40 * 16 = 80 * 8 =
    // 640.
    const int scale = pc.columns() == 40 ? 2 : 1;
    for (int row = 0; row < VirtualPc::kRows; ++row) {
        for (int col = 0; col < pc.columns(); ++col) {
            const Cell c = pc.cell(row, col);
            const uint8_t fg = c.attr & 15;
            // Only three bits select the background, so bit 7 of the attribute has no effect: 0x1E
            // and 0x9E both give foreground 14 on background 1.
            const uint8_t bg = (c.attr >> 4) & 7;
            const bool cursor_here = with_cursor && pc.cursor_visible() && row == pc.cursor_row() &&
                                     col == pc.cursor_col();
            for (int r = 0; r < h; ++r) {
                uint8_t bits = glyph_row(h, c.ch, r);
                // The underline cursor covers the cell's bottom two lines.
                if (cursor_here && r >= h - 2) bits = 0xFF;
                uint8_t* p =
                    &img.index[static_cast<size_t>(row * h + r) * img.width + col * 8 * scale];
                // Dividing by the scale repeats each glyph bit: at scale 2, pixels 0 and 1 both
                // test 0x80, and pixels 2 and 3 test 0x40.
                for (int b = 0; b < 8 * scale; ++b) p[b] = (bits & (0x80 >> (b / scale))) ? fg : bg;
            }
        }
    }
    return img;
}

bool write_png(const std::string& path, const Image& image) {
    // The pointer owns the file and closes it on every return below, the libpng failure paths
    // included.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
    png_set_PLTE(png, info, pal, 16);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png,
                      const_cast<png_bytep>(&image.index[static_cast<size_t>(y) * image.width]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Written bytes may still sit in the stdio buffer, so a full disk can first show up in this
    // flush.
    return std::fflush(f.get()) == 0 && !std::ferror(f.get());
}

}  // namespace qlook
