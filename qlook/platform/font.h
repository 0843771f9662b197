// Glyphs of all 256 code page 437 characters for the virtual PC's character
// generator: 8x14 cells (EGA text and graphics) and 8x8 cells (CGA).
// One byte per glyph row, leftmost pixel in bit 7.
#pragma once

#include <array>
#include <cstdint>

namespace qlook {

extern const std::array<uint8_t, 256 * 14> kFont8x14;
extern const std::array<uint8_t, 256 * 8> kFont8x8;

// Row `row` of the glyph of `ch` in a font of cell height 14 or 8.
inline uint8_t glyph_row(int cell_height, uint8_t ch, int row) {
    return cell_height == 8 ? kFont8x8[ch * 8 + row] : kFont8x14[ch * 14 + row];
}

}  // namespace qlook
