// kelda_gathers: writes a file of CDP gathers for the velocity-scan
// benchmark.  Every gather holds the same three reflections on hyperbolas of
// one velocity.
//   kelda_gathers FILE CDPS TRACES SAMPLES [INTERVAL_US]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/convert.h"
#include "common/trace_format.h"

// Returns 2 for bad arguments, 1 for a file error and 0 on success. Traces are written gather by
// gather with rising CDP numbers, the order cdp_table in kelda/input.cpp demands.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: kelda_gathers FILE CDPS TRACES SAMPLES [INTERVAL_US]\n");
        return 2;
    }
    const int cdps = std::atoi(argv[2]);
    const int traces = std::atoi(argv[3]);
    const int samples = std::atoi(argv[4]);
    const int interval = argc > 5 ? std::atoi(argv[5]) : 2000;
    // These values go into 16-bit header words, so the upper limits keep c + 1, k + 1, samples and
    // interval within 32767. Text that atoi cannot read becomes 0 and is refused here too.
    if (cdps < 1 || cdps > 30000 || traces < 1 || traces > 30000 || samples < 2 ||
        samples > 32767 || interval < 1 || interval > 32767) {
        std::fprintf(stderr, "kelda_gathers: values out of range\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const double dt = interval * 1e-6;
    const double velocity = 2500.0;
    const double t0s[] = {0.3, 0.9, 1.5};
    seis::Header h{};
    std::vector<int16_t> amp(static_cast<size_t>(samples));
    for (int c = 0; c < cdps; ++c) {
        for (int k = 0; k < traces; ++k) {
            const int offset = 50 + 50 * k;
            h.fill(0);
            seis::word(h, seis::kRecordIndexCode) = seis::kCdpGatherData;
            seis::word(h, seis::kCdp) = static_cast<int16_t>(c + 1);
            seis::word(h, seis::kTraceNumber) = static_cast<int16_t>(k + 1);
            seis::word(h, seis::kTraceId) = seis::kLiveTrace;
            seis::word(h, seis::kOffset) = static_cast<int16_t>(offset);
            // Must not be 0: cdp_table refuses a live trace without a multiplier.
            seis::word(h, seis::kHorizontalMultiplier) = 1;
            seis::word(h, seis::kSampleCount) = static_cast<int16_t>(samples);
            seis::word(h, seis::kSampleInterval) = static_cast<int16_t>(interval);
            for (int i = 0; i < samples; ++i) {
                double t = i * dt, a = 0.0;
                for (double t0 : t0s) {
                    // Times are in seconds. For t0 = 0.3 and offset 2500 the offset term is 1, so
                    // the reflection arrives at sqrt(0.09 + 1), about 1.044 s.
                    double tx = std::sqrt(t0 * t0 + (offset / velocity) * (offset / velocity));
                    double u = (t - tx) / 0.01;
                    // A Ricker-shaped pulse that peaks at 8000 where t equals tx. Even if all
                    // three pulses coincide, the sum is at most 24000 and fits 16 bits.
                    a += 8000.0 * (1.0 - 2.0 * u * u) * std::exp(-u * u);
                }
                amp[static_cast<size_t>(i)] = seis::round16(a);
            }
            if (!seis::write_trace(f, h, amp)) {
                std::perror(argv[1]);
                return 1;
            }
        }
    }
    // Closing flushes buffered samples, so a full disk may show up only here.
    if (std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
