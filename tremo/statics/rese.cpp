/*
 * Correlates the live traces of a CDP-ordered data set with the pilot trace of their CDP, then
 * either shifts each trace by its mean gate shift or marks it dead when no gate correlates. The
 * constructor reads the cards in milliseconds, checks and lists them, and then turns times into
 * samples. preproc builds the pilot file and loads the first usable pilot; proc measures traces
 * against that pilot and asks rese_get_pilot for the next one at the end of a record. Both passes
 * move up the CDP axis together, so pilotcdp, nstart, cur_gatesize and p_autocor describe just the
 * current pilot.
 */
#include "tremo/statics/rese.h"

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/proc.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

int16_t interp_gatesize(int16_t cdp, int16_t n, const int16_t* cdps, const int16_t* sizes) {
    // Entry 0 is read even for n = 0, so the caller must supply at least one entry.
    if (n <= 1) return sizes[0];
    int i = 0;
    for (; i < n; ++i) {
        if (cdps[i] == cdp) return sizes[i];
        if (cdps[i] > cdp) break;
    }
    if (i == 0) return sizes[0];
    if (i == n) return sizes[n - 1];
    // Here cdps[i - 1] < cdp < cdps[i], so the divisor is positive. With CDPs 100 and 200 and
    // sizes 400 and 450, CDP 133 gives slope 0.5 and drop 67 * 0.5 = 33.5, cut to 33, hence 417.
    const float slope =
        static_cast<float>(sizes[i] - sizes[i - 1]) / static_cast<float>(cdps[i] - cdps[i - 1]);
    const float drop = static_cast<float>(cdps[i] - cdp) * slope;
    return static_cast<int16_t>(sizes[i] - seis::trunc32(drop));
}

// ---------------------------------------------------------------- card

Rese::Rese(RunContext& ctx) : AutsRese(RESE, ctx), edit(cur_defcard() == EDWA) {
    // One class serves both operations, and edit, set from the current card, decides between them.
    // The card checks and the listing below work in milliseconds, so the conversion to samples has
    // to follow them: a limit of 20 ms at 0.5 samples per ms is listed as 20 and used as 10.
    print(DEBUG, edit ? "Edwa " : "Rese ");
    assign_rese_parameter();
    read_gate_cards(ctx);
    rese_info();
    limit = seis::trunc16(static_cast<float>(limit) * ctx.spms);
    for (auto& row : gatetime)
        for (auto& t : row) t = seis::trunc16(static_cast<float>(t) * ctx.spms);
    for (auto& row : gatesize)
        for (auto& s : row) s = seis::trunc16(static_cast<float>(s) * ctx.spms);
    read_next_defcard();
}

Rese::~Rese() {
    print(DEBUG, edit ? "~Edwa " : "~Rese ");
}

void Rese::assign_rese_parameter() {
    // The count includes the operation word itself, so 7 words mean six fields, of which only the
    // static limit is required.
    if (num_cardword() > 7) fatal(CARD_ERROR, "*%s: Too many parameter", name());
    if (num_cardword() < 2) fatal(CARD_ERROR, "*%s: Need more parameters", name());
    limit = int_cardword(1);
    // Values that cannot be used are refused here rather than met as empty
    // searches or empty pilots later.
    if (limit < 0) fatal(CARD_ERROR, "Field# 1: Static limit must not be negative");
    if (num_cardword() > 2) assign_cdppilot(2);
    // Without field 3 the first GATE card gives the number of gates.
    if (num_cardword() > 3) {
        numgate = int_cardword(3);
        if (numgate < 1) fatal(CARD_ERROR, "Field# 3: #gates must be at least 1");
    }
    if (num_cardword() > 4) assign_threshold(4);
    if (num_cardword() > 5) minoffset = float_cardword(5);
    if (num_cardword() > 6) maxoffset = float_cardword(6);
    // Written as a negated "less than" so that equal offsets are refused too. With field 5 alone,
    // the given minimum is tested against the maximum already in place.
    if (num_cardword() > 5 && !(minoffset < maxoffset))
        fatal(CARD_ERROR, "Minimum offset >= Maximum offset");
}

