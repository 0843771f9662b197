// Helpers of the kelda tests: small CDP-gather files, an independent moveout
// in double precision, and a run of the program with piped answers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/trace_format.h"

namespace kelda_test {

struct Trace {
    seis::Header h{};
    std::vector<int16_t> s;
};

// A smooth test signal, different for every CDP and trace.
int16_t signal(int cdp, int trace, int i);

// Live traces of CDP gathers: traces_per_cdp traces for each CDP in cdps,
// msam samples at dt_us microseconds; trace k (from 0) of a gather has
// offset 37 + 97 * k with multiplier 1.
std::vector<Trace> gathers(const std::vector<int>& cdps, int traces_per_cdp, int msam, int dt_us);

// Writes traces exactly as given (headers are not adjusted).
void write_traces(const std::filesystem::path& path, const std::vector<Trace>& traces);
// Reads a whole trace file; fails the test on a damaged file.
std::vector<Trace> read_traces(const std::filesystem::path& path);

// Moveout of one trace in double precision: output sample i at zero-offset
// time t0 = i dt takes the input at t = sqrt(t0^2 + (x/v)^2), interpolated
// linearly (0 past the last sample); samples before floor of the mute time
// t0 = x/v * r / sqrt(1 - r^2) (r the stretch ratio limited to 0.01..0.99)
// and from floor(sqrt(msam^2 - (x/v/dt)^2)) on are 0.
std::vector<double> reference_moveout(const std::vector<int16_t>& amp, int n, double offset,
                                      double dt, double velocity, double ratio);

// The moveout as one square root and one checked sample per output sample,
// in single precision in the kernel's stated order (dt in seconds as a
// float, factor the mute factor): the program's values to the bit.
std::vector<float> per_sample_moveout(const std::vector<int16_t>& amp, int n, int16_t offset,
                                      int16_t multiplier, float dt, int velocity, float factor);

struct Result {
    int status = -1;     // exit status
    std::string screen;  // everything written to standard output and error
};

// A scratch folder per test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Runs build's kelda in the scratch folder with the answers on standard input.
Result run_kelda(const ScratchDir& dir, const std::string& answers);

}  // namespace kelda_test
