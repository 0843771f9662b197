// *MIGR: post-stack time migration of a stacked section (word# 1 = 2, one
// trace per CDP), by phase shift (method 1) or Kirchhoff summation (method 2).
//
// Card: *MIGR method, CDP interval, largest dip, aperture, taper.
// Velocities come from VELF cards read as *NMOT reads them (stacking, that
// is RMS, velocities at CDPs, linear in time and between CDPs).
//
// The operation follows an input directly (the planner starts a phase for
// it): its preproc reads the whole section of the phase's input, in
// amplitudes (counts times the kept factor of words 118-119), places every
// trace at its CDP (gaps and dead traces are zero traces), migrates it and
// keeps the result; proc then gives every live trace its migrated samples,
// requantised to 16 bits with a new kept factor.  Header words read: 1, 12,
// 15, 58, 118, 119; for the CDP interval from the headers 19, 35, 86, 87
// (half the station spacing |word 19 / word 35| / |word 86 - word 87|).
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/velocity.h"
#include "tremo/control/proc.h"

class Migr : public Process {
  public:
    explicit Migr(RunContext& ctx);
    ~Migr() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    InputUse input_use() const override { return InputUse::kReadsAgain; }

    static constexpr int16_t kDefaultMethod = 1;
    static constexpr float kDefaultDip = 60.0f;
    static constexpr float kDefaultAperture = 2000.0f;
    static constexpr int16_t kDefaultTaper = 10;

  private:
    void read_fields(RunContext& ctx);
    void check_input(RunContext& ctx);
    void average_velocity(RunContext& ctx);
    void migr_info() const;
    void read_section(RunContext& ctx);
    void migrate(RunContext& ctx);

    int16_t method = kDefaultMethod;
    float cdp_interval = 0.0f;  // as on the card; 0: from the headers
    float dip = kDefaultDip;
    float aperture = kDefaultAperture;
    int16_t taper = kDefaultTaper;
    bool stacked_in_run = false;   // a *STAK before: the section is made by this run
    float header_interval = 0.0f;  // from the input's first header, when it carries one
    std::vector<seis::nmo::VelocityFunction> functions;  // times in ms as read
    std::vector<float> vint_avg;  // phase shift: interval velocity per sample

    // The section of the running phase.
    int first_cdp = 0;
    int cdp_step = 1;
    size_t ntr = 0;
    size_t nt = 0;
    std::vector<float> section;  // ntr * nt amplitudes, migrated in place
    std::vector<int> cdps;       // CDP of each input trace, in input order
    size_t next_trace = 0;       // input trace that proc meets next
};
