// Amplitude spectrum of a window of one trace, as pixel heights of the plot:
// a triangular taper, a 1024-point transform, scaling to 160 pixels on a
// linear or a decibel scale, and the lowest bins smoothed from those above.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qlook {

inline constexpr int kSpectrumBins = 513;
inline constexpr int kSpectrumPixels = 160;

// Samples first .. last (inclusive) of `trace`: 513 heights of 0 .. 160.
// Samples past the end of the trace count as zeros; a window is cut to the
// 1023 samples the transform holds with its taper. A spectrum with nothing
// above bin 4 gives all zeros.
std::vector<int16_t> compute_spectrum(std::span<const int16_t> trace, int first, int last,
                                      bool linear);

}  // namespace qlook
