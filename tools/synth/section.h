// The zero-offset section mode of synth: a stacked file (word# 1 = 2, one
// trace per CDP) of point diffractors, dipping (or flat) reflectors and
// synclines in a medium whose velocity is constant or varies with time, with
// optional noise: the known answers of migration.
//
// Times are two-way zero-offset times; an event's position is given where
// the migrated image lies (its true position in time).  With v the velocity
// of the --velocity function at the event's time:
// - a diffractor at (x0, T) arrives at t = sqrt(T^2 + 4 (x - x0)^2 / v^2),
//   amplitude A (T / t)^1.5;
// - a plane through (x0, T) dipping b degrees (in the time section scaled by
//   v / 2, positive: deeper toward higher CDPs) arrives at
//   t = T cos b + 2 (x - x0) sin b / v, amplitude A, where t > 0;
// - a syncline, the lower arc (within 60 degrees of its bottom) of a circle
//   of radius R (length units) whose bottom lies at (x0, T), arrives at
//   t = 2 (D + R) / v, D the distance from the surface point to the circle's
//   centre, amplitude A.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cli/options.h"

namespace seis::synth {

struct SectionEvent {
    enum Kind { kDiffractor, kPlane, kSyncline } kind = kDiffractor;
    double cdp = 0;    // CDP number of the image point
    double t_ms = 0;   // its time
    double shape = 0;  // plane: dip in degrees; syncline: radius
};

struct SectionParams {
    int traces = 200;
    int first_cdp = 1;
    double cdp_interval = 12.5;
    int samples = 1000;
    int interval_us = 4000;
    std::vector<std::pair<int, int>> velocity;  // (t ms, v) pairs, linear in t
    std::vector<SectionEvent> events;
    double amplitude = 8000;
    double frequency = 25;
    double noise = 0;
    uint64_t seed = 1;
};

// Reads the section options; false with a message naming the option.
bool section_params_from_args(const cli::Args& args, SectionParams& params, std::string& err);

// The velocity of the function at a time in ms.
double section_velocity(const SectionParams& p, double t_ms);

// The samples of trace i (0-based), in amplitude units (before rounding).
void section_trace(const SectionParams& p, int i, std::vector<double>& out);

// Writes the stacked file; false with a message.
bool write_section(const SectionParams& p, const std::string& path, std::string& err);

}  // namespace seis::synth
