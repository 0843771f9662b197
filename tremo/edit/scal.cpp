#include "tremo/edit/scal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

void agc_trace(std::span<const int16_t> in, std::span<int16_t> out, std::span<float> val,
               std::span<float> w, int nwindow, int option, int rm, int first_sample) {
    const int P = static_cast<int>(in.size());
    if (P == 0) return;
    const int N = nwindow, b = N / 2;
    const int F = std::clamp(first_sample, 0, P);
    const int c = std::max(F - b, 0);
    const auto at = [](auto& a, int i) -> auto& {
        return a[static_cast<size_t>(i)];
    };
    const bool rms = option == RMS_OPTION;

    int e = 1;
    for (int i = 0; i < P; ++i) e = std::max(e, std::abs(static_cast<int>(at(in, i))));

    for (int i = 0; i < P; ++i) {
        const float x = static_cast<float>(at(in, i));
        at(val, i) = i < c ? 0.0f : (rms ? x * x : std::fabs(x));
    }
    float s = 0.0f;
    for (int i = c; i < std::min(F + b, P); ++i) s += at(val, i);
    for (int i = 0; i < F; ++i) at(w, i) = static_cast<float>(at(in, i));

    const float frm = static_cast<float>(rm);
    const float full_avm = static_cast<float>(rm * N);
    const float full_rms = std::sqrt(static_cast<float>(N)) * frm;
    for (int i = F; i < P; ++i) {
        // The window [lo, hi]: growing from c at the start, cut at the end.
        if (i + b < P) s = s + at(val, i + b);
        if (i - b - 1 >= c) s = s - at(val, i - b - 1);
        const int lo = std::max(i - b, c), hi = std::min(i + b, P - 1);
        const int count = hi - lo + 1;
        const float x = static_cast<float>(at(in, i));
        // A sum of squares may keep a rounding residue below zero once the
        // window holds zeros only: no amplitude there either.
        if (s <= 0.0f) {
            at(w, i) = 0.0f;
        } else if (!rms) {
            at(w, i) = count == N ? x * full_avm / s : x * frm * static_cast<float>(count) / s;
        } else {
            at(w, i) = count == N ? x * full_rms / std::sqrt(s)
                                  : std::sqrt(static_cast<float>(count) / s) * (x * frm);
        }
    }

    float t = 1.0f;
    for (int i = 0; i < P; ++i) t = std::max(t, std::fabs(at(w, i)));
    const float scale = static_cast<float>(e) / t;
    // The largest sample of -32768 scales back to 32768 when positive: the
    // word keeps its end of the range instead of wrapping round.
    for (int i = 0; i < P; ++i) at(out, i) = seis::clamp16(seis::trunc32(at(w, i) * scale));
}

Scal::Scal() : Process(SCAL, true) {
    print(DEBUG, "Scal ");
    scal_init();
    scal_info();
    read_next_defcard();
}

Scal::~Scal() {
    print(DEBUG, "~Scal ");
}

void Scal::scal_init() {
    if (num_cardword > 5) fatal(CARD_ERROR, "Too many parameters");
    nwindow = static_cast<int16_t>(samp / 4);
    if (num_cardword > 1) nwindow = seis::clamp16(seis::trunc32(float_cardword(1) * spms));
    if (num_cardword > 2) {
        scal_option = int_cardword(2);
        if (scal_option != AVM_OPTION && scal_option != RMS_OPTION)
            fatal(CARD_ERROR, "*SCAL: option = 1 or 2 only");
    }
    if (num_cardword > 3) {
        RM = int_cardword(3);
        // The reference mean scales the whole trace before the final
        // rescaling: zero would clear the trace, a negative one reverse it.
        if (RM <= 0) invalid_value_err("*SCAL", 3);
    }
    if (num_cardword > 4) {
        start_given = true;
        start_ms = int_cardword(4);
        proc_first_sample = seis::clamp16(seis::trunc32(static_cast<float>(start_ms) * spms));
        if (start_ms < 0 || proc_first_sample >= proc_samp) invalid_value_err("*SCAL", 4);
    }
    if (nwindow < 5) fatal(CARD_ERROR, "Too small window (< 5 samples)");
    if (nwindow > proc_samp) fatal(CARD_ERROR, "Too big window (> %d samples)", proc_samp);
}

void Scal::scal_info() {
    print(OUTLIST, "  AGC Scaling : Window length, ");
    if (nwindow % 2 == 0) {
        print(OUTLIST, "expanded to (odd samples)");
        ++nwindow;
    }
    print(OUTLIST, " %d ms", seis::trunc32(static_cast<float>(nwindow) / spms));
    print(OUTLIST, "                ");
    print(OUTLIST,
          scal_option == AVM_OPTION ? "Average-value-mean option\n" : "Root-mean-square option\n");
    print(OUTLIST, "                Reference mean = %d\n", RM);
    if (start_given) print(OUTLIST, "                Processing Start Time %d ms\n", start_ms);
}

void Scal::preproc() {
    print(ALL, "\n*Scal ");
    if (cur_repeatshot != 0) return;
    const size_t n =
        static_cast<size_t>(std::max({1, static_cast<int>(samp), static_cast<int>(proc_samp)}));
    val.assign(n, 0.0f);
    w.assign(n, 0.0f);
}

void Scal::proc() {
    ProcTrace& tr = *trace;
    // Samples past the processed length go on unchanged.
    std::copy(tr.data.get(), tr.data.get() + tr.sample_size, tr.buffer.get());
    if (scal_option == AVM_OPTION)
        AVM(tr.buffer.get(), tr.data.get());
    else
        RMS(tr.buffer.get(), tr.data.get());
}

void Scal::AVM(int16_t* out, const int16_t* in) {
    const size_t p = static_cast<size_t>(std::clamp<int>(
        proc_samp, 0, std::min<int>(trace->sample_size, static_cast<int>(val.size()))));
    agc_trace({in, p}, {out, p}, val, w, nwindow, AVM_OPTION, RM, proc_first_sample);
}

void Scal::RMS(int16_t* out, const int16_t* in) {
    const size_t p = static_cast<size_t>(std::clamp<int>(
        proc_samp, 0, std::min<int>(trace->sample_size, static_cast<int>(val.size()))));
    agc_trace({in, p}, {out, p}, val, w, nwindow, RMS_OPTION, RM, proc_first_sample);
}

void Scal::postproc() {
    print(DEBUG, "\n*Scal ");
    if (cur_repeatshot + 1 == cur_total_repeatshot()) {
        val = {};
        w = {};
    }
}
