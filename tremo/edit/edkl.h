// *EDKL: kills traces.  Each KILL card names a range of records and, inside
// it, ranges of traces that are marked dead (word# 15 = 2).  The first card
// whose record range holds a trace's record decides for that trace.
#pragma once

#include <cstdint>
#include <vector>

#include "tremo/edit/edit.h"

// True when the trace (rec, tra) is killed by the cards: the first card
// whose record range holds rec decides; ranges include both ends.
bool killed_by(int rec, int tra, const std::vector<int16_t>& start_rec,
               const std::vector<int16_t>& end_rec,
               const std::vector<std::vector<int16_t>>& start_tra,
               const std::vector<std::vector<int16_t>>& end_tra);

class Edkl : public Edit {
  public:
    explicit Edkl(RunContext& ctx);
    ~Edkl() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    void read_kill_cards();
    void edkl_info() const;

    std::vector<int16_t> start_killrec, end_killrec;
    std::vector<std::vector<int16_t>> start_killtra, end_killtra;
};
