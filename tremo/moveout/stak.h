// *STAK: sums the live traces of each record (normally a moveout-corrected
// CDP gather) into one stacked trace.  Reads word# 15 (live or dead) and
// word# 88 (last trace of its record); the stacked trace carries word# 1 = 2,
// word# 17 = fold, word# 88 = 1 and a peak amplitude of 5000.  Only the
// stacked traces go on down the chain (the run loop holds back the others).
#pragma once

#include "tremo/control/proc.h"

class Stak : public Process {
  public:
    explicit Stak(RunContext& ctx);
    ~Stak() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    // 1: divide the stack by the fold; 2: by the square root of the fold.
    int16_t stak_option = 1;
};
