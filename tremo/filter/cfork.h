// In-place radix-2 complex transform of the frequency-domain filter.
//
// The length must be a power of two.  sign +1 is the forward transform
// X[k] = sum x[n] e^(+i pi k n / (N/2)), sign -1 the inverse; both scale by
// 1/sqrt(N), so the inverse restores the forward's input.
//
// The transform is a bit-reversal reordering that scales every element once
// by 1/sqrt(N), then butterflies of half-size l = 1, 2, 4, ... N/2, butterfly
// m of half-size l (m = 0 .. l-1) rotating by e^(i sign pi m / l) with the
// single-precision product (w.re x.re - w.im x.im, w.re x.im + w.im x.re).
// Every implementation here does exactly these operations in this order for
// every element, so all of them give the same bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tremo/filter/complex.h"

// The rotation factors of a transform of lx elements, in the order the
// butterflies use them (half-size l = 1, 2, 4, ...: l factors each, lx - 1 in
// all).
std::vector<complex> cfork_twiddles(int lx, float sign);

// The transform of one length and sign on the real and imaginary parts held
// in separate arrays: the reordering as a table, the rotation factors
// contiguous per stage, and the butterflies of a stage computed four at a
// time (vector arithmetic without fused multiply-add, so each element sees
// the same roundings as one butterfly at a time).
class SplitTransform {
  public:
    SplitTransform(int lx, float sign);

    int size() const { return lx_; }
    // 1/sqrt(lx) as the reordering applies it.
    float scale() const { return sc_; }
    // source()[k]: the element the reordering brings to position k.
    std::span<const int32_t> source() const { return source_; }
    // The rotation factors, factor m of half-size l at l - 1 + m.
    std::span<const float> factors_re() const { return wr_; }
    std::span<const float> factors_im() const { return wi_; }

    // The butterflies of every stage on re[0 .. lx-1], im[0 .. lx-1], which
    // hold the reordered and scaled elements.  Without want_im the last
    // stage leaves im as it is (for callers that use only the real part).
    void butterflies(float* re, float* im, bool want_im = true) const;

  private:
    int lx_;
    float sc_;
    std::vector<int32_t> source_;
    std::vector<float> wr_, wi_;  // factor m of half-size l at l - 1 + m
};

// The transform of cx in place, by a SplitTransform of its length and sign.
void cfork(std::span<complex> cx, float sign);
void cfork(std::span<complex> cx, const SplitTransform& t);
