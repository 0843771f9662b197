/*
 * Filters live traces in the time domain with bands taken from one card. The constructor checks
 * the card and fixes the bands, operator length and sample rate; preproc turns these into an
 * operator through filt_coeff, and proc convolves the traces with it. The operator and the
 * workers' buffers last over the repeat shots: preproc makes them on the first and postproc frees
 * them on the last. prepare_workers has to run after preproc, which resets the buffers to one,
 * before a second worker enters proc.
 */
#include "tremo/filter/t_filt.h"

#include <algorithm>
#include <span>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"
#include "tremo/filter/time_filter.h"

namespace {

constexpr const char* name = "*T_Filt";

}  // namespace

// The convolution reads the whole trace before it writes any sample, so it
// filters in place: no working space, no copy of the trace.
T_Filt::T_Filt(RunContext& ctx) : Process(T_FILT, false) {
    print(DEBUG, "T_Filt ");
    // The design length also caps the operator length: 1000 samples give 512 for both.
    opt_size = max_filter_length = opt_size_for(ctx.samp);
    smpl_rate = seis::trunc32(ctx.spms * 1000.0);

    const int n = num_cardword();
    if (n < 3) missing_parameter_err(name, 3);
    if (n > 6) {
        if (n > 24) exceeding_parameter_err(name, 24);
        if (n % 2 != 0) missing_parameter_err(name, n + 1);
        // Past the first six words the bands come in low and high pairs: 8 words give (8 - 6) / 2
        // + 1 = 2 bands, the limit of 24 gives 10.
        num_filter = static_cast<int16_t>((n - 6) / 2 + 1);
    }
    // num_filter must be final here, since read_band stores at its band index without a bounds
    // check.
    lowcut.reset(new int16_t[static_cast<size_t>(num_filter)]());
    highcut.reset(new int16_t[static_cast<size_t>(num_filter)]());

    read_band(0, 1);
    if (n > 3) {
        const int16_t type = int_cardword(3);
        if (type != 1 && type != 2) invalid_value_err(name, 3);
        filter_type = static_cast<int8_t>(type);
    }
    if (n > 4) notch_flag = boolean_cardword(4);
    if (n > 5) {
        filter_length = int_cardword(5);
        if (filter_length < 10) fatal(CARD_ERROR, "*T_Filt: Field #5 MIN=%d", 10);
        if (filter_length > max_filter_length)
            fatal(CARD_ERROR, "*T_Filt: Field #5 MAX=%d", max_filter_length);
    }
    for (int k = 1; k < num_filter; ++k) read_band(k, 6 + 2 * (k - 1));

    filt_info();
    read_next_defcard();
}

T_Filt::~T_Filt() {
    print(DEBUG, "~T_Filt ");
}

void T_Filt::read_band(int band, int low_field) {
    // The high edge may equal half the sample rate: at 500 samples per second, 250 Hz falls on bin
    // n/2, the last one band_frequency accepts.
    const int half = smpl_rate / 2;
    const int16_t low = int_cardword(low_field);
    if (low < 0 || low >= half) invalid_value_err(name, low_field);
    const int16_t high = int_cardword(low_field + 1);
    if (high < low || high > half) invalid_value_err(name, low_field + 1);
    lowcut[static_cast<size_t>(band)] = low;
    highcut[static_cast<size_t>(band)] = high;
}

void T_Filt::filt_info() const {
    print(OUTLIST, "%s", filter_type == 1 ? "  Band Pass:  " : "  Band Reject:");
    print(OUTLIST, " Low = %d Hz, High = %d Hz\n", lowcut[0], highcut[0]);
    print(OUTLIST, "%s", notch_flag ? "  Notch In\n" : "  Notch Out\n");
    print(OUTLIST, "  Filter Length = %d points\n", filter_length);
    if (num_filter >= 2) {
        print(OUTLIST, "  With %d Additional Filters:\n", num_filter - 1);
        for (int k = 1; k < num_filter; ++k)
            print(OUTLIST, "              Low = %d Hz, High = %d Hz\n",
                  lowcut[static_cast<size_t>(k)], highcut[static_cast<size_t>(k)]);
    }
}

void T_Filt::preproc(RunContext& ctx) {
    print(ALL, "\n*T_Filt ");
    if (ctx.cur_repeatshot != 0) return;
    TimeFilterDesign d;
    d.filter_type = filter_type;
    for (int k = 0; k < num_filter; ++k)
        d.bands.emplace_back(lowcut[static_cast<size_t>(k)], highcut[static_cast<size_t>(k)]);
    d.notch = notch_flag;
    d.filter_length = filter_length;
    d.smpl_rate = smpl_rate;
    d.n = opt_size;
    // One entry more than the length, because filt_coeff makes an even length odd: 32 points need
    // 33.
    const size_t taps = static_cast<size_t>(filter_length) + 1;
    hhpk.reset(new float[taps]());
    const int bad = filt_coeff(d, std::span<float>(hhpk.get(), taps));
    // The bin can also come from the notch, whose fixed edges read_band does not compare with the
    // sample rate.
    if (bad >= 0) fatal(CODE_ERROR, "band_frequency: high (%d) > OPT_SIZE(%d)", bad, opt_size);
    print(DEBUG, "\nFilter Coefficients:\n");
    const int l = filter_length % 2 == 0 ? filter_length + 1 : filter_length;
    for (int j = 0; j < l; ++j)
        print(DEBUG, " %9.3f", static_cast<double>(hhpk[static_cast<size_t>(j)]));
    work.assign(1, ConvolutionWork{});
}

void T_Filt::prepare_workers(size_t workers, size_t) {
    if (work.size() < workers) work.resize(workers);
}

Next T_Filt::proc(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    // Samples past the processed length, and traces that are not live, keep
    // their values.
    if (tr.word(seis::kTraceId) != seis::kLiveTrace) return Next::kGoOn;
    // A negative processed length becomes 0, and convolution returns at once on an empty span.
    const size_t p = static_cast<size_t>(std::clamp<int>(ctx.proc_samp, 0, tr.sample_size));
    // The operator is symmetric about hhpk[0], so one half is enough: for 31 points, the 16 values
    // hhpk[0] to hhpk[15].
    const size_t m = static_cast<size_t>((filter_length + 1) / 2);
    const std::span<int16_t> x(tr.data.get(), p);
    convolution(x, x, std::span<const float>(hhpk.get(), m), opt_size, work[ctx.worker]);
    if (filter_type == 1) {
        tr.word(seis::kLowCut) = lowcut[0];
        tr.word(seis::kHighCut) = highcut[0];
    }
    return Next::kGoOn;
}

void T_Filt::postproc(RunContext& ctx) {
    print(DEBUG, "\n*T_Filt ");
    // Freeing earlier would leave the next repeat without an operator, as preproc returns early
    // there.
    if (ctx.cur_total_repeatshot() == ctx.cur_repeatshot + 1) {
        hhpk.reset();
        work = {};
    }
}
