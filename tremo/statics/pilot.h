// The pilot traces of automatic and residual statics, in two temporary trace
// files: one stacked trace per CDP of the phase's input (StackFile), then one
// pilot per processed CDP, the weighted stack of cdppilot neighbouring
// stacked traces (PilotFile).
#pragma once

#include <cstdint>
#include <memory>

#include "tremo/control/run_context.h"
#include "tremo/data/tremofile.h"

class StackFile {
  public:
    StackFile(RunContext& ctx, int16_t cdppilot, float minoffset, float maxoffset);
    virtual ~StackFile();
    StackFile(const StackFile&) = delete;
    StackFile& operator=(const StackFile&) = delete;

  protected:
    std::unique_ptr<OutInpFile> stackfile;
};

class PilotFile : public StackFile {
  public:
    // perc: cdppilot normalised weights, used when perc_flag is set.
    PilotFile(RunContext& ctx, int16_t cdppilot, float minoffset, float maxoffset, bool perc_flag,
              const float* perc);
    ~PilotFile() override;

    // Reads the next pilot trace, in ascending CDP order; false at the end.
    bool gettrace(Trace& t) { return pilotfile->gettrace(t); }
    const std::string& name() const { return pilotfile->name(); }

  private:
    std::unique_ptr<OutInpFile> pilotfile;
};
