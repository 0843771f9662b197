#include "tremo/data/outf.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/safe_output.h"
#include "common/same_file.h"
#include "tremo/control/history.h"
#include "tremo/control/print.h"
#include "tremo/control/results.h"
#include "tremo/control/run_context.h"
#include "tremo/control/runfiles.h"
#include "tremo/control/tempname.h"
#include "tremo/data/trace.h"

namespace {

// The history file that an existing output names, when it is one of that
// output's own (a header naming any other file is not trusted) and exists.
std::optional<std::string> old_history(const std::string& output) {
    std::FILE* f = std::fopen(output.c_str(), "rb");
    if (!f) return std::nullopt;
    seis::Header scratch{};
    size_t got = seis::read_words(f, scratch.data(), seis::kHeaderWords);
    std::fclose(f);
    if (got < static_cast<size_t>(seis::kHeaderWords)) return std::nullopt;
    auto old = trusted_historyfile(scratch, output);
    if (!old) return std::nullopt;
    struct stat st {};  // looked at, not opened: a FIFO would block
    if (::lstat(old->c_str(), &st) != 0) return std::nullopt;
    return old;
}
}  // namespace

void init_outf() {
    forget_operation_files();
}

// ---------------------------------------------------------------- Outf

Outf::Outf(def_cardtype card, std::shared_ptr<NameList> names) : InpfOutf(card, std::move(names)) {
    print(DEBUG, "Outf ");
}

Outf::~Outf() {
    print(DEBUG, "~Outf ");
}

void Outf::preproc(RunContext&) {
    const std::string* name = current_name();
    if (!name) fatal(CODE_ERROR, "Outf::preproc(): cur_seismic_filename = 0");
    outf_file = std::make_unique<OutputFile>(*name, last_outf, card() == OUTFCARD);
    outf_file->openfile();
}

Next Outf::proc(RunContext& ctx) {
    if (ctx.trace->word(seis::kTraceId) == seis::kDeadTrace && ctx.dead_trace_delete_flag) {
        if (ctx.trace->word(seis::kEndOfRecord) == 1)
            outf_file->mark_previous_end_of_record(ctx.proc_samp);
        return Next::kGoOn;
    }
    outf_file->writetrace(*ctx.trace, ctx.proc_samp, ctx.record_index);
    return Next::kGoOn;
}

void Outf::postproc(RunContext&) {
    // A result without a trace would replace an earlier output with an
    // empty file while the run reports success: the run is refused instead.
    if (card() == OUTFCARD && outf_file->traces() == 0)
        fatal(ERROR,
              "No trace has been written to output file %s: every trace of the input was "
              "left out\n         before it (check the record range, sort cards and edits)",
              current_name()->c_str());
    outf_file->close_output();
    outf_file.reset();
    advance_name();
}

// ---------------------------------------------------------------- OutfCard

OutfCard::OutfCard(RunContext& ctx) : Outf(OUTFCARD, std::make_shared<NameList>()) {
    print(DEBUG, "OutfCard ");
    if (num_cardword() == 1) fatal(CARD_ERROR, "Missing output filename");
    int n = num_cardword() - 1;
    int r = ctx.cur_total_repeatshot();
    if (n < r) fatal(CARD_ERROR, "Need %d more outf-filenames to match # repeated shots", r - n);
    if (n > r) fatal(CARD_ERROR, "# outf-filenames exceeds # repeated shots");
    NameList names;
    for (int i = 1; i <= n; ++i) names.push_back(string_cardword(i));
    // An output must not overwrite a file the run reads or writes otherwise:
    // it would be lost while the run reports success.
    for (const auto& name : names) claim_run_file(RunFileRole::kOutput, name, "Output file");
    // Refused before any file is touched: a name a result cannot replace
    // (a link, a folder, a device), and a file its owner protected.
    for (const auto& name : names) {
        std::string err;
        if (!seis::check_output_name(name, err)) fatal(CARD_ERROR, "Output file %s", err.c_str());
        const std::string why = seis::protected_output(name, run_files().replace_protected);
        if (!why.empty()) fatal(CARD_ERROR, "Output file %s", why.c_str());
    }
    for (const auto& name : names) {
        // The history is written when the output is: a run that stops before
        // leaves an existing output and its history as they were.  An
        // existing output's own history file is rewritten under its name.
        // (A header's name is at most kMaxHistoryName long, so only a new
        // name can be too long.)
        std::optional<std::string> history = old_history(name);
        const bool reused = history && !run_file_role(*history);
        if (reused) {
            // The history is replaced like the output: never through a link.
            std::string err;
            if (!seis::check_output_name(*history, err))
                fatal(CARD_ERROR, "History file %s of output file %s", err.c_str(), name.c_str());
            err = seis::protected_output(*history, run_files().replace_protected);
            if (!err.empty())
                fatal(CARD_ERROR, "History file %s of output file %s", err.c_str(), name.c_str());
        }
        if (!reused) history = history_list().unique_filename(name);
        if (history->size() > static_cast<size_t>(seis::kMaxHistoryName)) {
            // The name reserved on disk goes with the history list.
            fatal(CARD_ERROR, "Generated history filename %s is too long (> %d characters)",
                  history->c_str(), seis::kMaxHistoryName);
        }
        note_run_file(RunFileRole::kHistory, *history);
        seismic_filename->push_back(name);
        histories.push_back({*history, processing_history(name)});
    }
    // A second run writing the same output is refused here, at its start.
    for (const auto& name : names) lock_result_name(name, "Output file");
    cur_seismic_filename = 0;
    ctx.lastphase_outf_filename = seismic_filename;
    cur_history_filename = 0;
    read_next_defcard();
}

