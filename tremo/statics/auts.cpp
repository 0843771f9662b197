/*
 * Measures time shifts between data traces and pilot traces and splits them into one static per
 * shot and one per receiver, written as a table. preproc sets the survey ranges and fetches the
 * first usable pilot; proc correlates the live traces of the pilot's record with it, and
 * auts_table files each shift under its shot and receiver; postproc refines the statics with
 * repeated calls of auts_pass and writes the last result. xcor and rece_index run in parallel,
 * entry by entry, and nrece counts the same entries; the averages depend on that.
 */
#include "tremo/statics/auts.h"

#include <algorithm>

#include "common/convert.h"
#include "common/safe_output.h"
#include "common/same_file.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/proc.h"
#include "tremo/control/results.h"
#include "tremo/control/run_context.h"
#include "tremo/control/runfiles.h"
#include "tremo/data/trace.h"

// ---------------------------------------------------------------- kernels

void auts_pass(const std::vector<std::vector<int16_t>>& xcor,
               const std::vector<std::vector<int16_t>>& rece_index,
               const std::vector<int16_t>& nrece, std::vector<float>& shot_auts,
               std::vector<float>& rece_auts) {
    // First half of a pass: a shot's static is the mean of its shifts less the statics of their
    // receivers from the pass before. With one shot, shifts 4 and 8 and receivers at 0, the shot
    // gets 6; the second half then gives the receivers 4 - 6 = -2 and 8 - 6 = 2. Another pass
    // gives ((4 + 2) + (8 - 2)) / 2 = 6 again, so the split has settled.
    for (size_t s = 0; s < xcor.size(); ++s) {
        shot_auts[s] = 0.0f;
        if (xcor[s].empty()) continue;
        float sum = 0.0f;
        for (size_t j = 0; j < xcor[s].size(); ++j)
            sum +=
                static_cast<float>(xcor[s][j]) - rece_auts[static_cast<size_t>(rece_index[s][j])];
        shot_auts[s] = sum / static_cast<float>(xcor[s].size());
    }
    // The old receiver statics are needed until the last shot is done; only then can the array be
    // cleared to gather the new sums.
    std::fill(rece_auts.begin(), rece_auts.end(), 0.0f);
    for (size_t s = 0; s < xcor.size(); ++s)
        for (size_t j = 0; j < xcor[s].size(); ++j)
            rece_auts[static_cast<size_t>(rece_index[s][j])] +=
                static_cast<float>(xcor[s][j]) - shot_auts[s];
    // nrece must be the number of shifts summed for r. A receiver with none keeps its 0.
    for (size_t r = 0; r < rece_auts.size(); ++r)
        if (nrece[r] > 0) rece_auts[r] /= static_cast<float>(nrece[r]);
}

namespace {

void list_block(std::FILE* f, const char* name, int16_t first, const std::vector<float>& statics) {
    for (size_t i = 0; i < statics.size(); ++i) {
        // Starts a new line, with the name repeated, after every six values; the number printed is
        // that of the shot or receiver, and the static is rounded to whole samples.
        if (i % 6 == 0) std::fprintf(f, "\n%s ", name);
        std::fprintf(f, "%7d%5d", static_cast<int>(first + static_cast<int>(i)),
                     seis::round32(static_cast<double>(statics[i])));
    }
    std::fprintf(f, "\n");
}

}  // namespace

void list_auts_blocks(std::FILE* f, int16_t min_shotnum, const std::vector<float>& shot_auts,
                      int16_t min_recenum, const std::vector<float>& rece_auts) {
    std::fprintf(f, "\n");
    list_block(f, "RECE", min_recenum, rece_auts);
    list_block(f, "SHOT", min_shotnum, shot_auts);
}

// ---------------------------------------------------------------- card

Auts::Auts(RunContext& ctx) : AutsRese(AUTS, ctx) {
    print(DEBUG, "Auts ");
    assign_auts_parameter();
    read_gcen_cards(ctx);
    // Listed before the conversion below, as the list gives limit, gate size and gate times in ms.
    // read_gcen_cards compares in ms as well, so it too has to come first.
    auts_info();
    limit = seis::trunc16(static_cast<float>(limit) * ctx.spms);
    gatesize = seis::trunc16(static_cast<float>(gatesize) * ctx.spms);
    for (auto& t : gatetime) t = seis::trunc16(static_cast<float>(t) * ctx.spms);
    read_next_defcard();
}

Auts::~Auts() {
    print(DEBUG, "~Auts ");
}

