// *F_FILT: band-pass, band-reject, low-cut or high-cut filtering of every
// live trace in the frequency domain, with sine and cosine tapers between
// the corner frequencies.  Reads word# 15 (live) and word# 58 (samples); a
// band pass writes its pass band into word# 75 (f2) and word# 76 (f3).  The
// output has the input trace's peak absolute amplitude.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tremo/control/proc.h"
#include "tremo/filter/freq_filter.h"

class F_Filt : public Process {
  public:
    explicit F_Filt(RunContext& ctx);
    ~F_Filt() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    bool per_trace() const override { return true; }
    void prepare_workers(size_t workers, size_t slots) override;

  private:
    void read_frequencies(int n);
    void check_frequencies() const;
    void filt_info() const;

    filtertype filter_type = BAND_PASS;
    // Made for the run in preproc, one per worker (each has its scratch).
    std::vector<std::unique_ptr<FrequencyFilter>> filters;
    std::array<int16_t, 4> f{};  // f1 to f4 in Hz
    int16_t n1 = 0;
    float df = 0.0f;
    float f_max = 0.0f;
};
