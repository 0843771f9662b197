// *T_FILT: convolution of every live trace with a symmetric FIR operator of
// one to ten pass (or reject) bands, optionally with the 50-70 Hz and
// 115-125 Hz notches.  Reads word# 15 (live); a band pass writes band 1's
// edges into word# 75 and word# 76.  The output has the input trace's peak
// absolute amplitude.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tremo/control/proc.h"
#include "tremo/filter/time_filter.h"

class T_Filt : public Process {
  public:
    explicit T_Filt(RunContext& ctx);
    ~T_Filt() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    bool per_trace() const override { return true; }
    void prepare_workers(size_t workers, size_t slots) override;

  private:
    void read_band(int band, int low_field);
    void filt_info() const;

    int opt_size = 128;           // design length, from the input's samples
    int max_filter_length = 128;  // longest operator the design length allows
    int smpl_rate = 0;            // samples per second
    int8_t filter_type = 1;       // 1 band pass, 2 band reject
    int16_t num_filter = 1;
    std::unique_ptr<int16_t[]> lowcut, highcut;
    bool notch_flag = true;
    int16_t filter_length = 31;
    std::unique_ptr<float[]> hhpk;
    std::vector<ConvolutionWork> work;  // one per worker
};
