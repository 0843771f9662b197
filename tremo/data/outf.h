// Output operations: *OUTF and the temporary output between phases.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tremo/data/inpf.h"

// Resets the module state at the start of planning.
void init_outf();

class Outf : public InpfOutf {
  public:
    Outf(def_cardtype card, std::shared_ptr<NameList> names);
    ~Outf() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

    // The progress flag: this output is the last operation of its phase.
    void set_last_outf(bool f) { last_outf = f; }

  protected:
    std::unique_ptr<OutputFile> outf_file;
    bool last_outf = false;
};

class OutfCard : public Outf {
  public:
    explicit OutfCard(RunContext& ctx);
    ~OutfCard() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    // Per output: its history file's name and text, written with the output
    // and put in place with it when the run ends normally.
    struct History {
        std::string name;
        std::string text;
    };
    size_t cur_history_filename = 0;
    std::vector<History> histories;
    // First and last record written, for the summary of the phase's closing output.
    bool first_outf_trace = true;
    int16_t first_outf_rec = 0;
    int16_t last_outf_rec = 0;
};

class OutfTemp : public Outf {
  public:
    explicit OutfTemp(RunContext& ctx);
    ~OutfTemp() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
};