// The optional PERC card, then the GATE cards: checked and counted in the
// silent pass; the listed pass stores each GATE card's CDP and gates.
void Rese::read_gate_cards(RunContext& ctx) {
    bool first_data = true;
    bool gate_seen = false;
    int previous = MIN_INT;
    auto check = [&](const Card& card) {
        resecardtype kind = END_RESE;
        if (card.is("PERC"))
            kind = PERC;
        else if (card.is("GATE"))
            kind = GATE;
        else
            fatal(CARD_ERROR, "Invalid data card for *%s operation", name());
        // PERC is accepted only as the very first data card. A second PERC before any GATE card
        // falls through to the missing GATE error below.
        if (kind == PERC && first_data) {
            first_data = false;
            perc_flag = true;
            assign_perc_parameter(card);
            return true;
        }
        first_data = false;
        if (kind != GATE) {
            if (!gate_seen) fatal(CARD_ERROR, "Missing GATE-card for *%s operation", name());
            return false;
        }
        gate_seen = true;
        // Two words, GATE and the CDP, precede the pairs: a card of 6 words holds (6 - 2) / 2 = 2
        // gates.
        const int pairs = (card.size() - 2) / 2;
        if (numgate == 0) {
            if (pairs < 1) fatal(CARD_ERROR, "GATE: Need at least one gate time-size pair");
            numgate = static_cast<int16_t>(pairs);
        }
        // Every GATE card must describe the same number of gates, because gatetime and gatesize
        // keep one row per gate with an entry for each card.
        if (pairs != numgate)
            fatal(CARD_ERROR, "Wrong # of Gate time-size pairs (pre-defined in *%s-card = %d)",
                  name(), numgate);
        const int cdp = card.int_word(1);
        // Strictly increasing CDPs keep the divisor in interp_gatesize from becoming zero and let
        // its search stop at the first larger CDP.
        if (cdp <= previous) fatal(CARD_ERROR, "GATE: CDP must be increasing");
        previous = cdp;
        for (int k = 0; k < numgate; ++k) {
            const int centre = card.int_word(2 * k + 2);
            const int half = card.int_word(2 * k + 3) / 2;
            // The gate must stay inside the record when moved by the static limit either way.
            // Centre 500, size 200 and limit 20 need 500 - 100 >= 20 and 500 + 100 + 20 = 620 ms
            // of record. All values are still in milliseconds here.
            if (centre - half < limit)
                fatal(CARD_ERROR, "GATE: GateCenter - HalfGateSize - StaticLimit < 0");
            if (centre + half + limit > ctx.proc_recordlength)
                fatal(CARD_ERROR, "GATE: GateCenter + HalfGateSize + StaticLimit > %d ms",
                      ctx.proc_recordlength);
        }
        ++numgatefn;
        return true;
    };
    const DataCardCount counted = count_data_cards(check, [&](int) {
        if (!gate_seen)
            fatal(CARD_ERROR,
                  perc_flag ? "Missing GATE-card for *%s operation" : "*%s: No time-gate pair",
                  name());
    });
    const size_t entries = static_cast<size_t>(numgatefn);
    const size_t gates = static_cast<size_t>(numgate);
    gatecdp.assign(entries, 0);
    gatetime.assign(gates, std::vector<int16_t>(entries, 0));
    gatesize.assign(gates, std::vector<int16_t>(entries, 0));
    // These three hold one value per gate and are refilled for each pilot, unlike the card tables
    // above.
    cur_gatesize.assign(gates, 0);
    nstart.assign(gates, 0);
    p_autocor.assign(gates, 0.0f);
    size_t e = 0;
    list_data_cards(counted, [&](const Card& card) {
        // The PERC card was already taken in by the checking pass. The bound on e keeps the writes
        // within the counted entries.
        if (!card.is("GATE") || e >= entries) return;
        gatecdp[e] = card.int_word(1);
        for (size_t k = 0; k < gates; ++k) {
            gatetime[k][e] = card.int_word(static_cast<int>(2 * k + 2));
            gatesize[k][e] = card.int_word(static_cast<int>(2 * k + 3));
        }
        ++e;
    });
}

