// The spectrum display: the amplitude spectrum of the chosen trace's window,
// for the input, the output or both.
#pragma once

#include <cstdint>

namespace qlook {

// Draws the display (graphics mode, left there), prints the screen for every
// "P" or "p" and returns the first other key.  all_read, when given, tells
// whether every trace shown could be read.
uint8_t spectrum_display(bool* all_read = nullptr);

}  // namespace qlook