OutfCard::~OutfCard() {
    print(DEBUG, "~OutfCard ");
}

void OutfCard::preproc(RunContext& ctx) {
    const std::string* name = current_name();
    print(ALL, "\n*OutfCard %s ", name ? name->c_str() : "");
    // The records written are followed even while an operation of the phase
    // keeps the running record numbers off the screen.
    first_outf_trace = true;
    first_outf_rec = last_outf_rec = 0;
    if (cur_history_filename >= histories.size())
        fatal(CODE_ERROR, "OutfCard::preproc(): cur_history_filename = 0");
    History& h = histories[cur_history_filename];
    write_history_file(h.name, h.text);
    Outf::preproc(ctx);
}

Next OutfCard::proc(RunContext& ctx) {
    if (ctx.trace->word(seis::kTraceId) == seis::kLiveTrace) {
        int16_t r = ctx.trace->record_number(ctx.record_index);
        if (first_outf_trace) {
            first_outf_rec = r;
            first_outf_trace = false;
        }
        last_outf_rec = r;
    }
    // Every trace written names the history, dead ones too: the history is
    // looked up in a file's first trace, whichever it is.
    seis::set_history_name(ctx.trace->header, histories[cur_history_filename].name);
    return Outf::proc(ctx);
}

void OutfCard::postproc(RunContext& ctx) {
    print(DEBUG, "\n*OutfCard ");
    if (last_outf) {
        print(OUTLIST, "\n\nOutput file %s\n", current_name()->c_str());
        print(OUTLIST, "  First record      = %d\n", first_outf_rec);
        print(OUTLIST, "  Last  record      = %d\n", last_outf_rec);
        print(OUTLIST, "  Number of samples = %d\n", ctx.proc_samp);
        print(OUTLIST, "  Sampling rate     = %d microsec\n",
              ctx.trace->word(seis::kSampleInterval));
        print(OUTLIST, "  Record length     = %d ms\n", ctx.proc_recordlength);
    }
    ++cur_history_filename;
    Outf::postproc(ctx);
}

// ---------------------------------------------------------------- OutfTemp

OutfTemp::OutfTemp(RunContext& ctx) : Outf(OUTFTEMP, std::make_shared<NameList>()) {
    print(DEBUG, "OutfTemp ");
    print(OUTLIST, "Create temporary file: ");
    // One temporary file per repeat shot: the names of the phase's input give
    // the base names, the last one standing in for further repeat shots.
    const NameList& inputs = *ctx.cur_inpf_filename;
    int count = std::max<int>(ctx.cur_total_repeatshot(), static_cast<int>(inputs.size()));
    for (int i = 0; i < count; ++i) {
        const std::string& base =
            inputs[std::min<size_t>(static_cast<size_t>(i), inputs.size() - 1)];
        seismic_filename->push_back(temporary_list().unique_filename(base));
        print(OUTLIST, "%s  ", seismic_filename->back().c_str());
    }
    print(OUTLIST, "\n");
    cur_seismic_filename = 0;
    ctx.lastphase_outf_filename = seismic_filename;
}

OutfTemp::~OutfTemp() {
    print(DEBUG, "~OutfTemp ");
}

void OutfTemp::preproc(RunContext& ctx) {
    const std::string* name = current_name();
    print(ALL, "\n*OutfTemp %s ", name ? name->c_str() : "");
    Outf::preproc(ctx);
}

Next OutfTemp::proc(RunContext& ctx) {
    ctx.trace->word(seis::kHistoryLength) = 0;
    return Outf::proc(ctx);
}

void OutfTemp::postproc(RunContext& ctx) {
    print(DEBUG, "\n*OutfTemp ");
    Outf::postproc(ctx);
}
