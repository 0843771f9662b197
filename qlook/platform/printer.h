// Printer dump of the screen for Epson- and IBM-compatible dot-matrix
// printers in graphics mode, and a PNG of the same screen beside it.
//
// The byte stream: ESC "3" 23 and ESC "U" 1 (line spacing 23/216 inch,
// unidirectional); then one band per eight pixel rows, from row 0 while the
// band's first row is at most the build's last band row (44 bands in the EGA
// build, the last covering rows 344 to 351; 25 in the CGA build): ESC "Y" 128
// 2 (kind 1) or ESC "L" 128 2 (kind 0), 640 print bytes, one per pixel column
// with the band's top row in bit 7 and every non-background pixel a dot (a
// byte of 26 is sent as 30), then CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qlook {

class VirtualPc;
struct Image;

std::vector<uint8_t> printer_dump(const Image& image, int kind, int last_band_row);

struct PrinterSettings {
    std::string destination = "qlook.prn";   // the dump is appended here
    std::string png_prefix = "qlook-print";  // PNGs are <prefix>-001.png, -002.png, ...
};

// QLOOK_PRINTER names the destination (a file or a printer device),
// QLOOK_PRINT_PNG the PNG prefix ("" for none).
PrinterSettings printer_settings_from_environment();

// Prints the screen: appends the dump to the destination and writes the PNG.
// 0 when both were written, -1 otherwise.
int print_screen(const VirtualPc& pc, int kind, const PrinterSettings& settings);

}  // namespace qlook
