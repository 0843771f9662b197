/*
 * Reads the filter type and corner frequencies from a control card, checks them against the
 * spectrum's spacing and Nyquist frequency, and filters live traces from data into buffer. The
 * constructor fixes the type, corners, transform length and spacing, from which preproc and
 * prepare_workers build the filter objects. Traces then pick their object by worker number, so the
 * pool must hold one for each worker before proc runs. The pool is built on the first repeat and
 * released on the last.
 */
#include "tremo/filter/f_filt.h"

#include <algorithm>
#include <span>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

namespace {

// Indexed by filter_type, so the order must stay that of the enum filtertype.
const char* const kind_name[] = {"*F_FILT (BAND PASS)", "*F_FILT (BAND REJECT)",
                                 "*F_FILT (LOW CUT)", "*F_FILT (HIGH CUT)"};

}  // namespace

F_Filt::F_Filt(RunContext& ctx) : Process(F_FILT, true) {
    print(DEBUG, "F_Filt ");
    // Without a keyword there is nothing to say but that fields are missing.
    if (num_cardword() < 2) missing_parameter_err("*F_FILT", 4);
    if (secondword("BP"))
        filter_type = BAND_PASS;
    else if (secondword("BR"))
        filter_type = BAND_REJECT;
    else if (secondword("LC"))
        filter_type = LOW_CUT;
    else if (secondword("HC"))
        filter_type = HIGH_CUT;
    else
        fatal(CARD_ERROR,
              "Invalid Card Word for *F_FILT in field # 1 (must be BP or BR or LC or HC)");

    // The count includes the card name and the type word: 4 words carry two corners, 6 carry four.
    // An odd count leaves a corner without its partner, so 5 words are reported as needing 6.
    const int n = num_cardword();
    if (n < 4) missing_parameter_err("*F_FILT", 4);
    if (n > 6) exceeding_parameter_err("*F_FILT", 6);
    if (n % 2 != 0) missing_parameter_err("*F_FILT", n + 1);
    read_frequencies(n);

    // The length must come first, since the spacing depends on it. With 1500 samples at 0.5
    // samples per ms, n1 is 2048, the record 4.096 s, df about 0.244 Hz and f_max about 250 Hz.
    n1 = fft_length(ctx.samp);
    if (n1 == 0) fatal(ERROR, "Too Big Number of Samples for Complex Array (Max. = 4096)");
    const Spacing sp = spectrum_spacing(n1, ctx.spms);
    df = sp.df;
    f_max = sp.f_max;
    check_frequencies();

    filt_info();
    read_next_defcard();
}

F_Filt::~F_Filt() {
    print(DEBUG, "~Filt ");
}

void F_Filt::read_frequencies(int n) {
    const bool four = filter_type == BAND_PASS || filter_type == BAND_REJECT;
    const int want = four ? 6 : 4;
    if (n != want) missing_parameter_err(kind_name[filter_type], want);
    // Corners start at card word 2, after the name and type. For the cuts f[2] and f[3] stay 0,
    // which passes the negative test below.
    for (int k = 0; k < want - 2; ++k) f[static_cast<size_t>(k)] = int_cardword(k + 2);
    if (std::any_of(f.begin(), f.end(), [](int16_t v) { return v < 0; }))
        fatal(CARD_ERROR, "NEGATIVE Frequency Specification in *F_FILT\n");
}

