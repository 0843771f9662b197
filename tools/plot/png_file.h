// Writing a greyscale picture as an 8-bit PNG file (libpng).
#pragma once

#include <string>

#include "tools/plot/font.h"

namespace seis::plot {

// False with a message when the file cannot be written; the picture goes
// to a temporary name in its folder first, so an existing file is either
// replaced whole or left as it was.
bool write_png(const std::string& path, const GreyImage& img, std::string& err);

}  // namespace seis::plot
