// *RESE (residual statics) and *EDWA (wavelet edit).  Every live trace of a
// CDP-ordered data set is correlated with the pilot of its CDP in one or more
// time gates whose centre and length vary along the CDP axis.  *RESE shifts
// the trace by the mean of its gates' shifts (word# 52); *EDWA shifts nothing
// but kills the traces for which no gate correlates.
#pragma once

#include <cstdint>
#include <vector>

#include "tremo/statics/autsrese.h"

// Gate length at cdp over the n gate-function entries (cdps, lengths): the
// nearest end entry outside them, linear in between with only the product
// truncated.
int16_t interp_gatesize(int16_t cdp, int16_t n, const int16_t* cdps, const int16_t* sizes);

class Rese : public AutsRese {
  public:
    // Kinds of the data cards (END_RESE: an operation card or the end of the deck).
    enum resecardtype { PERC = 0, GATE = 1, END_RESE = 2 };

    explicit Rese(RunContext& ctx);
    ~Rese() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    void assign_rese_parameter();
    void read_gate_cards(RunContext& ctx);
    void rese_info() const;
    int16_t interp_gatesize(int16_t cdp, const std::vector<int16_t>& sizes) const;
    bool rese_get_pilot(RunContext& ctx);
    const char* name() const { return edit ? "EDWA" : "RESE"; }

    std::vector<int16_t> gatecdp;
    std::vector<std::vector<int16_t>> gatetime;  // [gate][GATE card]
    std::vector<std::vector<int16_t>> gatesize;  // [gate][GATE card]
    int16_t numgate = 0;
    std::vector<int16_t> cur_gatesize;
    std::vector<int16_t> nstart;
    std::vector<float> p_autocor;

    bool edit = false;               // made by *EDWA
    bool input_pilot_trace = false;  // pilot traces left in this repeat shot
};
