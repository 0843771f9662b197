// *EDFM: first-arrival mute.  Zeroes every live trace from time 0 to a
// first-arrival time given on FARM cards for some traces of some records and
// interpolated for the others, with a linear taper of TAPR length after it.
#pragma once

#include "tremo/edit/mute.h"

class Edfm : public Mute {
  public:
    Edfm();
    ~Edfm() override;
    void preproc() override;
    void proc() override;
    void postproc() override;

  private:
    void edfm_info() const;
};
