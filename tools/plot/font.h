// A tiny 5x7 bitmap font for the titles and labels of the plots: digits,
// letters of both cases and common punctuation.  Each character takes a
// cell of 6 x 7 pixels (one blank column after the glyph), times the scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace seis::plot {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kCellWidth = 6;

struct Glyph {
    char ch;
    const char* rows[kGlyphHeight];  // '#' set, '.' clear, kGlyphWidth each
};

// The glyph of a character; the glyph of '?' for characters the font lacks.
const Glyph& glyph(char c);
// Every glyph of the font.
const std::vector<Glyph>& glyphs();

// Width in pixels of a text at a scale (no blank column after the last
// character).
int text_width(const std::string& text, int scale);

// A picture, row by row: one grey byte per pixel, and for a colour picture
// also red, green and blue bytes per pixel (a grey pixel being v, v, v).
struct GreyImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool colour = false;
    std::vector<uint8_t> rgb;  // colour pictures only: 3 bytes per pixel
    GreyImage(int w, int h, uint8_t fill, bool in_colour = false)
        : width(w), height(h), pixels(size_t(w) * size_t(h), fill), colour(in_colour) {
        if (colour) rgb.assign(pixels.size() * 3, fill);
    }
    void set(int x, int y, uint8_t v) { set_rgb(x, y, v, v, v); }
    // The grey byte of a colour pixel is its green part.
    void set_rgb(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        pixels[i] = g;
        if (colour) {
            rgb[3 * i] = r;
            rgb[3 * i + 1] = g;
            rgb[3 * i + 2] = b;
        }
    }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Draws text with its top-left corner at (x, y); set pixels get the value.
void draw_text(GreyImage& img, int x, int y, const std::string& text, int scale, uint8_t value);

}  // namespace seis::plot
