// *EDMT: mutes a time window of every live trace, from a start to an end time
// given on MUTE cards for some traces of some records and interpolated for
// the others, with a linear taper of TAPR length on both sides.
#pragma once

#include "tremo/edit/mute.h"

class Edmt : public Mute {
  public:
    explicit Edmt(RunContext& ctx);
    ~Edmt() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    void edmt_info() const;

    MuteTimes mute_starttime;
};
