#include "tremo/data/inpf.h"

#include "tremo/control/history.h"
#include "tremo/control/print.h"
#include "tremo/control/results.h"
#include "tremo/control/runfiles.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

using seis::word;

InputFile* cur_inputfile = nullptr;
int num_trace_offset = 0;
std::shared_ptr<NameList> cur_inpf_filename;
std::shared_ptr<NameList> lastphase_outf_filename;

namespace {
std::string g_input_filename;
int total_inpf = 0;
int16_t inpf_record = -32768;
}  // namespace

void init_inpf() {
    total_inpf = 0;
    g_input_filename.clear();
    inpf_record = -32768;
    cur_inputfile = nullptr;
    num_trace_offset = 0;
    cur_inpf_filename.reset();
    lastphase_outf_filename.reset();
}

const std::string& input_filename() { return g_input_filename; }

namespace {
int64_t saved_next_position = -1;
}

void set_inpffile_position(int access) {
    if (!cur_inputfile) fatal(CODE_ERROR, "set_inpffile_position: no input file");
    if (access == GET) saved_next_position = cur_inputfile->take_next_position();
    cur_inputfile->setfile(access);
    if (access == SET) cur_inputfile->read_next_at(saved_next_position);
}

void reset_inpffile_position(int16_t record) {
    if (!cur_inputfile) fatal(CODE_ERROR, "reset_inpffile_position: no input file");
    // resetfile() leaves the stream alone for the first record of the file.
    cur_inputfile->seekfile(0, SEEK_SET);
    cur_inputfile->resetfile(record);
}

bool get_nextinpftrace() {
    if (!cur_inputfile) fatal(CODE_ERROR, "get_nextinpftrace: no input file");
    input_trace = cur_inputfile->gettrace();
    return input_trace;
}

// ---------------------------------------------------------------- InpfOutf

InpfOutf::InpfOutf(def_cardtype card, std::shared_ptr<NameList> names)
    : Process(card, false), seismic_filename(std::move(names)) {
    print(DEBUG, "InpfOutf ");
}

InpfOutf::~InpfOutf() { print(DEBUG, "~InpfOutf "); }

const std::string* InpfOutf::current_name() const {
    if (!seismic_filename || cur_seismic_filename >= seismic_filename->size()) return nullptr;
    return &(*seismic_filename)[cur_seismic_filename];
}

// ---------------------------------------------------------------- Inpf

Inpf::Inpf(std::shared_ptr<NameList> names) : InpfOutf(INPF, std::move(names)) {
    print(DEBUG, "Inpf ");
}

Inpf::~Inpf() { print(DEBUG, "~Inpf "); }

void Inpf::open_and_position() {
    inpf_file->openfile();
    cur_inputfile = inpf_file.get();
    num_trace_offset = proc_first_rec == inp_first_rec ? 0 : inpf_file->resetfile(proc_first_rec);
}

void Inpf::proc() {
    input_trace = inpf_file->gettrace();
    if (!input_trace) return;
    int16_t record = trace->header[static_cast<size_t>(record_index)];
    if (record > proc_last_rec) {
        input_trace = false;
        return;
    }
    if (word(reelheader, seis::kRecordIndexCode) == seis::kRawFieldData)
        trace->word(seis::kRecordKeyWord) = seis::kSourceSequence;
    if (outf_auts_absent && record != inpf_record) {
        inpf_record = record;
        print(ALL, "%-4d", record);
    }
}

// ---------------------------------------------------------------- InpfCard

InpfCard::InpfCard() : Inpf(std::make_shared<NameList>()) {
    print(DEBUG, "InpfCard ");
    if (++total_inpf > 1) fatal(CARD_ERROR, "Allow only 1 *Inpf-card per pass");
    if (num_cardword == 1) fatal(CARD_ERROR, "Field# 1 is missing");
    if (num_cardword > 5) fatal(CARD_ERROR, "Too many parameters");
    seismic_filename->push_back(string_cardword(1));
    g_input_filename = seismic_filename->front();
    claim_run_file(RunFileRole::kInput, g_input_filename, "Input file");
    cur_inpf_filename = lastphase_outf_filename = seismic_filename;
    const std::string& name = seismic_filename->front();

    inpf_file = std::make_unique<InputFile>(name);
    chan = word(reelheader, seis::kChannels);
    samp = proc_samp = word(reelheader, seis::kSampleCount);
    int interval = word(reelheader, seis::kSampleInterval);
    if (interval <= 0)
        fatal(ERROR, "Input file %s has an invalid sampling rate (header word#59 = %d)",
              name.c_str(), interval);
    spms = 1000.0f / static_cast<float>(interval);
    proc_recordlength = static_cast<int16_t>(samp / spms);
    if (samp <= 0)
        fatal(ERROR, "Input file %s has no samples (header word#58 = %d)", name.c_str(), samp);

    if (auto history = trusted_historyfile(reelheader, name)) init_master_historyfile(*history);
    init_inpf_card();
    inpf_info(name);
    trace = new ProcTrace(samp);
    read_next_defcard();
}

