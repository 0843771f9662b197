// The work behind a redraw of qlook's velocity analysis on a supergather of
// 48 CDPs x 60 traces x 1,000 samples: the spectrum of a new location and
// the moveout panel after a pick is added or deleted, against the time to
// read the supergather from disk.  Prints the times in ms; the target of a
// redraw is 100 ms.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/trace_format.h"
#include "qlook/dsp/velocity_panels.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "/tmp/velocity_bench.dat";
    const int cdps = 48, traces = 60, samples = 1000, interval = 2000;
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::vector<int16_t> s(samples);
        for (int c = 0; c < cdps; ++c)
            for (int j = 0; j < traces; ++j) {
                seis::Header h{};
                seis::word(h, seis::kTraceId) = seis::kLiveTrace;
                seis::word(h, seis::kCdp) = static_cast<int16_t>(100 + c);
                seis::word(h, seis::kOffset) = static_cast<int16_t>(25 + 25 * j);
                seis::word(h, seis::kHorizontalMultiplier) = 1;
                seis::word(h, seis::kSampleCount) = samples;
                seis::word(h, seis::kSampleInterval) = interval;
                for (int i = 0; i < samples; ++i)
                    s[static_cast<size_t>(i)] =
                        static_cast<int16_t>((i * 7919 + j * 104729 + c * 31) % 2001 - 1000);
                if (!seis::write_trace(f, h, s)) return 1;
            }
        std::fclose(f);
    }
    auto t0 = std::chrono::steady_clock::now();
    std::vector<qlook::GatherTrace> gather;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 1;
    for (;;) {
        qlook::GatherTrace t;
        t.samples.resize(samples);
        if (seis::read_trace(f, t.header, t.samples) != seis::TraceRead::kOk) break;
        gather.push_back(std::move(t));
    }
    std::fclose(f);
    const double read_ms = ms_since(t0);

    qlook::ScanSettings s;
    s.vmin = 1500;
    s.vmax = 4500;
    s.vstep = 50;
    t0 = std::chrono::steady_clock::now();
    const auto spectrum = qlook::location_spectrum(gather, interval, samples, s);
    const double spectrum_ms = ms_since(t0);

    // A scripted run of pick keys: add five picks, delete two, one panel each.
    const std::vector<qlook::VelocityPick> adds = {
        {200, 1800}, {500, 2100}, {900, 2600}, {1300, 3000}, {1800, 3400}};
    std::vector<qlook::VelocityPick> picks;
    int redraws = 0;
    t0 = std::chrono::steady_clock::now();
    for (const auto& p : adds) {
        picks = qlook::add_pick(picks, p);
        (void)qlook::moveout_panel(gather, picks, interval, samples, 0.5f);
        ++redraws;
    }
    for (const auto& p : {adds[1], adds[3]}) {
        picks = qlook::delete_nearest(picks, p, 2, 50);
        (void)qlook::moveout_panel(gather, picks, interval, samples, 0.5f);
        ++redraws;
    }
    const double panel_ms = ms_since(t0) / redraws;
    std::printf(
        "velocity analysis, %d x %d x %d supergather: read %.1f ms; spectrum of a location "
        "(%zu velocities) %.1f ms; moveout panel per pick change %.1f ms (target per redraw: "
        "100 ms)\n",
        cdps, traces, samples, read_ms, spectrum.size(), spectrum_ms, panel_ms);
    std::remove(path.c_str());
    return 0;
}
