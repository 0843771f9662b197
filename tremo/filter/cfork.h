// In-place radix-2 complex transform of the frequency-domain filter.
//
// cx.size() must be a power of two.  sign +1 is the forward transform
// X[k] = sum x[n] e^(+i pi k n / (N/2)), sign -1 the inverse; both scale by
// 1/sqrt(N), so the inverse restores the forward's input.
#pragma once

#include <span>
#include <vector>

#include "tremo/filter/complex.h"

// The rotation factors of a transform of lx elements, in the order the
// butterflies use them (half-size l = 1, 2, 4, ...: l factors each, lx - 1 in
// all).  A table made once per length and sign saves their exponentials in
// every transform; the results are the same to the bit.
std::vector<complex> cfork_twiddles(int lx, float sign);

// twiddles: cfork_twiddles(cx.size(), sign), or empty to compute them here.
void cfork(std::span<complex> cx, float sign, std::span<const complex> twiddles = {});
