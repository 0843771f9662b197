// qlook's velocity analysis on supergathers of 48 CDPs x 60 traces x 1,000
// samples: the time per redraw of the screen over scripted runs of keys
// (the screen itself, on the headless display), against the time to read
// one supergather from disk.  Picks added and deleted (Ins, Del: a moveout
// panel and a redraw each), the next location once the background has
// computed it (PgDn after picking), the next location at once (PgDn PgDn:
// the second waits for what is left of the background work), and the
// kernels alone: the spectrum of a location on every core and the moveout
// panel.  Prints the times in ms; the target of a redraw is 100 ms.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/trace_format.h"
#include "qlook/app/velocity_screen.h"
#include "qlook/platform/backends/headless.h"
#include "qlook/platform/pc.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCdps = 48, kTraces = 60, kSamples = 1000, kInterval = 2000, kLocations = 5;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

Clock::time_point g_script_end;

// Runs the screen over `keys` and gives the ms from the start to the wait
// for a key after the last one (the screen then leaves, unmeasured).
double run_keys(qlook::VelocitySession& s, const std::string& keys) {
    std::string err;
    const auto script = qlook::parse_key_script(keys, err);
    if (!script) {
        std::fprintf(stderr, "%s\n", err.c_str());
        std::exit(1);
    }
    qlook::HeadlessBackend backend(*script, "");
    qlook::VirtualPc pc(qlook::kEgaVariant);
    pc.set_backend(&backend);
    pc.set_end_of_input([] { g_script_end = Clock::now(); });
    qlook::install_machine(&pc);
    const auto t0 = Clock::now();
    qlook::velocity_screen(s);
    qlook::install_machine(nullptr);
    return ms_between(t0, g_script_end);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "/tmp/velocity_bench.dat";
    const std::string velf = path + ".velf";
    {
        // CDPs 100 on, of 60 traces: five locations of 48 CDPs, one CDP apart.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::vector<int16_t> s(kSamples);
        for (int c = 0; c < kCdps + kLocations - 1; ++c)
            for (int j = 0; j < kTraces; ++j) {
                seis::Header h{};
                seis::word(h, seis::kRecordIndexCode) = seis::kCdpGatherData;
                seis::word(h, seis::kTraceId) = seis::kLiveTrace;
                seis::word(h, seis::kCdp) = static_cast<int16_t>(100 + c);
                seis::word(h, seis::kOffset) = static_cast<int16_t>(25 + 25 * j);
                seis::word(h, seis::kHorizontalMultiplier) = 1;
                seis::word(h, seis::kSampleCount) = kSamples;
                seis::word(h, seis::kSampleInterval) = kInterval;
                for (int i = 0; i < kSamples; ++i)
                    s[static_cast<size_t>(i)] =
                        static_cast<int16_t>((i * 7919 + j * 104729 + c * 31) % 2001 - 1000);
                if (!seis::write_trace(f, h, s)) return 1;
            }
        std::fclose(f);
    }
    // Reading one supergather from disk, trace by trace.
    auto t0 = Clock::now();
    std::vector<qlook::GatherTrace> gather;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 1;
    while (static_cast<int>(gather.size()) < kCdps * kTraces) {
        qlook::GatherTrace t;
        t.samples.resize(kSamples);
        if (seis::read_trace(f, t.header, t.samples) != seis::TraceRead::kOk) break;
        gather.push_back(std::move(t));
    }
    std::fclose(f);
    const double read_ms = ms_between(t0, Clock::now());

    qlook::VelocitySetup setup;
    setup.input = path;
    setup.velf = velf;
    setup.cdps_per_location = kCdps;
    setup.cdp_step = 1;
    setup.vmin = 1500;
    setup.vmax = 4500;
    setup.vstep = 50;
    qlook::VelocitySession s;
    if (const std::string e = s.open(setup); !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    t0 = Clock::now();
    if (!s.go_to(0).empty()) return 1;
    const double first_ms = ms_between(t0, Clock::now());

    // Every run of the screen draws it once before its first key.
    s.wait_for_background();
    const double base_ms = run_keys(s, "");
    // Cursor jumps: a redraw each.
    const double move_ms = (run_keys(s,
                                     "J \"200\" Enter \"1800\" Enter J \"500\" Enter \"2100\" "
                                     "Enter J \"900\" Enter \"2600\" Enter J \"1300\" Enter "
                                     "\"3000\" Enter J \"1800\" Enter \"3400\" Enter") -
                            base_ms) /
                           5;
    // Picks: five added down the spectrum, then deleted: ten changes, each
    // a moveout panel and a redraw, after five cursor jumps.
    const double pick_ms =
        (run_keys(s,
                  "J \"200\" Enter \"1800\" Enter Ins J \"500\" Enter \"2100\" Enter Ins "
                  "J \"900\" Enter \"2600\" Enter Ins J \"1300\" Enter \"3000\" Enter Ins "
                  "J \"1800\" Enter \"3400\" Enter Ins Del Del Del Del Del") -
         base_ms - 5 * move_ms) /
        10;
    // The next location after the picking, three times.
    double next_ms = 0;
    for (int k = 0; k < 3; ++k) {
        s.wait_for_background();
        next_ms += (run_keys(s, "PgDn") - base_ms) / 3;
    }
    // Back to the first, then two locations on at once.
    run_keys(s, "PgUp PgUp PgUp");
    s.wait_for_background();
    const double rushed_ms = (run_keys(s, "PgDn PgDn") - base_ms) / 2;
    s.wait_for_background();

    t0 = Clock::now();
    const auto spectrum = qlook::location_spectrum(s.gather(), kInterval, kSamples, setup.scan());
    const double spectrum_ms = ms_between(t0, Clock::now());
    t0 = Clock::now();
    (void)qlook::moveout_panel(s.gather(), s.picks(), kInterval, kSamples, 0.5f);
    const double panel_ms = ms_between(t0, Clock::now());

    std::printf(
        "velocity analysis, %d x %d x %d supergather, %u threads: read from disk %.1f ms\n"
        "  redraw per pick added or deleted %.1f ms; per cursor jump %.1f ms; "
        "the screen's first drawing %.1f ms\n"
        "  redraw at the next location (computed while picking) %.1f ms; "
        "next location at once (PgDn PgDn, per key) %.1f ms; first location %.1f ms\n"
        "  kernels: spectrum of a location (%zu velocities) %.1f ms, moveout panel %.1f ms\n"
        "  target per redraw: 100 ms\n",
        kCdps, kTraces, kSamples, seis::thread_count(), read_ms, pick_ms, move_ms, base_ms, next_ms,
        rushed_ms, first_ms, spectrum.size(), spectrum_ms, panel_ms);
    std::remove(path.c_str());
    std::remove(velf.c_str());
    return 0;
}