InpfCard::~InpfCard() {
    delete trace;
    trace = nullptr;
    inpf_file.reset();
    print(DEBUG, "~InpfCard ");
}

void InpfCard::init_inpf_card() {
    if (num_cardword > 2) proc_first_rec = int_cardword(2);
    if (num_cardword > 3) proc_last_rec = int_cardword(3);
    if (proc_last_rec < proc_first_rec)
        fatal(CARD_ERROR, "%s(%d)%s(%d)", "First record# ", proc_first_rec, " > Last record# ",
              proc_last_rec);
    if (proc_first_rec < inp_first_rec) {
        print(CARD_WARNING, "%s(%d)%s(%d)%s\n%s%d", "Specified first record# ", proc_first_rec,
              " < First record# ", inp_first_rec, " in seismic data",
              "Reset specified first record# to be ", inp_first_rec);
        proc_first_rec = inp_first_rec;
    }
    if (inp_last_rec < proc_first_rec)
        fatal(CARD_ERROR, "%s(%d)%s(%d)%s", "User's specified first record# ", proc_first_rec,
              " > Last record# ", inp_last_rec, " in seismic data");
    if (inp_last_rec < proc_last_rec) {
        print(CARD_WARNING, "%s(%d)%s(%d)%s\n%s%d", "Specified last record# ", proc_last_rec,
              " > Last record# ", inp_last_rec, " in seismic data",
              "Reset specified last record# to be ", inp_last_rec);
        proc_last_rec = inp_last_rec;
    }
    if (proc_last_rec < inp_first_rec)
        fatal(ERROR, "%s(%d)%s(%d)%s", "Specified last record# ", proc_last_rec, " < First record# ",
              inp_first_rec, " in seismic data");
    if (proc_last_rec < proc_first_rec)
        fatal(ERROR, "Processing First record# (%d) > Processing Last record# (%d)", proc_first_rec,
              proc_last_rec);
    if (num_cardword == 5) {
        int length = int_cardword(4);
        int input_length = static_cast<int>(samp / spms);
        if (input_length < length) {
            print(CARD_WARNING, "%s%d%s%d%s\n%s%d%s", "Specified record length (", length,
                  " msec) > Input data (", input_length, " msec)",
                  "Reset specified record length to be ", input_length, " msec");
            proc_samp = samp;
        } else {
            const float samples = static_cast<float>(length) * spms;
            // A record length of no whole sample (negative, zero, below one
            // sample interval) would write traces of header alone.
            if (samples < 1.0f)
                fatal(CARD_ERROR, "Specified record length (%d msec) holds no sample", length);
            proc_samp = static_cast<int16_t>(samples);
        }
    }
}

void InpfCard::inpf_info(const std::string& name) {
    print(OUTLIST, "  %s : ", name.c_str());
    print(OUTLIST, "%s",
          seis::data_type_name(word(reelheader, seis::kRecordIndexCode),
                               word(reelheader, seis::kRecordKeyWord))
              .c_str());
    print(OUTLIST, "\n  Recording channels = %d\n", chan);
    print(OUTLIST, "  Sampling rate      = %d microsec\n", word(reelheader, seis::kSampleInterval));
    print(OUTLIST, "  First record#      = %d\n", inp_first_rec);
    print(OUTLIST, "  Last  record#      = %d\n", inp_last_rec);
    print(OUTLIST, "  Samples per trace  = %d (Trace length = %d msec)\n", samp,
          static_cast<int>(samp / spms));
    print(OUTLIST, "  Processing First record#     = %d\n", proc_first_rec);
    print(OUTLIST, "             Last  record#     = %d\n", proc_last_rec);
    print(OUTLIST, "             Samples per trace = %d (Trace length = %d msec)\n", proc_samp,
          static_cast<int>(proc_samp / spms));
}

void InpfCard::preproc() {
    print(ALL, "\n*InpfCard %s ", seismic_filename->front().c_str());
    open_and_position();
}

void InpfCard::postproc() {
    print(DEBUG, "\n*InpfCard ");
    inpf_file->closefile();
}

// ---------------------------------------------------------------- InpfTemp

InpfTemp::InpfTemp() : Inpf(lastphase_outf_filename) {
    print(DEBUG, "InpfTemp ");
    cur_inpf_filename = seismic_filename;
}

InpfTemp::~InpfTemp() { print(DEBUG, "~InpfTemp "); }

void InpfTemp::preproc() {
    if (!current_name()) cur_seismic_filename = 0;
    const std::string* name = current_name();
    if (!name) fatal(CODE_ERROR, "InpfTemp::preproc(): no input file name");
    print(ALL, "\n*InpfTemp %s ", name->c_str());
    // An output of an earlier phase is read under its temporary name.
    inpf_file = std::make_unique<InputFile>(*name, result_path(*name));
    open_and_position();
}

void InpfTemp::postproc() {
    print(DEBUG, "\n*InpfTemp ");
    inpf_file.reset();
    cur_inputfile = nullptr;
    advance_name();
}
