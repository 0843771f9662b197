// *EDFM: first-arrival mute.  Zeroes every live trace from time 0 to a
// first-arrival time given on FARM cards for some traces of some records and
// interpolated for the others, with a linear taper of TAPR length after it.
#pragma once

#include "tremo/edit/mute.h"

class Edfm : public Mute {
  public:
    explicit Edfm(RunContext& ctx);
    ~Edfm() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    void edfm_info() const;
};
