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

using NameList = std::vector<std::string>;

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
    void proc() override;

protected:
    // Opens the input and moves to the first record to process.
    void open_and_position();
    std::unique_ptr<InputFile> inpf_file;
};

class InpfCard : public Inpf {
public:
    InpfCard();
    ~InpfCard() override;
    void preproc() override;
    void postproc() override;

private:
    void init_inpf_card();
    void inpf_info(const std::string& name);
};

class InpfTemp : public Inpf {
public:
    InpfTemp();
    ~InpfTemp() override;
    void preproc() override;
    void postproc() override;
};

// Resets the module state at the start of planning.
void init_inpf();

// The file named on the *INPF card (empty before it is read).
const std::string& input_filename();

// Module state shared with the sort operations.
extern InputFile* cur_inputfile;      // input file of the running phase
extern int num_trace_offset;          // traces before the first processed trace
extern std::shared_ptr<NameList> cur_inpf_filename;        // input names of the phase being planned
extern std::shared_ptr<NameList> lastphase_outf_filename;  // file named last by an input or output

// The phase's input file read a second time, in record order, by the
// operations that build pilot traces.  GET remembers the position (and any
// read the sort has chosen), SET restores it.
void set_inpffile_position(int access);
// Positions the input at record (or the first record after it).
void reset_inpffile_position(int16_t record);
// Reads the next trace into the current trace; the result is also input_trace.
bool get_nextinpftrace();
