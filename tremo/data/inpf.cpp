/*
 * Supplies the traces of every phase, from the file on the run's input card or from one that an
 * earlier phase wrote, and sets the run parameters from its first header. The card's constructor
 * takes the header values, limits the record range and length, and creates the current trace. In
 * each phase preproc opens the file, publishes it as ctx.cur_inputfile and moves to the first
 * record, proc then takes one trace per call, and postproc closes the file. The free functions on
 * positions and traces work on that published file, so they stop the run when none is set.
 */
#include "tremo/data/inpf.h"

#include "tremo/control/history.h"
#include "tremo/control/print.h"
#include "tremo/control/results.h"
#include "tremo/control/runfiles.h"
#include "tremo/data/trace.h"

using seis::word;

void init_inpf(RunContext& ctx) {
    ctx.total_inpf = 0;
    ctx.input_filename.clear();
    // The lowest 16-bit value, so the first record read normally differs from it and Inpf::proc
    // prints its number.
    ctx.inpf_record = -32768;
    ctx.cur_inputfile = nullptr;
    ctx.num_trace_offset = 0;
    ctx.cur_inpf_filename.reset();
    ctx.lastphase_outf_filename.reset();
}

void adopt_input_file(RunParams& params, const InputFile& file) {
    params.reelheader = file.first_header();
    params.record_index = file.record_index();
    params.trace_index = file.trace_index();
    // Both ranges start as the whole file. The input card narrows only the proc_ pair afterwards,
    // and the inp_ pair stays as the limit it is checked against.
    params.inp_first_rec = params.proc_first_rec = file.first_record();
    params.inp_last_rec = params.proc_last_rec = file.last_record();
}

void set_inpffile_position(RunContext& ctx, int access) {
    if (!ctx.cur_inputfile) fatal(CODE_ERROR, "set_inpffile_position: no input file");
    // The pending read is taken before setfile(GET) and handed back after setfile(SET). The
    // context holds one saved position, so calls must pair up, GET first; a second GET before the
    // SET overwrites it.
    if (access == GET) ctx.saved_next_position = ctx.cur_inputfile->take_next_position();
    ctx.cur_inputfile->setfile(access);
    if (access == SET) ctx.cur_inputfile->read_next_at(ctx.saved_next_position);
}

void reset_inpffile_position(RunContext& ctx, int16_t record) {
    if (!ctx.cur_inputfile) fatal(CODE_ERROR, "reset_inpffile_position: no input file");
    // resetfile() leaves the stream alone for the first record of the file.
    ctx.cur_inputfile->seekfile(0, SEEK_SET);
    ctx.cur_inputfile->resetfile(record);
}

void warn_unread_records(const RunContext& ctx, InputFile& file, int64_t stop) {
    if (file.unread_reported || stop < 0) return;
    // Set before the search, so each InputFile object is searched at most once even if nothing is
    // reported. A negative stop returns earlier and leaves the flag clear.
    file.unread_reported = true;
    const InputFile::RecordsAfter r =
        file.records_after(stop, ctx.record_index, ctx.proc_first_rec, ctx.proc_last_rec);
    if (r.unread == 0 || r.decrease < 0) return;
    // Trace positions are 0-based inside and 1-based in the message: a stop of 99 is printed as
    // trace# 100.
    print(WARNING,
          "Record numbers of input file %s decrease at trace# %lld (record# %d after %d):\n"
          "%lld traces of records %d to %d from trace# %lld on were not read",
          file.name().c_str(), static_cast<long long>(r.decrease + 1), r.after, r.before,
          static_cast<long long>(r.unread), ctx.proc_first_rec, ctx.proc_last_rec,
          static_cast<long long>(stop + 1));
}

// Goes straight to the file: unlike Inpf::proc it neither stops at proc_last_rec nor sets the
// record key word, so a caller that needs the range must test the record itself.
bool get_nextinpftrace(RunContext& ctx) {
    if (!ctx.cur_inputfile) fatal(CODE_ERROR, "get_nextinpftrace: no input file");
    return ctx.cur_inputfile->gettrace(*ctx.trace);
}

