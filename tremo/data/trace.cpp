/*
 * Keeps a trace's header and samples and changes them in place: exchange between traces, shifts,
 * mutes and stacking. A stack starts with allocate_trace_sum(), takes one trace per trace_sum()
 * call, and is closed by trace_average() at the end of a record, which leaves the result in the
 * current trace and clears the sums for the next one. The kept factor in the header links stored
 * counts to amplitudes, so stacking updates it and FactorResets counts where it is dropped. The
 * buffers never grow, so a proc_samp passed in must not exceed the trace's size.
 */
#include "tremo/data/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/convert.h"
#include "dsp/shift.h"
#include "tremo/control/print.h"

using seis::word;

// At least one zeroed sample is allocated, even for a size of zero or less; capacity keeps n as
// given.
Trace::Trace(int16_t n)
    : header{}, data(new int16_t[static_cast<size_t>(std::max<int>(n, 1))]()), capacity(n) {
    print(DEBUG, "Trace(%d) ", n);
}

Trace::Trace(int16_t n, Unlisted)
    : header{},
      data(new int16_t[static_cast<size_t>(std::max<int>(n, 1))]()),
      capacity(n),
      listed(false) {}

int16_t Trace::record_number(int16_t record_index) const {
    int w = word(seis::kRecordKeyWord);
    // The key word holds a 1-based word number. Outside the header's range, for instance 0, the
    // 0-based record_index is used instead.
    if (w >= 1 && w <= seis::kHeaderWords) return word(w);
    return header[static_cast<size_t>(record_index)];
}

Trace::~Trace() {
    if (listed) print(DEBUG, "~Trace ");
}

ProcTrace::ProcTrace(int16_t n)
    : Trace(n), sample_size(n), buffer(new int16_t[static_cast<size_t>(std::max<int>(n, 1))]()) {
    print(DEBUG, "ProcTrace(%d) ", n);
}

ProcTrace::ProcTrace(int16_t n, Unlisted u)
    : Trace(n, u),
      sample_size(n),
      buffer(new int16_t[static_cast<size_t>(std::max<int>(n, 1))]()) {}

ProcTrace::~ProcTrace() {
    if (listed) print(DEBUG, "~ProcTrace ");
}

void ProcTrace::take_from(ProcTrace& other) {
    header = other.header;
    // Equal sizes only exchange pointers, so the other trace is left with this one's old samples,
    // and a pointer into either buffer now belongs to the other trace.
    if (sample_size == other.sample_size)
        std::swap(data, other.data);
    else
        copy_from(other);
}

void ProcTrace::copy_from(const ProcTrace& other) {
    header = other.header;
    // Copies the shorter of the two lengths; samples beyond it keep their old values.
    std::copy_n(other.data.get(), std::min(sample_size, other.sample_size), data.get());
}

// Makes the result written to buffer current, without copying. Fill every sample needed first,
// since buffer still holds older data elsewhere.
void ProcTrace::update_data() {
    std::swap(data, buffer);
}

void ProcTrace::trace_shift(int n, int16_t proc_samp) {
    seis::shift_samples(samples().first(static_cast<size_t>(proc_samp)), n);
}

void ProcTrace::allocate_trace_sum(int16_t option, int16_t proc_samp) {
    // Allocated once for the full trace size and reused; the reset below clears the part in use.
    if (!sum_data) sum_data.reset(new float[static_cast<size_t>(std::max<int>(sample_size, 1))]);
    stak_option = option;
    reset_trace_sum(proc_samp);
}

void ProcTrace::reset_trace_sum(int16_t proc_samp) {
    std::fill(sum_data.get(), sum_data.get() + proc_samp, 0.0f);
    sum_factors.start(static_cast<size_t>(proc_samp));
    fold = 0;
}

bool ProcTrace::trace_sum(int16_t proc_samp) {
    if (word(seis::kTraceId) == seis::kLiveTrace) {
        const size_t n = static_cast<size_t>(std::max<int>(proc_samp, 0));
        const float f = seis::kept_factor(header);
        // When take() accepts the factor, raw counts go into sum_data; otherwise add() gathers the
        // trace with its factor. trace_average() chooses between the two results by mixed().
        if (sum_factors.take(f, {sum_data.get(), n}))
            for (int i = 0; i < proc_samp; ++i)
                sum_data[static_cast<size_t>(i)] += data[static_cast<size_t>(i)];
        else
            sum_factors.add(std::span<const int16_t>(data.get(), n), f);
        ++fold;
    }
    // Tested for dead traces too: they add nothing, but one that ends the record must still close
    // the stack.
    if (word(seis::kEndOfRecord) == 1) {
        trace_average(proc_samp);
        return true;
    }
    return false;
}

