/*
 * Scales each sample by the local amplitude that a running sum over a sliding window yields, then
 * brings the trace back to the input's peak. The constructor reads the card in scal_init before
 * scal_info widens the window to an odd count. preproc sizes the scratch arrays, prepare_workers
 * provides one set per worker, and proc reads the trace's data and writes the result to its
 * buffer. postproc drops the scratch after the last repeat shot.
 */
#include "tremo/edit/scal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

void agc_trace(std::span<const int16_t> in, std::span<int16_t> out, std::span<double> val,
               std::span<float> w, int nwindow, int option, int rm, int first_sample) {
    const int P = static_cast<int>(in.size());
    if (P == 0) return;
    // N has to be odd: b samples on either side plus the centre make 2b + 1 = N, the count the
    // full-window factors assume.
    const int N = nwindow, b = N / 2;
    const int F = std::clamp(first_sample, 0, P);
    // With F = 100 and b = 25 the earliest sample that counts is 75; v is 0 before it.
    const int c = std::max(F - b, 0);
    const bool rms = option == RMS_OPTION;
    const int16_t* x = in.data();
    double* v = val.data();
    float* ww = w.data();

    int e = 1;
    for (int i = 0; i < P; ++i) e = std::max(e, std::abs(static_cast<int>(x[i])));

    // Absolute values and squares of 16-bit samples, and their sums over any
    // window, are integers that a double holds exactly: the running sum
    // never drifts, and it is 0 exactly where the window holds only zeros.
    for (int i = 0; i < P; ++i) {
        const double y = x[i];
        v[i] = i < c ? 0.0 : (rms ? y * y : std::fabs(y));
    }
    // The sum starts one sample short of F's window, because the loops below add v[i + b] before
    // they use it.
    double s = 0.0;
    for (int i = c; i < std::min(F + b, P); ++i) s += v[i];
    for (int i = 0; i < F; ++i) ww[i] = static_cast<float>(x[i]);

    const float frm = static_cast<float>(rm);
    const float full_avm = static_cast<float>(rm * N);
    const float full_rms = std::sqrt(static_cast<float>(N)) * frm;
    // Full windows [i - b, i + b] between the growing and the shrinking ends.
    const int full_begin = std::max(F, c + b + 1), full_end = std::max(full_begin, P - b);
    // Five samples of 100 with rm = 50 give 100 * 250 / 500 = 50 by average value, and 50 by root
    // mean square too. A cut window uses its own count in place of N, so the ends are not scaled
    // as though zeros lay beyond them.
    const auto scaled = [&](int i) {
        // The window [lo, hi]: growing from c at the start, cut at the end.
        const int lo = std::max(i - b, c), hi = std::min(i + b, P - 1);
        const int count = hi - lo + 1;
        const float fs = static_cast<float>(s), xi = static_cast<float>(x[i]);
        if (fs == 0.0f) return 0.0f;
        if (!rms)
            return count == N ? xi * full_avm / fs : xi * frm * static_cast<float>(count) / fs;
        return count == N ? xi * full_rms / std::sqrt(fs)
                          : std::sqrt(static_cast<float>(count) / fs) * (xi * frm);
    };
    // With P = 10, N = 5 and F = 0 this loop takes samples 0 to 2, the next one 3 to 7 and the
    // last one 8 and 9. The middle loop can drop the bounds tests because i + b < P and i - b - 1
    // >= c hold throughout it.
    for (int i = F; i < std::min(full_begin, P); ++i) {
        if (i + b < P) s += v[i + b];
        if (i - b - 1 >= c) s -= v[i - b - 1];
        ww[i] = scaled(i);
    }
    for (int i = full_begin; i < full_end; ++i) {
        s += v[i + b] - v[i - b - 1];
        const float fs = static_cast<float>(s), xi = static_cast<float>(x[i]);
        ww[i] = fs == 0.0f ? 0.0f : (rms ? xi * full_rms / std::sqrt(fs) : xi * full_avm / fs);
    }
    for (int i = std::max(full_end, F); i < P; ++i) {
        if (i + b < P) s += v[i + b];
        if (i - b - 1 >= c) s -= v[i - b - 1];
        ww[i] = scaled(i);
    }

    // The floor of 1 avoids dividing by zero on a trace of zeros; a ww that peaks below 1 is
    // therefore not raised to the full input peak.
    float t = 1.0f;
    for (int i = 0; i < P; ++i) t = std::max(t, std::fabs(ww[i]));
    const float scale = static_cast<float>(e) / t;
    // The largest sample of -32768 scales back to 32768 when positive: the
    // word keeps its end of the range instead of wrapping round.
    int16_t* o = out.data();
    for (int i = 0; i < P; ++i)
        o[i] =
            static_cast<int16_t>(static_cast<int>(std::clamp(ww[i] * scale, -32768.0f, 32767.0f)));
}

