// The picture the virtual PC shows, as an indexed image over the 16 colours
// of the EGA's default palette: what the window, the snapshots and the
// printer's PNG are made from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qlook {

class VirtualPc;

struct Rgb {
    uint8_t r, g, b;
};

// The EGA default palette (the CGA's two colours are its 0 and 15).
extern const std::array<Rgb, 16> kPalette;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> index;  // one palette index per pixel, row by row
    uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
};

// Renders the screen: text modes cell by cell with the build's font (a
// 40-column mode at double width), graphics modes from the framebuffer.
// With `with_cursor` a visible text cursor is drawn as well.
Image render(const VirtualPc& pc, bool with_cursor);

// Writes an image as an 8-bit palette PNG; false on any failure.
bool write_png(const std::string& path, const Image& image);

}  // namespace qlook
