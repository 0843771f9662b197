// *EDRV: reverses the polarity of every trace that is not dead.
#pragma once

#include <cstdint>
#include <span>

#include "tremo/control/proc.h"

// Negates every sample in 16-bit arithmetic; -32768 stays -32768.
void reverse_polarity(std::span<int16_t> s);

class Edrv : public Process {
  public:
    explicit Edrv(RunContext& ctx);
    ~Edrv() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
};