// ---------------------------------------------------------------- InpfOutf

InpfOutf::InpfOutf(def_cardtype card, std::shared_ptr<NameList> names)
    : Process(card, false), seismic_filename(std::move(names)) {
    print(DEBUG, "InpfOutf ");
}

InpfOutf::~InpfOutf() {
    print(DEBUG, "~InpfOutf ");
}

// Null without a list or once advance_name() has stepped past the last name, which
// InpfTemp::preproc uses to start over.
const std::string* InpfOutf::current_name() const {
    if (!seismic_filename || cur_seismic_filename >= seismic_filename->size()) return nullptr;
    return &(*seismic_filename)[cur_seismic_filename];
}

// ---------------------------------------------------------------- Inpf

Inpf::Inpf(std::shared_ptr<NameList> names) : InpfOutf(INPF, std::move(names)) {
    print(DEBUG, "Inpf ");
}

Inpf::~Inpf() {
    print(DEBUG, "~Inpf ");
}

void Inpf::open_and_position(RunContext& ctx) {
    inpf_file->openfile();
    ctx.cur_inputfile = inpf_file.get();
    // When processing starts at the file's own first record, the stream stays where openfile()
    // left it and the offset is 0. Otherwise resetfile() moves to the record and its result
    // becomes the offset.
    ctx.num_trace_offset =
        ctx.proc_first_rec == ctx.inp_first_rec ? 0 : inpf_file->resetfile(ctx.proc_first_rec);
}

Next Inpf::proc(RunContext& ctx) {
    ProcTrace& t = *ctx.trace;
    if (!inpf_file->gettrace(t)) return Next::kEndOfData;
    int16_t record = t.header[static_cast<size_t>(ctx.record_index)];
    // Reading relies on ascending record numbers and ends at the first trace past the range. With
    // last record 20 and records 19, 20, 21, 20, it stops at 21 and the final 20 is not read,
    // which is what the warning reports.
    if (record > ctx.proc_last_rec) {
        warn_unread_records(ctx, *inpf_file, inpf_file->last_index());
        return Next::kEndOfData;
    }
    // Trace::record_number() looks up the record in the header word whose number is stored here,
    // so later operations on raw field data go by that word.
    if (word(ctx.reelheader, seis::kRecordIndexCode) == seis::kRawFieldData)
        t.word(seis::kRecordKeyWord) = seis::kSourceSequence;
    // Prints a number only when the record changes, so a record of 48 consecutive traces shows
    // once.
    if (ctx.outf_auts_absent && record != ctx.inpf_record) {
        ctx.inpf_record = record;
        print(ALL, "%-4d", record);
    }
    return Next::kGoOn;
}

// ---------------------------------------------------------------- InpfCard