void Auts::assign_auts_parameter() {
    if (num_cardword() > 9) fatal(CARD_ERROR, "*AUTS: Too many parameter");
    // The count includes the card name, so 4 means file, limit and gate size are all given; the
    // fields after them are optional.
    if (num_cardword() < 4) fatal(CARD_ERROR, "*AUTS: Need more parameters");
    iteration = 1;
    auts_file = string_cardword(1);
    // The table is written: never over a file the run reads or writes otherwise.
    claim_run_file(RunFileRole::kTable, auts_file, "AUTS table");
    std::string refused;
    if (!seis::check_output_name(auts_file, refused))
        fatal(CARD_ERROR, "AUTS table %s", refused.c_str());
    refused = seis::protected_output(auts_file, run_files().replace_protected);
    if (!refused.empty()) fatal(CARD_ERROR, "AUTS table %s", refused.c_str());
    lock_result_name(auts_file, "AUTS table");
    limit = int_cardword(2);
    gatesize = int_cardword(3);
    // Shifts, gates and passes that cannot be used are refused here rather
    // than met as empty gates or empty tables later.
    if (limit < 0) fatal(CARD_ERROR, "Field# 2: Static limit must not be negative");
    if (gatesize <= 0) fatal(CARD_ERROR, "Field# 3: Gate size must be positive");
    if (num_cardword() > 4) assign_cdppilot(4);
    if (num_cardword() > 5) {
        iteration = int_cardword(5);
        if (iteration < 1) fatal(CARD_ERROR, "Field# 5: #iterations must be at least 1");
    }
    if (num_cardword() > 6) assign_threshold(6);
    if (num_cardword() > 7) minoffset = float_cardword(7);
    if (num_cardword() > 8) maxoffset = float_cardword(8);
}

// The optional PERC card, then the GCEN cards: checked and counted in the
// silent pass; the listed pass stores the GCEN pairs.
void Auts::read_gcen_cards(RunContext& ctx) {
    bool first_data = true;
    bool gcen_seen = false;
    int previous = MIN_INT;
    auto check = [&](const Card& card) {
        const bool is_perc = card.is("PERC");
        const bool is_gcen = card.is("GCEN");
        if (!is_perc && !is_gcen) fatal(CARD_ERROR, "Invalid data card for *AUTS operation");
        // PERC is taken only as the very first data card. A later one either finds no GCEN yet and
        // is an error, or makes check return false.
        if (is_perc && first_data) {
            first_data = false;
            perc_flag = true;
            assign_perc_parameter(card);
            return true;
        }
        first_data = false;
        if (!is_gcen) {
            if (!gcen_seen) fatal(CARD_ERROR, "Missing GCEN-card for *AUTS operation");
            return false;
        }
        gcen_seen = true;
        const int n = card.size();
        if ((n - 1) % 2 != 0 || n < 3) fatal(CARD_ERROR, "GCEN: Wrong number of arguments");
        for (int f = 1; f + 1 < n; f += 2) {
            const int cdp = card.int_word(f);
            const int t = card.int_word(f + 1);
            // previous carries over from card to card, so the CDPs must rise strictly over all
            // GCEN cards and not just within one.
            if (cdp <= previous) fatal(CARD_ERROR, "GCEN: CDP# (Field# %d) must increase", f);
            // The gate must fit in the record even when moved by the full limit. With a gate of
            // 200 ms and a limit of 40 ms, a centre at 140 just passes, since 140 - 100 = 40, and
            // one at 130 does not. The test after it does the same at the end of the record.
            if (t - gatesize / 2 < limit)
                fatal(CARD_ERROR, "GCEN: GateCenter - HalfGateSize - StaticLimit < 0");
            if (t + gatesize / 2 + limit > ctx.proc_recordlength)
                fatal(CARD_ERROR, "GCEN: GateCenter + HalfGateSize + StaticLimit > %d ms",
                      ctx.proc_recordlength);
            previous = cdp;
            // Counted in this pass only; store adds the matching entries to gatecdp and gatetime,
            // whose length has to equal numgatefn when auts_get_pilot interpolates.
            ++numgatefn;
        }
        return true;
    };
    auto store = [this](const Card& card) {
        if (!card.is("GCEN")) return;
        for (int f = 1; f + 1 < card.size(); f += 2) {
            gatecdp.push_back(card.int_word(f));
            gatetime.push_back(card.int_word(f + 1));
        }
    };
    read_data_cards(check, store, [&](int) {
        if (!gcen_seen) fatal(CARD_ERROR, "Missing GCEN-card for *AUTS operation");
        if (numgatefn == 0) fatal(CARD_ERROR, "*AUTS: No CDP-time pair");
    });
}

