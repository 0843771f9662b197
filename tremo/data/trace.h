// Trace and the current trace of the processing chain.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/amplitude.h"
#include "common/trace_format.h"

// A trace made by the run loop for its own use (the traces of a batch) is
// made and deleted without a debug note: the debug file shows the same run
// whatever the thread count.
struct Unlisted {};

class Trace {
  public:
    explicit Trace(int16_t n);
    Trace(int16_t n, Unlisted);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    seis::Header header;
    std::unique_ptr<int16_t[]> data;
    int16_t capacity;  // samples allocated in data

    // The record number: the word named by word# 3, or the run's record word
    // (0-based record_index) when word# 3 names none.
    int16_t record_number(int16_t record_index) const;

    int16_t& word(int n) { return seis::word(header, n); }
    int16_t word(int n) const { return seis::word(header, n); }

  protected:
    bool listed = true;
};

// The one trace shared by the whole chain, with its work buffer and the
// stacking accumulator.
class ProcTrace : public Trace {
  public:
    explicit ProcTrace(int16_t n);
    ProcTrace(int16_t n, Unlisted);
    ~ProcTrace();

    // The header and the sample_size samples of another trace of the same size.
    void copy_from(const ProcTrace& other);
    // The same, taking the other's samples in exchange for this one's (no
    // copy): the other trace's samples are left undefined.
    void take_from(ProcTrace& other);

    int16_t sample_size;
    std::unique_ptr<float[]> sum_data;
    int16_t fold = 0;
    int16_t stak_option = 1;
    // The kept factors of the traces summed (common/amplitude.h): while they
    // are one factor the counts are summed in sum_data, otherwise the
    // amplitudes here.
    seis::FactorSum sum_factors;
    std::unique_ptr<int16_t[]> buffer;

    std::span<int16_t> samples() { return {data.get(), static_cast<size_t>(sample_size)}; }

    // The operations below work on the first proc_samp samples (the run's
    // samples per trace processed).
    void update_data();
    void trace_shift(int n, int16_t proc_samp);
    void allocate_trace_sum(int16_t option, int16_t proc_samp);
    void reset_trace_sum(int16_t proc_samp);
    // Adds the trace, when live, to the sum; at the end of its record
    // (word# 88 = 1) makes the stacked trace (trace_average) and returns true.
    bool trace_sum(int16_t proc_samp);
    // The stacked trace of the sum, in place of this one: word# 1 = 2, word#
    // 17 the fold, word# 88 = 1, a peak of 5000 counts, and a kept factor
    // that says what they mean.  Traces of one factor are summed as counts,
    // scaled so that the largest sum truncates to 5000 (their factor times
    // that sum over the fold, or over its square root with option 2, over
    // 5000 is the new factor; none stays none); traces of different factors
    // are summed as amplitudes and requantised (seis::requantise) to 5000.
    void trace_average(int16_t proc_samp);
    void surgical_mute(int start, int end, int taper, int16_t proc_samp);
};

// The kept factors an operation that makes amplitudes relative (AGC,
// deconvolution) resets to none (common/amplitude.h), counted trace by trace
// in flight and listed once.
class FactorResets {
  public:
    // Room for the traces in flight (Process::prepare_workers).
    void prepare(size_t slots);
    // From proc, on any thread: resets the factor of t, when it keeps one,
    // and notes it for the trace in slot; reset false notes nothing.
    void apply(ProcTrace& t, size_t slot, bool reset = true);
    // From proc_in_order: counts the trace in slot.
    void count(size_t slot);
    // From postproc: one line of the list file, when any factor was reset.
    void list(const char* card);

  private:
    std::vector<char> done_;
    long total_ = 0;
};

// A kernel over a span of samples, used by ProcTrace and tested directly.
void mute_samples(std::span<int16_t> s, int start, int end, int taper);
