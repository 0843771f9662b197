// *SCAL: automatic gain control.  Each sample is divided by the mean absolute
// amplitude (option 1) or the root-mean-square amplitude (option 2) of a
// window of nwindow samples centred on it, times a reference mean; samples
// before the processing start keep their relative amplitude.  The trace is
// then rescaled so that its largest absolute sample equals the input's.
// The result goes into the work buffer of the current trace.  The
// amplitudes are relative then: the trace's kept factor is reset to none.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tremo/control/proc.h"
#include "tremo/data/trace.h"

enum scal_optiontype { AVM_OPTION = 1, RMS_OPTION = 2 };

// AGC of one trace: in and out hold the processed samples (same length);
// val and w are work arrays of at least that length.  Windows are cut at the
// trace's ends and never reach before the window of the first scaled sample;
// the running sums cost one addition and one subtraction per sample.
void agc_trace(std::span<const int16_t> in, std::span<int16_t> out, std::span<double> val,
               std::span<float> w, int nwindow, int option, int rm, int first_sample);

class Scal : public Process {
  public:
    explicit Scal(RunContext& ctx);
    ~Scal() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    bool per_trace() const override { return true; }
    void prepare_workers(size_t workers, size_t slots) override;
    void proc_in_order(RunContext& ctx) override;

  private:
    void scal_init(RunContext& ctx);
    void scal_info(RunContext& ctx);
    void scale(RunContext& ctx, int option, int16_t* out, const int16_t* in);

    int16_t nwindow = 0;
    int16_t scal_option = AVM_OPTION;
    int16_t RM = 50;
    int16_t proc_first_sample = 0;
    // Scratch of one worker: absolute values or squares (exact), and the
    // scaled trace before the final rescaling.
    struct Scratch {
        std::vector<double> val;
        std::vector<float> w;
    };
    size_t scratch_size = 0;
    std::vector<Scratch> scratch;
    bool start_given = false;
    int16_t start_ms = 0;
    FactorResets resets;  // AGC makes amplitudes relative
};
