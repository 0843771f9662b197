/*
 * Magnitudes, exponential and quotient of single-precision complex numbers.
 */
#include "tremo/filter/complex.h"

#include <cmath>

float cabs(complex c) {
    return std::sqrt(c.re * c.re + c.im * c.im);
}

float rabs(complex c) {
    return std::fabs(c.re);
}

complex cexp(complex c) {
    const double e = std::exp(static_cast<double>(c.re));
    return {static_cast<float>(e * std::cos(static_cast<double>(c.im))),
            static_cast<float>(e * std::sin(static_cast<double>(c.im)))};
}

// Multiplies through by b's conjugate: (1+2i) / (3+4i) has d = 25 and gives 0.44+0.08i.
complex operator/(complex a, complex b) {
    const float d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
