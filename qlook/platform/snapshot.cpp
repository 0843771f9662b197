/*
 * Turns the virtual PC's screen into text that can be compared exactly, and saves that text beside
 * a rendered picture. Both kinds of mode share the row printer; graphics modes then add the
 * framebuffer, one character per pixel.
 */
#include "qlook/platform/snapshot.h"

#include <cstdio>
#include <fstream>

#include "qlook/platform/cp437.h"
#include "qlook/platform/image.h"
#include "qlook/platform/screen.h"

namespace qlook {
namespace {

// Blanks are trimmed from the UTF-8 bytes, which works because 0x20 never occurs inside a
// multi-byte character. A blank row still gives its newline, so the row count stays fixed.
void append_rows(std::string& out, const VirtualPc& pc) {
    for (int row = 0; row < VirtualPc::kRows; ++row) {
        std::string line;
        for (int col = 0; col < pc.columns(); ++col)
            append_utf8(line, cp437_to_unicode(pc.cell(row, col).ch));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
}

}  // namespace

std::string text_dump(const VirtualPc& pc) {
    char head[96];
    std::string out;
    if (pc.is_text_mode()) {
        std::snprintf(head, sizeof head, "mode 0x%02X text %dx%d cursor %d,%d %s\n", pc.mode(),
                      pc.columns(), VirtualPc::kRows, pc.cursor_row(), pc.cursor_col(),
                      pc.cursor_visible() ? "on" : "off");
        out += head;
        out += "bells " + std::to_string(pc.bells()) + "\n";
        append_rows(out, pc);
        return out;
    }
    std::snprintf(head, sizeof head, "mode 0x%02X graphics %dx%d\n", pc.mode(), pc.width(),
                  pc.height());
    out += head;
    out += "bells " + std::to_string(pc.bells()) + "\n";
    out += "text:\n";
    append_rows(out, pc);
    out += "pixels:\n";
    // Indexed by the low four bits of a pixel, so a larger value cannot run past the 16 entries.
    static const char kDigits[] = ".123456789abcdef";
    const auto& px = pc.pixels();
    for (int y = 0; y < pc.height(); ++y) {
        for (int x = 0; x < pc.width(); ++x)
            out += kDigits[px[static_cast<size_t>(y) * pc.width() + x] & 15];
        out += '\n';
    }
    return out;
}

bool write_snapshot(const VirtualPc& pc, const std::string& base) {
    std::ofstream txt(base + ".txt", std::ios::binary);
    txt << text_dump(pc);
    // Closing flushes the buffer, so a late write error shows in fail() below. The picture is
    // attempted even when the text failed.
    txt.close();
    const bool png_ok = write_png(base + ".png", render(pc, true));
    return !txt.fail() && png_ok;
}

}  // namespace qlook
