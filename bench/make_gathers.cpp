// CDP gathers for the flow benchmark: reflections on hyperbolas of a known
// velocity function plus a little noise, with the header words the field
// geometry writes (code 1, CDP, offset, multiplier 1, end-of-record mark).
//   make_gathers out.dat cdps traces samples interval_us
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/trace_format.h"

// Writes one trace at a time, CDP after CDP, so a gather's traces lie together in offset order.
// Wrong usage exits with 2, any other failure with 1; atoi gives 0 for text that is not a number,
// which the check for values below 1 turns away.
int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s out.dat cdps traces samples interval_us\n", argv[0]);
        return 2;
    }
    const int cdps = std::atoi(argv[2]), traces = std::atoi(argv[3]);
    const int samples = std::atoi(argv[4]), interval = std::atoi(argv[5]);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || cdps < 1 || traces < 1 || samples < 1 || interval < 1) return 1;

    const double dt = interval / 1000.0;  // ms
    const double events[] = {250, 500, 800, 1100, 1400, 1700};
    uint32_t noise = 12345;
    seis::Header h{};
    std::vector<int16_t> s(static_cast<size_t>(samples));
    for (int c = 0; c < cdps; ++c) {
        const int cdp = 100 + c;
        for (int k = 0; k < traces; ++k) {
            const double x = 100.0 * k;
            std::vector<double> a(static_cast<size_t>(samples), 0.0);
            for (double t0 : events) {
                // Velocity rises with zero-offset time and slightly with CDP. For t0 = 500 in the
                // first CDP, v = 2400; at x = 1200 the offset term is 1000 * 1200 / 2400 = 500 ms,
                // so t = sqrt(500² + 500²) = 707.1 ms, sample 353 at 2 ms.
                const double v = 2000.0 + 0.8 * t0 + 0.5 * c;  // length unit per second
                const double t = std::sqrt(t0 * t0 + (1000.0 * x / v) * (1000.0 * x / v));
                const int centre = static_cast<int>(t / dt);
                // The pulse covers at most 25 samples, cut to the trace; an event past the last
                // sample leaves the loop empty. At 2 ms the window's edge is about d = 4, where
                // the pulse is far below one count.
                for (int i = std::max(0, centre - 12); i < std::min(samples, centre + 13); ++i) {
                    const double d = (i * dt - t) / 6.0;
                    a[static_cast<size_t>(i)] += 6000.0 * (1.0 - 2.0 * d * d) * std::exp(-d * d);
                }
            }
            for (int i = 0; i < samples; ++i) {
                // The generator runs on from trace to trace from a fixed start, so noise differs
                // between traces yet equal arguments give equal samples. The unsigned remainder 0
                // to 200 joins a double before 100 is taken off, so it cannot wrap and gives -100
                // to 100.
                noise = noise * 1664525u + 1013904223u;
                s[static_cast<size_t>(i)] =
                    static_cast<int16_t>(a[static_cast<size_t>(i)] + ((noise >> 16) % 201) - 100.0);
            }
            h.fill(0);
            seis::word(h, seis::kRecordIndexCode) = seis::kCdpGatherData;
            seis::word(h, seis::kChannels) = static_cast<int16_t>(traces);
            seis::word(h, seis::kRecordKeyWord) = seis::kCdp;
            seis::word(h, seis::kCdp) = static_cast<int16_t>(cdp);
            seis::word(h, seis::kTraceNumber) = static_cast<int16_t>(k + 1);
            seis::word(h, seis::kTraceId) = seis::kLiveTrace;
            seis::word(h, seis::kOffset) = static_cast<int16_t>(x);
            seis::word(h, seis::kHorizontalMultiplier) = 1;
            seis::word(h, seis::kSampleCount) = static_cast<int16_t>(samples);
            seis::word(h, seis::kSampleInterval) = static_cast<int16_t>(interval);
            // Marks just the last trace of each CDP, which closes the gather.
            seis::word(h, seis::kEndOfRecord) = k + 1 == traces ? 1 : 0;
            if (!seis::write_trace(f, h, s)) return 1;
        }
    }
    // Buffered samples may reach the disk only at the close, so its result decides the exit code.
    return std::fclose(f) == 0 ? 0 : 1;
}
