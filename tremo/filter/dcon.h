// *DCON: single-channel Wiener predictive deconvolution of every live trace,
// the kernel qlook's decon runs (dsp/decon.h), with qlook's parameters as
// fields in the order of its batch form:
//   field 1  white noise, percent of R[0]          0 to 100, default 10
//   field 2  prediction distance: 0 the second zero crossing of the
//            autocorrelation, 2 its first negative lag plus 1, any other
//            value the distance in samples (1: spiking)  0 to 1000, default 0
//   field 3  filter length, samples                1 to 200, default 51
//   field 4  design window start, ms               default 0
//   field 5  design window end, ms                 default the record length
// Reads word# 15 (only live traces are deconvolved); resets the kept
// amplitude factor (words 118-119) of every trace deconvolved.
// Samples before the prediction distance keep their values; a trace whose
// window is dead, whose zero crossing is not found or whose equations have
// no solution goes on as read, and the listing counts them.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/decon.h"
#include "tremo/control/proc.h"
#include "tremo/data/trace.h"

class Dcon : public Process {
  public:
    explicit Dcon(RunContext& ctx);
    ~Dcon() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    bool per_trace() const override { return true; }
    void prepare_workers(size_t workers, size_t slots) override;
    void proc_in_order(RunContext& ctx) override;

  private:
    enum class Outcome : char { kNone, kDeconvolved, kKept };
    void dcon_info() const;

    int16_t white = 10;
    int16_t prediction = 0;
    int16_t filter_length = 51;
    int16_t window_start = 0;
    int16_t window_end = 0;
    seis::DeconDesign design;
    long deconvolved = 0;
    long kept = 0;
    std::vector<Outcome> outcomes;  // of the traces in flight
    FactorResets resets;            // deconvolution makes amplitudes relative
};
