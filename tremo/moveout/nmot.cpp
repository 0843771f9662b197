#include "tremo/moveout/nmot.h"

#include <algorithm>

#include "common/convert.h"
#include "dsp/shift.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

using namespace seis::nmo;

Nmot::Nmot(RunContext& ctx) : Process(NMOT, true) {
    print(DEBUG, "Nmot ");
    if (card_in_chain(ctx, NMOT)) fatal(CARD_ERROR, "Allow only one *NMOT per pass");
    if (num_cardword() > 3) fatal(CARD_ERROR, "*NMOT: Too many parameters");
    if (num_cardword() > 1) ratio = float_cardword(1);
    if (num_cardword() == 3) nmot_delay_time = int_cardword(2) == 1;
    read_velf_cards(ctx);
    nmot_info();
    read_next_defcard();
}

Nmot::~Nmot() {
    print(DEBUG, "~Nmot ");
}

// Silent pass: checks the VELF cards' names, field counts and CDP order and
// counts the functions; listed pass: reads the pairs of every function.
void Nmot::read_velf_cards(RunContext& ctx) {
    total_function = 0;
    int previous = MIN_INT - 1;
    auto check = [&](const Card& card) {
        if (!card.is("VELF")) fatal(CARD_ERROR, "Invalid procedure data card for *NMOT");
        if ((card.size() - 2) % 2 != 0) fatal(CARD_ERROR, "VELF: Missing Field# %d", card.size());
        int cdp = card.int_word(1);
        if (cdp < previous) fatal(CARD_ERROR, "VELF: CDP# (Field# 1) must increase");
        // A card with the CDP of the card before continues that function.
        if (cdp != previous) ++total_function;
        previous = cdp;
        return true;
    };
    const DataCardCount counted = count_data_cards(check, {}, true);
    if (total_function == 0) fatal(CARD_ERROR, "No velocity function for *Nmot");
    functions.reserve(static_cast<size_t>(total_function));
    list_data_cards(counted, [this, &ctx](const Card& card) { assign_cdp(ctx, card); });
}

void Nmot::assign_cdp(RunContext& ctx, const Card& card) {
    const int16_t cdp = card.int_word(1);
    const int pairs = (card.size() - 2) / 2;
    if (pairs == 0) fatal(CARD_ERROR, "No time-velocity pair");
    if (functions.empty() || functions.back().cdp != cdp)
        functions.push_back(VelocityFunction{cdp, {}, {}});
    VelocityFunction& f = functions.back();
    const int length = seis::trunc32(static_cast<float>(ctx.proc_samp) / ctx.spms);
    for (int i = 0; i < pairs; ++i) {
        const int tf = 2 * i + 2, vf = 2 * i + 3;
        const int16_t t = card.int_word(tf), v = card.int_word(vf);
        if (t < 0) fatal(CARD_ERROR, "Field# %d: Negative time", tf);
        if (t > length) fatal(CARD_ERROR, "Field# %d: Time > Processing trace length", tf);
        if (!f.t.empty() && t < f.t.back()) fatal(CARD_ERROR, "Field# %d: Time must increase", tf);
        if (v < 0) fatal(CARD_ERROR, "Field# %d: Negative velocity", vf);
        // A velocity of 0 would divide the offset by zero.
        if (v == 0) fatal(CARD_ERROR, "Field# %d: Zero velocity", vf);
        f.t.push_back(t);
        f.vt.push_back(v);
    }
}

void Nmot::nmot_info() const {
    if (nmot_delay_time) print(OUTLIST, "  NMOT : Recording Delay Time (word# 55) Accounted\n");
    print(OUTLIST, "  NMOT : Allowable sample stretch ratio = %lf\n", static_cast<double>(ratio));
    print(OUTLIST, "  VELF :               CDP      TIME    VELOCITY\n");
    print(OUTLIST, "                               (msec) (length/sec)\n");
    for (const auto& f : functions) {
        print(OUTLIST, "  %24d", f.cdp);
        for (size_t i = 0; i < f.t.size(); ++i)
            print(OUTLIST, i == 0 ? "%10d%10d\n" : "  %34d%10d\n", f.t[i], f.vt[i]);
    }
}

void Nmot::preproc(RunContext& ctx) {
    print(ALL, "\n*Nmot ");
    if (ctx.cur_repeatshot != 0) return;
    std::vector<VelocityFunction> in_samples = functions;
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

    const int n = std::clamp<int>(tr.word(seis::kSampleCount), 0, tr.sample_size);
    std::span<int16_t> in(tr.data.get(), static_cast<size_t>(n));
    if (nmot_delay_time) {
        // The whole input trace moves, so that every sample the moveout may
        // read is on the same time base.
        const int d = seis::trunc32(static_cast<float>(tr.word(seis::kDelay)) * ctx.spms);
        tr.word(seis::kDelay) = 0;
        seis::shift_samples(in, d);
    }
    // Samples past the processed length keep the trace's own values through
    // the exchange of data and buffer.
    std::copy(tr.data.get(), tr.data.get() + tr.sample_size, tr.buffer.get());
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
