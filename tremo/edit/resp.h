// *RESP: resamples every trace to an interval r times coarser, keeping
// every r-th sample or averaging each group of r samples.  Sets word# 58 and
// word# 59 of the trace and the run's sample parameters, so that the
// operations after it in the chain work at the new rate.
#pragma once

#include <cstdint>
#include <span>

#include "tremo/control/proc.h"

// Resamples s in place by ratio r (at least 1); returns the new sample count
// M = N / r rounded half away from zero.  Samples from M on are left as
// they were.
int resample_trace(std::span<int16_t> s, int r, bool average);

class Resp : public Process {
  public:
    explicit Resp(RunContext& ctx);
    ~Resp() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    bool per_trace() const override { return true; }
    bool changes_run_params() const override { return true; }

  private:
    void re_sample(RunContext& ctx);
    void resp_info() const;

    int16_t sampling_ratio = 1;
    bool averaging_flag = false;
    // Samples processed per trace as the input delivers them: proc_samp
    // before it changes with the first resampled trace.
    int16_t run_samples = 0;
};
