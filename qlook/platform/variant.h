// The two display builds of qlook: what differs between the EGA and the CGA
// build, as values, so that one platform library serves both.
#pragma once

namespace qlook {

struct Variant {
    enum Display { EGA, CGA } display;
    const char* name;     // "EGA" or "CGA"
    int graphics_mode;    // the mode `graphics_mode` selects
    int cell_height;      // character cell height in pixels
    int trace_row_shift;  // rows the trace display's vertical lines are drawn higher
    int last_band_row;    // printer bands start at rows 0, 8, ... up to this row
};

inline constexpr Variant kEgaVariant{Variant::EGA, "EGA", 0x10, 14, 0, 350};
inline constexpr Variant kCgaVariant{Variant::CGA, "CGA", 6, 8, 13, 199};

}  // namespace qlook