void F_Filt::check_frequencies() const {
    // In whole Hz, like the corners. A df of 0.244 gives 0, so equal corners pass; the taper
    // between them is then empty and its division by the corner distance is never reached.
    const int resolvable = seis::round32(df);
    const int nyquist = seis::round32(f_max);
    const int f1 = f[0], f2 = f[1], f3 = f[2], f4 = f[3];
    if (f2 < f1) fatal(CARD_ERROR, "f2 < f1 in *F_FILT");
    if (filter_type == LOW_CUT || filter_type == HIGH_CUT) {
        if (f2 - f1 < resolvable)
            fatal(CARD_ERROR, "f2 - f1 < Resolvable Frequency Limit (= %5d Hz) in *F_FILT",
                  resolvable);
        if (nyquist < f2) fatal(CARD_ERROR, "f2 > Nyquist Frequency (=%5d Hz) in *F_FILT", nyquist);
        return;
    }
    if (f3 < f2) fatal(CARD_ERROR, "f3 < f2 in *F_FILT");
    if (f4 < f3) fatal(CARD_ERROR, "f4 < f3 in *F_FILT");
    if (f2 - f1 < resolvable)
        fatal(CARD_ERROR, "f2 - f1 < Resolvable Frequency Limit (= %5d Hz) in *F_FILT", resolvable);
    if (f3 - f2 < resolvable)
        fatal(CARD_ERROR, "f3 - f2 < Resolvable Frequency Limit (= %5d Hz) in *F_FILT", resolvable);
    if (f4 - f3 < resolvable)
        fatal(CARD_ERROR, "f4 - f3 < Resolvable Frequency Limit (= %5d Hz) in *F_FILT", resolvable);
    if (nyquist < f4) fatal(CARD_ERROR, "f4 > Nyquist Frequency (=%5d Hz) in *F_FILT", nyquist);
}

void F_Filt::filt_info() const {
    static const char* const label[] = {
        "  Band Pass:  ", "  Band Reject:", "  Low Cut:", "  High Cut:"};
    print(OUTLIST, "%s", label[filter_type]);
    if (filter_type == BAND_PASS || filter_type == BAND_REJECT)
        print(OUTLIST, "f1 = %5d Hz, f2 = %5d Hz, f3 = %5d Hz, f4 = %5d Hz\n", f[0], f[1], f[2],
              f[3]);
    else
        print(OUTLIST, "f1 = %5d Hz, f2 = %5d Hz\n", f[0], f[1]);
}

void F_Filt::preproc(RunContext& ctx) {
    print(ALL, "\n*F_FILT ");
    // Later repeats reuse the filters of the first.
    if (ctx.cur_repeatshot != 0) return;
    filters.clear();
    filters.push_back(std::make_unique<FrequencyFilter>(n1, filter_type, f, df));
}

void F_Filt::prepare_workers(size_t workers, size_t) {
    // Tops up the pool, keeping what preproc made; objects cannot be shared because filter()
    // writes to its own work arrays.
    while (filters.size() < workers)
        filters.push_back(std::make_unique<FrequencyFilter>(n1, filter_type, f, df));
}

Next F_Filt::proc(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    const size_t size = static_cast<size_t>(tr.sample_size);
    // Samples the filter does not write (past word# 58, or a trace that is
    // not live) keep their values through the exchange of data and buffer.
    if (tr.word(seis::kTraceId) != seis::kLiveTrace) {
        std::copy(tr.data.get(), tr.data.get() + size, tr.buffer.get());
        return Next::kGoOn;
    }
    // Held to the trace's storage, as the header word may be negative or too large; a count of 0
    // copies the whole trace.
    const size_t s =
        static_cast<size_t>(std::clamp<int>(tr.word(seis::kSampleCount), 0, tr.sample_size));
    std::copy(tr.data.get() + s, tr.data.get() + size, tr.buffer.get() + s);
    filters[ctx.worker]->filter(std::span<int16_t>(tr.buffer.get(), s),
                                std::span<const int16_t>(tr.data.get(), s));
    if (filter_type == BAND_PASS) {
        // Written in Hz as on the card, not as spectrum indexes.
        tr.word(seis::kLowCut) = f[1];
        tr.word(seis::kHighCut) = f[2];
    }
    return Next::kGoOn;
}

void F_Filt::postproc(RunContext& ctx) {
    print(DEBUG, "\n*F_FILT ");
    // True on the last repeat: of 3 in total, when cur_repeatshot is 2.
    if (ctx.cur_total_repeatshot() == ctx.cur_repeatshot + 1) {
        filters.clear();
    }
}
