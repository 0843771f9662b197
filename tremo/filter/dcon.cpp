/*
 * Deconvolves live traces with one design that the constructor builds from the card and the reel
 * header's sample interval. proc works on a copy of the trace in its buffer and notes the outcome
 * under the trace's slot. proc_in_order turns those outcomes into totals, which postproc prints
 * and clears on the last repeat shot. prepare_workers has to size the outcome list before proc
 * indexes it.
 */
#include "tremo/filter/dcon.h"

#include <algorithm>
#include <span>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

namespace {

constexpr const char* name = "*DCON";

// A time in ms as a sample index: ms x rate / 1000, truncated (as qlook
// places its window).
int window_sample(int ms, int rate) {
    // Multiplying before dividing keeps fractions of a second: 500 ms at 250 samples per second is
    // sample 125, whereas 500 / 1000 would already be 0.
    return static_cast<int>(static_cast<long>(ms) * rate / 1000);
}

}  // namespace

Dcon::Dcon(RunContext& ctx) : Process(DCON, true) {
    print(DEBUG, "Dcon ");
    const int n = num_cardword();
    // The count includes the card's name as word 0, so six words carry five parameters.
    if (n > 6) exceeding_parameter_err(name, 5);
    window_end = ctx.proc_recordlength;
    if (n > 1) {
        white = int_cardword(1);
        if (white < 0 || white > 100) invalid_value_err(name, 1);
    }
    if (n > 2) {
        prediction = int_cardword(2);
        if (prediction < 0 || prediction > 1000 || prediction >= ctx.proc_samp)
            invalid_value_err(name, 2);
    }
    if (n > 3) {
        filter_length = int_cardword(3);
        if (filter_length < 1 || filter_length > seis::kDeconMaxLength) invalid_value_err(name, 3);
    }
    if (n > 4) {
        window_start = int_cardword(4);
        if (window_start < 0 || window_start >= ctx.proc_recordlength) invalid_value_err(name, 4);
    }
    if (n > 5) {
        window_end = int_cardword(5);
        if (window_end <= window_start || window_end > ctx.proc_recordlength)
            invalid_value_err(name, 5);
    }
    // Samples per second as qlook reckons them: 10^6 / word# 59, truncated.
    const int interval = seis::word(ctx.reelheader, seis::kSampleInterval);
    // 4000 microseconds give 250, 3000 give 333. An interval that is not positive gives rate 0,
    // hence an empty window, which the check on design.w turns into a fatal error.
    const int rate = interval > 0 ? static_cast<int>(1000000L / interval) : 0;
    design.ws = window_sample(window_start, rate);
    // Each end is truncated on its own before subtracting: 100 to 500 ms at rate 333 are samples
    // 33 and 166, so w = 133.
    design.w = window_sample(window_end, rate) - design.ws;
    if (design.w < 1) fatal(CARD_ERROR, "%s: The design window holds no sample", name);
    design.length = filter_length;
    design.white = white / 100.0;
    design.mode = prediction;
    design.all_lags = false;
    dcon_info();
    read_next_defcard();
}

Dcon::~Dcon() {
    print(DEBUG, "~Dcon ");
}

void Dcon::dcon_info() const {
    print(OUTLIST, "  Predictive Deconvolution : Filter Length = %d samples\n", filter_length);
    if (prediction == 0)
        print(OUTLIST, "                Prediction Distance = second zero crossing\n");
    else if (prediction == 2)
        print(OUTLIST, "                Prediction Distance = first negative lag + 1\n");
    else
        print(OUTLIST, "                Prediction Distance = %d samples\n", prediction);
    print(OUTLIST, "                White Noise = %d %%\n", white);
    print(OUTLIST, "                Design Window = %d - %d ms\n", window_start, window_end);
}

void Dcon::preproc(RunContext&) {
    print(ALL, "\n*Dcon ");
}

void Dcon::prepare_workers(size_t, size_t slots) {
    if (outcomes.size() < slots) outcomes.resize(slots);
    resets.prepare(slots);
}

void Dcon::proc_in_order(RunContext& ctx) {
    // The totals change here and not in proc, which touches only its own slot's outcome. A slot
    // left at kNone, as for a dead trace, adds to neither.
    if (outcomes[ctx.slot] == Outcome::kDeconvolved) ++deconvolved;
    if (outcomes[ctx.slot] == Outcome::kKept) ++kept;
    resets.count(ctx.slot);
}

Next Dcon::proc(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    // Cleared first because slots are reused: the early return for a dead trace would otherwise
    // leave an earlier trace's outcome to be counted again.
    outcomes[ctx.slot] = Outcome::kNone;
    resets.apply(tr, ctx.slot, false);
    // Samples past the processed length, dead traces and traces the design
    // cannot take go on through the exchange of data and buffer.
    std::copy(tr.data.get(), tr.data.get() + tr.sample_size, tr.buffer.get());
    if (tr.word(seis::kTraceId) != seis::kLiveTrace) return Next::kGoOn;
    const size_t p = static_cast<size_t>(std::clamp<int>(ctx.proc_samp, 0, tr.sample_size));
    const seis::DeconTrace t = seis::decon_trace(std::span<int16_t>(tr.buffer.get(), p), design);
    outcomes[ctx.slot] =
        t.status == seis::DeconStatus::kDone ? Outcome::kDeconvolved : Outcome::kKept;
    resets.apply(tr, ctx.slot, t.status == seis::DeconStatus::kDone);
    return Next::kGoOn;
}

void Dcon::postproc(RunContext& ctx) {
    print(DEBUG, "\n*Dcon ");
    // The totals run over all repeat shots, so they are listed and zeroed only after the last one.
    if (ctx.cur_total_repeatshot() != ctx.cur_repeatshot + 1) return;
    print(OUTLIST, "\n  *Dcon: %ld trace(s) deconvolved", deconvolved);
    if (kept > 0)
        print(OUTLIST, ", %ld kept as read (dead window, no zero crossing or no solution)", kept);
    print(OUTLIST, "\n");
    resets.list("*DCON");
    deconvolved = kept = 0;
}
