#include "tools/plot/png_file.h"

#include <png.h>

#include <cstdio>

#include "common/safe_output.h"

namespace seis::plot {

bool write_png(const std::string& path, const GreyImage& img, std::string& err) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = img.colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    const uint8_t* data = img.colour ? img.rgb.data() : img.pixels.data();
    const int stride = img.colour ? 3 * img.width : img.width;
    // Written under a temporary name and renamed over the picture's name
    // only when whole: an existing picture is never left half replaced.
    SafeOutput out;
    std::string why;
    if (!check_output_name(path, why) || !out.open(path, why) || !out.stream()) {
        err = "cannot write " + path + ": " + why;
        return false;
    }
    if (!png_image_write_to_stdio(&image, out.stream(), 0, data, stride, nullptr)) {
        err = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    if (!out.commit(why)) {
        err = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace seis::plot
