// Writing a greyscale picture as an 8-bit PNG file (libpng).
#pragma once

#include <string>

#include "tools/plot/font.h"

namespace seis::plot {

// False with a message when the file cannot be written; a partly written
// file is removed.
bool write_png(const std::string& path, const GreyImage& img, std::string& err);

}  // namespace seis::plot
