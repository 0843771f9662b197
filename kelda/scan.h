// The scan: for every CDP group and every trial velocity, one panel of
// moveout-corrected traces (or one stacked trace per CDP) and a separator
// trace that carries the velocity.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kelda/input.h"

namespace kelda {

constexpr int kMaxVelocities = 20;

struct ScanParams {
    int first_cdp = 0;    // first CDP of group 1
    int group_size = 1;   // CDPs per group
    int groups = 1;       // number of groups
    int increment = 20;   // step between the first CDPs of successive groups
    int nsamp = 0;        // samples per output trace
    float factor = 0.0f;  // mute factor of the stretch ratio
    bool stack = false;
    bool delay = false;           // traces moved by their recording delay first (kelda/delay.h)
    std::vector<int> velocities;  // trial velocities, in entered order
    unsigned threads = 1;         // threads the moveout runs on (the output never depends on it)

    // First CDP of group g (from 0).
    int group_first(int g) const { return first_cdp + g * increment; }
};

// Runs the scan from the input file into the output file, printing the
// velocity and the CDP of every output trace to progress.  Returns the error
// text of a failed read or write, empty on success.
std::string scan(std::FILE* inp, const InputData& d, std::FILE* out, const ScanParams& p,
                 std::FILE* progress);

}  // namespace kelda
