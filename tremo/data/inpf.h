// Input and output operations: the ends of every phase.
//
// *INPF names the one input trace file of a run and fixes the run
// parameters; *OUTF names one output file per repeat shot and writes a
// history file for each.  The planner adds a temporary output at the end of a
// phase that must be read again, and a temporary input at the start of every
// later phase.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tremo/control/proc.h"
#include "tremo/data/tremofile.h"

// Names of one operation's files, one per repeat shot, with the one in use.
class InpfOutf : public Process {
  public:
    InpfOutf(def_cardtype card, std::shared_ptr<NameList> names);
    ~InpfOutf() override;

  protected:
    const std::string* current_name() const;
    void advance_name() { ++cur_seismic_filename; }

    size_t cur_seismic_filename = 0;
    std::shared_ptr<NameList> seismic_filename;
};

class Inpf : public InpfOutf {
  public:
    explicit Inpf(std::shared_ptr<NameList> names);
    ~Inpf() override;
    // Reads the next trace: the end of the data at the end of the file or
    // past the last record to process.
    Next proc(RunContext& ctx) override;

  protected:
    // Opens the input and moves to the first record to process.
    void open_and_position(RunContext& ctx);
    std::unique_ptr<InputFile> inpf_file;
};

class InpfCard : public Inpf {
  public:
    explicit InpfCard(RunContext& ctx);
    ~InpfCard() override;
    void preproc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    void init_inpf_card(RunContext& ctx);
    void inpf_info(const RunContext& ctx, const std::string& name);
    std::unique_ptr<ProcTrace> current_trace;  // the run's current trace
};

class InpfTemp : public Inpf {
  public:
    explicit InpfTemp(RunContext& ctx);
    ~InpfTemp() override;
    void preproc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
};

// Reading of the input ended at trace `stop` (0-based), whose record is past
// the last to process: warns, once per file, of traces after it that lie in
// the records to process (record numbers that decrease further on), naming
// where they decrease and how many traces were not read.
void warn_unread_records(const RunContext& ctx, InputFile& file, int64_t stop);

// Resets the input state of the run at the start of planning.
void init_inpf(RunContext& ctx);

// The run parameters an input file fixes when it is opened: its first
// header, record and trace words, and its record range as the range to
// process.
void adopt_input_file(RunParams& params, const InputFile& file);

// The phase's input file read a second time, in record order, by the
// operations that build pilot traces.  GET remembers the position (and any
// read the sort has chosen), SET restores it.
void set_inpffile_position(RunContext& ctx, int access);
// Positions the input at record (or the first record after it).
void reset_inpffile_position(RunContext& ctx, int16_t record);
// Reads the next trace into the current trace; false at the end of the file.
bool get_nextinpftrace(RunContext& ctx);
