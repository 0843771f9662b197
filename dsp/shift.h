// Time shift of a trace by a whole number of samples, the one kernel behind
// tremo's trace shift (statics, the recording delay of *NMOT) and kelda's
// --delay.
#pragma once

#include <cstdint>
#include <span>

namespace seis {

// Moves the samples n places later (n > 0) or -n places earlier (n < 0)
// within the span; the places left behind become 0 and samples moved past
// either end are lost.  |n| >= s.size() leaves all 0; n = 0 changes nothing.
void shift_samples(std::span<int16_t> s, int n);

}  // namespace seis