void Auts::auts_info() const {
    print(OUTLIST, "  Generating Automatic Static Table:\n");
    print(OUTLIST, "    Output AUTS-table file        = %s\n", auts_file.c_str());
    print(OUTLIST, "    Static limit                  = %d ms\n", limit);
    print(OUTLIST, "    Gate size                     = %d ms\n", gatesize);
    print(OUTLIST, "    #iterations                   = %d\n", iteration);
    print(OUTLIST, "    X-correlation coeff. threshold = %4.2lf\n",
          static_cast<double>(xcor_threshold));
    print(OUTLIST, "    Pilot Trace : #CDPs           = %d\n", cdppilot);
    print(OUTLIST, "                  Minimum Offset  = %4.2lf\n", static_cast<double>(minoffset));
    print(OUTLIST, "                  Maximum Offset  = %4.2lf\n", static_cast<double>(maxoffset));
    if (perc_flag)
        perc_info();
    else
        print(OUTLIST, "                  CDP-Weight is equalized\n");
    print(OUTLIST, "    Gate Center Time :     CDP    Time (ms)\n");
    for (size_t i = 0; i < gatecdp.size(); ++i)
        print(OUTLIST, "                         %5d     %7d\n", gatecdp[i], gatetime[i]);
}

// ---------------------------------------------------------------- processing

void Auts::preproc(RunContext& ctx) {
    print(ALL, "\n*Auts ");
    pilot = std::make_unique<PilotFile>(ctx, cdppilot, minoffset, maxoffset, perc_flag, perc.get());
    min_shotnum = ctx.trace->word(seis::kMinSourceSequence);
    // Taken as int, so that the difference of two 16-bit words cannot overflow before it is
    // checked.
    const int shots = ctx.trace->word(seis::kMaxSourceSequence) - min_shotnum + 1;
    if (shots <= 0) fatal(ERROR, "Total shot <= 0");
    // The counts are 16-bit: a range wider than that is no survey's.
    if (shots > INT16_MAX) fatal(ERROR, "Total shot > %d", INT16_MAX);
    min_recenum = ctx.trace->word(seis::kMinReceiverStation);
    const int receivers = ctx.trace->word(seis::kMaxReceiverStation) - min_recenum + 1;
    if (receivers <= 0) fatal(ERROR, "Total rece <= 0");
    if (receivers > INT16_MAX) fatal(ERROR, "Total rece > %d", INT16_MAX);
    // Allocated for the first repeat only, so the shifts of later repeats add to the same tables
    // and each postproc works on all gathered so far.
    if (ctx.cur_repeatshot == 0) {
        total_shot = static_cast<int16_t>(shots);
        total_rece = static_cast<int16_t>(receivers);
        auts_allocate(ctx);
    }
    // The table's header line: the same survey ranges stand in every trace.
    ranges[0] = ctx.trace->word(seis::kMinSourceSequence);
    ranges[1] = ctx.trace->word(seis::kMaxSourceSequence);
    ranges[2] = ctx.trace->word(seis::kMinReceiverStation);
    ranges[3] = ctx.trace->word(seis::kMaxReceiverStation);
    numbad_xcor = 0;
    first_pilot_trace = true;
    cross_correlated = false;
    if (!auts_get_pilot(ctx)) fatal(ERROR, "Pilot-trace exhausted");
}

void Auts::auts_allocate(RunContext& ctx) {
    print(DEBUG, "auts_allocate ");
    shot_auts.assign(static_cast<size_t>(total_shot), 0.0f);
    rece_auts.assign(static_cast<size_t>(total_rece), 0.0f);
    nshot.assign(static_cast<size_t>(total_shot), 0);
    nrece.assign(static_cast<size_t>(total_rece), 0);
    xcor.assign(static_cast<size_t>(total_shot), {});
    rece_index.assign(static_cast<size_t>(total_shot), {});
    for (int s = 0; s < total_shot; ++s) {
        xcor[static_cast<size_t>(s)].reserve(static_cast<size_t>(std::max<int>(ctx.chan, 0)));
        rece_index[static_cast<size_t>(s)].reserve(static_cast<size_t>(std::max<int>(ctx.chan, 0)));
    }
    num_outside = 0;
}

void Auts::auts_deallocate() {
    print(DEBUG, "auts_deallocate ");
    shot_auts.clear();
    rece_auts.clear();
    nshot.clear();
    nrece.clear();
    xcor.clear();
    rece_index.clear();
}

bool Auts::auts_get_pilot(RunContext& ctx) {
    for (;;) {
        if (!pilot || !pilot->gettrace(*pilottrace)) {
            pilot.reset();
            return false;
        }
        pilotcdp = pilottrace->header[static_cast<size_t>(ctx.record_index)];
        // Before the first trace the heading is not yet printed; proc starts that first line
        // itself.
        if (!first_pilot_trace) start_listing_line();
        nstart = interp_gatetime(pilotcdp, numgatefn, gatecdp.data(), gatetime.data(), gatesize);
        p_autocor = pilot_autocor(nstart, gatesize, pilottrace->data.get(), ctx.proc_samp);
        // A pilot with an autocorrelation of 0 in the gate is passed over and the next one is
        // tried.
        if (p_autocor != 0.0f) return true;
    }
}

