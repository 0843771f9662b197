/*
 * Converts a rendered screen to dot-matrix graphics bytes and appends them to the destination,
 * with a numbered PNG beside it if wanted. The screen is rendered once, without the cursor, so
 * both outputs show the same picture. A failure of one output does not stop the other, but turns
 * the result to -1.
 */
#include "qlook/platform/printer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "qlook/platform/image.h"
#include "qlook/platform/screen.h"

namespace qlook {

std::vector<uint8_t> printer_dump(const Image& image, int kind, int last_band_row) {
    constexpr uint8_t kEsc = 27;
    std::vector<uint8_t> out = {kEsc, '3', 23, kEsc, 'U', 1};
    for (int y = 0; y <= last_band_row; y += 8) {
        // The last two bytes are the column count, low byte first: 128 + 2 * 256 = 640. The loop
        // below must send exactly that many bytes, or the printer would take data for commands.
        out.insert(out.end(), {kEsc, static_cast<uint8_t>(kind != 0 ? 'Y' : 'L'), 128, 2});
        for (int x = 0; x < 640; ++x) {
            uint8_t b = 0;
            for (int r = 0; r < 8; ++r) {
                const int row = y + r;
                // Positions outside the image stay blank, which pads the last band: with 350 rows,
                // the band at 344 has no data for rows 350 and 351.
                if (row < image.height && x < image.width && image.at(x, row) != 0)
                    b = static_cast<uint8_t>(b | (0x80 >> r));
            }
            // 26 would end the printer stream on DOS; the dump sends 30 instead.
            out.push_back(b == 26 ? 30 : b);
        }
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

PrinterSettings printer_settings_from_environment() {
    PrinterSettings s;
    // An empty value keeps the default destination, whereas an empty prefix below is accepted and
    // switches the PNG off.
    if (const char* d = std::getenv("QLOOK_PRINTER"); d && *d) s.destination = d;
    if (const char* p = std::getenv("QLOOK_PRINT_PNG")) s.png_prefix = p;
    return s;
}

int print_screen(const VirtualPc& pc, int kind, const PrinterSettings& settings) {
    const Image image = render(pc, false);
    int result = 0;
    const std::vector<uint8_t> bytes = printer_dump(image, kind, pc.variant().last_band_row);
    // Binary append keeps earlier dumps and stops line end bytes from being translated.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(settings.destination.c_str(), "ab"),
                                            &std::fclose);
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
        std::fflush(f.get()) != 0)
        result = -1;
    f.reset();
    if (!settings.png_prefix.empty()) {
        for (int n = 1; n < 10000; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%03d.png", n);
            const std::string name = settings.png_prefix + suffix;
            std::error_code ec;
            // Takes the first free number, so existing pictures are not overwritten.
            if (std::filesystem::exists(name, ec)) continue;
            if (!write_png(name, image)) result = -1;
            break;
        }
    }
    return result;
}

}  // namespace qlook
