/*
 * Shifts a trace within its own storage, zero-filling the vacated end.
 */
#include "dsp/shift.h"

#include <algorithm>

namespace seis {

void shift_samples(std::span<int16_t> s, int n) {
    const int len = static_cast<int>(s.size());
    if (n == 0) return;
    if (n >= len || -n >= len) {
        std::fill(s.begin(), s.end(), 0);
    } else if (n > 0) {
        // Copies from the end backwards, since a forward copy would overwrite overlapping samples
        // before reading them.
        std::copy_backward(s.begin(), s.end() - n, s.end());
        std::fill(s.begin(), s.begin() + n, 0);
    } else {
        std::copy(s.begin() - n, s.end(), s.begin());
        std::fill(s.end() + n, s.end(), 0);
    }
}

}  // namespace seis