Next Auts::proc(RunContext& ctx) {
    if (first_pilot_trace) {
        print(OUTLIST, "CDP : Auts Static (in sample) Table");
        start_listing_line();
        first_pilot_trace = false;
    }
    const int16_t record = ctx.trace->header[static_cast<size_t>(ctx.record_index)];
    // Traces of records other than the pilot's, and dead ones, are not measured but still take
    // part in the end-of-record test below.
    if (record == pilotcdp && ctx.trace->word(seis::kTraceId) == seis::kLiveTrace) {
        bool fail = false;
        const int16_t shift = cross_correlate(ctx, nstart, gatesize, p_autocor,
                                              pilottrace->data.get(), ctx.trace->data.get(), fail);
        cross_correlated = true;
        if (fail) {
            both("  F");
            ++numbad_xcor;
        } else {
            print(DEBUG, "%3d", shift);
            print(OUTLIST, "%3d", shift);
            auts_table(ctx, shift);
        }
    }
    // The next pilot is fetched only when a record at or past the pilot's CDP ends, as && tests
    // from left to right. With a pilot at 105, records 100 to 104 pass by, and the end of 105
    // moves on. A record beyond the pilot moves on too, so a pilot with no data cannot hold up the
    // rest.
    if (ctx.trace->word(seis::kEndOfRecord) == 1 && record >= pilotcdp && !auts_get_pilot(ctx)) {
        if (cross_correlated)
            print(ALL, "\nNumber of bad cross-correlations for AUTS-operation = %d", numbad_xcor);
        else
            print(ALL, "\nNo cross-correlation has been performed for AUTS-operation\n");
        // The pilots are used up: the phase ends here.
        return Next::kEndOfData;
    }
    return Next::kGoOn;
}

void Auts::auts_table(RunContext& ctx, int16_t shift) {
    const int s = ctx.trace->word(seis::kSourceSequence) - min_shotnum;
    const int r = ctx.trace->word(seis::kReceiverStation) - min_recenum;
    // A measurement outside the survey ranges, or past the channels of its
    // source, has no place in the table: it is counted and left out.
    if (s < 0 || s >= total_shot || r < 0 || r >= total_rece ||
        nshot[static_cast<size_t>(s)] >= ctx.chan) {
        ++num_outside;
        return;
    }
    // These four go together: auts_pass reads both lists with one index and divides by nrece.
    xcor[static_cast<size_t>(s)].push_back(shift);
    rece_index[static_cast<size_t>(s)].push_back(static_cast<int16_t>(r));
    ++nshot[static_cast<size_t>(s)];
    ++nrece[static_cast<size_t>(r)];
}

void Auts::postproc(RunContext& ctx) {
    print(ALL, "\n*Auts ");
    pilot.reset();
    if (num_outside > 0)
        print(ALL,
              "\nAuts: %d measurement(s) outside the survey ranges or the channels of a source "
              "left out",
              num_outside);
    // Each postproc starts from receivers at 0, so the first pass gives plain mean shifts for the
    // shots; the passes after it start from the receivers of the one before.
    init_static();
    for (int i = 1; i <= iteration; ++i) {
        if (cross_correlated) print(ALL, "\nAuts-Iteration# %d", i);
        auts_iterative();
    }
    output_auts_table();
    // Kept until the last repeat, because preproc does not allocate again.
    if (ctx.cur_total_repeatshot() == ctx.cur_repeatshot + 1) auts_deallocate();
}

void Auts::init_static() {
    std::fill(rece_auts.begin(), rece_auts.end(), 0.0f);
}

void Auts::auts_iterative() {
    auts_pass(xcor, rece_index, nrece, shot_auts, rece_auts);
    if (std::FILE* f = list_stream()) list_auts(f);
}

void Auts::list_auts(std::FILE* f) const {
    list_auts_blocks(f, min_shotnum, shot_auts, min_recenum, rece_auts);
}

void Auts::output_auts_table() {
    // A result of the run: put in place with the outputs when the run ends.
    std::FILE* f = open_result(auts_file, ResultKind::kText, "output Auts-table file").stream();
    if (!f) fatal(ERROR, "Cannot open output Auts-table file \"%s\"", auts_file.c_str());
    std::fprintf(f, "%s\n%s\n%10d%10d%10d%10d",
                 "AUTS TABLE:", "   MinShot   MaxShot   MinRece   MaxRece", ranges[0], ranges[1],
                 ranges[2], ranges[3]);
    list_auts(f);
    // Read before the flush, so an earlier write error counts even if the flush itself succeeds.
    const bool failed = std::ferror(f) != 0;
    if (std::fflush(f) != 0 || failed)
        fatal(ERROR, "Cannot write output Auts-table file \"%s\"", auts_file.c_str());
}
