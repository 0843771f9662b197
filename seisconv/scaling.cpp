#include "seisconv/scaling.h"

#include <cmath>

namespace seisconv {

double scale_for_peak(double peak) {
    return peak > 0 ? kPeakLevel / peak : 1.0;
}

double peak_of(std::span<const double> x) {
    // Four running maxima (a NaN never wins a comparison), then the largest.
    double p[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 4 <= x.size(); i += 4)
        for (size_t j = 0; j < 4; ++j) {
            const double a = std::fabs(x[i + j]);
            p[j] = a > p[j] ? a : p[j];
        }
    for (; i < x.size(); ++i) {
        const double a = std::fabs(x[i]);
        p[0] = a > p[0] ? a : p[0];
    }
    double m = p[0];
    for (size_t j = 1; j < 4; ++j) m = p[j] > m ? p[j] : m;
    return m;
}

}  // namespace seisconv