InpfCard::InpfCard(RunContext& ctx) : Inpf(std::make_shared<NameList>()) {
    print(DEBUG, "InpfCard ");
    if (++ctx.total_inpf > 1) fatal(CARD_ERROR, "Allow only 1 *Inpf-card per pass");
    // The count includes the card's own word: 1 means no file name, and 5 means name, first
    // record, last record and record length.
    if (num_cardword() == 1) fatal(CARD_ERROR, "Field# 1 is missing");
    if (num_cardword() > 5) fatal(CARD_ERROR, "Too many parameters");
    seismic_filename->push_back(string_cardword(1));
    ctx.input_filename = seismic_filename->front();
    claim_run_file(RunFileRole::kInput, ctx.input_filename, "Input file");
    // The list is shared, not copied. Until an output operation replaces lastphase_outf_filename,
    // a temporary input built later would read this same file.
    ctx.cur_inpf_filename = ctx.lastphase_outf_filename = seismic_filename;
    const std::string& name = seismic_filename->front();

    inpf_file = std::make_unique<InputFile>(name);
    adopt_input_file(ctx, *inpf_file);
    int16_t& samp = ctx.samp;
    const seis::Header& reelheader = ctx.reelheader;
    ctx.chan = word(reelheader, seis::kChannels);
    samp = ctx.proc_samp = word(reelheader, seis::kSampleCount);
    int interval = word(reelheader, seis::kSampleInterval);
    // Checked before the division below. An interval of 2000 microsec gives spms 0.5, so 1500
    // samples last 3000 msec.
    if (interval <= 0)
        fatal(ERROR, "Input file %s has an invalid sampling rate (header word#59 = %d)",
              name.c_str(), interval);
    ctx.spms = 1000.0f / static_cast<float>(interval);
    ctx.proc_recordlength = static_cast<int16_t>(samp / ctx.spms);
    if (samp <= 0)
        fatal(ERROR, "Input file %s has no samples (header word#58 = %d)", name.c_str(), samp);

    if (auto history = trusted_historyfile(reelheader, name)) init_master_historyfile(*history);
    init_inpf_card(ctx);
    inpf_info(ctx, name);
    // Sized for the samples of the input, not for the possibly shorter proc_samp. This operation
    // owns the trace and ctx.trace only points to it, so it must outlive every phase that uses the
    // current trace; InpfTemp creates none.
    current_trace = std::make_unique<ProcTrace>(samp);
    ctx.trace = current_trace.get();
    // Comes last because the constructor and init_inpf_card() still read fields of the present
    // card.
    read_next_defcard();
}

InpfCard::~InpfCard() {
    current_trace.reset();
    inpf_file.reset();
    print(DEBUG, "~InpfCard ");
}

// Applies the card's optional fields to the parameters already adopted from the file; a field left
// out keeps the file's value.
void InpfCard::init_inpf_card(RunContext& ctx) {
    int16_t& proc_first_rec = ctx.proc_first_rec;
    int16_t& proc_last_rec = ctx.proc_last_rec;
    const int16_t inp_first_rec = ctx.inp_first_rec;
    const int16_t inp_last_rec = ctx.inp_last_rec;
    const int16_t samp = ctx.samp;
    const float spms = ctx.spms;
    if (num_cardword() > 2) proc_first_rec = int_cardword(2);
    if (num_cardword() > 3) proc_last_rec = int_cardword(3);
    if (proc_last_rec < proc_first_rec)
        fatal(CARD_ERROR, "%s(%d)%s(%d)", "First record# ", proc_first_rec, " > Last record# ",
              proc_last_rec);
    // The range is cut to what the file holds, and refused if nothing is left. For a file of
    // records 10 to 50, a card range of 5 to 60 becomes 10 to 50 with two warnings, while 60 to 70
    // and 1 to 5 stop the run.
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
        fatal(ERROR, "%s(%d)%s(%d)%s", "Specified last record# ", proc_last_rec,
              " < First record# ", inp_first_rec, " in seismic data");
    if (proc_last_rec < proc_first_rec)
        fatal(ERROR, "Processing First record# (%d) > Processing Last record# (%d)", proc_first_rec,
              proc_last_rec);
    if (num_cardword() == 5) {
        int length = int_cardword(4);
        int input_length = static_cast<int>(samp / spms);
        // With 1500 samples at spms 0.5 the input lasts 3000 msec: a length of 4000 is cut back to
        // all 1500 samples, and 2000 gives 1000.
        if (input_length < length) {
            print(CARD_WARNING, "%s%d%s%d%s\n%s%d%s", "Specified record length (", length,
                  " msec) > Input data (", input_length, " msec)",
                  "Reset specified record length to be ", input_length, " msec");
            ctx.proc_samp = samp;
        } else {
            const float samples = static_cast<float>(length) * spms;
            // A record length of no whole sample (negative, zero, below one
            // sample interval) would write traces of header alone.
            if (samples < 1.0f)
                fatal(CARD_ERROR, "Specified record length (%d msec) holds no sample", length);
            // A part sample is dropped: 2001 msec at spms 0.5 is 1000.5, so 1000 samples. The
            // length is no longer than the input here, so the count fits 16 bits.
            ctx.proc_samp = static_cast<int16_t>(samples);
        }
    }
}

