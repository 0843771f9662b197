#include "tremo/edit/resp.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

namespace {

int resampled_count(int n, int r) {
    return seis::round32(static_cast<float>(n) / static_cast<float>(r));
}

}  // namespace

int resample_trace(std::span<int16_t> s, int r, bool average) {
    const int n = static_cast<int>(s.size());
    const int m = resampled_count(n, r);
    int16_t* const d = s.data();
    // Output sample i reads input samples i * r and above only, so the trace
    // is rewritten in place from the front.
    if (!average) {
        for (int i = 0; i < m; ++i) d[i] = i * r < n ? d[i * r] : int16_t{0};
        return m;
    }
    const float fr = static_cast<float>(r);
    for (int i = 0; i < m; ++i) {
        const int first = i * r, last = std::min(first + r, n);
        int sum = 0;
        for (int j = first; j < last; ++j) sum += d[j];
        // A short last group is still divided by r.  Rounding half away
        // from zero without a branch on the sign (exact: |q| <= 32768).
        const float q = static_cast<float>(sum) / fr;
        d[i] = static_cast<int16_t>(q + std::copysign(0.5f, q));
    }
    return m;
}

Resp::Resp(RunContext& ctx) : Process(RESP, false) {
    print(DEBUG, " Resp ");
    if (num_cardword() > 3) exceeding_parameter_err("*Resp", 3);
    if (num_cardword() < 2) fatal(CARD_ERROR, " *RESP needs more parameter..at least 2\n");
    sampling_ratio = int_cardword(1);
    if (num_cardword() == 3) averaging_flag = boolean_cardword(2);
    // A ratio below 1 has no meaning, and one that leaves no sample of the
    // input's traces would make empty traces.
    if (sampling_ratio < 1 || resampled_count(ctx.samp, sampling_ratio) < 1)
        invalid_value_err("*RESP", 1);
    const int interval = seis::word(ctx.reelheader, seis::kSampleInterval);
    if (interval * sampling_ratio > MAX_INT)
        fatal(CARD_ERROR, "*RESP: Sample interval %d microsec x %d exceeds %d microsec", interval,
              sampling_ratio, MAX_INT);
    run_samples = ctx.proc_samp;
    resp_info();
    read_next_defcard();
}

Resp::~Resp() {
    print(DEBUG, "~Resp ");
}

void Resp::resp_info() const {
    print(
        OUTLIST,
        averaging_flag ? "Resampling (ratio = %7d) with Averaging\n" : "Resampling (ratio = %7d)\n",
        sampling_ratio);
}

void Resp::preproc(RunContext&) {
    print(ALL, "\n*Resp ");
}

// Dead traces are resampled too: the output writes every trace with the
// run's sample count, and a file of traces of two lengths and intervals
// could not be read back.
Next Resp::proc(RunContext& ctx) {
    re_sample(ctx);
    return Next::kGoOn;
}

void Resp::re_sample(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    // Only the processed samples: a record length shorter than the input's
    // (*INPF) stays the length of the run.
    const int n =
        std::clamp<int>(tr.word(seis::kSampleCount), 0, std::min<int>(run_samples, tr.sample_size));
    const int interval = tr.word(seis::kSampleInterval) * sampling_ratio;
    if (interval <= 0 || interval > MAX_INT)
        fatal(ERROR,
              "*RESP: Sample interval %d microsec x %d of trace# %d of record# %d is out of range",
              tr.word(seis::kSampleInterval), sampling_ratio, tr.word(ctx.trace_index + 1),
              tr.word(ctx.record_index + 1));
    const int m =
        resample_trace(tr.samples().first(static_cast<size_t>(n)), sampling_ratio, averaging_flag);
    ctx.proc_samp = ctx.samp = static_cast<int16_t>(m);
    tr.word(seis::kSampleCount) = static_cast<int16_t>(m);
    tr.word(seis::kSampleInterval) = static_cast<int16_t>(interval);
    ctx.spms = 1000.0f / static_cast<float>(interval);
}

void Resp::postproc(RunContext&) {}
