// In-place radix-2 complex transform of the frequency-domain filter.
//
// cx.size() must be a power of two.  sign +1 is the forward transform
// X[k] = sum x[n] e^(+i pi k n / (N/2)), sign -1 the inverse; both scale by
// 1/sqrt(N), so the inverse restores the forward's input.
#pragma once

#include <span>

#include "tremo/filter/complex.h"

void cfork(std::span<complex> cx, float sign);
