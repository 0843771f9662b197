/*
 * Corrects the normal moveout of each live trace with the velocity at its CDP and leaves the
 * result in the trace's work buffer. preproc converts the velocity times to samples and prepares
 * one model; prepare_workers must follow it, as it copies that model and makes the scratch space
 * for each worker; proc then uses the pair that ctx.worker selects. The tables last over repeated
 * shots and are dropped after the last one.
 */
#include "tremo/moveout/nmot.h"

#include <algorithm>

#include "common/convert.h"
#include "dsp/shift.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"
#include "tremo/moveout/velf_cards.h"

using namespace seis::nmo;

Nmot::Nmot(RunContext& ctx) : Process(NMOT, true) {
    print(DEBUG, "Nmot ");
    if (card_in_chain(ctx, NMOT)) fatal(CARD_ERROR, "Allow only one *NMOT per pass");
    if (num_cardword() > 3) fatal(CARD_ERROR, "*NMOT: Too many parameters");
    if (num_cardword() > 1) ratio = float_cardword(1);
    if (num_cardword() == 3) nmot_delay_time = int_cardword(2) == 1;
    functions = read_velf_cards(ctx, "*NMOT", "*Nmot");
    nmot_info();
    read_next_defcard();
}

Nmot::~Nmot() {
    print(DEBUG, "~Nmot ");
}

void Nmot::nmot_info() const {
    if (nmot_delay_time) print(OUTLIST, "  NMOT : Recording Delay Time (word# 55) Accounted\n");
    print(OUTLIST, "  NMOT : Allowable sample stretch ratio = %lf\n", static_cast<double>(ratio));
    list_velf_functions(functions);
}

void Nmot::preproc(RunContext& ctx) {
    print(ALL, "\n*Nmot ");
    // Later repeats use what the first one built, which postproc keeps until the last.
    if (ctx.cur_repeatshot != 0) return;
    std::vector<VelocityFunction> in_samples = functions;
    // Converted in a copy, so functions keeps its ms and a later phase starts from the card values
    // again.
    for (auto& f : in_samples)
        for (auto& t : f.t) t = seis::trunc16(static_cast<float>(t) * ctx.spms);
    models.assign(1, VelocityModel{});
    models[0].prepare(std::move(in_samples), ctx.proc_samp);
    sq = square_table(ctx.proc_samp);
    aa = mute_factor(ratio);
}

void Nmot::prepare_workers(size_t workers, size_t) {
    if (scratch.size() < workers) scratch.resize(workers);
    if (!models.empty() && models.size() < workers) models.resize(workers, models[0]);
}

Next Nmot::proc(RunContext& ctx) {
    if (ctx.trace->word(seis::kRecordIndexCode) == seis::kRawFieldData)
        fatal(ERROR, "No field-geometry (*SORT) has been assigned");
    if (ctx.trace->word(seis::kTraceId) == seis::kDeadTrace) {
        // The run loop takes the work buffer as the new trace.
        std::copy(ctx.trace->data.get(), ctx.trace->data.get() + ctx.trace->sample_size,
                  ctx.trace->buffer.get());
        return Next::kGoOn;
    }
    dynamic_shift(ctx);
    return Next::kGoOn;
}

void Nmot::dynamic_shift(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    const int16_t multiplier = tr.word(seis::kHorizontalMultiplier);
    if (multiplier == 0)
        fatal(ERROR, "No horizontal multiplier (word# 35 = 0) in trace# %d of CDP# %d",
              tr.word(seis::kTraceNumber), tr.word(seis::kCdp));
    const float x = offset_time(tr.word(seis::kOffset), multiplier, ctx.spms);

    // A header count below 0 or above the trace size is brought into range, so the span stays
    // inside data.
    const int n = std::clamp<int>(tr.word(seis::kSampleCount), 0, tr.sample_size);
    std::span<int16_t> in(tr.data.get(), static_cast<size_t>(n));
    if (nmot_delay_time) {
        // The whole input trace moves, so that every sample the moveout may
        // read is on the same time base.
        const int d = seis::trunc32(static_cast<float>(tr.word(seis::kDelay)) * ctx.spms);
        // The shift below takes over the delay, 100 ms at 0.25 samples per ms being 25 samples, so
        // the word is zeroed to keep it from being counted twice.
        tr.word(seis::kDelay) = 0;
        seis::shift_samples(in, d);
    }
    // Samples past the processed length keep the trace's own values through
    // the exchange of data and buffer.
    std::copy(tr.data.get(), tr.data.get() + tr.sample_size, tr.buffer.get());
    // The corrected part ends at the shorter of processing length and trace.
    const int p = std::min(ctx.proc_samp, tr.sample_size);
    std::span<int16_t> out(tr.buffer.get(), static_cast<size_t>(p));
    moveout_trace(in, out, x, models[ctx.worker].at_cdp(tr.word(seis::kCdp)), aa, sq,
                  scratch[ctx.worker]);
}

void Nmot::postproc(RunContext& ctx) {
    print(DEBUG, "\n*Nmot ");
    if (ctx.cur_repeatshot + 1 == ctx.cur_total_repeatshot()) {
        models.clear();
        sq = {};
    }
}
