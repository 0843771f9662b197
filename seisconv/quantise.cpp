#include <cmath>

#include "seisconv/clones.h"
#include "seisconv/scaling.h"

namespace seisconv {

// The loop over every sample vectorises four doubles wide with AVX2: a copy
// for such machines, chosen when the program starts, besides the plain one.
// Both give the same results (the same operations on each sample).  This
// file is compiled with -fno-trapping-math (seisconv/CMakeLists.txt): the
// comparisons vectorise only then, and nothing reads the floating-point
// exception flags.

SEISCONV_CLONES void quantise(std::span<const double> x, double scale, std::span<int16_t> counts,
                              QuantiseCount& n) {
    // Without a branch, so that the loop vectorises: a sample beyond the
    // range is rounded as 0 and then replaced by the clip level; a NaN fails
    // every comparison and becomes 0, counted as zeroed.
    const double* xs = x.data();
    int16_t* cs = counts.data();
    int64_t zeroed = 0, clipped = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double v = xs[i] * scale;
        const int32_t high = v >= 32767.5;
        const int32_t low = v <= -32768.5;
        const double in = (v > -32768.5) & (v < 32767.5) ? v : 0.0;
        // Rounding half away from zero, as seis::round32.
        const auto r = static_cast<int32_t>(in + std::copysign(0.5, in));
        const int32_t c = high ? 32767 : (low ? -32768 : r);
        cs[i] = static_cast<int16_t>(c);
        zeroed += (c == 0) & (xs[i] != 0);
        clipped += high | low;
    }
    n.zeroed += zeroed;
    n.clipped += clipped;
}

}  // namespace seisconv
