// The frequency-domain filter of one trace eight elements at a time (AVX2),
// for processors that have it.  Every element sees the operations of the
// plain filter in freq_filter.cpp and cfork.cpp, in the same order: only
// independent elements share a vector, so the results are the same bits.
//
// The reordering and the first three stages of butterflies (half-sizes 1, 2
// and 4) are made on blocks of eight elements, eight blocks at a time, block
// t of a group in vector lane t: element c of every block of the group is
// gathered into one vector, the three stages are computed across the eight
// vectors, and the group is transposed into place.  The later stages run
// along the arrays, eight butterflies at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tremo/filter/cfork.h"

// Whether this processor runs the wide filter.
bool wide_filter_supported();

// The tables of the wide filter of one transform length (a power of two,
// at least 64), made once per filter.
struct WideFilterTables {
    // gather[64 p + 8 c + t]: the source in the transform's reordering of
    // element c of block 8 p + t.
    std::vector<int32_t> gather;
    // The gain factors of the spectrum elements gathered, in the order of
    // gather.
    std::vector<float> g1, g2;
};
WideFilterTables wide_filter_tables(const SplitTransform& t, std::span<const float> g1,
                                    std::span<const float> g2);

// Work arrays of the transform length.
struct WideFilterWork {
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
