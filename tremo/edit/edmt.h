// *EDMT: mutes a time window of every live trace, from a start to an end time
// given on MUTE cards for some traces of some records and interpolated for
// the others, with a linear taper of TAPR length on both sides.
#pragma once

#include "tremo/edit/mute.h"

class Edmt : public Mute {
  public:
    Edmt();
    ~Edmt() override;
    void preproc() override;
    void proc() override;
    void postproc() override;

  private:
    void edmt_info() const;

    MuteTimes mute_starttime;
};