// Called after init_inpf_card(), so the upper lines show the file as it is and the "Processing"
// lines the range and samples left after the card's limits.
void InpfCard::inpf_info(const RunContext& ctx, const std::string& name) {
    const seis::Header& reelheader = ctx.reelheader;
    const float spms = ctx.spms;
    print(OUTLIST, "  %s : ", name.c_str());
    print(OUTLIST, "%s",
          seis::data_type_name(word(reelheader, seis::kRecordIndexCode),
                               word(reelheader, seis::kRecordKeyWord))
              .c_str());
    print(OUTLIST, "\n  Recording channels = %d\n", ctx.chan);
    print(OUTLIST, "  Sampling rate      = %d microsec\n", word(reelheader, seis::kSampleInterval));
    print(OUTLIST, "  First record#      = %d\n", ctx.inp_first_rec);
    print(OUTLIST, "  Last  record#      = %d\n", ctx.inp_last_rec);
    print(OUTLIST, "  Samples per trace  = %d (Trace length = %d msec)\n", ctx.samp,
          static_cast<int>(ctx.samp / spms));
    print(OUTLIST, "  Processing First record#     = %d\n", ctx.proc_first_rec);
    print(OUTLIST, "             Last  record#     = %d\n", ctx.proc_last_rec);
    print(OUTLIST, "             Samples per trace = %d (Trace length = %d msec)\n", ctx.proc_samp,
          static_cast<int>(ctx.proc_samp / spms));
}

void InpfCard::preproc(RunContext& ctx) {
    print(ALL, "\n*InpfCard %s ", seismic_filename->front().c_str());
    open_and_position(ctx);
}

void InpfCard::postproc(RunContext&) {
    print(DEBUG, "\n*InpfCard ");
    // Closes the stream but keeps the InputFile, which the next preproc opens again. Its
    // unread_reported flag therefore lasts over repeat shots.
    inpf_file->closefile();
}

// ---------------------------------------------------------------- InpfTemp

InpfTemp::InpfTemp(RunContext& ctx) : Inpf(ctx.lastphase_outf_filename) {
    print(DEBUG, "InpfTemp ");
    // OutfTemp builds its temporary names from this list, so this input has to be constructed
    // before the output of its own phase.
    ctx.cur_inpf_filename = seismic_filename;
}

InpfTemp::~InpfTemp() {
    print(DEBUG, "~InpfTemp ");
}

void InpfTemp::preproc(RunContext& ctx) {
    // Starts again at the first name when the list is used up: two files and three repeat shots
    // are read as first, second, first.
    if (!current_name()) cur_seismic_filename = 0;
    const std::string* name = current_name();
    if (!name) fatal(CODE_ERROR, "InpfTemp::preproc(): no input file name");
    print(ALL, "\n*InpfTemp %s ", name->c_str());
    // An output of an earlier phase is read under its temporary name.
    inpf_file = std::make_unique<InputFile>(*name, result_path(*name));
    // Must come before open_and_position(): it makes the range to process equal to the new file's
    // range, so reading starts at the first trace. Channels and sample counts keep their earlier
    // values.
    adopt_input_file(ctx, *inpf_file);
    open_and_position(ctx);
}

void InpfTemp::postproc(RunContext& ctx) {
    print(DEBUG, "\n*InpfTemp ");
    inpf_file.reset();
    // The file object is gone, so the pointer is cleared; the position functions then stop with an
    // error instead of using it.
    ctx.cur_inputfile = nullptr;
    advance_name();
}