void Rese::rese_info() const {
    print(OUTLIST, edit ? "  Wavelet Edit (EDWA) Procedure:\n" : "  Residual Static Procedure:\n");
    print(OUTLIST, "    Static limit                  = %d ms\n", limit);
    print(OUTLIST, "    X-correlation coeff. threshold = %4.2lf\n",
          static_cast<double>(xcor_threshold));
    print(OUTLIST, "    Pilot Trace : #CDPs           = %d\n", cdppilot);
    print(OUTLIST, "                  Minimum Offset  = %lf\n", static_cast<double>(minoffset));
    print(OUTLIST, "                  Maximum Offset  = %lf\n", static_cast<double>(maxoffset));
    if (perc_flag)
        perc_info();
    else
        print(OUTLIST, "                  CDP-Weight is equalized\n");
    print(OUTLIST, "    Gate Function : Number of Gates = %d\n", numgate);
    print(OUTLIST, "      CDP");
    for (int k = 0; k < numgate; ++k) print(OUTLIST, " GateTime GateSize");
    print(OUTLIST, "\n");
    for (size_t e = 0; e < gatecdp.size(); ++e) {
        print(OUTLIST, "     %4d", gatecdp[e]);
        for (size_t k = 0; k < gatetime.size(); ++k)
            print(OUTLIST, "  %7d  %7d", gatetime[k][e], gatesize[k][e]);
        print(OUTLIST, "\n");
    }
}

int16_t Rese::interp_gatesize(int16_t cdp, const std::vector<int16_t>& sizes) const {
    return ::interp_gatesize(cdp, numgatefn, gatecdp.data(), sizes.data());
}

// ---------------------------------------------------------------- processing

bool Rese::rese_get_pilot(RunContext& ctx) {
    // Loops until a pilot has at least one gate of positive length with a nonzero autocorrelation.
    // Pilots without one are skipped, though pilotcdp moves on with them. At the end of the file
    // the pilot file is released and input_pilot_trace goes false, which makes later calls return
    // at once.
    for (;;) {
        if (!input_pilot_trace) return false;
        if (!pilot || !pilot->gettrace(*pilottrace)) {
            pilot.reset();
            input_pilot_trace = false;
            return false;
        }
        pilotcdp = pilottrace->header[static_cast<size_t>(ctx.record_index)];
        // The first pilot is loaded in preproc, before proc has printed the heading, so its
        // listing line is started there instead.
        if (!first_pilot_trace) start_listing_line();
        bool usable = false;
        for (size_t k = 0; k < cur_gatesize.size(); ++k) {
            cur_gatesize[k] = interp_gatesize(pilotcdp, gatesize[k]);
            // Cleared before the length test, so that a gate skipped for this pilot does not keep
            // the autocorrelation of the previous one.
            p_autocor[k] = 0.0f;
            if (cur_gatesize[k] <= 0) continue;
            nstart[k] = interp_gatetime(pilotcdp, numgatefn, gatecdp.data(), gatetime[k].data(),
                                        cur_gatesize[k]);
            p_autocor[k] =
                pilot_autocor(nstart[k], cur_gatesize[k], pilottrace->data.get(), ctx.proc_samp);
            if (p_autocor[k] != 0.0f) usable = true;
        }
        if (usable) return true;
    }
}

