// The spectrum display: the amplitude spectrum of the chosen trace's window,
// for the input, the output or both.
#pragma once

#include <cstdint>

namespace qlook {

// Draws the display (graphics mode, left there), prints the screen for every
// "P" or "p" and returns the first other key.
uint8_t spectrum_display();

}  // namespace qlook