void ProcTrace::trace_average(int16_t proc_samp) {
    word(seis::kRecordIndexCode) = seis::kCdpStackData;
    word(seis::kFold) = fold;
    word(seis::kEndOfRecord) = 1;
    const size_t n = static_cast<size_t>(proc_samp);
    // No live trace was added, so sum_data is still zero and only the factors need a new start.
    if (fold <= 0) {
        std::fill(data.get(), data.get() + n, 0);
        word(seis::kTraceId) = seis::kDeadTrace;
        seis::reset_kept_factor(header);
        sum_factors.start(n);
        return;
    }
    // What the stack is divided by: the fold, or its square root.
    const double divisor = stak_option == 2 ? std::sqrt(static_cast<double>(fold)) : fold;
    if (sum_factors.mixed()) {
        const std::span<double> a = sum_factors.amplitudes();
        for (double& v : a) v /= divisor;
        seis::set_kept_factor(header, seis::requantise(a, 5000.0, samples().first(n)));
        // Traces taken before the factors differed may have left counts here, which would leak
        // into the next stack.
        std::fill(sum_data.get(), sum_data.get() + n, 0.0f);
        sum_factors.start(n);
        fold = 0;
        word(seis::kTraceId) = seis::kLiveTrace;
        return;
    }
    // Starting at 1 keeps the division below defined when all sums are zero.
    int32_t e = 1;
    for (size_t i = 0; i < n; ++i) e = std::max(e, std::abs(seis::trunc32(sum_data[i])));
    // Scaling by c * 5000 / e and dividing by c again (c the fold, or its
    // square root with option 2) is sum * 5000 / e.  Done in double precision
    // the largest sum becomes exactly 5000; in single precision the product
    // and the quotient often round to 4999.99..., which truncates to 4999.
    for (size_t i = 0; i < n; ++i) {
        // The largest sum becomes 5000: with sums 1200 and -600, e is 1200 and the samples are
        // 5000 and -2500.
        data[i] = seis::trunc16(static_cast<double>(sum_data[i]) * 5000.0 / e);
        sum_data[i] = 0.0f;
    }
    // 5000 counts stand for e counts of the inputs over the divisor.
    const float f = sum_factors.factor();
    // Without a factor on the inputs the stack carries none. With f 0.5, e 1200 and divisor 4 the
    // new factor is 0.03, and 5000 counts times 0.03 is 150, the same as 1200 * 0.5 / 4.
    if (f == 1.0f)
        seis::reset_kept_factor(header);
    else
        seis::set_kept_factor(header, static_cast<float>(f * (e / (5000.0 * divisor))));
    sum_factors.start(n);
    fold = 0;
    word(seis::kTraceId) = seis::kLiveTrace;
}

// Must cover a slot before apply() or count() uses it, as neither checks the index. It only grows,
// so earlier entries stay.
void FactorResets::prepare(size_t slots) {
    if (done_.size() < slots) done_.resize(slots, 0);
}

void FactorResets::apply(ProcTrace& t, size_t slot, bool reset) {
    // Overwrites the slot's last result, so count() has to run once after each apply(), before the
    // slot is used again.
    done_[slot] = reset && seis::reset_kept_factor(t.header);
}

void FactorResets::count(size_t slot) {
    total_ += done_[slot];
}

void FactorResets::list(const char* card) {
    if (total_ > 0)
        print(OUTLIST,
              "  %s: amplitudes are relative from here on: the kept amplitude factor of %ld "
              "trace(s) is reset to none\n",
              card, total_);
    total_ = 0;
}

// Zeroes samples from start up to but not including end, then ramps the samples on both sides.
void mute_samples(std::span<int16_t> s, int start, int end, int taper) {
    const int len = static_cast<int>(s.size());
    for (int i = std::max(start, 0); i < std::min(end, len); ++i) s[static_cast<size_t>(i)] = 0;
    if (taper == 0) return;
    // With start 100 and taper 10, sample 90 keeps its full value and sample 99 a tenth. Weights
    // use the unclipped start, so a ramp cut off by the trace's edge keeps its slope.
    for (int i = std::max(0, start - taper); i < std::min(start, len); ++i) {
        auto& v = s[static_cast<size_t>(i)];
        v = seis::trunc16(static_cast<float>(v) * static_cast<float>(start - i) /
                          static_cast<float>(taper));
    }
    // The mirror ramp: with end 200 and taper 10, sample 200 gets 1/10 and sample 208 gets 9/10;
    // 209 would have weight 1 and is left alone.
    for (int i = std::max(end, 0); i < std::min(len, end + taper - 1); ++i) {
        auto& v = s[static_cast<size_t>(i)];
        v = seis::trunc16(static_cast<float>(v) * static_cast<float>(i - end + 1) /
                          static_cast<float>(taper));
    }
}

void ProcTrace::surgical_mute(int start, int end, int taper, int16_t proc_samp) {
    mute_samples(samples().first(static_cast<size_t>(proc_samp)), start, end, taper);
}