void Rese::preproc(RunContext& ctx) {
    print(ALL, edit ? "\n*Edwa " : "\n*Rese ");
    pilot = std::make_unique<PilotFile>(ctx, cdppilot, minoffset, maxoffset, perc_flag, perc.get());
    numbad_xcor = 0;
    first_pilot_trace = true;
    // Must be set before the rese_get_pilot call below, which otherwise returns false without
    // reading anything.
    input_pilot_trace = true;
    cross_correlated = false;
    reset_last_outf(ctx);
    if (!rese_get_pilot(ctx)) fatal(ERROR, "Pilot-trace exhausted");
}

Next Rese::proc(RunContext& ctx) {
    if (first_pilot_trace) {
        print(OUTLIST, edit ? "\nRecord# : Wavelet Edit (X - Editted Out)"
                            : "\nRecord# : Residual Static Corrections (in samples)");
        start_listing_line();
        first_pilot_trace = false;
    }
    int16_t shift = 0;
    const int16_t record = ctx.trace->header[static_cast<size_t>(ctx.record_index)];
    // Once the pilots are used up, pilotcdp may still name a CDP whose pilot
    // was skipped for want of a gate: its traces are not measured.
    if (input_pilot_trace && record == pilotcdp &&
        ctx.trace->word(seis::kTraceId) == seis::kLiveTrace) {
        int sum = 0;
        int count = 0;
        for (size_t k = 0; k < cur_gatesize.size(); ++k) {
            // A gate with no length or no pilot energy gives no measurement. Since the current
            // pilot passed rese_get_pilot, at least one gate gets past this test.
            if (cur_gatesize[k] <= 0 || p_autocor[k] == 0.0f) continue;
            bool fail = false;
            const int16_t s = cross_correlate(ctx, nstart[k], cur_gatesize[k], p_autocor[k],
                                              pilottrace->data.get(), ctx.trace->data.get(), fail);
            cross_correlated = true;
            if (fail) continue;
            sum += s;
            ++count;
        }
        // Failed gates enter neither the sum nor the divisor: shifts 3 and 4 with a third gate
        // failing give 7 / 2 = 3.
        if (count > 0) {
            shift = static_cast<int16_t>(sum / count);  // toward zero
            if (edit) {
                both("  O");
            } else {
                print(DEBUG, "%3d", shift);
                print(OUTLIST, "%3d", shift);
            }
        } else {
            ++numbad_xcor;
            if (edit) {
                both("  X");
                ctx.trace->word(seis::kTraceId) = seis::kDeadTrace;
            } else {
                both("  F");
            }
        }
    }
    if (!edit) {
        // Written for every trace, so dead traces and those without a matching pilot get 0 here
        // rather than keeping an earlier value.
        ctx.trace->word(seis::kAppliedStatic) = shift;
        if (shift != 0) ctx.trace->trace_shift(shift, ctx.proc_samp);
    }
    // Moves on only at the last trace of a record that has reached the pilot's CDP. With the pilot
    // at CDP 105, records 103 and 104 pass unmeasured and leave it in place for 105. The result
    // can be ignored because input_pilot_trace carries the end of the pilots.
    if (ctx.trace->word(seis::kEndOfRecord) == 1 && record >= pilotcdp) rese_get_pilot(ctx);
    return Next::kGoOn;
}

void Rese::postproc(RunContext& ctx) {
    print(DEBUG, edit ? "\n*Edwa " : "\n*Rese ");
    pilot.reset();
    set_last_outf(ctx);
    // The flag is set on each attempt, even a failed one, so a count of zero bad traces is told
    // apart from a run where no trace met its pilot.
    if (cross_correlated) {
        if (edit)
            print(ALL, "\nNumber of editted-out traces for EDWA-operation = %d\n", numbad_xcor);
        else
            print(ALL, "\nNumber of bad cross-correlations for RESE-operation = %d\n", numbad_xcor);
    } else {
        print(ALL, "\nNo cross-correlation has been performed for %s-operation\n", name());
    }
}
