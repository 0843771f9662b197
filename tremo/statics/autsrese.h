// What automatic statics (*AUTS) and residual statics (*RESE, *EDWA) share:
// the pilot-trace parameters, the CDP weights of the PERC card, the gate
// start along the CDP axis, and the search for the shift that best aligns a
// trace with its pilot.
#pragma once

#include <cstdint>
#include <memory>

#include "tremo/control/proc.h"
#include "tremo/data/trace.h"
#include "tremo/statics/pilot.h"

// Sum of squares of s[first] .. s[first + size - 1] in single precision;
// samples outside 0 .. count - 1 count as zero.
float pilot_autocor(int first, int size, const int16_t* s, int count);

// First sample of the gate at cdp: the gate centre interpolated between the
// gate-function entries (nearest end entry outside them), less half the gate.
int16_t interp_gatetime(int16_t cdp, int16_t n, const int16_t* cdps, const int16_t* times,
                        int16_t gatesize);

// The shift (samples) that aligns trace with pilot: the lag in -limit..limit
// of the largest normalised cross-correlation over samples start .. start +
// size, negated.  Samples outside 0 .. count - 1 count as zero.  When no lag
// reaches threshold the result is 0 and fail is set.
int16_t xcor_shift(int16_t limit, float threshold, int start, int size, float pilot_energy,
                   const int16_t* pilot, const int16_t* trace, int count, bool& fail);

// Divides the weights by their mean; false when the mean is zero.
bool normalize_weights(float* w, int n);

class AutsRese : public Process {
  public:
    AutsRese(def_cardtype definition_card, RunContext& ctx);
    ~AutsRese() override;
    InputUse input_use() const override { return InputUse::kReadsAgain; }

  protected:
    void assign_perc_parameter(const Card& card);
    void perc_info() const;
    // cdppilot from the card's field, an even value made odd with a warning.
    void assign_cdppilot(int field);
    // xcor_threshold from the card's field, 0.5 with a warning outside 0..1.
    void assign_threshold(int field);
    // Opens the listing line of the current pilot CDP.
    void start_listing_line() const;
    // Text to the debug file and the list file.
    static void both(const char* text);
    int16_t cross_correlate(RunContext& ctx, int start, int size, float pilot_energy,
                            const int16_t* pilot, const int16_t* data, bool& fail);

    int16_t limit = 0;
    int16_t cdppilot = 3;
    float xcor_threshold = 0.5f;
    float minoffset = 0.0f;
    float maxoffset = 32767.0f;
    int16_t numgatefn = 0;
    std::unique_ptr<float[]> perc;
    bool perc_flag = false;
    bool cross_correlated = false;
    int16_t numbad_xcor = 0;
    int16_t pilotcdp = 0;
    bool first_pilot_trace = true;
    std::unique_ptr<Trace> pilottrace;
    std::unique_ptr<PilotFile> pilot;
};
