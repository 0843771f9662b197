// *SORT: applies the field geometry of its deck to shot records.  The input
// is re-read in the order of the sort table of the pass's repeat shot; every
// trace gets its geometry words and its place in the new record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tremo/geometry/shot.h"

class InpfScan;

class Sort : public Shot {
  public:
    explicit Sort(RunContext& ctx);
    ~Sort() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

    uint8_t geophone_flag = 0;  // 1: print the shot-receiver diagram
    uint8_t record_flag = 0;    // 1: print the sorted record table

  private:
    void print_table();
    void geophone_diagram() const;
    void record_table() const;
    // Gives every entry of the repeat shot's table the input position of its
    // trace, and drops the entries whose trace is not in the input.
    // Marks the scan entries it takes in `taken`.
    void correct_sorttable(const InpfScan& input_scan, size_t repeatshot);
    // Marks the scan entries another repeat shot's table takes, changing
    // nothing else.
    void mark_taken(const InpfScan& input_scan, size_t repeatshot);

    // The scan of the input last read, kept while the repeat shots read the
    // same file (in a later phase each reads a file of its own).
    std::unique_ptr<InpfScan> scan;
    std::string scanned_file;
    std::vector<bool> taken;  // per scan entry: some repeat shot's table takes it
};
