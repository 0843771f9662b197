// *NMOT: normal-moveout correction of CDP-sorted data.
//
// Reads the header words the field geometry wrote: word# 12 (CDP), word# 19
// (offset), word# 35 (horizontal multiplier), and word# 55 (recording delay)
// when the delay is to be removed, which sets word# 55 to 0.  Velocities come
// from VELF cards, one function per CDP.  The corrected trace goes into the
// work buffer of the current trace.
#pragma once

#include <vector>

#include "dsp/moveout.h"
#include "dsp/velocity.h"
#include "tremo/control/proc.h"

class Nmot : public Process {
  public:
    explicit Nmot(RunContext& ctx);
    ~Nmot() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    bool per_trace() const override { return true; }
    void prepare_workers(size_t workers, size_t slots) override;

  private:
    void nmot_info() const;
    void dynamic_shift(RunContext& ctx);

    float ratio = 0.5f;  // stretch ratio as read from the card
    float aa = 0.5f;     // mute factor once prepared
    bool nmot_delay_time = false;
    std::vector<seis::nmo::VelocityFunction> functions;  // times in ms as read
    // The model keeps the velocities of the CDP it gave last: one per worker.
    std::vector<seis::nmo::VelocityModel> models;
    std::vector<float> sq;
    std::vector<seis::nmo::MoveoutScratch> scratch;  // work space of the moveout, one per worker
};