Scal::Scal(RunContext& ctx) : Process(SCAL, true) {
    print(DEBUG, "Scal ");
    scal_init(ctx);
    scal_info(ctx);
    read_next_defcard();
}

Scal::~Scal() {
    print(DEBUG, "~Scal ");
}

void Scal::scal_init(RunContext& ctx) {
    if (num_cardword() > 5) fatal(CARD_ERROR, "Too many parameters");
    nwindow = static_cast<int16_t>(ctx.samp / 4);
    if (num_cardword() > 1) nwindow = seis::clamp16(seis::trunc32(float_cardword(1) * ctx.spms));
    if (num_cardword() > 2) {
        scal_option = int_cardword(2);
        if (scal_option != AVM_OPTION && scal_option != RMS_OPTION)
            fatal(CARD_ERROR, "*SCAL: option = 1 or 2 only");
    }
    if (num_cardword() > 3) {
        RM = int_cardword(3);
        // The reference mean scales the whole trace before the final
        // rescaling: zero would clear the trace, a negative one reverse it.
        if (RM <= 0) invalid_value_err("*SCAL", 3);
    }
    if (num_cardword() > 4) {
        start_given = true;
        start_ms = int_cardword(4);
        proc_first_sample = seis::clamp16(seis::trunc32(static_cast<float>(start_ms) * ctx.spms));
        if (start_ms < 0 || proc_first_sample >= ctx.proc_samp) invalid_value_err("*SCAL", 4);
    }
    // Both limits apply to the length before scal_info widens it, so 4 samples are refused
    // although they would become 5.
    if (nwindow < 5) fatal(CARD_ERROR, "Too small window (< 5 samples)");
    if (nwindow > ctx.proc_samp) fatal(CARD_ERROR, "Too big window (> %d samples)", ctx.proc_samp);
}

// Changes nwindow as well as printing it: 50 samples become 51, and the ms shown are those of the
// widened window.
void Scal::scal_info(RunContext& ctx) {
    print(OUTLIST, "  AGC Scaling : Window length, ");
    if (nwindow % 2 == 0) {
        print(OUTLIST, "expanded to (odd samples)");
        ++nwindow;
    }
    print(OUTLIST, " %d ms", seis::trunc32(static_cast<float>(nwindow) / ctx.spms));
    print(OUTLIST, "                ");
    print(OUTLIST,
          scal_option == AVM_OPTION ? "Average-value-mean option\n" : "Root-mean-square option\n");
    print(OUTLIST, "                Reference mean = %d\n", RM);
    if (start_given) print(OUTLIST, "                Processing Start Time %d ms\n", start_ms);
}

void Scal::preproc(RunContext& ctx) {
    print(ALL, "\n*Scal ");
    if (ctx.cur_repeatshot != 0) return;
    const size_t n = static_cast<size_t>(
        std::max({1, static_cast<int>(ctx.samp), static_cast<int>(ctx.proc_samp)}));
    scratch_size = n;
    scratch.assign(1, Scratch{std::vector<double>(n, 0.0), std::vector<float>(n, 0.0f)});
}

void Scal::proc_in_order(RunContext& ctx) {
    resets.count(ctx.slot);
}

// Has to run after preproc, which sets scratch_size and cuts the list back to one worker's arrays.
void Scal::prepare_workers(size_t workers, size_t slots) {
    resets.prepare(slots);
    if (scratch.size() < workers)
        scratch.resize(workers, Scratch{std::vector<double>(scratch_size, 0.0),
                                        std::vector<float>(scratch_size, 0.0f)});
}

Next Scal::proc(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    // Samples past the processed length go on unchanged.
    std::copy(tr.data.get(), tr.data.get() + tr.sample_size, tr.buffer.get());
    scale(ctx, scal_option == AVM_OPTION ? AVM_OPTION : RMS_OPTION, tr.buffer.get(), tr.data.get());
    resets.apply(tr, ctx.slot);
    return Next::kGoOn;
}

void Scal::scale(RunContext& ctx, int option, int16_t* out, const int16_t* in) {
    Scratch& s = scratch[ctx.worker];
    // The length is held to both the trace and the scratch arrays, so agc_trace stays inside each
    // of them.
    const size_t p = static_cast<size_t>(std::clamp<int>(
        ctx.proc_samp, 0, std::min<int>(ctx.trace->sample_size, static_cast<int>(s.val.size()))));
    agc_trace({in, p}, {out, p}, s.val, s.w, nwindow, option, RM, proc_first_sample);
}

void Scal::postproc(RunContext& ctx) {
    print(DEBUG, "\n*Scal ");
    if (ctx.cur_repeatshot + 1 == ctx.cur_total_repeatshot()) {
        scratch = {};
        resets.list("*SCAL");
    }
}
