#include "kelda/delay.h"

#include "common/convert.h"
#include "dsp/shift.h"

namespace kelda {

int delay_samples(int16_t delay_ms, int16_t interval_us) {
    if (interval_us <= 0) return 0;
    // Samples per millisecond in single precision, as tremo's input reckons
    // them.
    const float spms = 1000.0f / static_cast<float>(interval_us);
    return seis::trunc32(static_cast<float>(delay_ms) * spms);
}

void account_delay(seis::Header& h, std::span<int16_t> s) {
    const int n = delay_samples(seis::word(h, seis::kDelay), seis::word(h, seis::kSampleInterval));
    seis::word(h, seis::kDelay) = 0;
    seis::shift_samples(s, n);
}

}  // namespace kelda
