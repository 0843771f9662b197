// *RSRT: re-sorts traces that already carry their geometry.  The input's
// headers are scanned, the traces ordered by any header words, and the
// record word renumbered with the divider: (value - 1) / divider + 1.
//
// Without a trace word (Field# 2 absent or 0) the traces of each new record
// keep their input order (direction 1) or take its reverse (direction -1).
#pragma once

#include <memory>

#include "tremo/geometry/ptrn.h"

class InpfScan;

class Rsrt : public SortBase {
  public:
    explicit Rsrt(RunContext& ctx);
    ~Rsrt() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    std::unique_ptr<InpfScan> inpfscan;
};
