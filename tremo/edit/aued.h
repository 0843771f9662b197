// *AUED: automatic trace editing by signal-to-noise ratio.  The energy of
// the noise window at the top of each live trace is compared with that of
// the rest; a trace whose ratio does not exceed the threshold is bad: it is
// counted, listed and, on request, killed (word# 15 = 2).  The ratios and the
// bad traces are gathered in two scratch lists during the pass and copied
// into the list file at its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tremo/control/proc.h"

struct SignalNoise {
    float ratio = 0.0f;
    int k = 0;  // end of the noise window used, extended over leading zeros
};

// Ratio of the rms amplitude per sample after the noise window to that
// inside it; a window of zeros is extended to the first non-zero sample.
SignalNoise signal_noise_ratio(std::span<const int16_t> data, int noise_window);

class Aued : public Process {
  public:
    explicit Aued(RunContext& ctx);
    ~Aued() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    bool per_trace() const override { return true; }
    void prepare_workers(size_t workers, size_t slots) override;
    // The lists and the count, in trace order.
    void proc_in_order(RunContext& ctx) override;

  private:
    // What proc found for one trace, for proc_in_order.
    struct Finding {
        bool live = false;
        int rec = 0;
        int trace = 0;
        float ratio = 0.0f;
    };

    void aued_info() const;
    void list_ratio(float ratio);
    std::FILE* open_list(const char* stem, const char* heading);
    void close_list(std::FILE*& f);

    int16_t noise_window = 0;
    float sn_ratio = 1.0f;
    bool snlist_flag = true;
    bool badlist_flag = true;
    bool autoedit_flag = false;

    std::FILE* snlist_str = nullptr;
    std::FILE* badlist_str = nullptr;
    int aued_rec = -32768;
    int sn_items = 0;
    int total_badtraces = 0;
    std::vector<Finding> findings;  // one per trace in flight
};
