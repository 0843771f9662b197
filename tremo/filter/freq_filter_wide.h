// The frequency-domain filter of one trace eight elements at a time (AVX2),
// for processors that have it.  Every element sees the operations of the
// plain filter in freq_filter.cpp and cfork.cpp, in the same order: only
// independent elements share a vector, so the results are the same bits.
//
// The reordering and the first three stages of butterflies (half-sizes 1, 2
// and 4) are made on blocks of eight elements, eight blocks at a time, one
// block per vector lane: the bit-reversal reordering brings element c of
// eight blocks (one group) from eight consecutive elements, loaded as one
// vector; the three stages are computed across the eight vectors, and the
// group is transposed so that each block is stored in its place.  The later
// stages run along the arrays, eight butterflies at a time, two stages per
// pass.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tremo/filter/cfork.h"

// Whether this processor runs the wide filter.
bool wide_filter_supported();

// The tables of the wide filter of one transform length (a power of two,
// at least 64), made once per filter; empty when the transform's reordering
// does not have the structure above.
struct WideFilterTables {
    // Group g: the first positions of its eight blocks, at 8 g + t, and
    // the first of the eight consecutive sources of its elements c, at 8 g + c.
    std::vector<int32_t> rows, sources;
};
WideFilterTables wide_filter_tables(const SplitTransform& t);

// The gain curve (as FrequencyFilter keeps it) and the work arrays, all of
// the transform length.
struct WideFilterWork {
    const float* g1;
    const float* g2;
    float* x;  // the scaled trace, zeros past its end
    float* ar;
    float* ai;
    float* br;
    float* bi;
};

// The filter of in into out (in.size() samples) with the forward and
// inverse transforms fwd and inv; as FrequencyFilter::filter.
void wide_filter(const SplitTransform& fwd, const SplitTransform& inv, const WideFilterTables& tab,
                 const WideFilterWork& work, std::span<int16_t> out, std::span<const int16_t> in);
