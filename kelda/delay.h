// The recording delay (word# 55) accounted as *NMOT does with its delay
// field: the whole trace moves by trunc(delay x 1000 / word# 59) samples
// (later for a positive delay), so that sample i lies at i x interval from
// the shot, and word# 55 becomes 0.
#pragma once

#include <cstdint>
#include <span>

#include "common/trace_format.h"

namespace kelda {

// The shift in samples for a delay in ms at an interval in microseconds.
int delay_samples(int16_t delay_ms, int16_t interval_us);

// Moves the samples by the header's delay and sets word# 55 to 0.
void account_delay(seis::Header& h, std::span<int16_t> samples);

}  // namespace kelda
